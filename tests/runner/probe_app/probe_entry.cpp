// Stand-in for the application library: writes what the runner handed it to
// the file named by QD_PROBE_OUT (one JSON document), then closes the window.
#include "core/app/app_entry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QTimer>
#include <QWidget>

extern "C" QD_APP_EXPORT int qd_app_entry(const QStringList* args, QWidget* host,
                                          qd::PluginRegistry* plugins)
{
    QJsonObject report;
    report[QStringLiteral("args")] = QJsonArray::fromStringList(*args);
    report[QStringLiteral("title")] = host->windowTitle();
    report[QStringLiteral("hasLayout")] = host->layout() != nullptr;
    report[QStringLiteral("hasPlugins")] = plugins != nullptr;

    QFile out(qEnvironmentVariable("QD_PROBE_OUT"));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QJsonDocument(report).toJson());
    out.close();

    // Close once the window is up, so the runner's exit code on close is seen.
    QTimer::singleShot(0, host, [host] { host->close(); });
    return 0;
}
