#include "core/platform/system_theme.h"

#include <QGuiApplication>
#include <QPalette>

namespace qd::platform {

// The desktop's own palette is the only hint there is: a dark window colour
// means a dark desktop theme.
bool systemPrefersDark()
{
    if (!qGuiApp)
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace qd::platform
