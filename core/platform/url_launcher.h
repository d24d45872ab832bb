#pragma once

// Opening a link (mailto:, https:, ...) with the program the system
// associates with its scheme. A native plug-in of the runner; without one
// the toolkit's own call serves.

#include <QObject>
#include <QUrl>

namespace qd {

class PluginRegistry;

class UrlLauncher : public QObject {
public:
    static constexpr const char* kInterfaceId = "qd.url_launcher";

    using QObject::QObject;

    // Hands the link over exactly as encoded. Answers false when no program
    // took it; throws std::runtime_error when the system call itself fails.
    virtual bool launchUrl(const QUrl& url) = 0;
};

// Through the registered plug-in, else QDesktopServices::openUrl.
bool launchUrl(const PluginRegistry& plugins, const QUrl& url);

} // namespace qd
