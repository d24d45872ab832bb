#pragma once

#include "core/platform/url_launcher.h"

namespace qd::runner {

// Opens a URL (a "mailto:" link, a web page) with the system's handler for
// its scheme.
class UrlLauncherPlugin final : public UrlLauncher {
public:
    using UrlLauncher::UrlLauncher;
    // False when no handler could be started.
    bool launchUrl(const QUrl& url) override;
};

} // namespace qd::runner
