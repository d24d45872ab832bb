#pragma once

namespace qd {
class PluginRegistry;
}

namespace qd::runner {

// Registers the native plug-ins in their fixed order: deep links, camera,
// file drag and drop, file selection dialogs, printing, URL launching.
void registerPlugins(PluginRegistry& registry);

} // namespace qd::runner
