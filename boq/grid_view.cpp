// The computation grid's list view: the drop indicator, taps, the reorder
// gesture and article drags, handed on to the grid.

#include "boq/grid_view.h"

#include "boq/grid.h"
#include "core/ui/colors.h"

#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace qd {

// Turns pointer and drag events on the rows into calls on the grid, and paints the drop indicator
// above them. A press on a row's number stores the listed row in m_pressListed, a move past the
// drag distance sets m_reordering, and the release either reports the reorder or counts as a tap.
// Article drags pass through hover, leave and drop calls with viewport positions. The indicator is
// one viewport y, where a negative value means that none is shown.
ComputationGridView::ComputationGridView(ComputationGrid& grid, QWidget* parent) : QListView(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("gridList"));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Moves must arrive with no button down, or the open hand over a number cell would not show.
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setViewportMargins(0, 0, 0, 8);
}

void ComputationGridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                      const QList<int>& roles)
{
    // Many lines at once (a new selection, a rebuild that keeps the lines):
    // the base works out every changed line's rectangle, which costs as
    // much as laying the list out; what shows is repainted instead.
    if (topLeft.row() != bottomRight.row() && !QAccessible::isActive()) {
        viewport()->update();
        return;
    }
    // A single line goes through the base, and so does a range while accessibility is active,
    // because the base also reports the change to assistive tools.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void ComputationGridView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (m_indicatorY < 0)
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor glow = ui::tealAccentColor();
    glow.setAlphaF(0.25);
    // The bar is 6 high and centred on the indicator; near the top it is held inside the viewport,
    // so y = 1 gives top 0 instead of -2.
    const int top = std::max(0, m_indicatorY - 3);
    const QRectF bar(8, top, viewport()->width() - 16, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(bar.adjusted(-2, -2, 2, 2), 5, 5);
    p.setBrush(ui::tealAccentColor());
    p.drawRoundedRect(bar, 3, 3);
}

void ComputationGridView::mousePressEvent(QMouseEvent* event)
{
    // State left from an earlier gesture is dropped first, since the returns below would otherwise
    // keep it alive for the next move.
    m_pressListed = -1;
    m_reordering = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    const int kind = index.data(ComputationGridModel::KindRole).toInt();
    if (kind == GridItem::Row && event->position().x() < ComputationGridDelegate::kNumberWidth && !m_grid.readOnly()
        && !m_grid.multiSelect())
        m_pressListed = index.data(ComputationGridModel::ListedRole).toInt();
}

void ComputationGridView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex hover = indexAt(pos);
    const bool overHandle = hover.isValid() && !m_grid.multiSelect() && pos.x() < ComputationGridDelegate::kNumberWidth
        && hover.data(ComputationGridModel::KindRole).toInt() == GridItem::Row;
    viewport()->setCursor(m_reordering ? Qt::ClosedHandCursor : overHandle ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (m_pressListed < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    if (!m_reordering) {
        // m_pressListed counts listed rows, while the view's lines also include section headers,
        // so it is translated before asking for a rectangle.
        const QModelIndex pressed = model()->index(m_grid.model().lineOfListed(m_pressListed), 0);
        if (qAbs(pos.y() - visualRect(pressed).center().y()) < QApplication::startDragDistance())
            return;
        // Once set, this holds until the release or the next press: moving back to the starting
        // row does not turn the gesture into a tap.
        m_reordering = true;
    }
    // Starting from -1 hides the indicator if the grid reports no position.
    int y = -1;
    m_grid.dropIndexAt(pos, &y);
    setIndicatorY(y);
}

void ComputationGridView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_reordering) {
        // The gesture's state is cleared before the grid is called, so the source row is copied
        // out first.
        const int from = m_pressListed;
        m_reordering = false;
        m_pressListed = -1;
        setIndicatorY(-1);
        viewport()->setCursor(Qt::ArrowCursor);
        m_grid.onReorder(from, m_grid.dropIndexAt(pos));
        return;
    }
    m_pressListed = -1;
    const QModelIndex index = indexAt(pos);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    const int listed = index.data(ComputationGridModel::ListedRole).toInt();
    switch (index.data(ComputationGridModel::KindRole).toInt()) {
    case GridItem::Section:
        m_grid.toggleSection(normalizeSectionName(m_grid.model().listedRow(listed).sectionName));
        break;
    case GridItem::Row:
        if (m_grid.multiSelect() && pos.x() < ComputationGridDelegate::kNumberWidth) {
            const QString id = m_grid.model().listedRow(listed).id;
            m_grid.setRowSelected(id, !m_grid.selectedRowIds().contains(id));
        } else {
            m_grid.onRowTap(listed);
        }
        break;
    default: break;
    }
}

void ComputationGridView::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_grid.readOnly() || !catalogItemFromMime(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_grid.onArticleHover(event->position().toPoint());
}

void ComputationGridView::dragMoveEvent(QDragMoveEvent* event)
{
    // Moves arrive continuously, so only the format is tested here; the item itself is decoded on
    // enter and on drop.
    if (m_grid.readOnly() || !event->mimeData()->hasFormat(QString::fromLatin1(kCatalogItemMime))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_grid.onArticleHover(event->position().toPoint());
}

void ComputationGridView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_grid.onArticleLeave();
}

void ComputationGridView::dropEvent(QDropEvent* event)
{
    const auto item = catalogItemFromMime(event->mimeData());
    if (!item || m_grid.readOnly()) {
        // No leave event follows a drop, so a refused one has to end the hover itself.
        m_grid.onArticleLeave();
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // onArticleDropped takes no position: the hover call just before it gives the grid the final
    // drop point.
    m_grid.onArticleHover(event->position().toPoint());
    m_grid.onArticleDropped(*item);
}

} // namespace qd
