#pragma once

// Everything that reads or writes computation_rows while a project is being
// edited. Rows are written through ComputationRowRecord (36 columns); the
// soft-deletion pair (is_deleted, deleted_at) is only ever set here, by the
// deletions and by syncRows.

#include "store/rows/computation_row.h"
#include "store/rows/rows_delta.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qd {

class AppDatabase;
class Clock;
namespace sql {
class Database;
}

// A write that goes on on the connection's own worker thread after the call
// that started it has returned. Anything else that uses the connection
// waits for it first, so it is never seen half done.
struct WriteInProgress {
    QFuture<void> finished;
    // Set before `finished` is: the failure, as the same write run in place
    // would have thrown it; null when it was stored.
    std::shared_ptr<std::exception_ptr> failure;
    // What the write reads (its rows): let go on the window's thread, not
    // on the worker's.
    std::shared_ptr<const void> data;
};

class ComputationRowsRepository {
public:
    virtual ~ComputationRowsRepository() = default;

    // The project's live rows, ordered by order_number.
    virtual QList<ComputationRow> loadByProject(const QString& projectId) = 0;
    // The highest order number among the project's live rows plus 1; 1 when
    // it has none (deleted rows do not count).
    virtual int nextOrderNumber(const QString& projectId) = 0;
    // A plain insert: an existing row_id fails.
    virtual void insert(const ComputationRow& row) = 0;
    // insert() of the row under nextOrderNumber(row.projectId) (the row's own
    // orderNumber is not read); answers that number. Fails as those two do:
    // when the number cannot be read, nothing is inserted. This default
    // runs the two in turn.
    virtual int insertNext(const ComputationRow& row);
    // Rewrites the row's 36 columns; a deleted row stays deleted, an unknown
    // id changes nothing. A stored sal_id is never cleared or replaced (here,
    // in batchUpdate and in syncRows): only a billing statement sets it.
    virtual void update(const ComputationRow& row) = 0;
    virtual void softDelete(const QString& rowId) = 0;
    // update() of each row in one transaction.
    virtual void batchUpdate(const QList<ComputationRow>& rows) = 0;
    // Makes the given rows exactly the project's live rows, in one
    // transaction: live rows missing from the list are soft-deleted with one
    // shared time stamp, listed rows are written whole and made live, rows
    // the table lacks are inserted.
    virtual void syncRows(const QList<ComputationRow>& rows, const QString& projectId) = 0;
    // Soft-deletes the rows in one transaction, each stamped with its own
    // current time; an empty list does nothing.
    virtual void batchSoftDelete(const QStringList& rowIds) = 0;

    // syncRows(delta.target) for a table known to hold the rows the delta
    // was made from: the same end, writing only the rows that differ. This
    // default rewrites everything.
    virtual void syncChangedRows(const RowsDelta& delta, const QString& projectId);
    // batchUpdate(delta.target) for a table known to hold the rows the delta
    // was made from: the same end, writing only the rows whose number or
    // content changed. This default rewrites every row of the list.
    virtual void storeOrderChanges(const OrderDelta& delta);
    // The billing stamps of the project's live rows, by row id: what undo
    // and redo put back on screen over their older copies. This default
    // reads the live rows.
    virtual QHash<QString, qint64> billingStamps(const QString& projectId);

    // storeOrderChanges and syncChangedRows, handed to the connection's
    // worker when they write so many rows that the window would wait for
    // them: then they answer at once with the write in progress. Otherwise
    // (and by default) they run here, throw as those do and answer none.
    // The second one works out what differs between the rows the table
    // holds (shown) and the ones it is to hold (target), on the worker too.
    virtual std::optional<WriteInProgress> startOrderChanges(OrderDelta delta);
    virtual std::optional<WriteInProgress> startChangedRowsSync(const SharedRows& shown, const SharedRows& target,
                                                                const QString& projectId);
};

// Every operation asks the database holder for the open connection first and
// turns any failure (opening included) into StorageException with its own
// "Failed to ..." message and the caught error as cause; a failed
// multi-row write stores nothing.
class SqliteComputationRowsRepository final : public ComputationRowsRepository {
public:
    SqliteComputationRowsRepository(AppDatabase& database, const Clock& clock);

    QList<ComputationRow> loadByProject(const QString& projectId) override;
    int nextOrderNumber(const QString& projectId) override;
    void insert(const ComputationRow& row) override;
    // Reads the number and inserts in one statement.
    int insertNext(const ComputationRow& row) override;
    void update(const ComputationRow& row) override;
    void softDelete(const QString& rowId) override;
    void batchUpdate(const QList<ComputationRow>& rows) override;
    void syncRows(const QList<ComputationRow>& rows, const QString& projectId) override;
    void batchSoftDelete(const QStringList& rowIds) override;
    void syncChangedRows(const RowsDelta& delta, const QString& projectId) override;
    void storeOrderChanges(const OrderDelta& delta) override;
    QHash<QString, qint64> billingStamps(const QString& projectId) override;
    std::optional<WriteInProgress> startOrderChanges(OrderDelta delta) override;
    std::optional<WriteInProgress> startChangedRowsSync(const SharedRows& shown, const SharedRows& target,
                                                        const QString& projectId) override;

    // A write of this many rows or more goes to the worker.
    static constexpr std::size_t kWriteAsideFromRows = 1024;
    // For tests: the worker takes writes from this many rows on.
    void setWriteAsideFromRows(std::size_t rows) { m_asideFrom = rows; }

private:
    struct Placement;
    struct PlacementCopy;
    // Writes the slots' numbers as their rows' order numbers.
    static void renumber(sql::Database& db, const std::vector<RowSlot>& rows, const Placement& placement);
    static void storeOrderChangesOn(sql::Database& db, const OrderDelta& delta, const Placement& placement);
    static void syncChangedRowsOn(sql::Database& db, const RowsDelta& delta, const QString& projectId,
                                  const QString& now, const Placement& placement);
    // Where the rows of the last load sit, as renumber reads it.
    Placement placement() const;
    // Runs `write` on the connection's worker thread; `data` is what it reads.
    template <typename Data, typename Write>
    static WriteInProgress writeAside(sql::Database& db, std::shared_ptr<const Data> data, Write write);

    AppDatabase& m_database;
    const Clock& m_clock;
    // Where each row of the last loaded project sits in the table, so that
    // a new order is written by rowid, in the table's own order. A row is
    // found by its id's text as loaded (the pointer; the texts are kept here,
    // so a pointer that matches is the same unchanged text, shared by every
    // copy of the row), without reading or hashing 10 000 ids. The ids are
    // kept as the table holds them too (UTF-8, one buffer) for binding. An
    // entry gone stale (the row moved or vanished) is caught by the row id
    // check, and that row is written by row id, as is any row not found.
    struct PlacedRow {
        qint64 rowid;
        qsizetype idStart;
        qsizetype idSize;
    };
    std::vector<PlacedRow> m_placed; // by rowid
    QHash<const QChar*, qsizetype> m_placedAt;
    QStringList m_placedIdTexts;
    QByteArray m_placedIds;
    std::size_t m_asideFrom = kWriteAsideFromRows;
};

} // namespace qd
