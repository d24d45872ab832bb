// The photos panel of a row card and its viewer, over a real database and a
// temporary data folder, with image files, file dialogs and the camera
// faked at the platform boundary.

#include "boq/photo_viewer.h"
#include "boq/row_photos_panel.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/camera.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/known_folders.h"
#include "core/platform/plugin_registry.h"
#include "core/translations.h"
#include "core/ui/page_route.h"
#include "store/app_database.h"
#include "store/photos/row_photos.h"
#include "boq/panel_fold_header.h"
#include "tests/boq/grid_rig.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qd;
using namespace qd::test;

namespace {

const QString kRow = QStringLiteral("row-1");

class PickedFiles final : public FileDialogs {
public:
    QStringList answer;
    QString askedExtensions;
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    QStringList openFiles(QWidget*, const QString&, const QString& extension) override
    {
        askedExtensions = extension;
        return answer;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

// A camera that is ready at once and answers with a file it wrote.
class InstantCamera final : public CameraService, public CameraController {
public:
    QString pictureFolder;
    QList<CameraDescription> availableCameras() override { return {{QStringLiteral("c"), QStringLiteral("Cam")}}; }
    // One object plays both service and controller, so no second object is created. It is a plain
    // member of `PanelRig`, which is why `release()` below does nothing: the rig ends its life.
    CameraController* createController(const CameraDescription&, CameraResolution, bool) override { return this; }
    // Calls back before returning, with an empty string where an error text would go, so a test
    // has no start-up delay to wait for.
    void initialize(std::function<void(const QString&)> done) override { done(QString()); }
    QSize previewSize() const override { return {4, 3}; }
    QWidget* createPreview(QWidget* parent) override { return new QWidget(parent); }
    void takePicture(std::function<void(const QString&, const QString&)> done) override
    {
        // The name is fixed, so a second capture would overwrite the first, and the camera test
        // looks for this very name afterwards. `QImage::save` does not create folders; the
        // `PanelRig` constructor makes `pictureFolder` beforehand.
        const QString path = pictureFolder + QStringLiteral("/capture.jpg");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path, "JPEG");
        done(path, QString());
    }
    void release() override {}
};

// Writes a plain one-colour image and returns its path, so a call can stand directly in an
// argument list. Missing parent folders are created first. The format is passed explicitly and not
// taken from the name, which is how a file called `.profile` can still hold a PNG. A failed write
// aborts the whole run, because tests built on a missing image would fail for misleading reasons.
QString writeImage(const QString& path, QSize size, const char* format = "PNG")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!image.save(path, format))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// One self-contained set-up per test: services in a container, a window, and the panel once
// `show()` has run. Member order matters because destruction runs in reverse: the window and its
// child widgets go first, then the camera, then the container with the database, and the temporary
// folder last. Moving `window` above `container` would leave widgets alive after the services they
// were given.
struct PanelRig {
    QTemporaryDir tmp;
    AppContainer container;
    // Borrowed: the container owns the object, so this is valid only as long as the container
    // keeps it.
    PickedFiles* files = nullptr;
    InstantCamera camera;
    QWidget window;
    // Null until `show()`; afterwards the window owns it as its parent.
    RowPhotosPanel* panel = nullptr;

    // With `withCamera` false the plugin registry stays empty, which leads the capture screen to
    // its no-camera state.
    explicit PanelRig(bool withCamera = true)
    {
        ui::setAnimationSpeedFactor(0.0);
        camera.pictureFolder = tmp.filePath(QStringLiteral("camera"));
        QDir().mkpath(camera.pictureFolder);
        auto folders = std::make_unique<FixedKnownFolders>(tmp.filePath(QStringLiteral("Documents")),
                                                           tmp.filePath(QStringLiteral("Downloads")),
                                                           tmp.filePath(QStringLiteral("AppData")));
        // Has to come before the move below, which leaves `folders` empty.
        QDir().mkpath(folders->documents());
        container.set<KnownFolders>(std::move(folders));
        container.set<Clock>(std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0))));
        // The registration order follows the dependencies. The database needs folders and clock,
        // the repository needs the database, and the notifier needs the repository, so each `get`
        // here relies on an earlier `set`.
        container.set(std::make_unique<AppDatabase>(container.get<KnownFolders>(), container.get<Clock>()));
        container.set(std::make_unique<RowPhotosRepository>(container.get<AppDatabase>(), container.get<Clock>()));
        container.set(std::make_unique<RowPhotosNotifier>(container.get<RowPhotosRepository>(),
                                                          container.get<KnownFolders>(), container.get<Clock>()));
        container.set(std::make_unique<LanguageNotifier>());
        container.set(std::make_unique<TranslationsProvider>(container.get<LanguageNotifier>()));
        // Fixes the language, since several tests compare against literal English names such as
        // "Photo 2".
        container.get<LanguageNotifier>().setLanguage(LanguageType::en);
        auto dialogs = std::make_unique<PickedFiles>();
        // Taken before the move, while `dialogs` still points at the object. Tests use this
        // pointer to set the answer.
        files = dialogs.get();
        container.set<FileDialogs>(std::move(dialogs));
        // The camera has two interfaces as bases, so the cast below selects the `CameraService`
        // part to go with that interface id. Registration is done before the registry is moved
        // into the container.
        auto registry = std::make_unique<PluginRegistry>();
        if (withCamera)
            registry->registerPlugin(CameraService::kInterfaceId, static_cast<CameraService*>(&camera));
        container.set(std::move(registry));
        window.resize(900, 700);
    }
    // Builds the panel for `kRow`. Photos that should be there from the start have to be stored
    // before this call, and helpers that use `panel` need it to have run.
    void show()
    {
        panel = new RowPhotosPanel(container, kRow, &window);
        panel->setGeometry(10, 10, 400, 400);
        window.show();
        settle();
    }
    RowPhotosNotifier& photos() { return container.get<RowPhotosNotifier>(); }
    // Reads the notifier's state, not the database. A row without an entry gives an empty list, so
    // no check for the key is needed.
    QList<RowPhoto> rowPhotos() { return photos().state().photosByRow.value(kRow); }
    QString tr(const char* key) { return container.get<TranslationsProvider>().state().tr(QLatin1String(key)); }
    // Where stored copies are expected, below the AppData folder given to the container. Nothing
    // is created here.
    QString photoFolder()
    {
        return tmp.filePath(QStringLiteral("AppData/Quorel Software/Data/row_photos"));
    }
    // If the folder does not exist yet, `QDir` lists nothing, so the result is empty and not an
    // error.
    QStringList storedFiles() { return QDir(photoFolder()).entryList(QDir::Files, QDir::Name); }
    // Takes the accessible name of each name label and not its displayed text. Tests compare the
    // list with the photos in order, so tile order is checked too.
    QStringList tileNames()
    {
        QStringList names;
        for (QLabel* l : window.findChildren<QLabel*>(QStringLiteral("photoName")))
            names << l->accessibleName();
        return names;
    }
    // Searches the whole window tree, hidden widgets included, so callers test `isVisible()`
    // themselves where it matters. The result is null when no child has both the name and the type
    // `T`; check it before use if absence is a possible outcome.
    template <typename T = QWidget>
    T* child(const char* name)
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    // A visible button of the topmost dialog by object name.
    bool click(const char* name)
    {
        settle();
        QList<QAbstractButton*> found;
        // Several widgets may share an object name, and hidden ones are passed over. Of the
        // visible ones the last found is clicked.
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>(QString::fromLatin1(name))) {
            if (b->isVisible())
                found << b;
        }
        if (found.isEmpty())
            return false;
        // The true result below means that a visible button was found, not that it acted:
        // `click()` on a disabled button does nothing.
        found.last()->click();
        settle();
        return true;
    }
    // Stores a photo as if added earlier, from an image written here.
    RowPhoto addStored(const QString& caption)
    {
        // The current photo count makes the source name: `src/0.png` for the first photo,
        // `src/1.png` for the second. Names stay distinct as long as no photo is deleted between
        // calls.
        const QString source = writeImage(tmp.filePath(QStringLiteral("src/%1.png").arg(rowPhotos().size())), {30, 20});
        return photos().addPhoto(kRow, source, caption);
    }
    PhotoViewer* viewer() { return window.findChild<PhotoViewer*>(); }
    // `index` is the position in `rowPhotos()`. Out of range, `value` yields a default-constructed
    // photo and does not crash. The panel must exist, so `show()` comes first.
    void openViewerOn(int index)
    {
        panel->openViewer(rowPhotos().value(index));
        settle();
    }
};

} // namespace

// Each test builds its own rig and temporary folder, so none depends on what another stored. Qt
// Test pairs a `_data` slot with its test by name and runs the test once per row, so the two must
// be renamed together.
class TestRowPhotosPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captionsFromPaths_data();
    void captionsFromPaths();
    void addsPickedFilesScaledAndNamed();
    void cancellingAddsNothing();
    void addsFromTheCameraAndDropsTheCapture();
    void emptyAndFilledPanel();
    void renames_data();
    void renames();
    void deletesAfterConfirmation_data();
    void deletesAfterConfirmation();
    void hoverAndMissingFiles();
    void viewerNavigation();
    void viewerOfOnePhoto();
    void viewerDeleteAsksFirst();
    void rowCardCarriesThePanel();
};

void TestRowPhotosPanel::captionsFromPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    // Backslashes must count as separators on whatever platform runs the test, so the caption
    // cannot rest on the native separator alone.
    QTest::newRow("windows path") << "C:\\site\\kitchen.jpg" << "kitchen";
    QTest::newRow("forward slashes") << "/home/u/pictures/wall.png" << "wall";
    // A leading dot belongs to the name. Cutting there would leave an empty caption.
    QTest::newRow("only dot first") << "/home/u/.profile" << ".profile";
    QTest::newRow("two dots") << "C:/x/a.b.jpg" << "a.b";
    QTest::newRow("no dot") << "/x/README" << "README";
    // The folder has to be removed before looking for the dot. Cutting the full path at its last
    // dot would leave `/x`, and so the caption "x".
    QTest::newRow("dot in a folder only") << "/x.y/readme" << "readme";
}

void TestRowPhotosPanel::captionsFromPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, caption);
    QCOMPARE(photoCaptionFromPath(path), caption);
}

void TestRowPhotosPanel::addsPickedFilesScaledAndNamed()
{
    PanelRig rig;
    rig.show();
    QVERIFY(rig.child("photosEmptyText"));
    // Twice the allowed width: fitting 2400 x 1200 into 1200 x 1200 halves both sides, which gives
    // the 1200 x 600 checked below.
    const QString big = writeImage(rig.tmp.filePath(QStringLiteral("pick/kitchen.png")), {2400, 1200});
    const QString hidden = writeImage(rig.tmp.filePath(QStringLiteral("pick/.profile")), {50, 40});
    const QString dotted = writeImage(rig.tmp.filePath(QStringLiteral("other/a.b.jpg")), {60, 80}, "JPEG");
    QFile notImage(rig.tmp.filePath(QStringLiteral("pick/notes.txt")));
    QVERIFY(notImage.open(QIODevice::WriteOnly));
    notImage.write("not a picture");
    notImage.close();
    // The text file sits between images on purpose of the check: it must be skipped without
    // stopping the files after it, so four picks give three photos in the order picked.
    rig.files->answer = {big, notImage.fileName(), hidden, dotted};

    QVERIFY(rig.click("photosFromGallery"));
    QVERIFY(rig.files->askedExtensions.contains(QLatin1String("jpg")));

    const QList<RowPhoto> photos = rig.rowPhotos();
    QCOMPARE(photos.size(), 3);
    QStringList captions;
    for (const RowPhoto& p : photos)
        captions << p.caption;
    QCOMPARE(captions, (QStringList{"kitchen", ".profile", "a.b"}));
    QCOMPARE(rig.tileNames(), captions);
    QCOMPARE(rig.child<QLabel>("photosCount")->text(), QStringLiteral("3"));
    QCOMPARE(rig.storedFiles().size(), 3);
    // Scaled into 1200 x 1200 and written as JPEG.
    QImageReader first(photos[0].filePath);
    QCOMPARE(first.size(), QSize(1200, 600));
    QCOMPARE(first.format(), QByteArray("jpeg"));
    // Only the start of the stored name is fixed, namely the photo's id; the rest is left open.
    // The picked name is kept in the caption instead.
    QVERIFY(photos[0].filePath.startsWith(rig.photoFolder() + QLatin1Char('/') + photos[0].id));
    // The picked originals stay where they were.
    QVERIFY(QFile::exists(big));
    QVERIFY(QFile::exists(dotted));
}

void TestRowPhotosPanel::cancellingAddsNothing()
{
    PanelRig rig(false);
    rig.show();
    rig.files->answer = {};
    QVERIFY(rig.click("photosFromGallery"));
    QVERIFY(rig.rowPhotos().isEmpty());

    // No camera: the capture screen says so and closes without a picture.
    QVERIFY(rig.click("photosTakePhoto"));
    QVERIFY(rig.child("cameraNoCamera")->isVisible());
    QVERIFY(rig.click("cameraClose"));
    QVERIFY(rig.rowPhotos().isEmpty());
    QVERIFY(rig.storedFiles().isEmpty());
}

void TestRowPhotosPanel::addsFromTheCameraAndDropsTheCapture()
{
    PanelRig rig;
    rig.show();
    QVERIFY(rig.click("photosTakePhoto"));
    QVERIFY(rig.click("cameraShutter"));
    QCOMPARE(rig.rowPhotos().size(), 1);
    // A capture has no name worth keeping, so the caption stays empty and the tile shows a name
    // made from the photo's position.
    QCOMPARE(rig.rowPhotos()[0].caption, QString());
    QCOMPARE(rig.tileNames(), QStringList{"Photo 1"});
    QVERIFY(QFile::exists(rig.rowPhotos()[0].filePath));
    // Together with the check above: the stored copy exists and the camera's own file is gone, so
    // captures do not pile up.
    QVERIFY(!QFile::exists(rig.camera.pictureFolder + QStringLiteral("/capture.jpg")));
}

void TestRowPhotosPanel::emptyAndFilledPanel()
{
    PanelRig rig;
    rig.addStored(QStringLiteral("Facade"));
    // Numbering counts all photos of the row, not just the unnamed ones. This one is second, so
    // its tile reads "Photo 2" and not "Photo 1".
    rig.addStored(QString());
    rig.addStored(QStringLiteral("  Roof  "));
    // The holder is asked again when the panel is made.
    rig.photos().loadForRow(QStringLiteral("other"));
    rig.show();
    QCOMPARE(rig.tileNames(), (QStringList{"Facade", "Photo 2", "Roof"}));
    QCOMPARE(rig.panel->photoCount(), 3);
    QVERIFY(!rig.child("photosEmptyText"));

    auto* add = rig.child<QToolButton>("photosAddMenu");
    QVERIFY(add);
    QCOMPARE(add->text(), rig.tr("addPhotos"));
    QStringList entries;
    for (QAction* a : add->menu()->actions())
        entries << a->text();
    QCOMPARE(entries, (QStringList{rig.tr("takePhoto"), rig.tr("fromGallery")}));
}

void TestRowPhotosPanel::renames_data()
{
    QTest::addColumn<QString>("typed"); // empty: keep the prefilled text
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");

    QTest::newRow("trimmed") << "  Kitchen wall  " << "dialogConfirm" << "Kitchen wall";
    QTest::newRow("Enter") << "North side" << "" << "North side";
    // Blanks trim to nothing, which is treated as no new name, so the caption remains empty as
    // before.
    QTest::newRow("blanks keep the caption") << "   " << "dialogConfirm" << "";
    // A null string skips the typing step. Confirming the untouched prefill turns the
    // position-based "Photo 2" into a real stored caption.
    QTest::newRow("prefilled name stored") << QString() << "dialogConfirm" << "Photo 2";
    QTest::newRow("cancelled") << "Other" << "dialogCancel" << "";
}

void TestRowPhotosPanel::renames()
{
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    PanelRig rig;
    rig.addStored(QStringLiteral("First"));
    rig.addStored(QString());
    rig.show();
    // The second photo has no caption, so its label shows the fallback name. `value(1)` gives null
    // if the tile is missing, which the next check catches.
    QLabel* name = rig.window.findChildren<QLabel*>(QStringLiteral("photoName")).value(1);
    QVERIFY(name);
    QCOMPARE(name->toolTip(), QStringLiteral("Photo 2 — ") + rig.tr("rename"));
    QTest::mouseClick(name, Qt::LeftButton);
    settle();

    auto* field = rig.child<QLineEdit>("photoNameDialogField");
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("Photo 2"));
    // The prefill is fully selected, so the keys typed below replace it; otherwise "North side"
    // would be added to "Photo 2".
    QCOMPARE(field->selectedText(), QStringLiteral("Photo 2"));
    QCOMPARE(field->width(), 320);
    QVERIFY(field->hasFocus());
    if (!typed.isNull())
        QTest::keyClicks(field, typed);
    // An empty button name in the data row means confirming with the Return key.
    if (button.isEmpty())
        QTest::keyClick(field, Qt::Key_Return);
    else
        QVERIFY(rig.click(button.toLatin1().constData()));
    settle();

    QCOMPARE(rig.rowPhotos()[1].caption, caption);
    // Asks the database directly, since the notifier's state alone would not show that the caption
    // was saved.
    const auto stored = rig.container.get<AppDatabase>().database().query(
        QStringLiteral("SELECT caption FROM row_photos WHERE photo_id = ?"), {rig.rowPhotos()[1].id});
    QCOMPARE(*stored.front().value(QStringLiteral("caption")).text(), caption);
    QCOMPARE(rig.tileNames()[1], caption.isEmpty() ? QStringLiteral("Photo 2") : caption);
}

void TestRowPhotosPanel::deletesAfterConfirmation_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("confirmed") << "dialogConfirm" << QStringList{"Keep"};
    QTest::newRow("cancelled") << "dialogCancel" << QStringList{"Keep", "Drop"};
}

void TestRowPhotosPanel::deletesAfterConfirmation()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, left);
    PanelRig rig;
    rig.addStored(QStringLiteral("Keep"));
    // Kept as a copy, because the id and file path are still needed after the photo has left the
    // row's list.
    const RowPhoto drop = rig.addStored(QStringLiteral("Drop"));
    rig.show();
    auto* tile = rig.window.findChildren<QWidget*>(QStringLiteral("photoTile")).value(1);
    // The delete button shows only on the hovered tile. Setting the state directly avoids
    // depending on the real mouse position.
    rig.panel->setHovered(drop.id, true);
    auto* remove = tile->findChild<QToolButton*>(QStringLiteral("photoDelete"));
    QVERIFY(remove->isVisible());
    QCOMPARE(remove->toolTip(), rig.tr("deletePhoto"));
    remove->click();
    settle();
    QCOMPARE(rig.child<QLabel>("dialogTitle")->text(), rig.tr("deletePhoto"));
    QVERIFY(rig.click(answer.toLatin1().constData()));

    QCOMPARE(rig.tileNames(), left);
    QCOMPARE(rig.storedFiles().size(), left.size());
    // Two names left means the question was cancelled, so the file must still exist; one left
    // means it must be gone. Tiles, files and database records have to agree in both cases.
    QCOMPARE(QFile::exists(drop.filePath), left.size() == 2);
    const qint64 records = *rig.container.get<AppDatabase>()
                                .database()
                                .queryValue(QStringLiteral("SELECT COUNT(*) FROM row_photos"))
                                .integer();
    QCOMPARE(records, qint64(left.size()));
}

void TestRowPhotosPanel::hoverAndMissingFiles()
{
    PanelRig rig;
    const RowPhoto first = rig.addStored(QStringLiteral("A"));
    const RowPhoto second = rig.addStored(QStringLiteral("B"));
    // Removes only the file and leaves the record, before the panel is built. The photo must keep
    // its tile, marked as broken.
    QFile::remove(second.filePath);
    rig.show();
    const QList<QWidget*> pictures = rig.window.findChildren<QWidget*>(QStringLiteral("photoPicture"));
    QCOMPARE(pictures.size(), 2);
    QCOMPARE(pictures[0]->property("broken").toBool(), false);
    QCOMPARE(pictures[1]->property("broken").toBool(), true);

    rig.panel->setHovered(first.id, true);
    QCOMPARE(rig.panel->hoveredPhotoId(), std::optional<QString>(first.id));
    // Entering the next tile before leaving the first: leaving the first
    // must not clear the second.
    rig.panel->setHovered(second.id, true);
    rig.panel->setHovered(first.id, false);
    QCOMPARE(rig.panel->hoveredPhotoId(), std::optional<QString>(second.id));
    const QList<QWidget*> tiles = rig.window.findChildren<QWidget*>(QStringLiteral("photoTile"));
    QVERIFY(!tiles[0]->findChild<QToolButton*>(QStringLiteral("photoDelete"))->isVisible());
    QVERIFY(tiles[1]->findChild<QToolButton*>(QStringLiteral("photoDelete"))->isVisible());
    rig.panel->setHovered(second.id, false);
    QCOMPARE(rig.panel->hoveredPhotoId(), std::nullopt);
}

void TestRowPhotosPanel::viewerNavigation()
{
    PanelRig rig;
    rig.addStored(QStringLiteral("One"));
    rig.addStored(QString());
    rig.addStored(QStringLiteral("Three"));
    rig.show();
    rig.openViewerOn(2);
    PhotoViewer* viewer = rig.viewer();
    QVERIFY(viewer);
    QVERIFY(viewer->hasFocus());
    auto* previous = rig.child<QAbstractButton>("viewerPrevious");
    auto* next = rig.child<QAbstractButton>("viewerNext");
    auto* counter = rig.child<QLabel>("viewerCounter");
    auto* name = rig.child<QLabel>("viewerName");
    QCOMPARE(counter->text(), QStringLiteral("3 / 3"));
    QCOMPARE(name->text(), QStringLiteral("Three"));
    QVERIFY(!next->isEnabled());
    QVERIFY(previous->isEnabled());
    // Already on the last photo: the key must neither wrap round to the first nor move on.
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(viewer->index(), 2);

    QTest::keyClick(viewer, Qt::Key_Left);
    QCOMPARE(counter->text(), QStringLiteral("2 / 3"));
    QCOMPARE(name->text(), QStringLiteral("Photo 2"));
    previous->click();
    QCOMPARE(viewer->index(), 0);
    QVERIFY(!previous->isEnabled());
    QTest::keyClick(viewer, Qt::Key_Left);
    QCOMPARE(viewer->index(), 0);
    // An index outside 0 to 2 is ignored, not clamped. Clamping 7 would land on 2, while the
    // viewer has to stay on 0.
    viewer->goTo(7);
    QCOMPARE(viewer->index(), 0);

    const QList<QAbstractButton*> thumbs = viewer->findChildren<QAbstractButton*>(QStringLiteral("viewerThumb"));
    QCOMPARE(thumbs.size(), 3);
    QVERIFY(rig.child("viewerStrip")->isVisible());
    thumbs[2]->click();
    QCOMPARE(viewer->index(), 2);
    QVERIFY(thumbs[2]->isChecked());
    QVERIFY(!thumbs[0]->isChecked());
    // The page shown is the current photo's.
    int visiblePages = 0;
    for (QWidget* page : viewer->findChildren<QWidget*>(QStringLiteral("viewerPage")))
        visiblePages += page->isVisible() ? 1 : 0;
    QCOMPARE(visiblePages, 1);

    QVERIFY(rig.click("viewerClose"));
    QVERIFY(!rig.viewer());
    QCOMPARE(rig.rowPhotos().size(), 3);
}

void TestRowPhotosPanel::viewerOfOnePhoto()
{
    PanelRig rig;
    rig.addStored(QString());
    rig.show();
    rig.openViewerOn(0);
    QVERIFY(rig.viewer());
    // With a single photo these controls exist but are hidden, so the lookup returns a widget and
    // only its visibility is tested.
    QVERIFY(!rig.child("viewerPrevious")->isVisible());
    QVERIFY(!rig.child("viewerNext")->isVisible());
    QVERIFY(!rig.child("viewerStrip")->isVisible());
    QCOMPARE(rig.child<QLabel>("viewerCounter")->text(), QStringLiteral("1 / 1"));
    QCOMPARE(rig.child<QLabel>("viewerName")->text(), QStringLiteral("Photo 1"));
}

void TestRowPhotosPanel::viewerDeleteAsksFirst()
{
    PanelRig rig;
    rig.addStored(QStringLiteral("A"));
    const RowPhoto b = rig.addStored(QStringLiteral("B"));
    rig.show();
    rig.openViewerOn(1);
    // Deleting from the viewer ends in the same confirmation as deleting from a tile, and nothing
    // is removed until `dialogConfirm` is clicked.
    QVERIFY(rig.click("viewerDelete"));
    // The viewer has closed; the question stands alone.
    QVERIFY(!rig.viewer());
    QCOMPARE(rig.child<QLabel>("dialogTitle")->text(), rig.tr("deletePhoto"));
    QVERIFY(rig.click("dialogConfirm"));
    QCOMPARE(rig.tileNames(), QStringList{"A"});
    QVERIFY(!QFile::exists(b.filePath));
}

void TestRowPhotosPanel::rowCardCarriesThePanel()
{
    // Declared before the rig so that it is destroyed after it, and the folder outlasts the
    // services that use it.
    QTemporaryDir tmp;
    GridRig rig({gridRow(QStringLiteral("r1"), 1, {}, 1, 10, QStringLiteral("Wall"))}, 1400, false,
                [&tmp](AppContainer& c) {
                    c.set<KnownFolders>(std::make_unique<FixedKnownFolders>(
                        tmp.filePath(QStringLiteral("D")), tmp.filePath(QStringLiteral("W")),
                        tmp.filePath(QStringLiteral("A"))));
                    c.set(std::make_unique<RowPhotosRepository>(c.get<AppDatabase>(), c.get<Clock>()));
                    c.set(std::make_unique<RowPhotosNotifier>(c.get<RowPhotosRepository>(), c.get<KnownFolders>(),
                                                              c.get<Clock>()));
                });
    auto& photos = rig.container().get<RowPhotosNotifier>();
    photos.addPhoto(QStringLiteral("r1"), writeImage(tmp.filePath(QStringLiteral("a.png")), {20, 20}), QStringLiteral("A"));
    photos.addPhoto(QStringLiteral("r1"), writeImage(tmp.filePath(QStringLiteral("b.png")), {20, 20}));
    // Selecting the row is what brings up its card and panel. The photos are already stored by
    // then, so the panel starts with two.
    rig.grid->selectRow(QStringLiteral("r1"), false);
    settle();

    auto* panel = rig.window.findChild<RowPhotosPanel*>();
    QVERIFY(panel);
    QCOMPARE(panel->rowId(), QStringLiteral("r1"));
    QCOMPARE(panel->photoCount(), 2);
    auto* header = rig.window.findChild<PanelFoldHeader*>(QStringLiteral("foldHeader_photos"));
    QVERIFY(header);
    // `toggle()` flips whatever state it finds, so the fold is opened only if closed. The toggle
    // further down then surely folds it.
    if (header->isFolded())
        rig.container().get<PanelFoldNotifiers>().of(PanelFold::photos).toggle();
    settle();
    QVERIFY(panel->isVisible());

    // Folded, the header counts the photos; a new photo is counted at once.
    rig.container().get<PanelFoldNotifiers>().of(PanelFold::photos).toggle();
    settle();
    QVERIFY(header->isFolded());
    QVERIFY(!panel->isVisible());
    QCOMPARE(header->summary(), QStringLiteral("(2)"));
    // Added through the notifier while the panel is hidden, so the header's count must not depend
    // on the panel being open.
    photos.addPhoto(QStringLiteral("r1"), writeImage(tmp.filePath(QStringLiteral("c.png")), {20, 20}));
    settle();
    QCOMPARE(header->summary(), QStringLiteral("(3)"));
}

// Supplies `main()` and the application object that widgets need. The test class is declared in
// this .cpp, so its moc output is included below; without it the meta-object code would be missing
// at link time.
QTEST_MAIN(TestRowPhotosPanel)
#include "tst_row_photos_panel.moc"
