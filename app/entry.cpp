#include "app/composition.h"
#include "core/app/app_entry.h"
#include "core/app_container.h"
#include "core/platform/plugin_registry.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

extern "C" QD_APP_EXPORT int qd_app_entry(const QStringList* args, QWidget* host,
                                          qd::PluginRegistry* plugins)
{
    Q_UNUSED(args);
    Q_UNUSED(plugins);
    if (!host || !host->layout())
        return 1;

    // The container lives as long as the host window.
    auto* container = new qd::AppContainer(host);
    qd::composeContainer(*container);

    auto* page = new QWidget(host);
    page->setObjectName(QStringLiteral("mainPage"));
    host->layout()->addWidget(page);
    return 0;
}
