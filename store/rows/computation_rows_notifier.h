#pragma once

// The computation rows of the open project, for every screen of the
// workspace, with their undo history. Every change is published as a whole
// new state first (or right after its write, as each operation says) and
// written to the store through the rows gateway.

#include "core/state_holder.h"
#include "store/rows/appended_rows.h"
#include "store/rows/computation_row.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/computation_rows_use_cases.h"
#include "store/rows/rows_delta.h"
#include "store/rows/shared_rows.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace qd {

class AppContainer;
class Clock;
class ComputationRowsUseCases;
class CurrentProjectIdProvider;
class RowOrderer;
class RowsHistory;

struct ComputationRowsStateChanges {
    std::optional<QList<ComputationRow>> rows{};
    std::optional<bool> loading{};
    std::optional<QString> error{};
    std::optional<bool> canUndo{};
    std::optional<bool> canRedo{};
};

struct ComputationRowsState {
    QList<ComputationRow> rows; // display order
    bool loading = false;
    std::optional<QString> error; // text form of the last failure
    bool canUndo = false;
    bool canRedo = false;

    // Keeps rows, loading and the undo flags unless given; the error is
    // always the given one, so a copy made without one clears it.
    ComputationRowsState copyWith(const ComputationRowsStateChanges& changes) const;

    friend bool operator==(const ComputationRowsState&, const ComputationRowsState&) = default;
};

// An edited price-list article, as the linked rows take it over.
struct ArticleRowChanges {
    QString articleId;
    QString displayText; // becomes the rows' description
    double laborPercent = 0;
    double materialPercent = 0;
    double equipmentPercent = 0;
    double overheadPercent = 0;
    double unitPrice = 0;
};

inline constexpr qint64 kEditBurstMicros = 2'000'000;

// Follows CurrentProjectIdProvider: on a new project id it drops its gateway,
// orderer and undo history, publishes the empty state and schedules the load
// of the new project's rows. It starts the same way when created. Rows the
// store changed behind it (a restore from the bin, announced through
// StoredRowsChanges) are loaded again and start the history again too: an
// undo never sends them back.
//
// Most operations catch their store failures and publish them as `error`
// (the published rows stay as they are, so memory may differ from the table
// until the next load, undo or redo). The sorts, the grouping and
// applyArticleChanges let store failures reach the caller, which must catch
// them at its slot.
//
// A new order of many rows (a sort, the grouping, their undo and redo, a
// move or deletion that renumbers many rows) is written on a worker: a
// failure of that write is published as `error` when it ends, as the others
// are, and the next change takes it into account. The sorts and the
// grouping of a big project also work out the order on a worker, and show
// it when it is ready or when the next change comes, whichever is first.
//
// A row that a billing statement bills (salId set) is never changed or
// removed: an edit, a deletion or a new order that would change it is
// refused, as is a row whose measurement does not give finite figures
// (measuresFinite). A refusal writes nothing, takes no undo step and
// publishes its reason as `error` (ChangeRefusedException). Undo and redo
// keep billed rows as billed; an article change passes them by, and
// clearing the estimate keeps them.
class ComputationRowsNotifier : public StateHolder<ComputationRowsState> {
public:
    explicit ComputationRowsNotifier(AppContainer& container, QObject* parent = nullptr);
    ~ComputationRowsNotifier() override;

    // Publishes loading, then the open project's rows (the history is kept).
    // A result that arrives after the open project changed is dropped.
    void loadRows();
    // For a project opened again: shows the rows the store holds now when
    // they are not the rows shown (another instance of the program on the
    // same data folder wrote them). The history then starts again, as for a
    // project opened anew: its lists predate those rows, and an undo would
    // take them back. Nothing is published when the store holds the rows
    // shown. A failed read is published as the error.
    void showStoredRows();
    // Snapshot, then the new row appended. A row added here is never
    // category-locked (fields.basic.categoryLocked is ignored).
    void addRow(const NewRowFields& fields);
    // Snapshot, then the rows appended as new rows (new ids, numbers after
    // the last row) in one transaction, so one undo takes them all back.
    // Answers how many were stored: none after a failure, which is
    // published as the error.
    qsizetype appendRows(const QList<ComputationRow>& rows);
    // Snapshot, then rows that are already stored (written in bulk
    // elsewhere, e.g. by an import on a worker's own connection) shown after
    // the last row, as they are. One undo takes them all back.
    void appendStoredRows(const std::vector<RowRef>& rows);
    // The same with the work done ahead (appendedRows, from shownRows() of
    // some moment before): only what changed since is worked out again.
    // Rows that the holder shows already (read again after they were
    // stored) are not added again: nothing changes then.
    void appendStoredRows(AppendedRows rows);
    // The rows shown, for work on another thread.
    SharedRows shownRows() const { return m_shown; }
    // One undo step: a new executed row (accounting flag on, measured at the
    // given time, with the given count), stored with one insert and
    // appended. Answers it, or none when the store refused it (then nothing
    // is stored, no undo step is taken and the failure is in `error`).
    std::optional<ComputationRow> addExecutedRow(const NewRowFields& fields, const QDateTime& measuredAt,
                                                 double multiplier = 1);
    // Snapshot unless this continues an edit burst of the same row (less
    // than 2 s since its previous edit; the window slides). Publishes before
    // writing.
    void updateRow(const ComputationRow& row);
    // Snapshot, soft-delete, then the rows without it (numbers unchanged).
    void deleteRow(const QString& rowId);
    // Snapshot, soft-delete in one transaction, the rest renumbered 1..n and
    // their order stored (when any remain).
    void deleteRows(const QStringList& rowIds);
    // Snapshot, then an estimate copy of the source placed right after it.
    void duplicateRow(const ComputationRow& source);
    // Snapshot, then a new row taken from the given one (an article dropped
    // or inserted); appended, or placed at the index clamped to the list.
    void insertRow(const ComputationRow& row, std::optional<qsizetype> index = std::nullopt);
    // Snapshot, then the given (already renumbered) order, stored.
    void setRows(const QList<ComputationRow>& rows);

    // Snapshot, new order published, then stored; store failures throw.
    // From kOrderAsideFromRows rows on, the order is worked out on a worker
    // and all of this happens when it is ready, or before the next change
    // of the rows, whichever comes first; store failures are published then.
    void sortByTotal();
    void sortByDescription();
    void sortByCategory();
    void sortByZone();
    void autoGroupBySection(bool pushUndo = true);

    // Snapshot, then soft-deletes every estimate row (not isAccounting); the
    // executed rows keep their numbers. A failure leaves the rows and puts
    // its text into the error; the snapshot stays.
    void clearAll();
    void clearEstimateRows() { clearAll(); }

    // Restore the newest snapshot of one stack and write it back (the rows
    // that differ from the ones shown; everything after a failed write);
    // nothing at all when that stack is empty. Restored rows show the
    // billing stamps the store holds: billing is not undone.
    void undo();
    void redo();

    // Snapshot, then the template's rows appended as new estimate rows in
    // one transaction and the rows reloaded. A template that cannot be read
    // or stored publishes the error and stores nothing.
    void applyTemplate(const QString& templateId);
    // Saves the estimate rows shown as a template under the name. The state
    // does not change; failures reach the caller.
    void saveTemplate(const QString& name);

    // Rewrites the rows linked to an article; no snapshot when none is
    // linked. Each linked row is stored with its own UPDATE; failures throw.
    void applyArticleChanges(const ArticleRowChanges& article);

    void pushUndoSnapshot();
    // Publishes s with the undo flags of the history.
    void refreshUndoFlags(ComputationRowsState s);

    // True while a new order is being worked out or written on a worker.
    bool writing() const { return m_writing.has_value() || ordering(); }
    // True while a new order is being worked out on a worker, not yet shown.
    bool ordering() const { return m_ordering.has_value(); }

    // Calls letGo (while the receiver lives) right before the published rows
    // change in place (a new order, an undo, an add, a delete...): a screen
    // that keeps the published list lets go of it then, or every row is
    // copied first. The new state is published right after.
    void onRowsAboutToMove(QObject* receiver, std::function<void()> letGo);

    // From how many rows a sort or grouping works out its order on a worker
    // (changed by tests).
    static constexpr qsizetype kOrderAsideFromRows = 4096;
    void setOrderAsideFromRows(qsizetype rows) { m_orderAsideFrom = rows; }

private:
    void build();
    void scheduleLoad();
    // Shows rows just read from the store (the history is kept).
    void showLoaded(QList<ComputationRow> rows);
    // Whether the rows are the rows shown, numbers included, in any order.
    bool isShownAsIs(const QList<ComputationRow>& rows) const;
    // The undo and redo lists are dropped, as for a project opened anew;
    // the next edit is a step of its own.
    void startHistoryAgain();
    // Publishes s with the undo flags of the history, as it is.
    void show(ComputationRowsState s);
    void publish(const ComputationRowsStateChanges& changes);
    // Publishes these rows, with the other changes. The list published
    // before is patched where the rows differ, not copied.
    void publishRows(SharedRows rows, ComputationRowsStateChanges changes = {});
    void publishError(const std::exception& error);
    // The rows shown from now on, whatever they were before.
    void setShown(SharedRows rows);
    // Where the row with this id is shown, or -1; `hint` is looked at first.
    qsizetype positionOf(const QString& id, qsizetype hint) const;
    // Whether a row with this id is shown, by its place only (no walk).
    bool isShown(const QString& id) const;
    // A full order write (the table may not hold what is shown).
    void storeOrder(const QList<ComputationRow>& rows);
    // The order of `next` (numbered 1..n), writing only what differs from
    // the rows shown before when the table holds them.
    void storeOrder(OrderDelta next);
    // Follows a write that goes on on a worker.
    void follow(std::optional<WriteInProgress> write);
    // Waits for the write on the worker, if any, and publishes its failure:
    // what comes next must know whether the table holds the rows shown.
    void settleWrite();
    using Order = std::vector<qsizetype> (*)(const SharedRows&);
    void reorder(Order order, bool snapshot);
    // Shows the rows shown at `positions` in that order, renumbered, and
    // stores the order; store failures throw.
    void applyOrder(const std::vector<qsizetype>& positions, OrderDelta next, bool snapshot);
    // Applies the order being worked out on the worker, if any, waiting for
    // it: whatever comes next comes after it, as it would have after a
    // sort done at once. Answers whether there was one. A store failure is
    // published.
    bool settleOrdering();
    // Whoever keeps the published list lets go of it, so that it changes in
    // place; the new state must come right after.
    void rowsAboutToMove();
    // Publishes the shown rows with `added` (stored already) at their end.
    void publishAppended(const ComputationRow& added);
    void restore(bool fromUndo);
    // The restored rows with the billed rows as billed: a billed row shown
    // now stays as it is shown (also when the restored list lacks it, at its
    // end), and an executed row takes the stamp the store holds for it.
    SharedRows withBilledRowsAsBilled(const SharedRows& rows, const SharedRows& shown);
    // A refused change: its reason published as the error; nothing written.
    void refuse(const char* reasonKey);
    // The row shown with this id when a statement bills it, else null.
    const ComputationRow* billedRow(const QString& id, qsizetype hint = -1) const;
    // Every billed row shown is among the rows, with the same fields.
    bool keepsBilledRows(const QList<ComputationRow>& rows) const;
    QString currentProjectId() const;

    std::shared_ptr<ComputationRowsUseCases> useCases();
    std::shared_ptr<RowOrderer> orderer();
    std::shared_ptr<RowsHistory> history();

    AppContainer& m_container;
    CurrentProjectIdProvider& m_projectId;
    const Clock& m_clock;

    // Companions, created on first use and dropped for each new project.
    // Shared so that an operation in progress keeps its own.
    std::shared_ptr<ComputationRowsUseCases> m_useCases;
    std::shared_ptr<RowOrderer> m_orderer;
    std::shared_ptr<RowsHistory> m_history;

    // The rows shown, shared with the history: state().rows holds copies of
    // them, in the same order.
    SharedRows m_shown;
    // Where each row shown is, by id: one-row changes look rows up here
    // instead of walking the project.
    RowPositions m_positions;
    // A write failed since the table last held exactly the rows shown: the
    // next undo, redo or order write rewrites everything.
    bool m_tableMayDiffer = true;
    // The order write going on on a worker, and what tells when it ends.
    std::optional<WriteInProgress> m_writing;
    QFutureWatcher<void> m_writingWatch;
    // A new order of many rows worked out on the worker from `from`, which
    // stays the rows shown until it is applied: every change settles it
    // first.
    struct WorkedOrder {
        std::vector<qsizetype> positions;
        OrderDelta next;
    };
    struct PendingOrder {
        SharedRows from;
        Order order = nullptr;
        bool snapshot = false;
        // Filled by the worker; not a result of the future, which the
        // watcher would keep, rows and all, until the next order.
        std::shared_ptr<WorkedOrder> worked;
        QFuture<void> work;
    };
    static WorkedOrder workOut(const SharedRows& rows, Order order);
    std::optional<PendingOrder> m_ordering;
    QFutureWatcher<void> m_orderingWatch;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_rowsMoveListeners;
    qsizetype m_orderAsideFrom = kOrderAsideFromRows;

    // The edit-burst marker; survives a project change.
    std::optional<QString> m_lastEditedRowId;
    std::optional<QDateTime> m_lastEditTime;
    qsizetype m_lastEditedIndex = -1; // where the last edited row was

    bool m_loadScheduled = false;
};

} // namespace qd
