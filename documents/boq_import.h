#pragma once

// Bringing a bill of quantities into the open project, in the steps the
// import dialog runs: the file is read on a worker, the rows are written on
// a worker with a connection of its own (the application's connection stays
// with the window's thread), and the window's thread only shows the result
// and the new rows.

#include "documents/boq_file_reader.h"
#include "store/rows/appended_rows.h"
#include "store/rows/computation_row.h"
#include "store/rows/shared_rows.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qd {

class AppContainer;

namespace sql {
class Database;
}

// The new row an imported line becomes: work type new construction, its
// texts, price, unit and dimensions; the file's quantity as the manual
// quantity only when the row's own measurement does not already give it.
ComputationRow rowFromImport(const BoqImportRow& line);

// The sheet to offer first: "calcul" in any letter case, else the first.
QString preferredSheet(const QStringList& sheets);

// A workbook read whole, with its sheet names.
struct BoqWorkbook {
    QByteArray bytes;
    QStringList sheets;
};

// Reading on the documents' workers. Each future carries the result or the
// reading error (BoqReadError, or another std::exception); its progress
// value runs from 0 to its maximum when the work is long enough to show.
QFuture<BoqImportResult> readDelimitedFileInBackground(const QString& path);
QFuture<BoqWorkbook> openWorkbookInBackground(const QString& path);
QFuture<BoqImportResult> readWorkbookSheetInBackground(const QByteArray& bytes, const QString& sheet);

// The lines as new rows of the project after its last live row (new ids,
// the next order numbers), written in one transaction on `db`: all or none.
// Answers the rows as stored, shared, ready for the rows holder (made on
// the worker, so the window's thread only hands them on). Throws
// StorageException.
std::vector<RowRef> storeImportedRows(sql::Database& db, const QString& projectId,
                                        const QList<BoqImportRow>& lines,
                                        const BoqReadProgress& progress = {});

// The same on a worker, on a connection of its own to the database file at
// `databasePath`; the worker also prepares the rows for the holder, after
// `shown` (the holder's shownRows() now).
QFuture<std::shared_ptr<AppendedRows>> storeImportedRowsInBackground(const QString& databasePath,
                                                                     const QString& projectId,
                                                                     const QList<BoqImportRow>& lines,
                                                                     const SharedRows& shown);

// The rows holder shows the stored rows as one undo step, unless another
// project was opened meanwhile. Answers how many rows were shown.
qsizetype showImportedRows(AppContainer& container, const QString& projectId,
                           const std::vector<RowRef>& stored);
qsizetype showImportedRows(AppContainer& container, const QString& projectId, AppendedRows stored);

// The database file the open connection works on; none when it has no file
// of its own that a second connection could open (a memory database).
std::optional<QString> importDatabasePath(AppContainer& container);

} // namespace qd
