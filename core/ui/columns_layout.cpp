/*
 * Places items in one row of columns or, when the width is too small for that, in a stack.
 * stacksAt compares the offered width with rowWidth, and arrange handles both cases:
 * heightForWidth runs it with apply false to measure, setGeometry with apply true to place, so
 * both follow the same rules. Empty items, hidden widgets among them, are left out through
 * shownItems. The layout owns its items, while m_dividers only marks which widgets are dividers.
 */
#include "core/ui/columns_layout.h"

#include <QWidget>

#include <algorithm>

namespace qd {

ColumnsLayout::ColumnsLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ColumnsLayout::~ColumnsLayout()
{
    // QLayout leaves deleting the items to the subclass; the widgets in them belong to their
    // parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ColumnsLayout::addItem(QLayoutItem* item) { m_items << item; }

void ColumnsLayout::addDivider(QWidget* divider)
{
    m_dividers << divider;
    // addWidget wraps the divider in an item and hands it to addItem, so it takes its place in
    // m_items like a column.
    addWidget(divider);
}

QLayoutItem* ColumnsLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    // The mark goes with the item, so the list keeps no pointer to a widget that has left the
    // layout.
    m_dividers.removeAll(item->widget());
    return item;
}

bool ColumnsLayout::isDivider(const QLayoutItem* item) const
{
    return item->widget() && m_dividers.contains(item->widget());
}

QList<QLayoutItem*> ColumnsLayout::shownItems() const
{
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            shown << item;
    return shown;
}

// The least width of the items side by side, margins included.
int ColumnsLayout::rowWidth() const
{
    const QList<QLayoutItem*> shown = shownItems();
    int width = 0;
    for (const QLayoutItem* item : shown)
        width += item->minimumSize().width();
    const QMargins m = contentsMargins();
    // One gap fewer than items, and none for an empty row. Widths of 100, 1 and 100 with a spacing
    // of 8 need 217 plus the margins.
    return width + m_spacing * std::max(0, int(shown.size()) - 1) + m.left() + m.right();
}

bool ColumnsLayout::stacksAt(int width) const { return width < rowWidth(); }

QSize ColumnsLayout::sizeHint() const
{
    int width = 0;
    for (const QLayoutItem* item : shownItems())
        width += std::max(item->sizeHint().width(), item->minimumSize().width()) + m_spacing;
    const QMargins m = contentsMargins();
    // The loop added a gap after the last item too; it comes off here, and an empty layout keeps
    // just its margins.
    width = std::max(0, width - m_spacing) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize ColumnsLayout::minimumSize() const
{
    // The widest single column, not the row: asking for the row's width would keep the panel from
    // ever getting narrow enough to stack.
    int width = 0;
    for (const QLayoutItem* item : shownItems())
        if (!isDivider(item))
            width = std::max(width, item->minimumSize().width());
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    return {width, heightForWidth(width)};
}

void ColumnsLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ColumnsLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem*> shown = shownItems();
    auto heightAt = [](const QLayoutItem* item, int width) {
        const int forWidth = item->hasHeightForWidth() ? item->heightForWidth(width) : -1;
        // Without height-for-width the -1 loses to the size hint, which is the least height in
        // either case.
        return std::max(forWidth, item->sizeHint().height());
    };
    int height = 0;
    if (!stacksAt(rect.width())) {
        int columns = 0;
        for (const QLayoutItem* item : shown)
            columns += isDivider(item) ? 0 : 1;
        // Not negative here, since stacksAt was false. With 100 spare over 3 columns, the first
        // two gain 33 each and the last gains 34.
        const int spare = rect.width() - rowWidth();
        int x = area.x();
        int given = 0;
        QList<std::pair<QLayoutItem*, int>> widths;
        for (QLayoutItem* item : shown) {
            int width = item->minimumSize().width();
            if (!isDivider(item)) {
                // The last column takes what rounding leaves.
                const int share = ++given == columns ? spare - (spare / std::max(1, columns)) * (columns - 1)
                                                     : spare / std::max(1, columns);
                width += share;
            }
            widths.append({item, width});
            if (!isDivider(item))
                height = std::max(height, heightAt(item, width));
        }
        if (apply) {
            for (const auto& [item, width] : widths) {
                // Dividers had no say in the height but are stretched to that of the tallest
                // column.
                item->setGeometry(QRect(x, area.y(), width, height));
                x += width + m_spacing;
            }
        }
    } else {
        int y = area.y();
        for (QLayoutItem* item : shown) {
            if (isDivider(item)) {
                // Folded to nothing where the column it led to starts.
                if (apply)
                    item->setGeometry(QRect(area.x(), y, 0, 0));
                continue;
            }
            const int h = heightAt(item, area.width());
            if (apply)
                item->setGeometry(QRect(area.x(), y, area.width(), h));
            y += h + m_spacing;
        }
        height = std::max(0, y - m_spacing - area.y());
    }
    const QMargins m = contentsMargins();
    return height + m.top() + m.bottom();
}

} // namespace qd
