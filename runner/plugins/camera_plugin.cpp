/*
 * Provides the camera service on top of Qt Multimedia. The service lists the video inputs and
 * makes a controller for a chosen one, which binds camera, still capture and preview in one
 * capture session. Results arrive through callbacks: initialize reports when the camera is active
 * or has failed, and takePicture reports a file or an error. A controller ends with release, after
 * which pending callbacks are dropped and the object deletes itself.
 */
#include "runner/plugins/camera_plugin.h"

#include "core/platform/camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDir>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QUuid>
#include <QVideoWidget>

#include <cmath>

namespace qd::runner {

namespace {

// High, and any value not listed, gives 1280 by 720.
QSize targetSize(CameraResolution resolution)
{
    switch (resolution) {
    case CameraResolution::low:
        return {320, 240};
    case CameraResolution::medium:
        return {720, 480};
    case CameraResolution::high:
        break;
    }
    return {1280, 720};
}

// The format whose pixel count is nearest the wanted one.
QCameraFormat nearestFormat(const QCameraDevice& device, QSize wanted)
{
    QCameraFormat best;
    double bestDistance = 0;
    const double target = double(wanted.width()) * wanted.height();
    for (const QCameraFormat& format : device.videoFormats()) {
        const QSize size = format.resolution();
        const double distance = std::abs(double(size.width()) * size.height() - target);
        // The first format is taken unconditionally, and a tie keeps the earlier one. For 1280 by
        // 720 (921600 pixels), 640 by 480 is 614400 away and 1920 by 1080 is 1152000 away, so the
        // smaller one wins.
        if (best.isNull() || distance < bestDistance) {
            best = format;
            bestDistance = distance;
        }
    }
    return best;
}

class QtCameraController final : public QObject, public CameraController {
public:
    QtCameraController(const QCameraDevice& device, CameraResolution resolution)
        : m_camera(device)
    {
        const QCameraFormat format = nearestFormat(device, targetSize(resolution));
        // A device that lists no formats keeps the camera's own default.
        if (!format.isNull())
            m_camera.setCameraFormat(format);
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_capture);
        m_capture.setFileFormat(QImageCapture::JPEG);
        m_capture.setQuality(QImageCapture::HighQuality);
    }

    void initialize(std::function<void(const QString&)> done) override
    {
        // Both handlers share this flag, so done runs at most once, with an empty string for
        // success.
        auto answered = std::make_shared<bool>(false);
        auto answer = [this, done, answered](const QString& error) {
            if (*answered || m_released)
                return;
            *answered = true;
            done(error);
        };
        connect(&m_camera, &QCamera::activeChanged, this, [answer](bool active) {
            if (active)
                answer(QString());
        });
        connect(&m_camera, &QCamera::errorOccurred, this,
                [answer](QCamera::Error, const QString& text) { answer(text.isEmpty() ? QStringLiteral("camera error") : text); });
        m_camera.start();
        // A camera that is already active sends no activeChanged, so its state is checked
        // directly. If the signal did come during start, the flag stops a second answer.
        if (m_camera.isActive())
            answer(QString());
    }

    QSize previewSize() const override
    {
        return m_camera.isActive() ? m_camera.cameraFormat().resolution() : QSize();
    }

    QWidget* createPreview(QWidget* parent) override
    {
        auto* widget = new QVideoWidget(parent);
        widget->setAspectRatioMode(Qt::KeepAspectRatio);
        m_session.setVideoOutput(widget);
        return widget;
    }

    void takePicture(std::function<void(const QString&, const QString&)> done) override
    {
        const QString path = QDir::temp().filePath(QStringLiteral("qd-capture-")
                                                   + QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                   + QStringLiteral(".jpg"));
        const int id = m_capture.captureToFile(path);
        // A negative id means the request was refused, so the error is reported at once and no
        // handlers are connected.
        if (id < 0) {
            done(QString(), m_capture.errorString());
            return;
        }
        auto answered = std::make_shared<bool>(false);
        connect(&m_capture, &QImageCapture::imageSaved, this, [this, id, done, answered](int saved, const QString& file) {
            // The handlers stay connected after an answer, so the id keeps one capture's result
            // from answering another's callback.
            if (saved != id || *answered || m_released)
                return;
            *answered = true;
            done(file, QString());
        });
        connect(&m_capture, &QImageCapture::errorOccurred, this,
                [this, id, done, answered](int failed, QImageCapture::Error, const QString& text) {
                    // An error with id -1 belongs to no particular capture, so it fails whichever
                    // ones are still waiting.
                    if ((failed != id && failed != -1) || *answered || m_released)
                        return;
                    *answered = true;
                    done(QString(), text.isEmpty() ? QStringLiteral("capture failed") : text);
                });
    }

    void release() override
    {
        if (m_released)
            return;
        // Set first and followed by the disconnects, so stopping the camera cannot call back into
        // a caller that has let go. Deferred deletion lets release be called from inside a done
        // callback; the pointer must not be used afterwards.
        m_released = true;
        disconnect(&m_camera, nullptr, this, nullptr);
        disconnect(&m_capture, nullptr, this, nullptr);
        m_session.setVideoOutput(nullptr);
        m_camera.stop();
        deleteLater();
    }

private:
    // The session is declared after the camera and the capture it refers to, so it is destroyed
    // before them.
    QCamera m_camera;
    QImageCapture m_capture;
    QMediaCaptureSession m_session;
    bool m_released = false;
};

class QtCameraService final : public CameraService {
public:
    using CameraService::CameraService;

    QList<CameraDescription> availableCameras() override
    {
        QList<CameraDescription> cameras;
        for (const QCameraDevice& device : QMediaDevices::videoInputs())
            cameras << CameraDescription{QString::fromUtf8(device.id()), device.description()};
        return cameras;
    }

    CameraController* createController(const CameraDescription& camera, CameraResolution resolution,
                                       bool /*withAudio: the session has no audio input*/) override
    {
        for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
            // The devices are listed afresh and the id is converted as in availableCameras, or it
            // would not match. A camera unplugged since then gives null. The controller has no
            // parent and lives until release.
            if (QString::fromUtf8(device.id()) == camera.id)
                return new QtCameraController(device, resolution);
        }
        return nullptr;
    }
};

} // namespace

QObject* createCameraPlugin(QObject* parent)
{
    return new QtCameraService(parent);
}

} // namespace qd::runner
