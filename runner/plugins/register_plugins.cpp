#include "runner/plugins/register_plugins.h"

#include "core/platform/plugin_registry.h"

namespace qd::runner {

void registerPlugins(PluginRegistry& registry)
{
    // Each plug-in is added here, in the order above, as it is built.
    Q_UNUSED(registry);
}

} // namespace qd::runner
