/*
 * Passes a URL to the desktop services once it has proved valid and has a scheme to choose a
 * handler by.
 */
#include "runner/plugins/url_launcher_plugin.h"

#include <QDesktopServices>

namespace qd::runner {

bool UrlLauncherPlugin::launchUrl(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace qd::runner
