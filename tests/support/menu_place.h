#pragma once

// Where a "⋮" button's menu opened: inside its window, under the button,
// right edges together. The test screen may be narrower than the window (the
// toolkit keeps menus on the screen): the edges are compared only where the
// screen holds the window.

#include <QMenu>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace qd::test {

// Empty when the menu is placed so; else what is wrong.
inline QString menuPlaceFault(const QMenu* menu, const QWidget* button)
{
    const QWidget* window = button->window();
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect placed = menu->geometry();
    const QString where = QStringLiteral("menu at %1,%2 %3x%4, window %5 wide")
                              .arg(placed.x())
                              .arg(placed.y())
                              .arg(placed.width())
                              .arg(placed.height())
                              .arg(room.width());
    if (!room.contains(placed))
        return where + QStringLiteral(": past the window's edge");
    const QPoint corner = button->mapToGlobal(QPoint(button->width() - 1, button->height()));
    if (placed.top() < corner.y())
        return where + QStringLiteral(": over its button");
    if (menu->screen()->availableGeometry().contains(room) && placed.right() != corner.x())
        return where + QStringLiteral(": its right edge not under the button's at %1").arg(corner.x());
    return {};
}

} // namespace qd::test
