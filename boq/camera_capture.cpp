// The camera capture screen: the live picture, the shutter, the camera
// switch and the answer it gives.

#include "boq/camera_capture.h"

#include "boq/card_icons.h"
#include "core/app_container.h"
#include "core/platform/plugin_registry.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/spinner.h"
#include "core/ui/style.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QSysInfo>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qd {

namespace {

// Runs a camera screen with three stacked pages (no camera, loading, live picture), and refresh()
// alone picks the page and the shutter's state from the shared flags. Once the event loop turns,
// the cameras are listed and one is opened: its controller waits in m_opening and moves to
// m_controller only when its start succeeds. Code that changes the flags must call refresh()
// afterwards. A picture or a close leaves as a signal, which the coroutine at the end turns into
// the dialog's answer: a path, or nothing.
constexpr int kCameraWindowMargin = 32;
const QSize kMaxSize(960, 720);

// Takes a percentage from 0 to 100, not an alpha byte; the division drops the fraction, so 70
// gives 178 of 255.
QColor white(int alphaPercent) { return QColor(255, 255, 255, alphaPercent * 255 / 100); }

QToolButton* headerButton(char16_t glyph, const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(ui::materialIcon(glyph, white(70), 24));
    b->setIconSize(QSize(24, 24));
    b->setCursor(Qt::PointingHandCursor);
    // Clicks must not take the focus from the screen, or Space and Return would no longer reach
    // its keyPressEvent().
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Looked up in Qt's own translation context, so the wording follows the installed Qt translators,
// not Translations; with none it reads "Close".
QString toolkitCloseLabel() { return QCoreApplication::translate("QPlatformTheme", "Close"); }

} // namespace

QString noCameraText(const Translations& translations)
{
    const QString kernel = QSysInfo::kernelType();
    // A kernel name other than the first two counts as Linux.
    const QString system = kernel == QLatin1String("winnt")    ? QStringLiteral("Windows")
                           : kernel == QLatin1String("darwin") ? QStringLiteral("macOS")
                                                               : QStringLiteral("Linux");
    return translations.tr(QStringLiteral("noCamera")).replace(QStringLiteral("{system}"), system);
}

ShutterButton::ShutterButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("cameraShutter"));
    setFixedSize(62, 62);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ShutterButton::setBusy(bool busy)
{
    // refresh() calls this on each state change. Without this test a repeated true would start a
    // second timer and lose the id of the first, which could then not be killed.
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy) {
        m_timer = startTimer(16);
    } else if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    update();
}

void ShutterButton::timerEvent(QTimerEvent*)
{
    // 8 degrees every 16 ms: 45 ticks, about 0.72 s, for a full turn.
    m_angle = (m_angle + 8) % 360;
    update();
}

void ShutterButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 3 px pen, so that the ring's outer edge touches the widget's border
    // without being cut. The disc below starts 5.5 px in and the ring ends at 3, which leaves a
    // 2.5 px gap.
    const QRectF outer = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(outer);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(Qt::white) : white(24));
    p.drawEllipse(outer.adjusted(4, 4, -4, -4));
    if (m_busy) {
        p.setPen(QPen(QColor::fromRgb(ui::kTealAccent), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, counterclockwise when positive; the minus sign
        // makes the growing angle turn clockwise. The arc spans 270 degrees, leaving a quarter
        // open.
        p.drawArc(QRectF(rect()).adjusted(14, 14, -14, -14), -m_angle * 16, 270 * 16);
    }
}

// A null service is accepted and ends on the no camera page.
CameraCaptureScreen::CameraCaptureScreen(CameraService* service, const Translations& translations,
                                         QWidget* parent)
    : QWidget(parent), m_service(service), m_translations(translations)
{
    setObjectName(QStringLiteral("cameraCaptureScreen"));
    setFocusPolicy(Qt::StrongFocus);
    setProperty("scrimColor", QColor(0, 0, 0, 222));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::materialIcon(boq_icon::photo, white(70), 22).pixmap(22, 22));
    header->addWidget(icon);
    auto* title = new QLabel(translations.tr(QStringLiteral("takePhoto")), this);
    title->setObjectName(QStringLiteral("cameraTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    // Light on the screen's own black in either theme: the application's
    // sheet gives every other text the theme's colour.
    ui::setTone(title, ui::tone::onColor);
    header->addWidget(title);
    header->addStretch(1);
    m_switch = headerButton(boq_icon::switchCamera, QStringLiteral("cameraSwitch"), this);
    connect(m_switch, &QToolButton::clicked, this, &CameraCaptureScreen::switchCamera);
    header->addWidget(m_switch);
    QToolButton* close = headerButton(ui::icon::close, QStringLiteral("cameraClose"), this);
    close->setToolTip(toolkitCloseLabel());
    connect(close, &QToolButton::clicked, this, &CameraCaptureScreen::closeRequested);
    header->addWidget(close);
    column->addLayout(header);

    m_middle = new QWidget(this);
    m_pages = new QStackedLayout(m_middle);

    m_noCameraPage = new QWidget(m_middle);
    m_noCameraPage->setObjectName(QStringLiteral("cameraNoCamera"));
    auto* none = new QVBoxLayout(m_noCameraPage);
    none->setContentsMargins(48, 48, 48, 48);
    none->addStretch(1);
    auto* noneIcon = new QLabel(m_noCameraPage);
    noneIcon->setPixmap(ui::materialIcon(boq_icon::noCamera, white(38), 48).pixmap(48, 48));
    none->addWidget(noneIcon, 0, Qt::AlignHCenter);
    auto* noneText = new QLabel(noCameraText(translations), m_noCameraPage);
    noneText->setObjectName(QStringLiteral("cameraNoCameraText"));
    noneText->setWordWrap(true);
    noneText->setAlignment(Qt::AlignCenter);
    QFont noneFont = noneText->font();
    noneFont.setPixelSize(14);
    noneText->setFont(noneFont);
    ui::setTone(noneText, ui::tone::onColor);
    none->addWidget(noneText);
    none->addStretch(1);
    m_pages->addWidget(m_noCameraPage);

    m_loadingPage = new QWidget(m_middle);
    m_loadingPage->setObjectName(QStringLiteral("cameraLoading"));
    m_loadingPage->setMinimumHeight(360);
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addWidget(new ui::Spinner(white(54), ui::Spinner::kDefaultDiameter, m_loadingPage), 0,
                       Qt::AlignCenter);
    m_pages->addWidget(m_loadingPage);

    // This page has no layout: placePreview() sets the picture's geometry by hand.
    m_previewPage = new QWidget(m_middle);
    m_previewPage->setObjectName(QStringLiteral("cameraPreviewPage"));
    m_pages->addWidget(m_previewPage);
    column->addWidget(m_middle, 1);

    m_shutter = new ShutterButton(this);
    m_shutter->setToolTip(translations.tr(QStringLiteral("takePhoto")));
    connect(m_shutter, &ShutterButton::clicked, this, &CameraCaptureScreen::takePicture);
    column->addSpacing(14);
    column->addWidget(m_shutter, 0, Qt::AlignHCenter);
    column->addSpacing(14);

    // A stacked layout shows the first page added, here the no camera one, until told otherwise;
    // this picks the right page before the screen is seen.
    refresh();
    // Deferred so that the creator can connect the signals and place the screen in its window
    // before focus is asked for and a camera can answer. With this as context, the call is dropped
    // if the screen is deleted first.
    QTimer::singleShot(0, this, [this] {
        setFocus();
        initCameras();
    });
}

CameraCaptureScreen::~CameraCaptureScreen()
{
    // Covers a screen closed while its camera is still starting as well as one that is running.
    for (CameraController* c : {m_controller, m_opening}) {
        if (c)
            c->release();
    }
}

QSize CameraCaptureScreen::sizeHint() const
{
    QSize room = kMaxSize;
    // Example: a 1280x720 parent leaves 1216x656 after the margins, capped to 960x656. The 320x240
    // minimum is applied last, so it wins even over a smaller parent.
    if (parentWidget())
        room = (parentWidget()->size() - QSize(2 * kCameraWindowMargin, 2 * kCameraWindowMargin)).boundedTo(kMaxSize);
    return room.expandedTo(QSize(320, 240));
}

void CameraCaptureScreen::initCameras()
{
    m_cameras = m_service ? m_service->availableCameras() : QList<CameraDescription>();
    if (m_cameras.isEmpty()) {
        m_noCamera = true;
        refresh();
        return;
    }
    openCamera(m_selectedIndex);
}

void CameraCaptureScreen::openCamera(int index)
{
    // The old controller is detached and its preview deleted before it is released, so nothing on
    // screen still uses it; the refresh() between them already disables the shutter.
    CameraController* old = m_controller;
    m_controller = nullptr;
    m_ready = false;
    delete m_preview.data();
    refresh();
    if (old)
        old->release();
    // A camera still starting for an earlier choice is not wanted any more.
    if (m_opening) {
        // Cleared before the release, so a callback fired from within release() fails the identity
        // test below and is ignored.
        std::exchange(m_opening, nullptr)->release();
    }
    CameraController* opening = m_service
        ? m_service->createController(m_cameras.value(index), CameraResolution::high, false)
        : nullptr;
    if (!opening) {
        m_noCamera = true;
        refresh();
        return;
    }
    // Set before initialize(), since an answer given at once, inside that call, must already pass
    // the test against m_opening.
    m_opening = opening;
    QPointer<CameraCaptureScreen> self(this);
    opening->initialize([self, opening](const QString& error) {
        // A released controller calls nothing; this guards a careless one.
        if (!self || self->m_opening != opening)
            return;
        self->m_opening = nullptr;
        if (!error.isEmpty()) {
            opening->release();
            // Only a later successful start clears this flag, so switching after a failure stays
            // on the no camera page until the next camera is ready.
            self->m_noCamera = true;
            self->refresh();
            return;
        }
        self->m_controller = opening;
        self->m_ready = true;
        self->m_noCamera = false;
        // May give null: the page then stays empty, but pictures can still be taken.
        self->m_preview = opening->createPreview(self->m_previewPage);
        if (self->m_preview)
            self->m_preview->setObjectName(QStringLiteral("cameraPreview"));
        self->refresh();
    });
}

void CameraCaptureScreen::switchCamera()
{
    // Refused during a shot, because opening another camera releases the controller that is taking
    // it. Switching while a camera is still starting is allowed.
    if (m_cameras.size() < 2 || m_busy)
        return;
    // Wraps around: with three cameras, index 2 is followed by 0.
    m_selectedIndex = (m_selectedIndex + 1) % int(m_cameras.size());
    openCamera(m_selectedIndex);
}

void CameraCaptureScreen::takePicture()
{
    // The keyboard calls this directly, past the disabled button, so the conditions are tested
    // again here.
    if (!m_controller || !m_ready || m_busy)
        return;
    // Set before the call so that a second press during the shot is refused.
    m_busy = true;
    refresh();
    QPointer<CameraCaptureScreen> self(this);
    m_controller->takePicture([self](const QString& path, const QString& error) {
        if (!self)
            return;
        if (error.isEmpty() && !path.isEmpty()) {
            Q_EMIT self->captured(path); // the screen goes away; busy stays
            return;
        }
        // An error, or an empty path without one, makes the shutter usable again for another try;
        // no message is shown.
        self->m_busy = false;
        self->refresh();
    });
}

void CameraCaptureScreen::refresh()
{
    m_switch->setVisible(m_cameras.size() > 1);
    // value() gives a default description when the list is empty, so no index check is needed.
    m_switch->setToolTip(m_cameras.value(m_selectedIndex).name);
    // The order matters: no camera wins over loading, which would otherwise spin forever since
    // m_ready stays false.
    if (m_noCamera)
        m_pages->setCurrentWidget(m_noCameraPage);
    else if (!m_ready || !m_controller)
        m_pages->setCurrentWidget(m_loadingPage);
    else
        m_pages->setCurrentWidget(m_previewPage);
    m_shutter->setEnabled(m_ready && !m_busy && m_controller);
    m_shutter->setBusy(m_busy);
    placePreview();
}

void CameraCaptureScreen::placePreview()
{
    if (!m_preview || !m_controller)
        return;
    // As large as the page allows at the camera's own proportions.
    const QSize frame = m_controller->previewSize();
    const QSize room = m_previewPage->size();
    // Example: a 1600x900 frame in an 800x600 page becomes 800x450, placed 75 px from the top. A
    // camera that gives no size yet fills the page.
    const QSize shown = frame.isEmpty() ? room : frame.scaled(room, Qt::KeepAspectRatio);
    m_preview->setGeometry(QRect(QPoint((room.width() - shown.width()) / 2, (room.height() - shown.height()) / 2),
                                 shown));
    // A child created after its parent became visible stays hidden until shown.
    m_preview->show();
}

void CameraCaptureScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Waits for the next turn of the event loop, when the layouts have passed the new size down to
    // the preview page that placePreview() measures.
    QTimer::singleShot(0, this, [this] { placePreview(); });
}

void CameraCaptureScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The corners outside the rounding are left unpainted.
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

void CameraCaptureScreen::keyPressEvent(QKeyEvent* event)
{
    // The main Enter key only: the keypad's is not bound.
    const bool shutterKey = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return;
    // Holding the key takes one picture, not a series; the repeats go to the base class.
    if (shutterKey && !event->isAutoRepeat()) {
        takePicture();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<std::optional<QString>> openCameraCapture(QWidget* screen, AppContainer& container)
{
    CameraService* service =
        container.canProvide<PluginRegistry>() ? container.get<PluginRegistry>().find<CameraService>() : nullptr;
    const Translations texts = container.get<TranslationsProvider>().state();
    auto* capture = new CameraCaptureScreen(service, texts);
    auto finish = [capture](const QVariant& answer) {
        // The parent is looked up when the answer comes, as the screen is not yet in its dialog
        // when this is built; under any other parent nothing happens.
        if (auto* dialog = qobject_cast<ui::OverlayDialog*>(capture->parentWidget()))
            dialog->finish(answer);
    };
    QObject::connect(capture, &CameraCaptureScreen::captured, capture,
                     [finish](const QString& path) { finish(path); });
    // Closing answers with an invalid QVariant, which the test after the wait turns into nullopt,
    // the same result as a dialog that ends without an answer.
    QObject::connect(capture, &CameraCaptureScreen::closeRequested, capture, [finish] { finish({}); });
    // The container is used only before this suspension, and the texts are held in a local copy.
    const std::optional<QVariant> answer = co_await ui::showOverlayDialog(screen, capture);
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace qd
