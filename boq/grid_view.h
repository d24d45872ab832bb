#pragma once

// The computation grid's list view: taps on rows and section headers, the
// reorder gesture on a row's number, article drags from the price list, and
// the drop indicator. What the gestures do is the grid's.

#include <QListView>

namespace qd {

class ComputationGrid;

// The row list: paints the drop indicator, takes article drags and the
// reorder gesture on the number cell.
class ComputationGridView : public QListView {
    Q_OBJECT
public:
    explicit ComputationGridView(ComputationGrid& grid, QWidget* parent = nullptr);
    void setIndicatorY(int y) { m_indicatorY = y; viewport()->update(); }

protected:
    // A line's height follows its kind only, and a change of data keeps the
    // kinds: the lines are repainted without laying every line out again.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ComputationGrid& m_grid;
    int m_indicatorY = -1;
    int m_pressListed = -1; // the row whose number was pressed
    bool m_reordering = false;
};

} // namespace qd
