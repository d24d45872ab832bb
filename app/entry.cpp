#include "app/composition.h"
#include "app/pages.h"
#include "core/app/app_entry.h"
#include "core/app/main_sequence.h"
#include "core/app/startup.h"
#include "core/app_container.h"
#include "core/auth/auth_providers.h"
#include "core/guard.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/process_runner.h"
#include "core/translations.h"
#include "core/ui/save_error.h"

#include <QLayout>
#include <QPointer>
#include <QWidget>

extern "C" QD_APP_EXPORT int qd_app_entry(const QStringList* args, QWidget* host,
                                          qd::PluginRegistry* plugins)
{
    if (!host || !host->layout() || !args)
        return 1;

    // The container lives as long as the host window.
    auto* container = new qd::AppContainer(host);
    qd::composeContainer(*container);
    if (plugins)
        container->set(std::make_unique<qd::PluginRegistry>(*plugins));

    // Failures that reach a slot, timer or coroutine boundary end up in the
    // one save-error report, shown over the host window.
    QPointer<QWidget> window = host;
    auto* translations = &container->get<qd::TranslationsProvider>();
    qd::setUnexpectedErrorHandler([window, translations](std::exception_ptr e) {
        qd::ui::reportSaveError(window, translations->state(), e);
    });
    QObject::connect(container, &QObject::destroyed, [] { qd::setUnexpectedErrorHandler({}); });

    // An import cut short (a crash, a kill) between its signature files and
    // its commit left them pending: they are finished or removed before any
    // screen can import again.
    try {
        qd::finishInterruptedWork(*container);
    } catch (...) {
        // Tried again at the next start.
    }

    qd::StartupSteps steps;
    steps.initializeBackend = [container] { return qd::initializeBackend(*container); };
    steps.processRunner = &container->get<qd::platform::ProcessRunner>();
    steps.executablePath = qd::runningProgramPath();
    steps.regProgram = qd::platform::systemProgramPath(QStringLiteral("reg.exe"));

    auto start = qd::runMain(*container, *args, host, steps, qd::homePageBuilder(*container),
                             qd::loginPageBuilder(*container));
    Q_UNUSED(start);
    return 0;
}
