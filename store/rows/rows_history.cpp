#include "store/rows/rows_history.h"

#include "core/app_container.h"
#include "core/free_memory.h"
#include "store/rows/computation_rows_repository.h"

namespace qd {

// A snapshot the history lets go of may be the last holder of an older
// list of every row, and so may a pool: a big project's go to a worker.
// It happens at most once a change, so the pages stay with the allocator
// for the next lists.

LeanRows UndoRedoStacks::keep(const SharedRows& rows)
{
    LeanRows lean = rows.lean(m_pool);
    // The pool keeps every row it was given; once it holds far more rows
    // than the project, a new one starts and the old one goes with the
    // last snapshot that uses it. Only a list in a new order adds rows to
    // the pool, so the old index is dropped by the change that made the
    // order, not by a one-row change after it.
    if (m_pool.size() > 2 * rows.size() + 4 * SharedRows::kChunk) {
        const qsizetype size = m_pool.size();
        dropRowsAside(size, FreedPages::Keep, std::exchange(m_pool, RowPool()));
    }
    return lean;
}

void UndoRedoStacks::prepare(const SharedRows& rows)
{
    keep(rows);
}

void UndoRedoStacks::push(const SharedRows& rows)
{
    undo.append(keep(rows));
    QList<LeanRows> dropped = std::exchange(redo, {});
    while (undo.size() > kRowsHistorySize)
        dropped.append(undo.takeFirst());
    qsizetype size = 0;
    for (const LeanRows& lean : dropped)
        size += lean.size();
    dropRowsAside(size, FreedPages::Keep, std::move(dropped));
}

std::optional<SharedRows> UndoRedoStacks::popUndo(const SharedRows& current)
{
    if (undo.isEmpty())
        return std::nullopt;
    redo.append(keep(current));
    return SharedRows(undo.takeLast());
}

std::optional<SharedRows> UndoRedoStacks::popRedo(const SharedRows& current)
{
    if (redo.isEmpty())
        return std::nullopt;
    undo.append(keep(current));
    return SharedRows(redo.takeLast());
}

std::optional<RowsSnapshot> RowsHistory::popUndo(const RowsSnapshot& current)
{
    const auto back = popUndo(SharedRows(current));
    return back ? std::optional<RowsSnapshot>(back->rows()) : std::nullopt;
}

std::optional<RowsSnapshot> RowsHistory::popRedo(const RowsSnapshot& current)
{
    const auto back = popRedo(SharedRows(current));
    return back ? std::optional<RowsSnapshot>(back->rows()) : std::nullopt;
}

void RowsHistory::persistRows(const RowsSnapshot& rows, const QString& projectId) const
{
    m_container.get<ComputationRowsRepository>().syncRows(rows, projectId);
}

std::optional<WriteInProgress> RowsHistory::startChanges(const SharedRows& shown, const SharedRows& restored,
                                                         const QString& projectId) const
{
    return m_container.get<ComputationRowsRepository>().startChangedRowsSync(shown, restored, projectId);
}

} // namespace qd
