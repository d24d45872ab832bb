#pragma once

#include <QPoint>
#include <QSize>

class QMenu;
class QWidget;

namespace qd::ui {

// Where a menu of that size opens under its anchor: right edges aligned, as
// a "⋮" button's menu does, and moved to stay inside the anchor's window
// (above the anchor when there is no room below).
QPoint menuPositionUnder(QSize menuSize, const QWidget* anchor);

// Opens the menu there; a menu filled on aboutToShow must be filled before.
void popupMenuUnder(QMenu* menu, const QWidget* anchor);

} // namespace qd::ui
