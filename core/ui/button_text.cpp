/*
 * Escapes a by-value copy; escaping a text twice would show "&&".
 */
#include "core/ui/button_text.h"

namespace qd::ui {

QString literalButtonText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace qd::ui
