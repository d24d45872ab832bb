#pragma once

// The grid's commands whose work lives in higher subsystems (documents,
// pricing, templates): registered in the container by those subsystems.
// Until then each member is a stand-in that reports "… is not available".

#include "core/translations.h"
#include "store/records/project_config.h"
#include "store/rows/computation_row.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace qd {

class AppContainer;

// What the Excel workbook is written from.
struct ExcelExportRequest {
    ProjectConfig config;
    QList<ComputationRow> rows; // the estimate rows, in list order
    Translations translations;
    double marginPercent = 0;
    double tax2Percent = 0;
};

struct GridCommandHooks {
    // Writes the workbook into the export folder and answers its path;
    // throws on failure. An empty path: nothing was written (and the hook
    // said why).
    std::function<QCoro::Task<QString>(QWidget* screen, AppContainer&, ExcelExportRequest)> exportExcelToFolder;
    // Opens a written file with its associated program.
    std::function<void(AppContainer&, const QString& path)> openFileWithShell;
    // The bill-of-quantities import dialog: the number of rows imported, or
    // none when cancelled.
    std::function<QCoro::Task<std::optional<int>>(QWidget* screen, AppContainer&)> showBoqImportDialog;
    // Pushes the project summary page.
    std::function<void(QWidget* screen, AppContainer&)> openProjectSummary;
    // The row templates of the open project.
    std::function<QCoro::Task<>(QWidget* screen, AppContainer&)> saveTemplate;
    std::function<QCoro::Task<>(QWidget* screen, AppContainer&)> loadTemplate;
};

// The container's hooks; the stand-ins when nothing was registered.
GridCommandHooks& gridCommandHooks(AppContainer& container);

} // namespace qd
