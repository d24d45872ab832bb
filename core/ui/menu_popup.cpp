/*
 * Works out in global coordinates where a menu opens against its anchor, and opens it there.
 */
#include "core/ui/menu_popup.h"

#include <QMenu>
#include <QRect>

#include <algorithm>

namespace qd::ui {

QPoint menuPositionUnder(QSize menuSize, const QWidget* anchor)
{
    const QWidget* window = anchor->window();
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QPoint corner = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
    // With a window from 0 to 400 and a menu 150 wide, x stays within 0 to 250. The std::max keeps
    // the bounds ordered when the menu is wider than the window; it then starts at the left edge.
    const int x = std::clamp(corner.x() - menuSize.width(), room.left(),
                             std::max(room.left(), room.right() + 1 - menuSize.width()));
    int y = corner.y();
    const int above = anchor->mapToGlobal(QPoint(0, 0)).y() - menuSize.height();
    if (y + menuSize.height() > room.bottom() + 1 && above >= room.top())
        y = above;
    return {x, y};
}

void popupMenuUnder(QMenu* menu, const QWidget* anchor)
{
    // Its size is known once the style sheet has styled it.
    menu->ensurePolished();
    menu->popup(menuPositionUnder(menu->sizeHint(), anchor));
}

} // namespace qd::ui
