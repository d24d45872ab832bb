// What the stored paths of photos may delete, and the 30-day purge with the
// two spellings of a stored time.

#include "store/photos/photo_files.h"
#include "store/photos/row_photos.h"
#include "store/recycle_bin/recycle_bin_repository.h"
#include "tests/store/tst_drafts_support.h"

#include <QFile>
#include <QtTest>

using namespace qd;
using namespace qd::test;

namespace {

// Makes the missing parent folders first, since opening a QFile does not create them. A QVERIFY
// that fails in here leaves just this helper: the test is marked failed, but its caller runs on.
void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("x") == 1);
}

// The photo folder of the store's data folder.
QString photoFolder(DraftsStore& s)
{
    return resolveDataDirectory(s.get<KnownFolders>()) + QStringLiteral("/row_photos");
}

// Lays out one kind of stored path; answers {stored path, file that must
// stay or go}.
std::pair<QString, QString> layOut(DraftsStore& s, const QString& kind)
{
    // The store's folders decide where the layout goes, so the stored path fits the data folder
    // that the code under test resolves for the same store.
    const QString photos = photoFolder(s);
    const QString outside = s.tmp.filePath(QStringLiteral("Elsewhere/contract.pdf"));
    QDir().mkpath(photos);
    // Written before the branches because four of the kinds point at it: directly, through "..",
    // and through either link.
    writeFile(outside);
    if (kind == "own") {
        writeFile(photos + "/own.jpg");
        return {photos + "/own.jpg", photos + "/own.jpg"};
    }
    if (kind == "outside")
        return {outside, outside};
    // A folder that merely has the same name: a check on the name "row_photos" would wrongly take
    // this file for our own copy.
    if (kind == "foreign row_photos") {
        const QString foreign = s.tmp.filePath(QStringLiteral("Documents/row_photos/photo.jpg"));
        writeFile(foreign);
        return {foreign, foreign};
    }
    // The text of the stored path starts with the photo folder, but it resolves to the preferences
    // file one level up. A plain prefix comparison would delete it.
    if (kind == "dot-dot") {
        const QString prefs = resolveDataDirectory(s.get<KnownFolders>()) + "/pavanel_prefs.json";
        writeFile(prefs);
        return {photos + "/../pavanel_prefs.json", prefs};
    }
    // The four steps up leave row_photos, the data folder and the two folders above that, so the
    // same prefix now leads out of the data folder altogether.
    if (kind == "dot-dot out of the data folder")
        return {photos + "/../../../../Elsewhere/contract.pdf", outside};
    if (kind == "link to a file") {
        QFile::link(outside, photos + "/link.jpg");
        return {photos + "/link.jpg", outside};
    }
    // Here the link is a folder in the middle of the path. The last part is an ordinary file, so
    // looking at that alone does not show that deleting it would remove the file in Elsewhere.
    if (kind == "link to a folder") {
        QFile::link(QFileInfo(outside).path(), photos + "/linked");
        return {photos + "/linked/contract.pdf", outside};
    }
    // Ends the program, so a kind added to the data rows but not laid out here cannot pass
    // unnoticed.
    qFatal("unknown layout");
}

} // namespace

class TestBinHardening : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void photoPaths_data()
    {
        // The kind must be spelled exactly as layOut compares it; the row names are free text.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("own copy") << "own" << true;
        QTest::newRow("outside") << "outside" << false;
        QTest::newRow("another row_photos folder") << "foreign row_photos" << false;
        QTest::newRow("through ..") << "dot-dot" << false;
        QTest::newRow("through .. out of the data folder") << "dot-dot out of the data folder" << false;
        QTest::newRow("link to a file") << "link to a file" << false;
        QTest::newRow("link to a folder") << "link to a folder" << false;
    }

    // The photos holder's deletion: the record always goes, the file only
    // when it is our own copy.
    void photoPaths()
    {
        QFETCH(QString, kind);
        QFETCH(bool, deleted);
        DraftsStore s;
        const auto [stored, file] = layOut(s, kind);
        // Written straight into the table, so the path is stored exactly as laid out, without
        // going through the holder's own way of adding a photo.
        s.db().exec(QStringLiteral("INSERT INTO row_photos (photo_id, row_id, file_path) VALUES ('ph', 'r', ?)"),
                    {stored});
        RowPhotosRepository repository(s.get<AppDatabase>(), s.get<Clock>());
        RowPhotosNotifier photos(repository, s.get<KnownFolders>(), s.get<Clock>());
        // Loads the record into the state before the deletion. Without the size check that
        // follows, the empty list at the end would prove nothing.
        photos.loadForRow("r");
        QCOMPARE(photos.state().photosByRow.value("r").size(), 1);

        photos.deletePhoto("ph", "r");

        QCOMPARE(QFile::exists(file), !deleted);
        QCOMPARE(s.count("row_photos"), 0);
        QVERIFY(photos.state().photosByRow.value("r").isEmpty());
        // Deleting the last photo must leave the folder itself in place.
        QVERIFY(QFileInfo(photoFolder(s)).isDir());
    }

    // Qt Test finds the data by the slot's name plus "_data", so sharing the rows needs this
    // forwarding slot.
    void binPhotoPaths_data() { photoPaths_data(); }

    // The recycle bin's deletion of a row and of a project, with the same
    // paths.
    void binPhotoPaths()
    {
        QFETCH(QString, kind);
        QFETCH(bool, deleted);
        // The two rounds each get a fresh store, because the first deletion has used up the record
        // and perhaps the file.
        for (const bool wholeProject : {false, true}) {
            DraftsStore s;
            const auto [stored, file] = layOut(s, kind);
            const QString stamp = s.daysAgo(1);
            // For the row's round the project has no deletion time, so it is a live project with
            // one deleted row; for the other round both carry the stamp.
            s.putDraft("p", "", "pending", "2025-01-01T10:00:00.000", wholeProject ? sql::Value(stamp) : sql::Value());
            s.putRow("r", "p", 1, 0, stamp);
            s.db().exec(QStringLiteral("INSERT INTO row_photos (photo_id, row_id, file_path) VALUES ('ph', 'r', ?)"),
                        {stored});

            const QString kindOfItem = QString::fromLatin1(wholeProject ? kBinKindProject : kBinKindRow);
            // The answer counts the item asked for: it is 1 for the project too, although its row
            // and the photo record go with it.
            QCOMPARE(s.bin()->deleteForever({wholeProject ? "p" : "r", kindOfItem, {}, {}, 0, {}}), 1);

            QCOMPARE(QFile::exists(file), !deleted);
            QCOMPARE(s.count("row_photos"), 0);
            QCOMPARE(s.count("computation_rows"), 0);
        }
    }

    void helperRefusesWhatItCannotPlace()
    {
        DraftsStore s;
        writeFile(photoFolder(s) + "/own.jpg");
        QVERIFY(isOwnPhotoFile(s.get<KnownFolders>(), photoFolder(s) + "/own.jpg"));
        // The file of that name does exist in the photo folder, but a relative path depends on the
        // current folder and is refused.
        QVERIFY(!isOwnPhotoFile(s.get<KnownFolders>(), "row_photos/own.jpg"));
        QVERIFY(!isOwnPhotoFile(s.get<KnownFolders>(), photoFolder(s)));
        QVERIFY(!isOwnPhotoFile(s.get<KnownFolders>(), photoFolder(s) + "/missing.jpg"));
        QVERIFY(!isOwnPhotoFile(s.get<KnownFolders>(), QString()));

        // Without a Documents folder there is no data folder to place
        // anything in.
        FixedKnownFolders noDocuments(QString(), QString(), s.tmp.filePath("AppData"));
        // Resolving the data folder throws when Documents is missing; the helper has to turn that
        // into a plain no.
        QVERIFY(!isOwnPhotoFile(noDocuments, photoFolder(s) + "/own.jpg"));
        // The removal must neither throw nor delete when the folder cannot be resolved, even for a
        // file that was accepted above.
        removeOwnPhotoFiles(noDocuments, {photoFolder(s) + "/own.jpg"});
        QVERIFY(QFile::exists(photoFolder(s) + "/own.jpg"));
    }

    // Projects and rows age by their parsed deletion time, whether it was
    // written with "T" or with a blank: 29 days 23 hours is kept, 30 days
    // to the millisecond is kept (the cutoff itself), past it goes.
    void purgeByParsedTime_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<qint64>("ageMinutes");
        QTest::addColumn<bool>("purged");
        // Minutes in a day, 1440. The four ages are 43140, 43200, 43201 and 44640 minutes, so the
        // middle two lie one minute apart around the cutoff. The row at exactly 43200 needs the
        // purge to read the same instant as s.now().
        const qint64 day = 24 * 60;
        for (const QString& separator : {QStringLiteral("T"), QStringLiteral(" ")}) {
            const QString spelling = separator == "T" ? "with T" : "with a blank";
            QTest::newRow(qPrintable("29 days 23 hours, " + spelling)) << separator << 29 * day + 23 * 60 << false;
            QTest::newRow(qPrintable("30 days, " + spelling)) << separator << 30 * day << false;
            QTest::newRow(qPrintable("30 days 1 minute, " + spelling)) << separator << 30 * day + 1 << true;
            QTest::newRow(qPrintable("31 days, " + spelling)) << separator << 31 * day << true;
        }
    }
    void purgeByParsedTime()
    {
        QFETCH(QString, separator);
        QFETCH(qint64, ageMinutes);
        QFETCH(bool, purged);
        DraftsStore s;
        // The separator is put in before the format is used, and the quotes around it make Qt copy
        // it as literal text. An age of 43200 minutes becomes 2592000 seconds back from the
        // store's time, written as local time without an offset.
        const QString stamp = s.now()
                                  .addSecs(-ageMinutes * 60)
                                  .toLocalTime()
                                  .toString(QStringLiteral("yyyy-MM-dd'%1'HH:mm:ss.zzz").arg(separator));
        s.putDraft("deleted-project", "", "pending", "2025-01-01T10:00:00.000", stamp);
        s.putRow("its-row", "deleted-project", 1, 0, stamp);
        s.putDraft("live", "", "pending");
        // A deleted row in a live project has to age by its own stamp, as no project takes it
        // along.
        s.putRow("deleted-row", "live", 1, 0, stamp);

        // Three records go but two are counted: the project, and the row deleted by itself. The
        // project's own row goes with it uncounted.
        QCOMPARE(s.bin()->purgeExpired(), purged ? 2 : 0);

        QCOMPARE(s.exists("config_drafts", "draft_id", "deleted-project"), !purged);
        QCOMPARE(s.exists("computation_rows", "row_id", "its-row"), !purged);
        QCOMPARE(s.exists("computation_rows", "row_id", "deleted-row"), !purged);
        QVERIFY(s.exists("config_drafts", "draft_id", "live"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestBinHardening)
#include "tst_bin_hardening.moc"
