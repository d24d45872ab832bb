// The computation grid's list model: its content, selection and ticks, and
// the text of each line.

#include "boq/grid_model.h"

#include "boq/row_text.h"
#include "core/format.h"
#include "core/free_memory.h"
#include "core/translations.h"

#include <QTimer>

namespace qd {

namespace {

// Lists at least this long are large blocks whose release is worth handing
// back to the system.
constexpr qsizetype kReleaseRows = 2000;

} // namespace

// Holds the grid's lines and listed rows for the views and renders each line as text. setContent
// takes in a finished build and either resets the model or, when the lines are the same, only
// announces changed data. Between builds, updateListedRow replaces one row, and releaseListedRows
// gives up the model's share of the rows until one of those two calls supplies them again. Line
// numbers and listed row numbers differ because of the headers; m_lineOfListed translates from
// listed row to line.
QString gridCategoryLabel(const Translations& t, CategoryType c)
{
    switch (c) {
    case CategoryType::demolition: return t.tr(QStringLiteral("catDemolition"));
    case CategoryType::renovation: return t.tr(QStringLiteral("catRenovation"));
    case CategoryType::newConstruction: break;
    }
    return t.tr(QStringLiteral("catNewConstruction"));
}

QString gridSectionTitle(const Translations* t, const QString& sectionName)
{
    // Only the label for a missing section needs t, so a named section has a title even without
    // translations.
    if (sectionName.trimmed().isEmpty())
        return t ? t->tr(QStringLiteral("noSection")) : QString();
    return itemCategoryTitle(parseItemCategory(sectionName));
}

void ComputationGridModel::setContent(ListedRows listed, QVector<GridItem>& items, CurrencyType currency,
                                      bool autoGroup, const GridFigureRange& figures)
{
    m_figures = figures;
    // Counts and subtotals are left out of the comparison. When only they differ, the dataChanged
    // below is enough, and the views are spared a reset, which would make them drop their state.
    bool sameLines = items.size() == m_items.size() && currency == m_currency && autoGroup == m_autoGroup;
    for (int i = 0; sameLines && i < items.size(); ++i) {
        sameLines = items[i].kind == m_items[i].kind && items[i].listed == m_items[i].listed
            && items[i].collapsed == m_items[i].collapsed;
    }
    ++m_contentRebuilds;
    // New lines or a new list of a large project (a load, a new order, a
    // filter) drop the old ones; an edit made in place gives the same list
    // back and keeps the lines.
    const void* before = m_released ? m_releasedData : m_listed.rows.constData();
    // After a release m_listed.rows is empty, so the remembered size and address stand for the old
    // list. The address is only compared, never read through.
    const qsizetype beforeSize = m_released ? m_releasedSize : m_listed.rows.size();
    if ((!sameLines || listed.rows.constData() != before)
        && std::max({beforeSize, listed.rows.size(), m_items.size(), items.size()}) >= kReleaseRows)
        releaseFreedMemoryLater();
    m_released = false;
    if (!sameLines)
        beginResetModel();
    m_listed = std::move(listed);
    // Hands the old lines back to the caller, whose next build can reuse their memory.
    m_items.swap(items);
    m_currency = currency;
    m_autoGroup = autoGroup;
    // Rows of a collapsed section have no line and keep the -1.
    m_lineOfListed.fill(-1, m_listed.rows.size());
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == GridItem::Row)
            m_lineOfListed[m_items[i].listed] = i;
    }
    if (!sameLines)
        endResetModel();
    else if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

void ComputationGridModel::updateListedRow(int listed, const ComputationRow& row, const QList<ComputationRow>* rows)
{
    // After releaseListedRows the model's own list is empty, so the caller must pass rows then;
    // the single-row assignment needs the list to be in place. Header subtotals and the figure
    // range stay as they are until the next setContent.
    if (rows)
        m_listed.rows = *rows;
    else
        m_listed.rows[listed] = row;
    m_released = false;
    const int line = lineOfListed(listed);
    if (line >= 0)
        Q_EMIT dataChanged(index(line), index(line));
}

void ComputationGridModel::releaseListedRows()
{
    // A list shared with the model would be copied in full when its holder writes to it; giving up
    // this share lets the edit happen in place. The lines stay, so rowCount does not change
    // meanwhile.
    m_releasedData = m_listed.rows.constData();
    m_releasedSize = m_listed.rows.size();
    m_listed.rows = {};
    m_released = true;
}

void ComputationGridModel::releaseFreedMemoryLater()
{
    // Several rebuilds within one turn of the event loop share a single release.
    if (m_releasePending)
        return;
    m_releasePending = true;
    // On the next turn, once every holder of the old rows has let go: the
    // allocator keeps freed blocks of the heap (tens of MiB for 50 000
    // rows) until it is told to give their pages back.
    QTimer::singleShot(0, this, [this] {
        m_releasePending = false;
        returnFreedMemory();
    });
}

void ComputationGridModel::setColumns(const GridColumns& columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

void ComputationGridModel::setSelectedRowId(const QString& id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    // data() has no role for the selection, so the views learn of it only through this signal. It
    // covers every line, which spares looking up the old and the new one.
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

void ComputationGridModel::setMultiSelect(bool on, const QSet<QString>& ticked)
{
    if (on == m_multiSelect && ticked == m_ticked)
        return;
    m_multiSelect = on;
    m_ticked = ticked;
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

int ComputationGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: lines have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

int ComputationGridModel::lineOfListed(int listed) const
{
    // Answers -1 both for a row hidden in a collapsed section and for a number outside the list.
    return m_lineOfListed.value(listed, -1);
}

QString ComputationGridModel::sectionTitle(int listed) const
{
    return gridSectionTitle(m_translations, m_listed.rows[listed].sectionName);
}

QString ComputationGridModel::lineText(int line) const
{
    const GridItem& it = m_items[line];
    // For a header this is the row below it, which supplies the section name or work type.
    const ComputationRow& row = m_listed.rows[it.listed];
    const Translations* t = m_translations;
    switch (it.kind) {
    case GridItem::Section: {
        // The placeholder is replaced by the count, so 12 rows without translations read just
        // "12".
        QString count = t ? t->tr(QStringLiteral("nLines")) : QStringLiteral("{n}");
        count.replace(QStringLiteral("{n}"), QString::number(it.count));
        QStringList parts{sectionTitle(it.listed)};
        // Rows without a section have no short code, so that part is left out rather than shown
        // empty.
        if (!row.sectionName.trimmed().isEmpty())
            parts << itemCategoryShortCode(parseItemCategory(row.sectionName));
        parts << count
              << (t ? t->tr(QStringLiteral("subtotalBeforeMargin")) : QString()) + QLatin1Char(' ')
                + formatMoney(it.subtotal, m_currency);
        return parts.join(QStringLiteral(" | "));
    }
    case GridItem::Category:
        return (t ? gridCategoryLabel(*t, row.category).toUpper() : QString()) + QStringLiteral(" · ")
            + QString::number(it.count) + QStringLiteral(" | ") + formatCurrencyAmount(m_currency, it.subtotal);
    case GridItem::Row: {
        const QString description = row.description.trimmed().isEmpty() ? QStringLiteral("—") : row.description;
        return QStringList{QString::number(numberOf(it.listed)), description,
                           formatAmount(computeRowQuantity(row)), unitLabel(row.rowUnitType),
                           formatCurrencyAmount(m_currency, row.unitPrice),
                           formatCurrencyAmount(m_currency, gridLineTotal(row))}
            .join(QStringLiteral(" | "));
    }
    }
    return {};
}

QVariant ComputationGridModel::data(const QModelIndex& index, int role) const
{
    // While the rows are released the lines still refer to them by number, so reading one would go
    // past the end of the empty list.
    if (!index.isValid() || index.row() >= m_items.size() || m_released)
        return {};
    const GridItem& it = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole: return lineText(index.row());
    case KindRole: return int(it.kind);
    case RowIdRole: return m_listed.rows[it.listed].id;
    case ListedRole: return it.listed;
    case CountRole: return it.count;
    case SubtotalRole: return it.subtotal;
    default: return {};
    }
}

} // namespace qd
