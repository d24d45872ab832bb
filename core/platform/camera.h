#pragma once

// The camera plug-in: the computer's cameras, opened one at a time to show a
// live picture and take still pictures. The runner registers the
// implementation in the plug-in registry; without one there is no camera.
//
// Nothing here throws: failures come back as texts in the callbacks, and a
// camera service that cannot list its cameras lists none. Callbacks run on
// the UI thread, never after the controller was released.

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace qd {

struct CameraDescription {
    QString id;   // the service's own identifier
    QString name; // what the user sees
};

// How many pixels the pictures should have; the service picks the nearest
// format the camera offers (high is about 1280 x 720).
enum class CameraResolution { low, medium, high };

// One opened camera, made by CameraService::createController and given back
// with release(), which the service frees (each side frees what it made).
class CameraController {
public:
    // Starts the camera. done("") once it shows pictures, done(error) when
    // it cannot (no such camera, access denied, in use elsewhere).
    virtual void initialize(std::function<void(const QString& error)> done) = 0;
    // The size of the live picture; empty before initialize succeeded.
    virtual QSize previewSize() const = 0;
    // A widget that shows the live picture, made for the caller and owned by
    // the parent given.
    virtual QWidget* createPreview(QWidget* parent) = 0;
    // Takes a still picture into a file of the service's choice:
    // done(path, "") with the file written, or done("", error).
    virtual void takePicture(std::function<void(const QString& path, const QString& error)> done) = 0;
    // Stops the camera and frees the controller; pending callbacks are
    // dropped. The controller must not be used afterwards.
    virtual void release() = 0;

protected:
    ~CameraController() = default;
};

class CameraService : public QObject {
public:
    static constexpr const char* kInterfaceId = "qd.camera";

    using QObject::QObject;

    // The cameras present now, in the system's order.
    virtual QList<CameraDescription> availableCameras() = 0;
    // A closed controller for the camera; initialize() opens it.
    virtual CameraController* createController(const CameraDescription& camera, CameraResolution resolution,
                                               bool withAudio) = 0;
};

} // namespace qd
