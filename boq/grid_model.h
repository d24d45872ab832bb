#pragma once

// The computation grid's list model: the lines of the listed rows (section
// headers, work-type sub-headers, rows) with what the delegate paints, the
// selection and the multi-select ticks, and the text of each line.

#include "boq/grid_columns.h"
#include "boq/grid_logic.h"
#include "core/enums.h"

#include <QAbstractListModel>
#include <QSet>

namespace qd {

class Translations;

// The title of a section header: the work category it names, or the
// "no section" text for rows without one.
QString gridSectionTitle(const Translations* translations, const QString& sectionName);
// The label of a work-type sub-header.
QString gridCategoryLabel(const Translations& translations, CategoryType category);

// The list's lines (GridItem) with what the delegate paints.
class ComputationGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, RowIdRole, ListedRole, CountRole, SubtotalRole };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the content; a change that keeps the same lines only repaints.
    // The lines replaced are left in `items`, whose memory the next build
    // can reuse.
    // `figures`: the range of the listed rows' figures.
    void setContent(ListedRows listed, QVector<GridItem>& items, CurrencyType currency, bool autoGroup,
                    const GridFigureRange& figures = {});
    // One listed row edited in place (same section, work type, zone, filter
    // match and figures): only its line repaints. `rows` is the whole listed list when the model shares it with
    // its source, else none and only that row is replaced.
    void updateListedRow(int listed, const ComputationRow& row, const QList<ComputationRow>* rows);
    // Drops the listed rows' list (the lines stay): a source that holds the
    // only reference can then change one row without copying the others.
    // The next setContent or updateListedRow gives it back.
    void releaseListedRows();
    bool listedRowsReleased() const { return m_released; }
    // Full rebuilds (setContent) so far; a one-row edit does not count.
    int contentRebuilds() const { return m_contentRebuilds; }
    void setSelectedRowId(const QString& id);
    // Multi-select mode: the number cells become check boxes.
    void setMultiSelect(bool on, const QSet<QString>& ticked);
    bool multiSelect() const { return m_multiSelect; }
    bool isTicked(const QString& rowId) const { return m_ticked.contains(rowId); }
    void setTranslations(const Translations* translations) { m_translations = translations; }
    void setColumns(const GridColumns& columns);
    const GridColumns& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const GridItem& item(int line) const { return m_items[line]; }
    const ComputationRow& listedRow(int listed) const { return m_listed.rows[listed]; }
    const ListedRows& listed() const { return m_listed; }
    const QVector<GridItem>& items() const { return m_items; }
    // 1-based position among the estimate rows.
    int numberOf(int listed) const { return m_listed.estimateIndex.value(listed) + 1; }
    // The line of a listed row, -1 when it has none (collapsed).
    int lineOfListed(int listed) const;
    CurrencyType currency() const { return m_currency; }
    // The least and the most of each figure column over the listed rows.
    const GridFigureRange& figures() const { return m_figures; }
    // Whether the lines were built grouped by section.
    bool autoGroup() const { return m_autoGroup; }
    const QString& selectedRowId() const { return m_selected; }
    const Translations* translations() const { return m_translations; }
    // The text a line shows, as one string (headers: title, count, subtotal).
    QString lineText(int line) const;
    QString sectionTitle(int listed) const;

private:
    // Gives the pages of freed memory back to the system on the next turn.
    void releaseFreedMemoryLater();

    ListedRows m_listed;
    QVector<GridItem> m_items;
    QVector<int> m_lineOfListed;
    CurrencyType m_currency = CurrencyType::eur;
    GridFigureRange m_figures;
    bool m_autoGroup = true;
    QString m_selected;
    bool m_released = false;
    // The list released last, compared only: the same list given back was
    // changed in place.
    const void* m_releasedData = nullptr;
    qsizetype m_releasedSize = 0;
    bool m_releasePending = false;
    int m_contentRebuilds = 0;
    bool m_multiSelect = false;
    QSet<QString> m_ticked;
    const Translations* m_translations = nullptr;
    GridColumns m_columns;
};

} // namespace qd
