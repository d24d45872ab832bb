#pragma once

// The undo history of the rows holder: whole row lists, oldest first.

#include "store/rows/computation_row.h"

#include <QList>
#include <QString>

#include <optional>

namespace qd {

class AppContainer;

using RowsSnapshot = QList<ComputationRow>;

inline constexpr qsizetype kRowsHistorySize = 100;

struct UndoRedoStacks {
    QList<RowsSnapshot> undo;
    QList<RowsSnapshot> redo;

    // Appends the rows to undo, drops the oldest beyond kRowsHistorySize and
    // clears redo.
    void push(const RowsSnapshot& rows);
};

class RowsHistory {
public:
    explicit RowsHistory(AppContainer& container) : m_container(container) {}

    void push(const RowsSnapshot& rows) { m_stacks.push(rows); }
    // None when undo is empty (nothing changes); otherwise puts the current
    // rows on redo and answers the newest undo snapshot.
    std::optional<RowsSnapshot> popUndo(const RowsSnapshot& current);
    // None when redo is empty; otherwise puts the current rows on undo (no
    // size limit here) and answers the newest redo snapshot.
    std::optional<RowsSnapshot> popRedo(const RowsSnapshot& current);
    // Writes a restored list back as the project's live rows (syncRows);
    // failures pass through.
    void persistRows(const RowsSnapshot& rows, const QString& projectId) const;

    bool canUndo() const { return !m_stacks.undo.isEmpty(); }
    bool canRedo() const { return !m_stacks.redo.isEmpty(); }
    const UndoRedoStacks& stacks() const { return m_stacks; }

private:
    AppContainer& m_container;
    UndoRedoStacks m_stacks;
};

} // namespace qd
