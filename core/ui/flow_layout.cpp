/*
 * Lays items out from left to right and starts a new line when the next one would pass the right
 * edge. arrange collects the current line in a list, because its free space is known only once it
 * is full; place then sets the geometries if apply is true and empties the list.
 */
#include "core/ui/flow_layout.h"

#include <QWidget>

namespace qd {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items << item; }

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The largest single item is enough, as lines can break down to one item each.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool toEnd = alignment() & Qt::AlignRight;
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    QList<std::pair<QLayoutItem*, QRect>> line;
    // With the end alignment, a finished line moves right by its free space.
    auto place = [&] {
        // In an area from 0 to 99, a line whose last pixel is 79 moves right by 20.
        const int shift = (toEnd && !line.isEmpty()) ? area.right() + 1 - line.last().second.right() - 1 : 0;
        if (apply)
            for (const auto& [item, geometry] : line)
                item->setGeometry(geometry.translated(std::max(0, shift), 0));
        line.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        // An item wider than the area is narrowed to fit it.
        const QSize hint = item->sizeHint().boundedTo(QSize(std::max(1, area.width()), QWIDGETSIZE_MAX));
        // The first test keeps an over-wide first item from leaving an empty line above it.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            place();
            x = area.x();
            y += lineHeight + m_spacing;
            lineHeight = 0;
        }
        line.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + m_spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    place();
    // y already includes the top margin, so only the bottom one is added.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace qd
