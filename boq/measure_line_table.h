#pragma once

// The measure-line table of the row card: the row's own measurement as the
// first line, then its stored lines. One model over the editor state and
// one view with fixed row heights; cells are edited through a transient
// editor, so a long list of lines costs no widget per line.

#include "boq/row_editor_state.h"
#include "core/translations.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

class QMenu;

namespace qd {

class MeasureLineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { label, formula, count, length, width, height, density, quantity, remove, columnCount_ };
    // Widths in logical pixels; the gaps between columns are part of each cell.
    static int columnWidth(int column);
    static constexpr int kGap = 6;
    static constexpr int kRowHeight = 34;

    MeasureLineModel(RowEditorState& state, QObject* parent = nullptr);

    void setTranslations(const Translations& translations);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A user's change of a cell text: stored in the state, then cellEdited.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The cell's text as the state holds it (own line: the row's texts).
    QString cellText(int row, int column) const;
    CalcMode modeOf(int row) const;
    // The formula of the line reads this dimension column.
    bool reads(int row, int column) const;
    // The own line's number cells reformat on entering and leaving; stored
    // lines keep their texts as typed.
    void reformat(const QModelIndex& index, bool entering);

    // Texts, figures and visibility changed (no line added or removed).
    void refreshFigures();
    // The number of lines changed, or the lines were rebuilt from a row.
    void reset();

Q_SIGNALS:
    // row 0 is the own line.
    void cellEdited(int row);

private:
    QString* textOf(int row, int column);
    QList<QVariant> paintedData() const;
    RowEditorState& m_state;
    Translations m_tr;
    // What the cells last painted.
    QList<QVariant> m_painted;
};

class MeasureLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class MeasureLineTable : public QTableView {
    Q_OBJECT
public:
    MeasureLineTable(MeasureLineModel* model, QWidget* parent = nullptr);
    MeasureLineModel* lineModel() const { return m_model; }

    // Shows the density column or not, and fits the height to the lines.
    void updateLayout(bool densityShown, bool ownLineDimmed);
    int contentWidth() const;

Q_SIGNALS:
    void labelClicked(int row);
    void formulaClicked(int row, QPoint globalPos);
    void densityPresetClicked(int row, QPoint globalPos);
    void removeClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    MeasureLineModel* m_model;
    bool m_ownLineDimmed = false;
    bool m_densityShown = true;
};

} // namespace qd
