/*
 * Opens a link through the registered launcher, whose false answer is final, or else through Qt's
 * desktop services.
 */
#include "core/platform/url_launcher.h"

#include "core/platform/plugin_registry.h"

#include <QDesktopServices>

namespace qd {

bool launchUrl(const PluginRegistry& plugins, const QUrl& url)
{
    if (UrlLauncher* launcher = plugins.find<UrlLauncher>())
        return launcher->launchUrl(url);
    return QDesktopServices::openUrl(url);
}

} // namespace qd
