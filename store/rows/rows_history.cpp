#include "store/rows/rows_history.h"

#include "core/app_container.h"
#include "store/rows/computation_rows_repository.h"

namespace qd {

void UndoRedoStacks::push(const RowsSnapshot& rows)
{
    undo.append(rows);
    while (undo.size() > kRowsHistorySize)
        undo.removeFirst();
    redo.clear();
}

std::optional<RowsSnapshot> RowsHistory::popUndo(const RowsSnapshot& current)
{
    if (m_stacks.undo.isEmpty())
        return std::nullopt;
    m_stacks.redo.append(current);
    return m_stacks.undo.takeLast();
}

std::optional<RowsSnapshot> RowsHistory::popRedo(const RowsSnapshot& current)
{
    if (m_stacks.redo.isEmpty())
        return std::nullopt;
    m_stacks.undo.append(current);
    return m_stacks.redo.takeLast();
}

void RowsHistory::persistRows(const RowsSnapshot& rows, const QString& projectId) const
{
    m_container.get<ComputationRowsRepository>().syncRows(rows, projectId);
}

} // namespace qd
