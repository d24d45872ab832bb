#include "store/rows/bulk_insert.h"

#include "core/errors.h"
#include "store/rows/computation_row_record.h"
#include "store/sqlite/database.h"

#include <QByteArray>
#include <QStringList>
#include <QUuid>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace qd {

namespace {

// The row form's 36 columns, then the pair that makes a row live.
constexpr int kBulkColumns = 38;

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
// the row is written, so SQLite reads them where they are.
class RowBinder {
public:
    RowBinder(sql::Database& db, sqlite3_stmt* statement) : m_db(db), m_statement(statement) {}

    void bind(const ComputationRowRecord& r)
    {
        m_index = 0;
        m_text = 0;
        text(r.rowId);
        text(r.projectId);
        integer(r.orderNumber);
        text(r.description);
        text(r.category);
        text(r.customNote);
        real(r.multiplier, "multiplier");
        real(r.length, "length");
        real(r.width, "width");
        real(r.height, "height");
        real(r.quantity, "quantity");
        real(r.unitPrice, "unit_price");
        real(r.total, "total");
        integer(r.categoryLocked ? 1 : 0);
        text(r.sectionName);
        real(r.manualQuantity, "manual_quantity");
        text(r.rowUnitType);
        text(r.rowZoneId);
        text(r.rowZoneName);
        text(r.calcMode);
        text(r.notes);
        integer(r.isAccounting ? 1 : 0);
        text(r.measurementDate);
        if (r.salId)
            integer(*r.salId);
        else
            null();
        integer(r.isExtra ? 1 : 0);
        real(r.laborPercent, "labor_percent");
        real(r.materialPercent, "material_percent");
        real(r.equipmentPercent, "equipment_percent");
        real(r.overheadPercent, "overhead_percent");
        text(r.rentalType);
        integer(r.isSafety ? 1 : 0);
        text(r.priceListItemId);
        text(r.measureLines);
        text(r.lineNote);
        real(r.calcDensity, "calc_density");
        integer(r.fromListing ? 1 : 0);
        integer(0); // is_deleted
        null();     // deleted_at
        Q_ASSERT(m_index == kBulkColumns);
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            m_db.fail();
    }
    void null() { check(sqlite3_bind_null(m_statement, ++m_index)); }
    void integer(qint64 v) { check(sqlite3_bind_int64(m_statement, ++m_index, v)); }
    void real(double v, const char* column)
    {
        // As every write: an infinity or NaN is refused, never stored.
        if (!std::isfinite(v))
            throw StorageException(QStringLiteral("Not a finite number for column %1").arg(QLatin1String(column)),
                                   QString::number(v));
        check(sqlite3_bind_double(m_statement, ++m_index, v));
    }
    void real(const std::optional<double>& v, const char* column)
    {
        if (v)
            real(*v, column);
        else
            null();
    }
    void text(const QString& v)
    {
        // A null pointer would bind NULL; empty text must stay text.
        static const char empty = 0;
        if (v.isEmpty()) {
            check(sqlite3_bind_text64(m_statement, ++m_index, &empty, 0, SQLITE_STATIC, SQLITE_UTF8));
            return;
        }
        QByteArray& utf8 = m_texts[std::size_t(m_text++)];
        utf8 = v.toUtf8();
        check(sqlite3_bind_text64(m_statement, ++m_index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                  SQLITE_STATIC, SQLITE_UTF8));
    }
    void text(const std::optional<QString>& v)
    {
        if (v)
            text(*v);
        else
            null();
    }

    sql::Database& m_db;
    sqlite3_stmt* m_statement;
    int m_index = 0;
    int m_text = 0;
    std::array<QByteArray, kBulkColumns> m_texts;
};

struct FinalizedStatement {
    sqlite3_stmt* statement = nullptr;
    ~FinalizedStatement() { sqlite3_finalize(statement); }
};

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

QList<ComputationRow> appendNewRows(sql::Database& db, const QString& projectId, QList<ComputationRow> rows,
                                    const RowsWritten& progress)
{
    if (rows.isEmpty())
        return rows;
    try {
        // A group of its own inside a caller's transaction, else a write
        // transaction that takes the lock before the numbers are read.
        std::optional<sql::Transaction> transaction;
        std::optional<sql::Savepoint> savepoint;
        if (db.inTransaction())
            savepoint.emplace(db);
        else
            transaction.emplace(db);
        int next = nextOrderNumber(db, projectId);
        for (ComputationRow& row : rows) {
            row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            row.projectId = projectId;
            row.orderNumber = next++;
        }
        {
            FinalizedStatement kept;
            const QByteArray sql = bulkInsertSql().toUtf8();
            if (sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &kept.statement, nullptr)
                != SQLITE_OK)
                db.fail();
            RowBinder binder(db, kept.statement);
            const qsizetype count = rows.size();
            for (qsizetype i = 0; i < count; ++i) {
                binder.bind(ComputationRowRecord::fromRow(rows.at(i)));
                const int rc = sqlite3_step(kept.statement);
                sqlite3_reset(kept.statement);
                if (rc != SQLITE_DONE)
                    db.fail();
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
    if (progress)
        progress(rows.size(), rows.size());
    return rows;
}

QList<ComputationRow> appendNewRowsToFile(const QString& databasePath, const QString& projectId,
                                          QList<ComputationRow> rows, const RowsWritten& progress)
{
    std::unique_ptr<sql::Database> db;
    try {
        db = sql::Database::open(databasePath);
    } catch (const std::exception& e) {
        throw StorageException(QStringLiteral("Failed to insert computation rows"), errorText(e));
    }
    return appendNewRows(*db, projectId, std::move(rows), progress);
}

} // namespace qd
