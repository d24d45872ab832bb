#include "core/ui/colors.h"

namespace qd::ui {

namespace {
bool g_dark = false;

QColor pick(QRgb dark, QRgb light) { return QColor::fromRgba(g_dark ? dark : light); }
} // namespace

bool isDarkTheme() { return g_dark; }
void setDarkTheme(bool dark) { g_dark = dark; }

QColor borderColor() { return pick(0xFF363648, 0xFFE5E7EB); }
QColor secondaryTextColor() { return pick(0xFFA0A0B0, 0xFF6B7280); }
QColor surfaceColor() { return pick(0xFF2A2A3A, 0xFFF3F4F6); }
QColor cardColor() { return pick(0xFF1E1E2A, 0xFFFFFFFF); }
QColor primaryTextColor() { return pick(0xFFE8E8EE, 0xFF1A1A2E); }
QColor accentColor() { return pick(0xFF90CAF9, 0xFF0D47A1); }
QColor backgroundColor() { return pick(0xFF121218, 0xFFFAFAFA); }
QColor mutedTextColor() { return pick(0xFF707080, 0xFF80868F); }
QColor highlightColor() { return pick(0xFF1A2744, 0xFFE3F2FD); }

QColor tintedSurfaceColor(const Swatch& swatch)
{
    if (!g_dark)
        return QColor::fromRgba(swatch.shade50);
    QColor c = QColor::fromRgba(swatch.main);
    c.setAlphaF(0.14f);
    return c;
}

QList<Shadow> cardShadow()
{
    QColor black(0, 0, 0);
    black.setAlphaF(0.04f);
    return {Shadow{black, QPointF(0, 1), 8, 0}};
}

} // namespace qd::ui
