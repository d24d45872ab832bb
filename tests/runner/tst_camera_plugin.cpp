// The QtMultimedia camera plug-in as the application finds it: through the
// registry, by its interface name. This machine has no camera, which is the
// path every desktop without one takes.

#include "core/platform/camera.h"
#include "core/platform/plugin_registry.h"
#include "runner/plugins/camera_plugin.h"

#include <QtTest>

using namespace qd;

class TestCameraPlugin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void foundThroughTheRegistryAndRefusesUnknownCameras()
    {
        QObject owner;
        QObject* plugin = runner::createCameraPlugin(&owner);
        QCOMPARE(plugin->parent(), &owner);
        PluginRegistry registry;
        registry.registerPlugin(CameraService::kInterfaceId, plugin);
        CameraService* camera = registry.find<CameraService>();
        QVERIFY(camera);
        QCOMPARE(static_cast<QObject*>(camera), plugin);

        const QList<CameraDescription> cameras = camera->availableCameras();
        for (const CameraDescription& c : cameras)
            QVERIFY(!c.id.isEmpty());
        // A camera that is not there cannot be opened.
        QCOMPARE(camera->createController({QStringLiteral("no-such-camera"), QStringLiteral("None")},
                                          CameraResolution::high, false),
                 nullptr);
    }
};

QTEST_MAIN(TestCameraPlugin)
#include "tst_camera_plugin.moc"
