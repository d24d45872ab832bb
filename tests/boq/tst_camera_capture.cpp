// The camera capture screen over a fake camera plug-in: no camera, access
// denied, starting, switching, taking a picture and closing.

#include "boq/camera_capture.h"
#include "core/app/app_theme.h"
#include "core/app_container.h"
#include "core/platform/plugin_registry.h"
#include "core/translations.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/page_route.h"
#include "tests/support/contrast.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace qd;
using namespace qd::test;

namespace {

// How the fake answers initialize: opens reports success and denied an error, both before
// initialize returns, while waits keeps the callback until finishStart is called.
enum class Start { opens, denied, waits };

class FakeCamera;

// Created by FakeCamera and handed out as a raw pointer; it lives until release, which deletes it.
// The constructor's reference to the service lets it read the start mode and record what it is
// asked.
class FakeController final : public CameraController {
public:
    FakeController(FakeCamera& service, QString cameraId) : m_service(service), m_cameraId(std::move(cameraId)) {}
    void initialize(std::function<void(const QString&)> done) override;
    QSize previewSize() const override { return {640, 480}; }
    QWidget* createPreview(QWidget* parent) override { return new QWidget(parent); }
    void takePicture(std::function<void(const QString&, const QString&)> done) override;
    void release() override;

    FakeCamera& m_service;
    QString m_cameraId;
    // Set in the waits mode alone, and empty again once finishStart has used it.
    std::function<void(const QString&)> m_pendingStart;
};

// Plays the camera plug-in and keeps the record the tests read: which cameras were opened, which
// controllers are still held and how many pictures were asked for. The tests also decide through
// it when a start or a picture is answered.
class FakeCamera final : public CameraService {
public:
    QList<CameraDescription> cameras;
    Start start = Start::opens;
    bool pictureFails = false;
    QString picturePath;
    int pictures = 0;
    QStringList opened;            // camera ids, in the order created
    QList<FakeController*> live;   // created and not released
    // The test calls this itself with a path and an error; an empty error means that the picture
    // was taken.
    std::function<void(const QString&, const QString&)> pendingPicture;

    QList<CameraDescription> availableCameras() override { return cameras; }
    CameraController* createController(const CameraDescription& camera, CameraResolution resolution,
                                       bool withAudio) override
    {
        // What the screen asks for: high resolution, no sound.
        if (resolution != CameraResolution::high || withAudio)
            return nullptr;
        auto* c = new FakeController(*this, camera.id);
        opened << camera.id;
        live << c;
        return c;
    }
    // Completes the start of the newest controller.
    void finishStart(const QString& error = {})
    {
        // The callback is moved out before it runs, so it is used once and stays alive even if it
        // makes the screen release, and so delete, the controller.
        if (!live.isEmpty() && live.last()->m_pendingStart)
            std::exchange(live.last()->m_pendingStart, nullptr)(error);
    }
};

void FakeController::initialize(std::function<void(const QString&)> done)
{
    switch (m_service.start) {
    case Start::opens:
        // Called before initialize returns, so the screen must cope with an answer that comes
        // within its own call.
        done(QString());
        break;
    case Start::denied:
        done(QStringLiteral("Access denied"));
        break;
    case Start::waits:
        m_pendingStart = std::move(done);
        break;
    }
}

void FakeController::takePicture(std::function<void(const QString&, const QString&)> done)
{
    // Counts the requests that reach the camera, so a key press the screen ignores leaves the
    // number unchanged. One callback is kept: a second request would replace the first.
    ++m_service.pictures;
    // Answered later, as a real camera does.
    m_service.pendingPicture = std::move(done);
}

void FakeController::release()
{
    // Leaves the list before the object is deleted, so live holds no dangling pointer. Nothing may
    // use the controller after this call.
    m_service.live.removeOne(this);
    delete this;
}

// Opens the capture screen in a window and keeps its answer. As members are destroyed in reverse
// order, the window and a screen still open in it go before the camera and the container they use.
struct CameraRig {
    AppContainer container;
    FakeCamera camera;
    QWidget window;
    // Two levels tell three outcomes apart: an empty outer optional means not answered yet, an
    // empty inner one closed without a picture, and a string is the path of the picture. It is
    // shared so that the callback can still write to it if the rig is gone.
    std::shared_ptr<std::optional<std::optional<QString>>> answer =
        std::make_shared<std::optional<std::optional<QString>>>();

    explicit CameraRig(int cameraCount, bool withPlugin = true)
    {
        ui::setAnimationSpeedFactor(0.0);
        container.set(std::make_unique<LanguageNotifier>());
        container.set(std::make_unique<TranslationsProvider>(container.get<LanguageNotifier>()));
        container.get<LanguageNotifier>().setLanguage(LanguageType::en);
        auto registry = std::make_unique<PluginRegistry>();
        // The registry gets a plain pointer to a member of the rig. Without this step the program
        // has no camera plug-in at all, which differs from a plug-in with an empty camera list.
        if (withPlugin)
            registry->registerPlugin(FakeCamera::kInterfaceId, &camera);
        container.set(std::move(registry));
        // Numbered from 0, so with two cameras the ids are cam0 and cam1 and the names Camera 0
        // and Camera 1.
        for (int i = 0; i < cameraCount; ++i)
            camera.cameras << CameraDescription{QStringLiteral("cam%1").arg(i), QStringLiteral("Camera %1").arg(i)};
        window.resize(1200, 900);
        window.show();
    }
    void open()
    {
        auto out = answer;
        openCameraCapture(&window, container).then([out](std::optional<QString> path) { *out = path; });
        settle();
    }
    // Null when no screen is open, which is how the tests see that it has closed.
    CameraCaptureScreen* screen() { return window.findChild<CameraCaptureScreen*>(); }
    template <typename T = QWidget>
    T* child(const char* name)
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    // A widget that does not exist and one that is hidden both count as not shown.
    bool shows(const char* name)
    {
        auto* w = child(name);
        return w && w->isVisible();
    }
    QString tr(const char* key) { return container.get<TranslationsProvider>().state().tr(QLatin1String(key)); }
    // Needs an open screen, because the key is sent to it directly.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(screen(), key, modifiers);
        settle();
    }
};

} // namespace

// Each test builds its own CameraRig, sets how the fake behaves, opens the screen and then
// compares what the screen shows with what the fake recorded.
class TestCameraCapture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutUsableCamera_data();
    void withoutUsableCamera();
    void takesOnePictureAndAnswersItsPath();
    void switchingCyclesThroughCameras();
    void shutterWaitsForTheCamera();
    void failedPictureLeavesTheShutterUsable();
    void closingWhileStartingLeavesNoCameraOpen();
    void textsAreReadableInBothThemes_data();
    void textsAreReadableInBothThemes();
    void focusGoesBackWhereItWas_data();
    void focusGoesBackWhereItWas();
};

// Three causes with the same result: a camera listed but no plug-in to reach it, a plug-in without
// cameras, and a camera that answers its start with an error.
void TestCameraCapture::withoutUsableCamera_data()
{
    QTest::addColumn<int>("cameras");
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<bool>("denied");

    QTest::newRow("no camera plug-in") << 1 << false << false;
    QTest::newRow("no camera") << 0 << true << false;
    QTest::newRow("access denied") << 1 << true << true;
}

void TestCameraCapture::withoutUsableCamera()
{
    QFETCH(int, cameras);
    QFETCH(bool, plugin);
    QFETCH(bool, denied);
    CameraRig rig(cameras, plugin);
    // The start mode must be set before open, since the screen starts the camera while opening.
    if (denied)
        rig.camera.start = Start::denied;
    rig.open();

    QVERIFY(rig.screen());
    QVERIFY(rig.screen()->hasNoCamera());
    QVERIFY(rig.shows("cameraNoCamera"));
    // It names the system the program runs on, never another one.
    const QString said = rig.child<QLabel>("cameraNoCameraText")->text();
    QCOMPARE(said, rig.tr("noCamera").replace(QStringLiteral("{system}"), QStringLiteral("Linux")));
    QVERIFY(!said.contains(QStringLiteral("Windows")));
    QVERIFY(!rig.shows("cameraLoading"));
    QVERIFY(!rig.child<QAbstractButton>("cameraShutter")->isEnabled());
    QVERIFY(!rig.shows("cameraSwitch"));
    // A refused camera is given back at once.
    QVERIFY(rig.camera.live.isEmpty());
    // The key must stop at the screen: no request may reach the fake.
    rig.press(Qt::Key_Space);
    QCOMPARE(rig.camera.pictures, 0);

    rig.child<QAbstractButton>("cameraClose")->click();
    settle();
    QVERIFY(!rig.screen());
    QVERIFY(rig.answer->has_value());
    // The answer has come, so the outer optional is filled, but it holds no path.
    QCOMPARE(**rig.answer, std::nullopt);
}

void TestCameraCapture::takesOnePictureAndAnswersItsPath()
{
    CameraRig rig(1);
    rig.open();
    QVERIFY(rig.screen()->isReady());
    QVERIFY(!rig.shows("cameraSwitch"));
    QVERIFY(rig.shows("cameraPreview"));
    QVERIFY(rig.child<QAbstractButton>("cameraShutter")->isEnabled());
    QCOMPARE(rig.child<QAbstractButton>("cameraShutter")->toolTip(), rig.tr("takePhoto"));

    // Two quick presses: the second finds the picture under way.
    rig.press(Qt::Key_Space);
    rig.press(Qt::Key_Space);
    // The fake has not answered the first request, so the screen is still busy when the second
    // press arrives.
    QCOMPARE(rig.camera.pictures, 1);
    QVERIFY(rig.screen()->isBusy());
    QVERIFY(!rig.child<QAbstractButton>("cameraShutter")->isEnabled());

    // The path is just passed through as text; no file of that name is written by the test.
    rig.camera.pendingPicture(QStringLiteral("/tmp/picture.jpg"), QString());
    settle();
    QVERIFY(!rig.screen());
    QCOMPARE(**rig.answer, std::optional<QString>(QStringLiteral("/tmp/picture.jpg")));
    // The camera is given back when the screen closes by itself after the picture.
    QVERIFY(rig.camera.live.isEmpty());
}

void TestCameraCapture::switchingCyclesThroughCameras()
{
    CameraRig rig(3);
    rig.open();
    auto* switcher = rig.child<QAbstractButton>("cameraSwitch");
    QVERIFY(rig.shows("cameraSwitch"));
    QStringList tooltips{switcher->toolTip()};
    QList<int> indexes{rig.screen()->selectedIndex()};
    // Three clicks for three cameras: the first two reach indexes 1 and 2, and the third wraps
    // round to 0.
    for (int i = 0; i < 3; ++i) {
        switcher->click();
        settle();
        indexes << rig.screen()->selectedIndex();
        tooltips << switcher->toolTip();
        // One live controller after each switch means the former camera was released and the next
        // one opened.
        QCOMPARE(rig.camera.live.size(), 1);
        QVERIFY(rig.screen()->isReady());
    }
    QCOMPARE(indexes, (QList<int>{0, 1, 2, 0}));
    QCOMPARE(tooltips, (QStringList{"Camera 0", "Camera 1", "Camera 2", "Camera 0"}));
    // Going back to cam0 opens it a second time, as its first controller was released at the first
    // switch.
    QCOMPARE(rig.camera.opened, (QStringList{"cam0", "cam1", "cam2", "cam0"}));

    // No switching while a picture is being taken.
    rig.press(Qt::Key_Return);
    switcher->click();
    settle();
    QCOMPARE(rig.screen()->selectedIndex(), 0);
    // Still the four openings of the loop above: the click while the picture is pending opened
    // nothing.
    QCOMPARE(rig.camera.opened.size(), 4);
}

void TestCameraCapture::shutterWaitsForTheCamera()
{
    CameraRig rig(1);
    rig.camera.start = Start::waits;
    rig.open();
    QVERIFY(rig.shows("cameraLoading"));
    QVERIFY(!rig.child<QAbstractButton>("cameraShutter")->isEnabled());
    rig.press(Qt::Key_Return);
    rig.press(Qt::Key_Space);
    // Both shutter keys were pressed while the start was still pending, and neither press is made
    // up for later: the count is still 0 after the start.
    QCOMPARE(rig.camera.pictures, 0);

    // The default error is a null string, which reports a successful start.
    rig.camera.finishStart();
    settle();
    QVERIFY(rig.shows("cameraPreview"));
    // The keypad's Enter is not a shutter key; the main one is.
    rig.press(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(rig.camera.pictures, 0);
    rig.press(Qt::Key_Return);
    QCOMPARE(rig.camera.pictures, 1);
}

void TestCameraCapture::failedPictureLeavesTheShutterUsable()
{
    CameraRig rig(1);
    rig.open();
    rig.child<QAbstractButton>("cameraShutter")->click();
    settle();
    QCOMPARE(rig.camera.pictures, 1);
    // An empty path with an error text reports the failure.
    rig.camera.pendingPicture(QString(), QStringLiteral("disk full"));
    settle();
    QVERIFY(rig.screen());
    QVERIFY(!rig.screen()->isBusy());
    QVERIFY(rig.child<QAbstractButton>("cameraShutter")->isEnabled());
    // The outer optional is empty: a failed picture neither closes the screen nor gives an answer.
    QVERIFY(!rig.answer->has_value());
    rig.press(Qt::Key_Space);
    // The second press gives a second request, so the busy state of the first did not outlast its
    // failure.
    QCOMPARE(rig.camera.pictures, 2);
}

void TestCameraCapture::closingWhileStartingLeavesNoCameraOpen()
{
    CameraRig rig(2);
    rig.camera.start = Start::waits;
    rig.open();
    // A controller that is still starting already counts as held.
    QCOMPARE(rig.camera.live.size(), 1);
    // A switch while starting gives the first camera back.
    rig.child<QAbstractButton>("cameraSwitch")->click();
    settle();
    QCOMPARE(rig.camera.live.size(), 1);
    // The first camera was given back without its start ever being answered; its pending callback
    // went with it.
    QCOMPARE(rig.camera.opened, (QStringList{"cam0", "cam1"}));

    QTest::keyClick(rig.screen(), Qt::Key_Escape);
    settle();
    QVERIFY(!rig.screen());
    // Closing must release a camera that has not finished starting, or it would stay open behind a
    // closed screen.
    QVERIFY(rig.camera.live.isEmpty());
    QCOMPARE(**rig.answer, std::nullopt);
}

void TestCameraCapture::textsAreReadableInBothThemes_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Each text of the screen against the black it is drawn on, as painted:
// the ink of a label is its pixel that stands out most from the ground.
void TestCameraCapture::textsAreReadableInBothThemes()
{
    QFETCH(bool, dark);
    // Set before the rig is built, so the screen is created under the theme being tested.
    applyAppTheme(dark);
    CameraRig rig(0);
    rig.open();
    QVERIFY(rig.screen() && rig.screen()->hasNoCamera());
    const QImage image = rig.screen()->grab().toImage();
    if (const QString dir = qEnvironmentVariable("QD_SCREENSHOT_DIR"); !dir.isEmpty())
        image.save(QDir(dir).filePath(QStringLiteral("camera_no_camera_%1.png").arg(dark ? "dark" : "light")));
    // Widget coordinates are turned into image pixels by this factor: at a ratio of 2, a label
    // that starts at x = 10 starts at pixel 20.
    const double ratio = image.devicePixelRatio();
    int texts = 0;
    for (const QLabel* label : rig.screen()->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect r(label->mapTo(rig.screen(), QPoint(0, 0)), label->size());
        // The label's top left pixel is taken as the ground, which holds as long as no letter is
        // drawn in that corner.
        const QColor ground = image.pixelColor(QPoint(r.left(), r.top()) * ratio);
        double best = 1;
        // QRect's bottom is its last row, hence the + 1: a label from y = 10 and 20 high has
        // bottom 29, and at a ratio of 2 the rows 20 to 59 are read.
        for (int y = int(r.top() * ratio); y < int((r.bottom() + 1) * ratio); ++y)
            for (int x = int(r.left() * ratio); x < int((r.right() + 1) * ratio); ++x)
                best = std::max(best, contrast(image.pixelColor(x, y), ground));
        QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1 \"%2\": %3 : 1")
                                             .arg(label->objectName(), label->text())
                                             .arg(best, 0, 'f', 2)));
        ++texts;
    }
    // Without this count the test would also pass if the loop had found no label to measure.
    QCOMPARE(texts, 2); // the title and the message
    applyAppTheme(false);
}

void TestCameraCapture::focusGoesBackWhereItWas_data()
{
    QTest::addColumn<bool>("byEsc");
    QTest::newRow("closed with Esc") << true;
    QTest::newRow("closed with its button") << false;
}

// The camera opened from a card that is itself a dialog (the executed row's
// editor): once the camera closes, the focus is back in that card, so that
// Esc closes it without a click first.
void TestCameraCapture::focusGoesBackWhereItWas()
{
    QFETCH(bool, byEsc);
    CameraRig rig(0);
    // Focus is given to widgets of the active window, so the window is made active before the
    // focus is checked.
    QApplication::setActiveWindow(&rig.window);
    auto* card = new QWidget;
    card->resize(400, 300);
    auto* field = new QLineEdit(card);
    field->setObjectName(QStringLiteral("cardField"));
    bool cardClosed = false;
    auto* outer = new ui::OverlayDialog(&rig.window, card);
    // Records the closing of the card, so that one Esc closing both the camera and the card would
    // be noticed.
    QObject::connect(outer, &ui::OverlayDialog::finished, &rig.window, [&cardClosed] { cardClosed = true; });
    settle();
    field->setFocus();
    settle();
    QCOMPARE(QApplication::focusWidget(), field);

    rig.open();
    QVERIFY(rig.screen());
    // The focus has to move into the camera screen, or its keys would go to the field below it.
    QVERIFY(rig.screen()->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == rig.screen());
    if (byEsc)
        rig.press(Qt::Key_Escape);
    else
        rig.child<QAbstractButton>("cameraClose")->click();
    settle();
    QVERIFY(!rig.screen());
    QVERIFY(rig.answer->has_value());
    QVERIFY(!cardClosed);
    QCOMPARE(QApplication::focusWidget(), field);

    // Sent to the widget that has the focus, as a user's key would be, and not to the card
    // directly.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    QVERIFY(cardClosed);
}

QTEST_MAIN(TestCameraCapture)
#include "tst_camera_capture.moc"
