#pragma once

// The camera capture screen: a live picture of the chosen camera, a
// shutter, a switch between cameras and a close button, shown as a dialog
// over the window. It answers the path of the picture the camera plug-in
// wrote; the caller copies the file and deletes it.

#include "core/platform/camera.h"
#include "core/translations.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedLayout;
class QToolButton;

namespace qd {

class AppContainer;

// The round shutter: a white ring around a disc, pale while disabled, with a
// turning teal ring while a picture is being taken.
class ShutterButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ShutterButton(QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override { return {62, 62}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool m_busy = false;
    int m_timer = 0;
    int m_angle = 0;
};

// The message of a machine without a camera, naming the system the
// program runs on.
QString noCameraText(const Translations& translations);

// Children: "cameraSwitch" (with more than one camera), "cameraClose",
// "cameraNoCamera", "cameraLoading", "cameraPreview", "cameraShutter".
class CameraCaptureScreen : public QWidget {
    Q_OBJECT
public:
    // service: none shows the no-camera view.
    CameraCaptureScreen(CameraService* service, const Translations& translations, QWidget* parent = nullptr);
    ~CameraCaptureScreen() override;

    const QList<CameraDescription>& cameras() const { return m_cameras; }
    int selectedIndex() const { return m_selectedIndex; }
    bool isReady() const { return m_ready; }
    bool isBusy() const { return m_busy; }
    bool hasNoCamera() const { return m_noCamera; }

    // The next camera, when there are several and no picture is being
    // taken.
    void switchCamera();
    // Only when the camera is ready and no picture is being taken.
    void takePicture();

    QSize sizeHint() const override;

Q_SIGNALS:
    void captured(const QString& path);
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initCameras();
    void openCamera(int index);
    void refresh();
    void placePreview();

    QPointer<CameraService> m_service;
    Translations m_translations;
    QList<CameraDescription> m_cameras;
    int m_selectedIndex = 0;
    CameraController* m_controller = nullptr; // open and shown
    CameraController* m_opening = nullptr;    // being initialised
    bool m_ready = false;
    bool m_busy = false;
    bool m_noCamera = false;

    QToolButton* m_switch = nullptr;
    QWidget* m_middle = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_noCameraPage = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_previewPage = nullptr;
    QPointer<QWidget> m_preview;
    ShutterButton* m_shutter = nullptr;
};

// Shows the capture screen over a black barrier at 87 %; the picture's
// path, or none when closed without one. The camera comes from the plug-in
// registry; without the plug-in the screen says there is no camera.
QCoro::Task<std::optional<QString>> openCameraCapture(QWidget* screen, AppContainer& container);

} // namespace qd
