// The stand-ins of the grid's commands that higher subsystems provide.

#include "boq/grid_hooks.h"

#include "core/app_container.h"
#include "projects/workspace_actions.h"

#include <QDesktopServices>
#include <QUrl>

namespace qd {

// Answers the container's grid commands, filling in defaults when no subsystem has registered any.
// The factory is registered on the first call that finds none, so hooks registered before that are
// the ones returned. Most defaults only report that the command is not available and answer an
// empty value, which callers must read as nothing done; opening a file really works, through the
// desktop's program for it.
GridCommandHooks& gridCommandHooks(AppContainer& container)
{
    if (!container.canProvide<GridCommandHooks>()) {
        container.registerFactory<GridCommandHooks>([](AppContainer&) {
            auto h = std::make_unique<GridCommandHooks>();
            h->exportExcelToFolder = [](QWidget* screen, AppContainer& c, ExcelExportRequest) -> QCoro::Task<QString> {
                reportNotAvailable(screen, c, QStringLiteral("Excel export"));
                co_return QString();
            };
            h->openFileWithShell = [](AppContainer&, const QString& path) {
                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
            };
            h->showBoqImportDialog = [](QWidget* screen, AppContainer& c) -> QCoro::Task<std::optional<int>> {
                reportNotAvailable(screen, c, QStringLiteral("Import"));
                co_return std::nullopt;
            };
            h->openProjectSummary = [](QWidget* screen, AppContainer& c) {
                reportNotAvailable(screen, c, QStringLiteral("Project summary"));
            };
            h->saveTemplate = [](QWidget* screen, AppContainer& c) -> QCoro::Task<> {
                reportNotAvailable(screen, c, QStringLiteral("Templates"));
                co_return;
            };
            // Copies the function object, so replacing one of the two later leaves the other as it
            // is.
            h->loadTemplate = h->saveTemplate;
            return h;
        });
    }
    return container.get<GridCommandHooks>();
}

} // namespace qd
