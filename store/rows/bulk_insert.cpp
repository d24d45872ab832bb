/*
 * Writes a batch of new computation rows through a single prepared INSERT. The caller's row
 * objects are changed first, with ids, project and order numbers set in place; then each row is
 * turned into a record and bound by position. The SQL text and the binder depend on one column
 * order, so they have to change together. Reading the highest order number and writing the rows
 * happen inside one transaction or savepoint, so the numbers handed out still fit when the rows
 * land.
 */
#include "store/rows/bulk_insert.h"

#include "core/errors.h"
#include "store/rows/computation_row_record.h"
#include "store/sqlite/database.h"

#include <QByteArray>
#include <QStringList>
#include <QUuid>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace qd {

namespace {

// The row form's 36 columns, then the pair that makes a row live.
constexpr int kBulkColumns = 38;

// Built on the first call and kept; the language runs a local static's initialisation once even
// when several threads arrive together.
const QString& bulkInsertSql()
{
    static const QString sql = [] {
        const QStringList columns = ComputationRowRecord::columnNames()
            + QStringList{QStringLiteral("is_deleted"), QStringLiteral("deleted_at")};
        Q_ASSERT(columns.size() == kBulkColumns);
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("INSERT INTO computation_rows (%1) VALUES (%2)")
            .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }();
    return sql;
}

// Binds one row's values by position. The UTF-8 texts stay in `texts` until
// the row is written, so SQLite reads them where they are; reals go through
// the statement's own binding, which refuses an infinity or NaN. A column
// that holds the same text as in the row before (the project, the keys of
// enumerations, empty texts) keeps its UTF-8 instead of converting again.
class RowBinder {
public:
    explicit RowBinder(sql::Statement& statement) : m_statement(statement) {}

    // The calls must stay in the order of columnNames(), followed by the two columns
    // bulkInsertSql() adds; the closing assert notices a wrong count, not two swapped values.
    void bind(const ComputationRowRecord& r)
    {
        m_index = 0;
        text(r.rowId);
        text(r.projectId);
        integer(r.orderNumber);
        text(r.description);
        text(r.category);
        text(r.customNote);
        value(r.multiplier);
        value(r.length);
        value(r.width);
        value(r.height);
        value(r.quantity);
        value(r.unitPrice);
        value(r.total);
        integer(r.categoryLocked ? 1 : 0);
        text(r.sectionName);
        value(r.manualQuantity);
        text(r.rowUnitType);
        text(r.rowZoneId);
        text(r.rowZoneName);
        text(r.calcMode);
        text(r.notes);
        integer(r.isAccounting ? 1 : 0);
        text(r.measurementDate);
        value(r.salId);
        integer(r.isExtra ? 1 : 0);
        value(r.laborPercent);
        value(r.materialPercent);
        value(r.equipmentPercent);
        value(r.overheadPercent);
        text(r.rentalType);
        integer(r.isSafety ? 1 : 0);
        text(r.priceListItemId);
        text(r.measureLines);
        text(r.lineNote);
        value(r.calcDensity);
        integer(r.fromListing ? 1 : 0);
        integer(0);      // is_deleted
        null();          // deleted_at
        Q_ASSERT(m_index == kBulkColumns);
    }

private:
    void integer(qint64 v) { m_statement.bindInteger(++m_index, v); }
    void null() { m_statement.bindNull(++m_index); }
    void value(double v) { m_statement.bindReal(++m_index, v); }
    void value(const std::optional<double>& v) { v ? value(*v) : null(); }
    void value(const std::optional<qint64>& v) { v ? integer(*v) : null(); }
    void text(const QString& v)
    {
        // Taken before the increment: the cache arrays count from 0 and SQLite parameters from 1,
        // so projectId uses slot 1 and parameter 2.
        const std::size_t column = std::size_t(m_index);
        if (v != m_sources[column]) {
            m_sources[column] = v;
            m_texts[column] = v.toUtf8();
        }
        m_statement.bindUtf8Unowned(++m_index, m_texts[column]);
    }
    // An absent text leaves the column's cache alone, so a later row with the earlier text still
    // reuses its bytes.
    void text(const std::optional<QString>& v)
    {
        if (v)
            text(*v);
        else
            null();
    }

    sql::Statement& m_statement;
    int m_index = 0;
    std::array<QByteArray, kBulkColumns> m_texts;
    std::array<QString, kBulkColumns> m_sources;
};

// MAX is null for a project without live rows, hence the 1 at the end. A highest number of 12
// gives 13; a real 7.9 is truncated to 7 and gives 8.
int nextOrderNumber(sql::Database& db, const QString& projectId)
{
    const sql::Value max = db.queryValue(QStringLiteral("SELECT MAX(order_number) FROM computation_rows "
                                                        "WHERE project_id = ? AND is_deleted = 0"),
                                         {projectId});
    if (const auto i = max.integer())
        return int(*i + 1);
    if (const auto d = max.real())
        return int(std::trunc(*d)) + 1;
    return 1;
}

} // namespace

void appendNewRows(sql::Database& db, const QString& projectId, const NewRows& rows, const RowsWritten& progress)
{
    if (rows.empty())
        return;
    try {
        const sql::BulkWriteCache cache(db);
        // A group of its own inside a caller's transaction, else a write
        // transaction that takes the lock before the numbers are read.
        std::optional<sql::Transaction> transaction;
        std::optional<sql::Savepoint> savepoint;
        if (db.inTransaction())
            savepoint.emplace(db);
        else
            transaction.emplace(db);
        int next = nextOrderNumber(db, projectId);
        for (const std::shared_ptr<ComputationRow>& row : rows) {
            row->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            row->projectId = projectId;
            row->orderNumber = next++;
        }
        {
            // Lives in an inner block so that the statement is gone before the commit or release.
            sql::Statement statement(db, bulkInsertSql());
            RowBinder binder(statement);
            const qsizetype count = qsizetype(rows.size());
            for (qsizetype i = 0; i < count; ++i) {
                // The record is a temporary that dies before step(); the bound texts outlive it
                // because the binder holds their bytes.
                binder.bind(ComputationRowRecord::fromRow(*rows[std::size_t(i)]));
                statement.step();
                statement.reset();
                if (progress && (i + 1) % 1024 == 0)
                    progress(i + 1, count);
            }
        }
        if (transaction)
            transaction->commit();
        else
            savepoint->release();
    } catch (const std::exception& e) {
        throw StorageException(QStringLiteral("Failed to insert computation rows"), errorText(e));
    }
    // Runs after the commit or release and outside the try, so an exception from it is not
    // wrapped. 2500 rows report 1024, 2048 and 2500; 2048 rows report 2048 twice.
    if (progress)
        progress(qsizetype(rows.size()), qsizetype(rows.size()));
}

void appendNewRowsToFile(const QString& databasePath, const QString& projectId, const NewRows& rows,
                         const RowsWritten& progress)
{
    std::unique_ptr<sql::Database> db;
    try {
        db = sql::Database::open(databasePath);
    } catch (const std::exception& e) {
        // Only the opening is caught here, as appendNewRows wraps its own errors.
        throw StorageException(QStringLiteral("Failed to insert computation rows"), errorText(e));
    }
    appendNewRows(*db, projectId, rows, progress);
}

} // namespace qd
