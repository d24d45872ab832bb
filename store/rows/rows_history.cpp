#include "store/rows/rows_history.h"

#include "core/app_container.h"
#include "store/rows/computation_rows_repository.h"

namespace qd {

RowsSnapshot CompactRows::rows() const
{
    RowsSnapshot rows;
    rows.reserve(m_rows.size());
    for (const auto& row : m_rows)
        rows.append(*row);
    return rows;
}

CompactRows RowSharing::compact(const RowsSnapshot& rows)
{
    const auto& previous = m_previous.m_rows;
    CompactRows result;
    result.m_rows.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ComputationRow& row = rows.at(i);
        // Most changes keep the rows in place; look further only when not.
        qsizetype at = -1;
        if (i < previous.size() && previous.at(i)->id == row.id) {
            at = i;
        } else {
            if (m_previousById.isEmpty() && !previous.isEmpty()) {
                m_previousById.reserve(previous.size());
                for (qsizetype p = 0; p < previous.size(); ++p)
                    m_previousById.insert(previous.at(p)->id, p);
            }
            at = m_previousById.value(row.id, -1);
        }
        if (at >= 0 && *previous.at(at) == row)
            result.m_rows.append(previous.at(at));
        else
            result.m_rows.append(std::make_shared<const ComputationRow>(row));
    }
    m_previous = result;
    m_previousById.clear();
    return result;
}

void UndoRedoStacks::push(const RowsSnapshot& rows)
{
    undo.append(m_sharing.compact(rows));
    while (undo.size() > kRowsHistorySize)
        undo.removeFirst();
    redo.clear();
}

std::optional<RowsSnapshot> UndoRedoStacks::popUndo(const RowsSnapshot& current)
{
    if (undo.isEmpty())
        return std::nullopt;
    redo.append(m_sharing.compact(current));
    return undo.takeLast().rows();
}

std::optional<RowsSnapshot> UndoRedoStacks::popRedo(const RowsSnapshot& current)
{
    if (redo.isEmpty())
        return std::nullopt;
    undo.append(m_sharing.compact(current));
    return redo.takeLast().rows();
}

void RowsHistory::persistRows(const RowsSnapshot& rows, const QString& projectId) const
{
    m_container.get<ComputationRowsRepository>().syncRows(rows, projectId);
}

} // namespace qd
