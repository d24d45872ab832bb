#pragma once

// The bill of quantities as an xlsx workbook: a cover sheet with the
// project, client and technician data, and a computation sheet listing every
// row with live formulas (row totals, cost shares, column sums, margin,
// second tax and grand total), each stored with the value we computed so
// that programs that do not recalculate still show the figures.

#include "core/enums.h"
#include "core/translations.h"
#include "store/records/project_config.h"
#include "store/rows/computation_row.h"

#include <QByteArray>
#include <QDate>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace qd {

class KnownFolders;

// The description cell of a row: categoryPrefixedLabel, and when the row
// has display measure lines a line break and their texts joined by " + ",
// each "2,00 × 3,50 × 2,50 [short formula name] (label)".
QString excelRowDescription(const ComputationRow& row, const Translations& translations);

// "#,##0" for fcfa, "#,##0.00" for every other currency.
QString excelAmountFormat(CurrencyType currency);

// A worksheet name the spreadsheet programs accept: the characters
// [ ] : * ? / \ dropped, no apostrophe at either end, at most 31
// characters. `fallback` serves when nothing is left or the name is one of
// `taken` (compared without case); the fallback itself must be valid.
QString validSheetName(const QString& wanted, const QString& fallback, const QStringList& taken = {});

// "BoQ_" + the client's name as file names take it + "_" + yyyyMMdd + ".xlsx".
QString boqExportFileName(const ProjectConfig& config, const QDate& today);

// How far a build is: `done` out of `total`.
using ExcelProgress = std::function<void(int done, int total)>;

// The xlsx file's bytes for the rows as given (the caller passes the
// estimate rows, in the project's order); `today` dates the sheets. Throws
// std::runtime_error when the writer fails (a text too long for a cell
// included). `progress`, when set, hears how far the build is, from the
// calling thread and, while the writer closes the file, from a helper
// thread.
QByteArray buildExcelWorkbook(const ProjectConfig& config, const QList<ComputationRow>& rows,
                              const Translations& translations, double marginPercent, double secondTaxPercent,
                              const QDate& today, const ExcelProgress& progress = {});

// The same bytes built on a worker thread, so that the window keeps
// answering on big projects; the future carries the bytes or the error,
// and how far the build is as its progress.
QFuture<QByteArray> buildExcelWorkbookInBackground(const ProjectConfig& config, const QList<ComputationRow>& rows,
                                                  const Translations& translations, double marginPercent,
                                                  double secondTaxPercent, const QDate& today);

// Builds the workbook, then writes it as boqExportFileName into the export
// folder (chooseExportFolder), replacing a file of that name, through a
// temporary file that is moved into place only once complete and flushed.
// Answers the written path (folder + "/" + name). Throws std::runtime_error
// (or KnownFolderError) on failure; no partial file is ever left.
QString exportExcelToFolder(const ProjectConfig& config, const QList<ComputationRow>& rows,
                            const Translations& translations, double marginPercent, double secondTaxPercent,
                            const KnownFolders& folders, const QDate& today);

// The same with the workbook built and the file written on worker
// threads, so that the window keeps answering on big projects; the folder
// is chosen on the application's thread once the workbook is built. The
// future carries the path or the error; `progress`, when set, hears how far
// the build is on the application's thread. The folders are copied as they
// are named now: the export does not depend on `folders` once started.
QFuture<QString> exportExcelToFolderInBackground(const ProjectConfig& config, const QList<ComputationRow>& rows,
                                                 const Translations& translations, double marginPercent,
                                                 double secondTaxPercent, const KnownFolders& folders,
                                                 const QDate& today, const ExcelProgress& progress = {});

// The export as the grid starts it: as above, with the progress card over
// `screen`'s window (when there is one) until the file is written or the
// export fails. `progress` hears what the card shows.
QFuture<QString> exportExcelToFolderWithProgress(QWidget* screen, const ProjectConfig& config,
                                                 const QList<ComputationRow>& rows, const Translations& translations,
                                                 double marginPercent, double secondTaxPercent,
                                                 const KnownFolders& folders, const QDate& today,
                                                 const ExcelProgress& progress = {});

} // namespace qd
