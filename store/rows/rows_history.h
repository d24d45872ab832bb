#pragma once

// The undo history of the rows holder: whole row lists, oldest first.

#include "store/rows/computation_row.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qd {

class AppContainer;

using RowsSnapshot = QList<ComputationRow>;

inline constexpr qsizetype kRowsHistorySize = 100;

// A row list as the history keeps it. Consecutive snapshots of a large
// project differ in a few rows, so rows equal to those of the previous
// snapshot are shared instead of copied: a full history then costs little
// more than one list.
class CompactRows {
public:
    qsizetype size() const { return m_rows.size(); }
    RowsSnapshot rows() const;

private:
    friend class RowSharing;
    QList<std::shared_ptr<const ComputationRow>> m_rows;
};

// Makes CompactRows, sharing every row equal (same id, same content) to a
// row of the list it compacted last.
class RowSharing {
public:
    CompactRows compact(const RowsSnapshot& rows);

private:
    CompactRows m_previous;
    QHash<QString, qsizetype> m_previousById; // built when positions differ
};

struct UndoRedoStacks {
    QList<CompactRows> undo;
    QList<CompactRows> redo;

    // Appends the rows to undo, drops the oldest beyond kRowsHistorySize and
    // clears redo.
    void push(const RowsSnapshot& rows);
    // None when undo is empty (nothing changes); otherwise puts the current
    // rows on redo and answers the newest undo snapshot.
    std::optional<RowsSnapshot> popUndo(const RowsSnapshot& current);
    // None when redo is empty; otherwise puts the current rows on undo (no
    // size limit here) and answers the newest redo snapshot.
    std::optional<RowsSnapshot> popRedo(const RowsSnapshot& current);

private:
    RowSharing m_sharing;
};

class RowsHistory {
public:
    explicit RowsHistory(AppContainer& container) : m_container(container) {}

    void push(const RowsSnapshot& rows) { m_stacks.push(rows); }
    std::optional<RowsSnapshot> popUndo(const RowsSnapshot& current) { return m_stacks.popUndo(current); }
    std::optional<RowsSnapshot> popRedo(const RowsSnapshot& current) { return m_stacks.popRedo(current); }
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
