/*
 * Runs start-up as a coroutine that can pause at the backend step, then builds the root view and
 * answers a guarded pointer to it, or null without a usable host.
 */
#include "core/app/main_sequence.h"

#include "core/app/root_app.h"
#include "core/app/startup.h"
#include "core/ui/error_placeholder.h"
#include "core/ui/navigator.h"

#include <QLayout>
#include <QWidget>

namespace qd {

QCoro::Task<QPointer<RootApp>> runMain(AppContainer& container, QStringList arguments, QWidget* host,
                                        StartupSteps steps, ui::PageBuilder home, ui::PageBuilder login)
{
    // The host may be destroyed while the backend step is awaited; the guarded pointer turns null
    // and is tested after the wait.
    QPointer<QWidget> hostWindow = host;
    findStartupProjectFile(arguments);

    // The registration can outlast this function, so the process runner must outlive it.
    if (steps.processRunner) {
        // Started, never waited for: its outcome is never looked at.
        auto registration =
            registerFileAssociation(*steps.processRunner, steps.executablePath, steps.regProgram);
        Q_UNUSED(registration);
    }

    if (steps.initializeBackend) {
        try {
            co_await steps.initializeBackend();
        } catch (...) {
            // Without a backend client the application works offline.
        }
    }

    ui::setBuildFailureView([] { return ui::buildErrorPlaceholder(); });

    if (!hostWindow || !hostWindow->layout())
        co_return QPointer<RootApp>();
    auto* root = new RootApp(container, std::move(home), std::move(login), hostWindow);
    hostWindow->layout()->addWidget(root);
    co_return QPointer<RootApp>(root);
}

} // namespace qd
