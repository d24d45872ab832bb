#include "store/rows/computation_rows_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "store/app_database.h"
#include "store/records/record_format.h"
#include "store/records/stored_time.h"
#include "store/rows/computation_row_record.h"

#include <QSet>

#include <optional>

#include <cmath>
#include <limits>

namespace qd {

namespace {

const QString kTable = QStringLiteral("computation_rows");

// Runs one repository operation; any failure becomes the operation's own
// StorageException with the caught error as cause.
template <typename Fn>
auto storing(const char* message, Fn fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const std::exception& e) {
        throw StorageException(QString::fromLatin1(message), errorText(e));
    }
}

QString joined(const QStringList& parts, const QString& separator)
{
    return parts.join(separator);
}

// The statements are built once from the row form's constant column names;
// every value travels as a bound parameter. A billed row stays billed: the
// billing statement stamps sal_id in the store, and a row list held in
// memory (an undo snapshot taken before the close) must not clear it.
QStringList assignments(const QStringList& columns)
{
    QStringList sets;
    for (const QString& c : columns) {
        if (c == QLatin1String("sal_id"))
            sets << QStringLiteral("sal_id = COALESCE(sal_id, ?)");
        else
            sets << c + QStringLiteral(" = ?");
    }
    return sets;
}

QString insertSql(const QStringList& columns)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO computation_rows (%1) VALUES (%2)")
        .arg(joined(columns, QStringLiteral(", ")), joined(marks, QStringLiteral(", ")));
}

QString updateSql(const QStringList& columns)
{
    return QStringLiteral("UPDATE computation_rows SET %1 WHERE row_id = ?")
        .arg(joined(assignments(columns), QStringLiteral(", ")));
}

const QStringList& syncColumns()
{
    static const QStringList columns = ComputationRowRecord::columnNames()
        + QStringList{QStringLiteral("is_deleted"), QStringLiteral("deleted_at")};
    return columns;
}

const QString& insertRowSql()
{
    static const QString sql = insertSql(ComputationRowRecord::columnNames());
    return sql;
}

const QString& updateRowSql()
{
    static const QString sql = updateSql(ComputationRowRecord::columnNames());
    return sql;
}

const QString& syncInsertSql()
{
    static const QString sql = insertSql(syncColumns());
    return sql;
}

const QString& syncUpdateSql()
{
    static const QString sql = updateSql(syncColumns());
    return sql;
}

// A sync removes only rows that are live, of its own project.
const QString kSyncRemoveSql = QStringLiteral(
    "UPDATE computation_rows SET is_deleted = 1, deleted_at = ? "
    "WHERE row_id = ? AND project_id = ? AND (is_deleted = 0 OR is_deleted IS NULL)");

const QString kKnownRowSql =
    QStringLiteral("SELECT 1 FROM computation_rows WHERE row_id = ? AND project_id = ?");

const QString kOrderNumberSql =
    QStringLiteral("UPDATE computation_rows SET order_number = ? WHERE row_id = ?");

const QString kSoftDeleteSql =
    QStringLiteral("UPDATE computation_rows SET is_deleted = 1, deleted_at = ? WHERE row_id = ?");

// The row form's 36 values in column order.
sql::Params columnValues(const ComputationRow& row)
{
    sql::Params values = ComputationRowRecord::fromRow(row).toValues();
    values.reserve(values.size() + 3);
    return values;
}

// Runs a prepared statement once with these parameters, ready for the next.
void run(sql::Statement& statement, const sql::Params& params)
{
    statement.bindAll(params);
    while (statement.step()) {
    }
    statement.reset();
}

// A live row has is_deleted 0; NULL counts as 0.
bool isLive(const sql::Value& isDeleted)
{
    if (isDeleted.isNull())
        return true;
    if (const auto i = isDeleted.integer())
        return *i == 0;
    if (const auto d = isDeleted.real())
        return *d == 0;
    return false;
}

} // namespace

void ComputationRowsRepository::syncChangedRows(const RowsDelta& delta, const QString& projectId)
{
    syncRows(delta.target.rows(), projectId);
}

void ComputationRowsRepository::storeOrderChanges(const OrderDelta& delta)
{
    batchUpdate(delta.target.rows());
}

SqliteComputationRowsRepository::SqliteComputationRowsRepository(AppDatabase& database,
                                                                 const Clock& clock)
    : m_database(database), m_clock(clock) {}

QList<ComputationRow> SqliteComputationRowsRepository::loadByProject(const QString& projectId)
{
    return storing("Failed to load computation rows", [&] {
        const auto stored = m_database.database().query(
            QStringLiteral("SELECT * FROM computation_rows WHERE project_id = ? AND is_deleted = 0 "
                           "ORDER BY order_number ASC"),
            {projectId});
        QList<ComputationRow> rows;
        rows.reserve(qsizetype(stored.size()));
        for (const sql::Row& map : stored)
            rows.append(ComputationRowRecord::fromMap(map).toRow());
        return rows;
    });
}

int SqliteComputationRowsRepository::nextOrderNumber(const QString& projectId)
{
    return storing("Failed to get next order number", [&] {
        const auto answer = m_database.database().query(
            QStringLiteral("SELECT MAX(order_number) as max_order FROM computation_rows "
                           "WHERE project_id = ? AND is_deleted = 0"),
            {projectId});
        const sql::Row noRow;
        const sql::Row& row = answer.empty() ? noRow : answer.front();
        const ColumnReader read(row, kTable);
        if (row.value(QStringLiteral("max_order")).isNull())
            return 1;
        // Older files may hold reals here; they are read cut, as the row form does.
        const double highest = std::trunc(read.real(QStringLiteral("max_order")));
        if (!(highest < std::numeric_limits<int>::max() && highest >= std::numeric_limits<int>::min()))
            read.fail(QStringLiteral("max_order"), QStringLiteral("number out of range"));
        return int(highest) + 1;
    });
}

void SqliteComputationRowsRepository::insert(const ComputationRow& row)
{
    storing("Failed to insert computation row", [&] {
        sql::Statement statement(m_database.database(), insertRowSql());
        run(statement, columnValues(row));
    });
}

void SqliteComputationRowsRepository::update(const ComputationRow& row)
{
    storing("Failed to update computation row", [&] {
        sql::Statement statement(m_database.database(), updateRowSql());
        run(statement, columnValues(row) << row.id);
    });
}

void SqliteComputationRowsRepository::softDelete(const QString& rowId)
{
    storing("Failed to delete computation row", [&] {
        m_database.database().exec(kSoftDeleteSql, {storedTimeText(m_clock.now()), rowId});
    });
}

void SqliteComputationRowsRepository::batchUpdate(const QList<ComputationRow>& rows)
{
    storing("Failed to batch-update computation rows", [&] {
        sql::Database& db = m_database.database();
        sql::Savepoint transaction(db);
        {
            sql::Statement statement(db, updateRowSql());
            for (const ComputationRow& row : rows)
                run(statement, columnValues(row) << row.id);
        }
        transaction.release();
    });
}

void SqliteComputationRowsRepository::syncRows(const QList<ComputationRow>& rows,
                                               const QString& projectId)
{
    storing("Failed to sync computation rows", [&] {
        sql::Database& db = m_database.database();
        sql::Savepoint transaction(db);
        {
            QSet<QString> known;
            QStringList live;
            for (const sql::Row& stored :
                 db.query(QStringLiteral("SELECT row_id, is_deleted FROM computation_rows "
                                         "WHERE project_id = ?"),
                          {projectId})) {
                const QString id = stored.value(QStringLiteral("row_id")).text().value_or(QString());
                known.insert(id);
                if (isLive(stored.value(QStringLiteral("is_deleted"))))
                    live << id;
            }
            QSet<QString> given;
            for (const ComputationRow& row : rows)
                given.insert(row.id);

            // One stamp for everything this sync removes.
            const QString now = storedTimeText(m_clock.now());
            sql::Statement remove(db, kSoftDeleteSql);
            for (const QString& id : std::as_const(live)) {
                if (!given.contains(id))
                    run(remove, {now, id});
            }

            sql::Statement insert(db, syncInsertSql());
            sql::Statement update(db, syncUpdateSql());
            for (const ComputationRow& row : rows) {
                sql::Params values = columnValues(row);
                values << 0 << sql::Value();
                if (known.contains(row.id))
                    run(update, values << row.id);
                else
                    run(insert, values);
            }
        }
        transaction.release();
    });
}

void SqliteComputationRowsRepository::batchSoftDelete(const QStringList& rowIds)
{
    if (rowIds.isEmpty())
        return;
    storing("Failed to batch delete rows", [&] {
        sql::Database& db = m_database.database();
        sql::Savepoint transaction(db);
        {
            sql::Statement remove(db, kSoftDeleteSql);
            for (const QString& id : rowIds)
                run(remove, {storedTimeText(m_clock.now()), id});
        }
        transaction.release();
    });
}

void SqliteComputationRowsRepository::syncChangedRows(const RowsDelta& given,
                                                      const QString& projectId)
{
    if (given.removed.isEmpty() && given.written.empty() && given.target.isEmpty()) {
        syncRows({}, projectId);
        return;
    }
    // With nothing to change one row is still written, so that a store that
    // cannot be written fails as the full sync would.
    RowsDelta touched;
    const bool unchanged = given.removed.isEmpty() && given.written.empty();
    if (unchanged)
        touched.written.push_back({given.target.at(0), true});
    const RowsDelta& delta = unchanged ? touched : given;
    storing("Failed to sync computation rows", [&] {
        sql::Database& db = m_database.database();
        sql::Savepoint transaction(db);
        {
            // Read once, as the full sync does, whether or not a row goes.
            const QString now = storedTimeText(m_clock.now());
            if (!delta.removed.isEmpty()) {
                sql::Statement remove(db, kSyncRemoveSql);
                for (const QString& id : delta.removed)
                    run(remove, {now, id, projectId});
            }
            std::optional<sql::Statement> known, insert, update;
            for (const RowsDelta::Written& written : delta.written) {
                const ComputationRow& row = *written.row;
                bool stored = written.live;
                if (!stored) {
                    if (!known)
                        known.emplace(db, kKnownRowSql);
                    known->bindAll({row.id, projectId});
                    stored = known->step();
                    known->reset();
                }
                sql::Params values = columnValues(row);
                values << 0 << sql::Value();
                if (stored) {
                    if (!update)
                        update.emplace(db, syncUpdateSql());
                    run(*update, values << row.id);
                } else {
                    if (!insert)
                        insert.emplace(db, syncInsertSql());
                    run(*insert, values);
                }
            }
        }
        transaction.release();
    });
}

void SqliteComputationRowsRepository::storeOrderChanges(const OrderDelta& given)
{
    // As above: an unchanged order still writes one order number.
    OrderDelta touched;
    const bool unchanged =
        given.renumbered.empty() && given.rewritten.empty() && !given.target.isEmpty();
    if (unchanged)
        touched.renumbered.push_back(given.target.at(0));
    const OrderDelta& delta = unchanged ? touched : given;
    storing("Failed to batch-update computation rows", [&] {
        sql::Database& db = m_database.database();
        sql::Savepoint transaction(db);
        {
            if (!delta.renumbered.empty()) {
                sql::Statement renumber(db, kOrderNumberSql);
                for (const RowRef& row : delta.renumbered)
                    run(renumber, {row->orderNumber, row->id});
            }
            if (!delta.rewritten.empty()) {
                sql::Statement statement(db, updateRowSql());
                for (const RowRef& row : delta.rewritten)
                    run(statement, columnValues(*row) << row->id);
            }
        }
        transaction.release();
    });
}

} // namespace qd
