/*
 * Runs the reading and the storing of a bill of quantities as jobs on documentWorkers() and hands
 * each outcome back as a QFuture. One wrapper carries the result, the exception and the progress
 * of these jobs. Imported lines become ComputationRow objects, are written to the project, and are
 * then passed on as shared references to the rows notifier. Storing comes before showing: the show
 * functions run on the caller's thread and do nothing when another project is current by then.
 */
#include "documents/boq_import.h"

#include "core/app_container.h"
#include "documents/pdf_layout.h"
#include "store/app_database.h"
#include "store/current_project.h"
#include "store/rows/bulk_insert.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/sqlite/database.h"

#include <QPromise>

#include <cmath>
#include <memory>

namespace qd {

namespace {

// Runs `work` on the documents' workers; its progress callback moves the
// future's progress value (in thousandths of the work).
template <typename T, typename Work>
QFuture<T> onDocumentWorker(Work work)
{
    // QPromise can only be moved; the shared pointer keeps the job's lambda copyable and the
    // promise alive after this function has returned.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    promise->setProgressRange(0, 1000);
    documentWorkers().start([promise, work = std::move(work)]() mutable {
        try {
            const BoqReadProgress progress = [&promise](qint64 done, qint64 total) {
                // A total of 0 would divide by zero and is skipped. 250 of 2000 gives 125; a count
                // past the total is held at 1000.
                if (total > 0)
                    promise->setProgressValue(int(std::min<qint64>(1000, done * 1000 / total)));
            };
            promise->addResult(work(progress));
        } catch (...) {
            // The exception is thrown again where the future's result is taken. finish() follows
            // on both paths, since a waiting coroutine would otherwise never go on.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace

ComputationRow rowFromImport(const BoqImportRow& line)
{
    ComputationRow row;
    row.category = CategoryType::newConstruction;
    row.description = line.description;
    row.unitPrice = line.unitPrice;
    row.rowUnitType = line.unit;
    row.sectionName = line.section;
    if (!line.notes.isEmpty())
        row.customNote = line.notes;
    // The dimensions as withDimensions sets them, without copying the row.
    row.length = line.length;
    row.width = line.width;
    row.height = line.height;
    // Cleared first, so that the comparison below measures the row without a manual quantity. A
    // file quantity of 12 against a computed 12 stays out; 12.5 against 12 is kept. Zero and
    // negative quantities are ignored.
    row.manualQuantity = std::nullopt;
    if (line.quantity && *line.quantity > 0 && std::abs(computeRowQuantity(row) - *line.quantity) > 1e-9)
        row.manualQuantity = line.quantity;
    return row;
}

QString preferredSheet(const QStringList& sheets)
{
    for (const QString& name : sheets)
        if (name.toLower() == u"calcul")
            return name;
    return sheets.isEmpty() ? QString() : sheets.first();
}

QFuture<BoqImportResult> readDelimitedFileInBackground(const QString& path)
{
    return onDocumentWorker<BoqImportResult>(
        [path](const BoqReadProgress& progress) { return parseDelimitedFile(path, progress); });
}

QFuture<BoqWorkbook> openWorkbookInBackground(const QString& path)
{
    return onDocumentWorker<BoqWorkbook>([path](const BoqReadProgress&) {
        BoqWorkbook book;
        // The bytes stay with the sheet names, so a sheet chosen later is parsed from them without
        // opening the file again.
        book.bytes = readBoqFileBytes(path);
        book.sheets = listXlsxSheets(book.bytes);
        return book;
    });
}

QFuture<BoqImportResult> readWorkbookSheetInBackground(const QByteArray& bytes, const QString& sheet)
{
    return onDocumentWorker<BoqImportResult>(
        [bytes, sheet](const BoqReadProgress&) { return readXlsxSheet(bytes, sheet); });
}

namespace {

NewRows newRowsOf(const QList<BoqImportRow>& lines)
{
    NewRows rows;
    rows.reserve(std::size_t(lines.size()));
    for (const BoqImportRow& line : lines)
        rows.push_back(std::make_shared<ComputationRow>(rowFromImport(line)));
    return rows;
}

std::vector<RowRef> sharedOf(NewRows rows)
{
    // Move iterators hand the pointers over instead of copying them; the row objects stay where
    // they are.
    return {std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end())};
}

} // namespace

std::vector<RowRef> storeImportedRows(sql::Database& db, const QString& projectId,
                                      const QList<BoqImportRow>& lines, const BoqReadProgress& progress)
{
    NewRows rows = newRowsOf(lines);
    appendNewRows(db, projectId, rows, progress);
    return sharedOf(std::move(rows));
}

QFuture<std::shared_ptr<AppendedRows>> storeImportedRowsInBackground(const QString& databasePath,
                                                                     const QString& projectId,
                                                                     const QList<BoqImportRow>& lines,
                                                                     const SharedRows& shown)
{
    // Shared, not copied, on its way to the window's thread: the published
    // copies it carries must stay the holder's own.
    return onDocumentWorker<std::shared_ptr<AppendedRows>>(
        [databasePath, projectId, lines, shown](const BoqReadProgress& progress) {
            NewRows rows = newRowsOf(lines);
            // The rows for the holder are prepared after the write. If the write throws, that step
            // is skipped and the future carries the error.
            appendNewRowsToFile(databasePath, projectId, rows, progress);
            return std::make_shared<AppendedRows>(appendedRows(shown, sharedOf(std::move(rows))));
        });
}

qsizetype showImportedRows(AppContainer& container, const QString& projectId, const std::vector<RowRef>& stored)
{
    // The project may have changed since the rows were stored. They are then not handed to the
    // notifier, and the answer is 0.
    if (container.get<CurrentProjectIdProvider>().value() != projectId)
        return 0;
    container.get<ComputationRowsNotifier>().appendStoredRows(stored);
    return qsizetype(stored.size());
}

qsizetype showImportedRows(AppContainer& container, const QString& projectId, AppendedRows stored)
{
    if (container.get<CurrentProjectIdProvider>().value() != projectId)
        return 0;
    // Counted before the move below, which gives the contents away.
    const qsizetype count = stored.count();
    container.get<ComputationRowsNotifier>().appendStoredRows(std::move(stored));
    return count;
}

std::optional<QString> importDatabasePath(AppContainer& container)
{
    return container.get<AppDatabase>().sharedFilePath();
}

} // namespace qd
