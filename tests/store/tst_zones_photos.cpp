/*
 * Checks the zones list, the photos attached to rows, the signature images and the container that
 * wires them together, all against real files and a real SQLite database. Each test builds its own
 * StoreFixture, so tests share no state and can run in any order. Most act through a notifier,
 * then compare its state with what the repository or the disk holds, so that memory and storage
 * cannot drift apart unseen. Failures are provoked for real, by a dropped table, a trigger, a
 * missing file or a folder in a file's place. Signature reads run from the event loop, so those
 * tests must call settle() before they look at the result.
 */
#include "core/app_container.h"
#include "store/current_project.h"
#include "store/lists_wiring.h"
#include "store/photos/photo_files.h"
#include "store/photos/row_photos.h"
#include "store/photos/signatures.h"
#include "store/records/stored_time.h"
#include "store/zones/zones_store.h"
#include "tests/store/lists_test_fixture.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

using namespace qd;
using namespace qd::test;

namespace {

// Runs the event loop a fixed number of times, so that work queued while an earlier event was
// handled gets its turn too. It waits for no signal, which lets a test also check that nothing
// happened.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Inserts straight into the table, past the repository. Every zone gets the same created_at, so
// that column cannot account for an order seen in a test.
void addZone(sql::Database& db, const QString& id, const QString& project, const QString& name)
{
    db.insert(QStringLiteral("zones"), {{"zone_id", id}, {"project_id", project}, {"name", name},
                                        {"created_at", "2026-01-05T08:00:00.000"}});
}

QStringList zoneNames(const QList<Zone>& zones)
{
    QStringList names;
    for (const Zone& z : zones)
        names << z.name;
    return names;
}

// Creates the parent folders as needed and returns the path, so a call can stand as an argument.
// It aborts the whole run on failure, because QVERIFY returns nothing and cannot be used in a
// function that returns a value.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A file that cannot be opened reads as empty, just like an empty one, so tests that care about
// existence ask QFile::exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The order of the members matters: the repository is built from the fixture and the notifier from
// both, and destruction runs the other way round.
struct Photos {
    StoreFixture f;
    RowPhotosRepository repository{f.app, f.clock};
    RowPhotosNotifier photos{repository, f.folders, f.clock};
    // Spelled out here rather than asked of the store, so a change of the store's folder name
    // makes the tests fail.
    QString photoFolder() const { return f.dataFolder() + QStringLiteral("/row_photos"); }
};

// Bytes no image decoder would accept, a NUL included: kept as given.
const QByteArray kTechnicianBytes("\x89PNG\r\n\x1a\n\0technician", 19);
// The length is given because the conversion from a plain literal would stop at the NUL: 13
// characters, the NUL, then 7 more make 21.
const QByteArray kClientBytes("not an image \0 at all", 21);

} // namespace

// QtTest runs each private slot as a test, and a slot whose name ends in _data first supplies the
// rows its namesake is run with.
class TestZonesPhotos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- zones ---

    void zonesByNameAndPerProject()
    {
        StoreFixture f;
        // "Étage 2" goes in before "Cave" and has the lower id, so the expected order can come
        // only from the names.
        addZone(f.db(), "z1", "p1", "Étage 2");
        addZone(f.db(), "z2", "p1", "Cave");
        addZone(f.db(), "z3", "p2", "Autre projet");
        ZonesRepository repository(f.app, f.clock);
        ZonesNotifier zones(repository);
        zones.load("p1");
        QCOMPARE(zoneNames(zones.state().zones), (QStringList{"Cave", "Étage 2"}));
        // A project without zones empties the list; the zones of p1 must not stay behind.
        zones.load("p-without-zones");
        QCOMPARE(zones.state().zones, QList<Zone>{});
    }

    void failedZoneLoadKeepsTheList()
    {
        StoreFixture f;
        addZone(f.db(), "z1", "p1", "Cave");
        ZonesRepository repository(f.app, f.clock);
        ZonesNotifier zones(repository);
        zones.load("p1");
        // Without its table the next load fails. The call is not wrapped in a throw check, so
        // load() must also keep the error from reaching its caller.
        f.db().exec(QStringLiteral("DROP TABLE zones"));
        zones.load("p2");
        QCOMPARE(zoneNames(zones.state().zones), QStringList{"Cave"});
    }

    // --- photos ---

    void extensionComesFromTheFileNameOnly_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("extension");
        QTest::newRow("two dots") << "/home/u/a.b.jpg" << "jpg";
        QTest::newRow("letter case kept") << "/home/u/IMG_01.PNG" << "PNG";
        // Taking whatever follows the last dot of the whole path would give "b/photo" here; the
        // dot belongs to the folder.
        QTest::newRow("dotted folder, slash") << "/home/u/a.b/photo" << "";
        // The backslash must count as a separator on every platform, not just where the system
        // treats it as one.
        QTest::newRow("dotted folder, backslash") << "C:\\a.b\\photo" << "";
        QTest::newRow("windows path") << "C:\\Users\\x.y\\Pictures\\chantier.jpeg" << "jpeg";
        QTest::newRow("no dot at all") << "photo" << "";
        // A trailing dot gives the same empty result as no dot, so the two cannot be told apart
        // afterwards.
        QTest::newRow("trailing dot") << "/tmp/photo." << "";
    }
    void extensionComesFromTheFileNameOnly()
    {
        QFETCH(QString, source);
        QFETCH(QString, extension);
        QCOMPARE(photoFileExtension(source), extension);
    }

    void addedPhotoIsCopiedAsItsIdAndAppended()
    {
        Photos p;
        const QString source = writeFile(p.f.tmp.filePath("pictures/a.b.jpg"), "jpeg bytes");
        const RowPhoto first = p.photos.addPhoto("row-1", source);
        // Moves the clock so the two photos carry different times, which gives the oldest-first
        // listing below a definite order.
        p.f.clock.advanceSecs(5);
        const RowPhoto second = p.photos.addPhoto("row-1", source, QStringLiteral("Façade"));

        // The copy is named after the photo's id, which is what lets the same source be added
        // twice without one copy overwriting the other.
        QCOMPARE(second.filePath, p.photoFolder() + "/" + second.id + ".jpg");
        // An id that does not parse becomes a null QUuid, whose version is not Random, so this
        // checks the form of the id as well.
        QVERIFY(QUuid::fromString(second.id).version() == QUuid::Random);
        QCOMPARE(second.rowId, QStringLiteral("row-1"));
        QCOMPARE(second.caption, QStringLiteral("Façade"));
        QCOMPARE(second.timestamp, p.f.clock.now());
        QCOMPARE(readFile(second.filePath), QByteArray("jpeg bytes"));
        // The picture is copied, not moved: the user's own file stays.
        QVERIFY(QFile::exists(source));
        // The same two photos, in the same order, must be in the notifier's state and in the
        // database.
        QCOMPARE(p.photos.state().photosByRow.value("row-1"), (QList<RowPhoto>{first, second}));
        QCOMPARE(p.photos.state().isLoading, false);
        QCOMPARE(p.repository.listByRow("row-1"), (QList<RowPhoto>{first, second}));
    }

    void sourceWithoutExtensionInADottedFolder()
    {
        Photos p;
        const QString source = writeFile(p.f.tmp.filePath("shots.2026/photo"), "raw");
        const RowPhoto photo = p.photos.addPhoto("row-1", source);
        // Without an extension the name is the bare id, with no dot at its end, and nothing of
        // "shots.2026" gets into it.
        QCOMPARE(photo.filePath, p.photoFolder() + "/" + photo.id);
        QCOMPARE(readFile(photo.filePath), QByteArray("raw"));
    }

    void failedCopyStoresNothing()
    {
        Photos p;
        // The spy is connected before the failing call, so even a passing change, such as a
        // loading flag going on and off, would be counted.
        QSignalSpy changes(&p.photos, &StateHolderBase::changed);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 p.photos.addPhoto("row-1", p.f.tmp.filePath("missing.jpg")));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(p.f.count("row_photos"), 0);
    }

    void failedRecordLeavesNoCopy()
    {
        Photos p;
        const QString source = writeFile(p.f.tmp.filePath("pictures/a.jpg"), "jpeg bytes");
        // The trigger refuses inserts while the table stays readable, so the copy can succeed and
        // only the record fails.
        p.f.db().execScript(QStringLiteral("CREATE TRIGGER no_photos BEFORE INSERT ON row_photos BEGIN "
                                           "SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"));
        QSignalSpy changes(&p.photos, &StateHolderBase::changed);
        // Any standard exception will do: what matters here is what is left afterwards, not the
        // type.
        QVERIFY_THROWS_EXCEPTION(std::exception, p.photos.addPhoto("row-1", source));
        QCOMPARE(changes.count(), 0);
        // entryList() is also empty for a folder that does not exist, so this holds whether or not
        // the folder was created.
        QCOMPARE(QDir(p.photoFolder()).entryList(QDir::Files), QStringList());
        QVERIFY(QFile::exists(source));
    }

    // The JPEG copy of a picked picture: transparency laid on white, ink
    // kept, and no larger than the limit.
    void pickedPictureCopy_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("transparent png") << QSize(60, 40) << true << QSize(60, 40);
        QTest::newRow("opaque png") << QSize(60, 40) << false << QSize(60, 40);
        // The limit of 1200 applies to the longer side and the proportions are kept: 2400 by 600
        // is halved to 1200 by 300. The 60 by 40 rows show that small pictures are not enlarged.
        QTest::newRow("large transparent") << QSize(2400, 600) << true << QSize(1200, 300);
    }
    void pickedPictureCopy()
    {
        QFETCH(QSize, size);
        QFETCH(bool, transparent);
        QFETCH(QSize, stored);
        QTemporaryDir dir;
        QImage image(size, QImage::Format_ARGB32);
        // Qt::transparent is black with zero alpha, so merely dropping the alpha would turn the
        // corners black and fail the check below.
        image.fill(transparent ? Qt::transparent : Qt::white);
        // The middle third across and the middle half down: for 60 by 40 it starts at (20, 10) and
        // is 20 by 20, so it covers the centre and leaves the corners bare.
        const QRect ink(size.width() / 3, size.height() / 4, size.width() / 3, size.height() / 2);
        // QRect's bottom() and right() are the last pixels inside, hence the <=; here y runs from
        // 10 to 29.
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                image.setPixel(x, y, qRgb(200, 0, 0));
        const QString source = dir.filePath("logo.png");
        QVERIFY(image.save(source, "PNG"));
        const QString target = dir.filePath("copy.jpg");
        QVERIFY(writePhotoJpeg(source, target, 1200, 80));

        const QImage copy(target, "JPEG");
        QCOMPARE(copy.size(), stored);
        for (const QPoint corner : {QPoint(0, 0), QPoint(copy.width() - 1, copy.height() - 1)}) {
            const QColor c = copy.pixelColor(corner);
            // JPEG is lossy, so colours are held to bounds rather than to exact values.
            QVERIFY2(c.red() > 245 && c.green() > 245 && c.blue() > 245, qPrintable(c.name()));
        }
        const QColor middle = copy.pixelColor(copy.width() / 2, copy.height() / 2);
        QVERIFY2(middle.red() > 170 && middle.green() < 40 && middle.blue() < 40, qPrintable(middle.name()));

        // Contents that are no picture give false rather than an exception, whatever the file's
        // name says.
        QVERIFY(!writePhotoJpeg(writeFile(dir.filePath("notes.png"), "not an image"), target, 1200, 80));
    }

    void loadingOldestFirst()
    {
        Photos p;
        // The later photo is saved first, so insertion order would give the wrong list. The paths
        // lead to no files, and loading must not mind.
        const RowPhoto late{"ph-late", "row-1", "/x/late.jpg", "", p.f.clock.now().addSecs(60)};
        const RowPhoto early{"ph-early", "row-1", "/x/early.jpg", "", p.f.clock.now()};
        const RowPhoto other{"ph-other", "row-2", "/x/other.jpg", "", p.f.clock.now()};
        for (const RowPhoto& photo : {late, early, other})
            p.repository.save(photo);
        p.photos.loadForRow("row-1");
        // Loading a second row adds its list beside the first row's, which is checked afterwards.
        p.photos.loadForRow("row-2");
        QCOMPARE(p.photos.state().photosByRow.value("row-1"), (QList<RowPhoto>{early, late}));
        QCOMPARE(p.photos.state().photosByRow.value("row-2"), QList<RowPhoto>{other});
    }

    void captionIsStoredTrimmedAndReplacedInPlace()
    {
        Photos p;
        const QString source = writeFile(p.f.tmp.filePath("a.jpg"), "x");
        const RowPhoto a = p.photos.addPhoto("row-1", source);
        const RowPhoto b = p.photos.addPhoto("row-1", source);
        p.photos.setCaption(a, QStringLiteral("  \tMur nord  "));
        const QList<RowPhoto> listed = p.photos.state().photosByRow.value("row-1");
        // The captioned photo keeps its place before b, and the spaces and the tab around the text
        // are gone.
        QCOMPARE(listed, (QList<RowPhoto>{a.withCaption("Mur nord"), b}));
        QCOMPARE(p.f.db().queryValue("SELECT caption FROM row_photos WHERE photo_id = ?", {a.id}),
                 sql::Value("Mur nord"));
        // Still two records: the caption changed the existing one instead of adding another.
        QCOMPARE(p.f.count("row_photos"), 2);
    }

    void captionOfAPhotoOfAnUnlistedRow()
    {
        Photos p;
        // This photo was never saved or loaded, so setCaption() has to store the whole record, not
        // only its caption.
        const RowPhoto photo{"ph-1", "row-9", "/x/ph-1.jpg", "", p.f.clock.now()};
        p.photos.setCaption(photo, QStringLiteral(" Vue "));
        // value() gives an empty list for an absent key too, so contains() is needed to show that
        // the row now has an entry.
        QVERIFY(p.photos.state().photosByRow.contains("row-9"));
        QCOMPARE(p.photos.state().photosByRow.value("row-9"), QList<RowPhoto>{});
        QCOMPARE(p.repository.listByRow("row-9"), QList<RowPhoto>{photo.withCaption("Vue")});
    }

    void deletingAPhotoWhoseFileWasRemovedByHand()
    {
        Photos p;
        const QString source = writeFile(p.f.tmp.filePath("a.jpg"), "x");
        const RowPhoto a = p.photos.addPhoto("row-1", source);
        const RowPhoto b = p.photos.addPhoto("row-1", source);
        QVERIFY(QFile::remove(a.filePath));
        // A file that is already gone must not stop the deletion, or the record could never be
        // removed.
        p.photos.deletePhoto(a.id, "row-1");
        QCOMPARE(p.photos.state().photosByRow.value("row-1"), QList<RowPhoto>{b});
        QCOMPARE(p.repository.listByRow("row-1"), QList<RowPhoto>{b});
        QVERIFY(QFile::exists(b.filePath));
    }

    void deletingRemovesTheFileOnlyForAListedPhoto()
    {
        Photos p;
        const QString source = writeFile(p.f.tmp.filePath("a.jpg"), "x");
        const RowPhoto listed = p.photos.addPhoto("row-1", source);
        // Saved through the repository alone, so the notifier's state does not know this photo
        // although its file and its record exist.
        const RowPhoto unlisted{"ph-x", "row-2", writeFile(p.photoFolder() + "/ph-x.jpg", "y"), "",
                                p.f.clock.now()};
        p.repository.save(unlisted);

        p.photos.deletePhoto(listed.id, "row-1");
        QVERIFY(!QFile::exists(listed.filePath));
        // The record goes but the file stays, since the photo was not in the notifier's list for
        // that row.
        p.photos.deletePhoto(unlisted.id, "row-2");
        QVERIFY(QFile::exists(unlisted.filePath));
        QCOMPARE(p.f.count("row_photos"), 0);
    }

    void failedRecordDeleteKeepsTheState()
    {
        Photos p;
        const QString source = writeFile(p.f.tmp.filePath("a.jpg"), "x");
        p.photos.addPhoto("row-1", source);
        // A copy taken before the failure, to compare the whole state with and to take the photo's
        // id from.
        const RowPhotosState before = p.photos.state();
        p.f.db().exec(QStringLiteral("DROP TABLE row_photos"));
        QVERIFY_THROWS_EXCEPTION(sql::SqliteError,
                                 p.photos.deletePhoto(before.photosByRow.value("row-1").first().id, "row-1"));
        QCOMPARE(p.photos.state(), before);
    }

    // --- signatures ---

    void signatureFileNaming()
    {
        StoreFixture f;
        const QString file = signatureImageFile(f.folders, "p-1", SignatureRole::client);
        QCOMPARE(QDir::fromNativeSeparators(file), f.dataFolder() + "/signatures/p-1_client.img");
        // Asking for the name is enough to have the folder there, before any signature is written.
        QVERIFY(QDir(f.dataFolder() + "/signatures").exists());
    }

    void signatureBytesAreKeptAsGiven()
    {
        StoreFixture f;
        writeSignatureImage(f.folders, "p-1", SignatureRole::technician, kTechnicianBytes);
        QCOMPARE(readSignatureImage(f.folders, "p-1", SignatureRole::technician), kTechnicianBytes);
        QCOMPARE(readFile(f.dataFolder() + "/signatures/p-1_technician.img"), kTechnicianBytes);
        // A second write for the same project and role replaces the first. The other role has its
        // own file and still reads as nullopt, which is distinct from an empty image.
        writeSignatureImage(f.folders, "p-1", SignatureRole::technician, "v2");
        QCOMPARE(readSignatureImage(f.folders, "p-1", SignatureRole::technician), QByteArray("v2"));
        QCOMPARE(readSignatureImage(f.folders, "p-1", SignatureRole::client), std::nullopt);
    }

    // Files written ahead of their project's commit: under a name no
    // reader takes until kept; kept, they replace what had their name;
    // dropped unkept (the commit failed), nothing of them is left.
    void pendingSignatures_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("kept after the commit") << true;
        QTest::newRow("dropped, the commit failed") << false;
    }
    void pendingSignatures()
    {
        QFETCH(bool, kept);
        StoreFixture f;
        const QString folder = signaturesFolder(f.folders);
        writeSignatureImage(f.folders, "p-1", SignatureRole::client, "older");
        {
            // The inner block ends the life of `pending` before the checks below, as its
            // destructor is what drops files that were not kept.
            PendingSignatures pending(folder);
            pending.write("p-1", SignatureRole::technician, kTechnicianBytes);
            pending.write("p-1", SignatureRole::client, kClientBytes);
            QCOMPARE(readSignatureImage(f.folders, "p-1", SignatureRole::technician), std::nullopt);
            QCOMPARE(readSignatureImage(f.folders, "p-1", SignatureRole::client), QByteArray("older"));
            // Three files: the older client signature and the two pending ones.
            QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
            if (kept)
                pending.keep();
        }
        if (kept) {
            QCOMPARE(readSignatureImage(f.folders, "p-1", SignatureRole::technician), kTechnicianBytes);
            QCOMPARE(readSignatureImage(f.folders, "p-1", SignatureRole::client), kClientBytes);
            // Two files remain, because the kept client signature took the place of the older one.
            QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        } else {
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"p-1_client.img"});
            QCOMPARE(readSignatureImage(f.folders, "p-1", SignatureRole::client), QByteArray("older"));
        }
    }

    // A pending file gone before the commit (removed by another hand): the
    // other still takes its name, and the one lost is named in what keep()
    // throws rather than dropped.
    void pendingSignatureLostBeforeKeepIsReported()
    {
        StoreFixture f;
        const QString folder = signaturesFolder(f.folders);
        PendingSignatures pending(folder);
        pending.write("p-1", SignatureRole::technician, kTechnicianBytes);
        pending.write("p-1", SignatureRole::client, kClientBytes);
        // A pending file lies beside its final name, with ".pending" added, so it can be removed
        // here by that name.
        QVERIFY(QFile::remove(signatureImageFile(folder, "p-1", SignatureRole::client) + ".pending"));
        // Caught by hand because the message has to be looked into. QFAIL leaves the test at once
        // if keep() returns normally.
        try {
            pending.keep();
            QFAIL("keep() reported nothing");
        } catch (const SignaturesNotKeptError& e) {
            QVERIFY(e.cause()->contains(signatureImageFile(folder, "p-1", SignatureRole::client)));
            QVERIFY(!e.cause()->contains(QStringLiteral("technician")));
        }
        QCOMPARE(readSignatureImage(f.folders, "p-1", SignatureRole::technician), kTechnicianBytes);
        // Checked while `pending` is still alive, so keep() itself must have left no pending file
        // behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"p-1_technician.img"});
    }

    void projectIdsThatWouldLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("projectId");
        QTest::newRow("empty") << "";
        QTest::newRow("parent") << "..";
        QTest::newRow("slash") << "../../escape";
        QTest::newRow("backslash") << "..\\escape";
        QTest::newRow("drive or stream") << "C:escape";
    }
    void projectIdsThatWouldLeaveTheFolder()
    {
        QFETCH(QString, projectId);
        StoreFixture f;
        // Reading with such an id counts as having no signature, while writing with it throws, so
        // a caller that writes must be ready for the exception.
        QCOMPARE(readSignatureImage(f.folders, projectId, SignatureRole::client), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 writeSignatureImage(f.folders, projectId, SignatureRole::client, "x"));
        QVERIFY(!QFile::exists(f.tmp.filePath("escape_client.img")));
        // Where "..\escape" would land, seen from the signatures folder, if the backslash were
        // taken as a separator.
        QVERIFY(!QFile::exists(f.dataFolder() + "/escape_client.img"));
    }

    void signaturesFollowTheOpenProject()
    {
        StoreFixture f;
        writeSignatureImage(f.folders, "p-a", SignatureRole::technician, kTechnicianBytes);
        writeSignatureImage(f.folders, "p-b", SignatureRole::client, kClientBytes);
        CurrentProjectIdProvider projectId;
        SignaturesNotifier signatures(projectId, f.folders);
        QList<SignaturesState> seen;
        // Keeps every state announced, so that a wrong one shown only for a moment is caught too.
        connect(&signatures, &StateHolderBase::changed, [&] { seen << signatures.state(); });

        settle();
        QCOMPARE(signatures.state(), SignaturesState{}); // no project: nothing read

        projectId.update("p-a");
        settle();
        QCOMPARE(signatures.state(), (SignaturesState{kTechnicianBytes, std::nullopt}));

        // Forgets the states of p-a, where its signature was rightly shown, so the loop below
        // judges only what followed the switch.
        seen.clear();
        projectId.update("p-b");
        QCOMPARE(signatures.state(), SignaturesState{}); // emptied at once
        settle();
        QCOMPARE(signatures.state(), (SignaturesState{std::nullopt, kClientBytes}));
        for (const SignaturesState& s : seen)
            QVERIFY(s.technician != kTechnicianBytes);
    }

    void lateSignatureReadOfAPreviousProjectIsDropped()
    {
        StoreFixture f;
        writeSignatureImage(f.folders, "p-a", SignatureRole::technician, kTechnicianBytes);
        CurrentProjectIdProvider projectId("p-a");
        SignaturesNotifier signatures(projectId, f.folders);
        QList<SignaturesState> seen;
        connect(&signatures, &StateHolderBase::changed, [&] { seen << signatures.state(); });
        // No settle() comes before this. As p-b has no signatures, anything but an empty state
        // could only come from p-a's read.
        projectId.update("p-b"); // before p-a's read has run
        settle();
        QCOMPARE(signatures.state(), SignaturesState{});
        for (const SignaturesState& s : seen)
            QCOMPARE(s, SignaturesState{});
    }

    void savingOneRoleKeepsTheOther()
    {
        StoreFixture f;
        writeSignatureImage(f.folders, "p-a", SignatureRole::technician, kTechnicianBytes);
        CurrentProjectIdProvider projectId("p-a");
        SignaturesNotifier signatures(projectId, f.folders);
        // Lets the technician's signature be read first, so that saving the client's has something
        // to preserve.
        settle();
        signatures.saveSignature(SignatureRole::client, kClientBytes);
        // No settle() is needed after a save: the state holds the new signature as soon as the
        // call returns.
        QCOMPARE(signatures.state(), (SignaturesState{kTechnicianBytes, kClientBytes}));
        QCOMPARE(readSignatureImage(f.folders, "p-a", SignatureRole::client), kClientBytes);
    }

    void failedSignatureWriteChangesNothing()
    {
        StoreFixture f;
        CurrentProjectIdProvider projectId("p-a");
        SignaturesNotifier signatures(projectId, f.folders);
        // Ends the first read before the spy is connected, so it cannot count as a change made by
        // the failed save.
        settle();
        // A folder where the file should go makes the write fail.
        QVERIFY(QDir().mkpath(f.dataFolder() + "/signatures/p-a_client.img"));
        QSignalSpy changes(&signatures, &StateHolderBase::changed);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, signatures.saveSignature(SignatureRole::client, "x"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(signatures.state(), SignaturesState{});
    }

    // --- container ---

    void containerWiring()
    {
        StoreFixture f;
        AppContainer c;
        // The factory refers to the fixture, which is declared before the container and so
        // outlives it. Using the same folders puts files written through the fixture where the
        // container's objects read.
        c.registerFactory<KnownFolders>([&](AppContainer&) {
            return std::make_unique<FixedKnownFolders>(f.folders.documents(), f.folders.downloads(),
                                                       f.folders.roamingAppData());
        });
        c.registerFactory<Clock>([](AppContainer&) { return std::make_unique<FakeClock>(); });
        c.registerFactory<AppDatabase>(
            [](AppContainer& c) { return std::make_unique<AppDatabase>(c.get<KnownFolders>(), c.get<Clock>()); });
        registerListsAndBillingStore(c);
        writeSignatureImage(f.folders, "p-a", SignatureRole::client, kClientBytes);

        SignaturesNotifier& signatures = c.get<SignaturesNotifier>();
        // Asking twice must give the same object, otherwise listeners and callers would hold
        // different states.
        QCOMPARE(&c.get<SignaturesNotifier>(), &signatures);
        // The notifier was fetched first and gets no direct call, so it sees p-a only if it was
        // wired to this same provider.
        c.get<CurrentProjectIdProvider>().update("p-a");
        settle();
        QCOMPARE(signatures.state().client, kClientBytes);

        addZone(c.get<AppDatabase>().database(), "z1", "p-a", "Cave");
        c.get<ZonesNotifier>().load("p-a");
        QCOMPARE(zoneNames(c.get<ZonesNotifier>().state().zones), QStringList{"Cave"});
    }
};

// Makes a QCoreApplication without a GUI, which is enough for the event loop and QImage; a test
// that needs windows or QPixmap would need another main. The .moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestZonesPhotos)
#include "tst_zones_photos.moc"
