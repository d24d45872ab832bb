#pragma once

#include <QObject>
#include <QUrl>

namespace qd::runner {

// Opens a URL (a "mailto:" link, a web page) with the system's handler for
// its scheme.
class UrlLauncherPlugin final : public QObject {
public:
    static constexpr const char* kInterfaceId = "qd.url_launching";
    using QObject::QObject;
    // False when no handler could be started.
    bool openUrl(const QUrl& url);
};

} // namespace qd::runner
