#pragma once

// The camera plug-in over QtMultimedia: the system's video inputs, opened
// one at a time, pictures written as JPEG files in the temporary folder.

class QObject;

namespace qd::runner {

// A CameraService (core/platform/camera.h) owned by parent.
QObject* createCameraPlugin(QObject* parent);

} // namespace qd::runner
