/*
 * Supports tests that compare what the rows repository does with what the table holds. RowsFixture
 * wires the store; rows built by makeRow or richRow go in through store() or the repository and
 * are read back with stored(), storedRow() or liveIds(). TickingClock, StatementLog and
 * HookedRepository are separate tools that a test sets up itself, to tell readings of the time
 * apart, to see the SQL that ran, or to step in before a call.
 */
#pragma once

// A container with a real database in a temporary folder, a fake clock and
// the rows store registered, plus helpers to look at the table directly.

#include "core/app_container.h"
#include "core/clock.h"
#include "store/app_database.h"
#include "store/current_project.h"
#include "store/rows/computation_row_record.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/row_order.h"
#include "store/rows/rows_wiring.h"

#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace qd::test {

// A clock that moves 1 ms forward at every reading, so that each "now" taken
// anew differs from the previous one.
class TickingClock final : public Clock {
public:
    explicit TickingClock(QDateTime start) : m_now(std::move(start)) {}
    QDateTime now() const override
    {
        // The value is taken before the step, so the first reading is exactly the start and the
        // third is 2 ms later.
        const QDateTime t = m_now;
        m_now = m_now.addMSecs(1);
        return t;
    }

private:
    // Mutable because now() is const in the interface, yet each reading moves the time. There is
    // no lock, so readings must not come from several threads at once.
    mutable QDateTime m_now;
};

// Records the statements a connection runs (their SQL text as prepared).
class StatementLog {
public:
    explicit StatementLog(sql::Database& db) : m_db(db.handle())
    {
        // A connection has a single trace callback: a second log on the same connection replaces
        // this one, and destroying either stops the tracing.
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::traced, this);
    }
    // Takes the callback off, so that SQLite does not call into a destroyed log. The connection
    // must therefore outlive the log.
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    // SQLite holds the address of this object, and a copy would take the callback off in its own
    // destructor.
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    const QStringList& statements() const { return m_statements; }
    // The statements starting with the verb ("INSERT", "UPDATE", ...).
    QStringList starting(const QString& verb) const
    {
        // Only the start of the text counts, so an INSERT that begins with a WITH clause is not
        // found under "INSERT".
        QStringList found;
        for (const QString& s : m_statements) {
            if (s.startsWith(verb, Qt::CaseInsensitive))
                found << s;
        }
        return found;
    }
    void clear() { m_statements.clear(); }

private:
    static int traced(unsigned, void* context, void*, void* text)
    {
        // SQLite passes the unexpanded text, so bound values appear as placeholders. The text is
        // copied, as the pointer is not kept beyond the call.
        const QString sqlText = QString::fromUtf8(static_cast<const char*>(text)).trimmed();
        if (!sqlText.startsWith(QLatin1String("--"))) // trigger bodies
            static_cast<StatementLog*>(context)->m_statements << sqlText;
        return 0;
    }

    sqlite3* m_db;
    QStringList m_statements;
};

// The real repository with hooks that run before a load or an update, to
// act in the middle of a holder operation.
class HookedRepository final : public ComputationRowsRepository {
public:
    HookedRepository(AppDatabase& database, const Clock& clock) : m_inner(database, clock) {}

    // Hooks left unset are skipped. One that throws keeps the real call from running, which lets a
    // test make the operation fail.
    std::function<void(const QString& projectId)> beforeLoad;
    std::function<void(const ComputationRow& row)> beforeUpdate;

    QList<ComputationRow> loadByProject(const QString& projectId) override
    {
        if (beforeLoad)
            beforeLoad(projectId);
        return m_inner.loadByProject(projectId);
    }
    int nextOrderNumber(const QString& projectId) override { return m_inner.nextOrderNumber(projectId); }
    void insert(const ComputationRow& row) override { m_inner.insert(row); }
    void update(const ComputationRow& row) override
    {
        // Runs while the table still holds the old row. Changes made through batchUpdate or
        // syncRows do not pass here.
        if (beforeUpdate)
            beforeUpdate(row);
        m_inner.update(row);
    }
    void softDelete(const QString& rowId) override { m_inner.softDelete(rowId); }
    void batchUpdate(const QList<ComputationRow>& rows) override { m_inner.batchUpdate(rows); }
    void syncRows(const QList<ComputationRow>& rows, const QString& projectId) override
    {
        m_inner.syncRows(rows, projectId);
    }
    void batchSoftDelete(const QStringList& rowIds) override { m_inner.batchSoftDelete(rowIds); }

private:
    SqliteComputationRowsRepository m_inner;
};

// The order of members matters: dir is declared first and so destroyed last, after the container
// has let go of the database file inside it.
struct RowsFixture {
    QTemporaryDir dir;
    AppContainer container;
    FakeClock* clock = nullptr;

    RowsFixture()
    {
        auto fake = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        // Taken before the move, which leaves fake empty. The container owns the clock from then
        // on, so this pointer is valid only as long as the container.
        clock = fake.get();
        container.set<Clock>(std::move(fake));
        const QString path = dir.filePath(QStringLiteral("pavanel.db"));
        // The path is captured by copy, so the function still works if it is called after this
        // constructor has ended.
        container.set<AppDatabase>(std::make_unique<AppDatabase>([path] { return path; }, *clock));
        // Comes last, when the clock and the database are already in the container for the rows
        // store to use.
        registerRowsStore(container);
    }

    sql::Database& db() { return container.get<AppDatabase>().database(); }
    ComputationRowsRepository& repository() { return container.get<ComputationRowsRepository>(); }
    CurrentProjectIdProvider& project() { return container.get<CurrentProjectIdProvider>(); }

    // Stores a row as it is, bypassing the repository.
    void store(const ComputationRow& row, bool deleted = false, const QString& deletedAt = {})
    {
        // The deletion columns are set by hand after the conversion, so a test can also store odd
        // states, such as a deleted row without a time.
        sql::Row map = ComputationRowRecord::fromRow(row).toMap();
        map.insert(QStringLiteral("is_deleted"), deleted ? 1 : 0);
        map.insert(QStringLiteral("deleted_at"),
                   deletedAt.isEmpty() ? sql::Value() : sql::Value(deletedAt));
        db().insert(QStringLiteral("computation_rows"), map);
    }

    sql::Row stored(const QString& rowId)
    {
        const auto rows = db().query(QStringLiteral("SELECT * FROM computation_rows WHERE row_id = ?"),
                                     {rowId});
        // An unknown id gives an empty map, not an error, so a test can check that nothing was
        // stored.
        return rows.empty() ? sql::Row() : rows.front();
    }

    // Meant for a row that exists; for an unknown id the conversion would start from an empty map.
    ComputationRow storedRow(const QString& rowId)
    {
        return ComputationRowRecord::fromMap(stored(rowId)).toRow();
    }

    // Live row ids of a project by order number, then row id.
    QStringList liveIds(const QString& projectId)
    {
        // Sorting by row_id as well fixes the order of equal numbers: b and a, both at 3, come
        // back as a, b.
        QStringList ids;
        for (const sql::Row& r : db().query(
                 QStringLiteral("SELECT row_id FROM computation_rows WHERE project_id = ? AND "
                                "is_deleted = 0 ORDER BY order_number, row_id"),
                 {projectId}))
            ids << *r.value(QStringLiteral("row_id")).text();
        return ids;
    }

    // Makes every statement on computation_rows fail with "no such table".
    void breakTable()
    {
        // Renaming keeps the rows, so repairTable brings them back unchanged. Until then store(),
        // stored() and liveIds() fail too.
        db().exec(QStringLiteral("ALTER TABLE computation_rows RENAME TO computation_rows_away"));
    }
    void repairTable()
    {
        db().exec(QStringLiteral("ALTER TABLE computation_rows_away RENAME TO computation_rows"));
    }
};

// The text form of a store failure on the broken table.
inline QString noTableError(const QString& message)
{
    // Names the original table, because statements still ask for that name after breakTable.
    return QStringLiteral("AppException: %1 (no such table: computation_rows (code 1))").arg(message);
}

inline ComputationRow makeRow(const QString& id, const QString& projectId, int order,
                              const QString& section = {},
                              CategoryType category = CategoryType::newConstruction)
{
    ComputationRow row;
    row.id = id;
    row.projectId = projectId;
    row.orderNumber = order;
    row.description = QStringLiteral("Row ") + id;
    row.sectionName = section;
    row.category = category;
    return row;
}

// A row with every field set, so that a round trip shows any column lost.
inline ComputationRow richRow(const QString& id, const QString& projectId, int order)
{
    // A field added to ComputationRow has to be set here too, to something other than its default,
    // or its loss would go unnoticed.
    ComputationRow row = makeRow(id, projectId, order, QStringLiteral("masonry"),
                                 CategoryType::renovation);
    row.customNote = QStringLiteral("note");
    row.multiplier = 2;
    row.length = 1.5;
    row.width = 0.2;
    row.height = 3;
    row.unitPrice = 12.5;
    row.categoryLocked = true;
    row.manualQuantity = 7;
    row.rowUnitType = UnitType::m3;
    row.rowZoneId = QStringLiteral("z1");
    row.rowZoneName = QStringLiteral("Zone A");
    row.calcMode = CalcMode::wallArea;
    row.notes = QStringLiteral("notes");
    row.isAccounting = true;
    row.measurementDate = QDateTime(QDate(2026, 2, 10), QTime(8, 30));
    row.salId = 4;
    row.isExtra = true;
    // The four shares add up to 100: 30 + 50 + 10 + 10.
    row.laborPercent = 30;
    row.materialPercent = 50;
    row.equipmentPercent = 10;
    row.overheadPercent = 10;
    row.rentalType = RentalType::hot;
    row.isSafety = true;
    row.priceListItemId = QStringLiteral("art-1");
    row.measureLines = {MeasureLine{.count = 2, .length = 1.25, .label = QStringLiteral("wall")}};
    row.lineNote = QStringLiteral("own");
    row.calcDensity = 2.4;
    row.fromListing = true;
    return row;
}

// Keeps the order of the rows, so one comparison checks both which rows are there and how they are
// sorted.
inline QStringList idsOf(const QList<ComputationRow>& rows)
{
    QStringList ids;
    for (const ComputationRow& r : rows)
        ids << r.id;
    return ids;
}

// Gaps and duplicates are kept: numbers 1, 1, 3 come out as they are, which shows whether rows
// were renumbered.
inline QList<int> orderNumbersOf(const QList<ComputationRow>& rows)
{
    QList<int> numbers;
    for (const ComputationRow& r : rows)
        numbers << r.orderNumber;
    return numbers;
}

} // namespace qd::test
