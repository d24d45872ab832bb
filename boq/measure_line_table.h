#pragma once

// The measure-line table of the row card: the row's own measurement as the
// first line, then its stored lines. One model over the editor state and
// one view with fixed row heights; cells are edited through a transient
// editor, so a long list of lines costs no widget per line. The columns
// narrow to the card's width; where even that does not hold a line, each
// line takes a second view row for its quantity and delete button.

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
    // The least a column keeps before the line takes a second row.
    static int minimumColumnWidth(int column);
    static constexpr int kGap = 6;
    static constexpr int kRowHeight = 34;
    static constexpr int kFootHeight = 26;

    MeasureLineModel(RowEditorState& state, QObject* parent = nullptr);

    void setTranslations(const Translations& translations);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A user's change of a cell text: stored in the state, then cellEdited.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Two view rows per line: the cells, then under them the line's
    // quantity (in the label column, spanning the row) and its delete
    // button. Lines below are numbered from 0, the own line.
    void setTwoLine(bool twoLine);
    bool isTwoLine() const { return m_twoLine; }
    int lineOf(int viewRow) const { return m_twoLine ? viewRow / 2 : viewRow; }
    bool isFoot(int viewRow) const { return m_twoLine && viewRow % 2 == 1; }
    int lineCount() const { return int(m_state.lines.size()) + 1; }
    // The line's quantity as its cell shows it.
    QString quantityText(int line) const;

    // The cell's text as the state holds it (own line: the row's texts).
    QString cellText(int line, int column) const;
    CalcMode modeOf(int line) const;
    // The formula of the line reads this dimension column.
    bool reads(int line, int column) const;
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
    QString* textOf(int line, int column);
    QList<QVariant> paintedData() const;
    RowEditorState& m_state;
    Translations m_tr;
    bool m_twoLine = false;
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

    // Shows the density column or not, fits the columns to the width the
    // card gives (available; 0 keeps the widths) and the height to the lines.
    void updateLayout(bool densityShown, bool ownLineDimmed, int available = 0);
    int contentWidth() const;

    // Rows are lines (0: the own line) in the signals below.
Q_SIGNALS:
    void labelClicked(int row);
    void formulaClicked(int row, QPoint globalPos);
    void densityPresetClicked(int row, QPoint globalPos);
    void removeClicked(int row);
    // A cell editor closed: the layout may change now.
    void cellEditorClosed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void fitColumns(int available);
    // Spans and heights of the view rows, after the model was reset.
    void placeRows();
    MeasureLineModel* m_model;
    int m_available = 0;
    bool m_ownLineDimmed = false;
    bool m_densityShown = true;
};

} // namespace qd
