/*
 * Forwards each call to the rows holder it refers to, so callers need not know that holder's type.
 */
#include "store/rows_holder_access.h"

#include "store/rows/computation_rows_notifier.h"

namespace qd {

QList<ComputationRow> RowsHolderAccess::rows() const
{
    return m_rows.state().rows;
}

void RowsHolderAccess::reload()
{
    m_rows.loadRows();
}

void RowsHolderAccess::applyArticleChanges(const LinkedArticleChanges& article)
{
    // Designated initialisers must follow the order of declaration; a field left out here would
    // silently take its default.
    m_rows.applyArticleChanges({
        .articleId = article.articleId,
        .displayText = article.displayText,
        .laborPercent = article.laborPercent,
        .materialPercent = article.materialPercent,
        .equipmentPercent = article.equipmentPercent,
        .overheadPercent = article.overheadPercent,
        .unitPrice = article.unitPrice,
    });
}

} // namespace qd
