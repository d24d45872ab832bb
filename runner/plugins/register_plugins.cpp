/*
 * Lists the system's plug-ins as factories and turns such a list into registered objects.
 * systemPlugins() creates no plug-in itself; the factories run when registerPlugins() walks the
 * list, and the parent given there owns the results.
 */
#include "runner/plugins/register_plugins.h"

#include "core/platform/plugin_registry.h"
#include "core/platform/camera.h"
#include "runner/plugins/camera_plugin.h"
#include "runner/plugins/deep_links_plugin.h"
#include "runner/plugins/file_drop_plugin.h"
#include "runner/plugins/system_dialog_plugins.h"
#include "runner/plugins/url_launcher_plugin.h"

namespace qd::runner {

QList<PluginFactory> systemPlugins(const QStringList& arguments)
{
    // The deep-links factory captures a copy of the arguments, so the list stays usable after the
    // caller's own arguments are gone.
    return {
        {DeepLinks::kInterfaceId, [arguments](QObject* parent) { return new DeepLinksPlugin(arguments, parent); }},
        {CameraService::kInterfaceId, [](QObject* parent) { return createCameraPlugin(parent); }},
        {FileDropSource::kInterfaceId, [](QObject* parent) { return new FileDropPlugin(parent); }},
        {FileDialogsPlugin::kInterfaceId, [](QObject* parent) { return new FileDialogsSystemPlugin(parent); }},
        {PrintingPlugin::kInterfaceId, [](QObject* parent) { return new PrintingSystemPlugin(parent); }},
        {UrlLauncherPlugin::kInterfaceId, [](QObject* parent) { return new UrlLauncherPlugin(parent); }},
    };
}

void registerPlugins(PluginRegistry& registry, const QList<PluginFactory>& plugins, QObject* parent)
{
    for (const PluginFactory& plugin : plugins) {
        // Calling an empty std::function throws, which would end the loop before the remaining
        // plug-ins.
        if (!plugin.create)
            continue;
        // A null result means the plug-in could not be made, so its interface stays unregistered.
        if (QObject* object = plugin.create(parent))
            registry.registerPlugin(plugin.interfaceId, object);
    }
}

} // namespace qd::runner
