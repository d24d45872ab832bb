#pragma once

#include <QString>

namespace qd::ui {

// A button or menu entry takes "&" as the mark of its shortcut letter: the
// text with every "&" doubled, so "Margin & Tax" shows its "&".
QString literalButtonText(QString text);

} // namespace qd::ui
