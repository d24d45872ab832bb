#pragma once

// The undo history of the rows holder: whole row lists, oldest first.

#include "store/rows/computation_row.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/shared_rows.h"

#include <QList>
#include <QString>

#include <optional>

namespace qd {

class AppContainer;

using RowsSnapshot = QList<ComputationRow>;

inline constexpr qsizetype kRowsHistorySize = 100;

// Snapshots are shared row lists: consecutive snapshots of a large project
// differ in a few rows and share all the others, so a full history costs
// little more than one list. A list in a new order is kept as the indexes
// of its rows in a pool the snapshots share, with their numbers (see
// LeanRows): a sort costs its order, not its rows.
struct UndoRedoStacks {
    QList<LeanRows> undo;
    QList<LeanRows> redo;

    // Appends the rows to undo, drops the oldest beyond kRowsHistorySize and
    // clears redo.
    void push(const SharedRows& rows);
    // None when undo is empty (nothing changes); otherwise puts the current
    // rows on redo and answers the newest undo snapshot.
    std::optional<SharedRows> popUndo(const SharedRows& current);
    // None when redo is empty; otherwise puts the current rows on undo (no
    // size limit here) and answers the newest redo snapshot.
    std::optional<SharedRows> popRedo(const SharedRows& current);
    // Works out now, for a list in a new order, the form a snapshot of it
    // takes, so that the next change pushes it in a few steps.
    void prepare(const SharedRows& rows);

private:
    LeanRows keep(const SharedRows& rows);
    RowPool m_pool;
};

class RowsHistory {
public:
    explicit RowsHistory(AppContainer& container) : m_container(container) {}

    void push(const SharedRows& rows) { m_stacks.push(rows); }
    std::optional<SharedRows> popUndo(const SharedRows& current) { return m_stacks.popUndo(current); }
    std::optional<SharedRows> popRedo(const SharedRows& current) { return m_stacks.popRedo(current); }
    void prepare(const SharedRows& rows) { m_stacks.prepare(rows); }

    // The same on plain row lists.
    void push(const RowsSnapshot& rows) { push(SharedRows(rows)); }
    std::optional<RowsSnapshot> popUndo(const RowsSnapshot& current);
    std::optional<RowsSnapshot> popRedo(const RowsSnapshot& current);

    // Writes a restored list back as the project's live rows (syncRows);
    // failures pass through.
    void persistRows(const RowsSnapshot& rows, const QString& projectId) const;
    // The same when the table holds exactly `shown`: only the rows that
    // differ between the two lists are written, to the same end. A long
    // write goes on on a worker: then it answers at once with the write.
    std::optional<WriteInProgress> startChanges(const SharedRows& shown, const SharedRows& restored,
                                                const QString& projectId) const;

    bool canUndo() const { return !m_stacks.undo.isEmpty(); }
    bool canRedo() const { return !m_stacks.redo.isEmpty(); }
    const UndoRedoStacks& stacks() const { return m_stacks; }

private:
    AppContainer& m_container;
    UndoRedoStacks m_stacks;
};

} // namespace qd
