#pragma once

#include "core/ui/page_route.h"

#include <QPointer>
#include <QStringList>
#include <functional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace qd {

class AppContainer;
class RootApp;
namespace platform {
class ProcessRunner;
}

struct StartupSteps {
    // Sets up the hosted-backend client; may throw, which start-up drops.
    std::function<QCoro::Task<>()> initializeBackend;
    platform::ProcessRunner* processRunner = nullptr;
    QString executablePath;
    QString regProgram; // absolute path of reg.exe, empty where there is none
};

// The application's start, in its fixed order: the project file argument,
// the file-type registration (not waited for), the backend client (waited
// for, failures dropped), the failure view for pages, then the root view in
// the host's layout.
QCoro::Task<QPointer<RootApp>> runMain(AppContainer& container, QStringList arguments, QWidget* host,
                                        StartupSteps steps, ui::PageBuilder home, ui::PageBuilder login);

} // namespace qd
