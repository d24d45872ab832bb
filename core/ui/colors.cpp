/*
 * Resolves colour roles to concrete colours for the dark or the light theme. themeColours builds
 * the whole set for the brightness it is given, while the single-role helpers call it with the
 * shared g_dark flag and take one field. Nothing is cached, so a call after setDarkTheme gives the
 * new theme's value, but a colour already handed out keeps its old one.
 */
#include "core/ui/colors.h"

namespace qd::ui {

namespace {
// Light until setDarkTheme is first called; changing it repaints nothing by itself.
bool g_dark = false;

QColor rgba(QRgb value) { return QColor::fromRgba(value); }
} // namespace

ThemeColours themeColours(bool dark)
{
    // Dark value first, light second, each as 0xAARRGGBB.
    const auto pick = [dark](QRgb d, QRgb l) { return rgba(dark ? d : l); };
    ThemeColours c;
    c.border = pick(0xFF363648, 0xFFE5E7EB);
    c.secondaryText = pick(0xFFA0A0B0, 0xFF6B7280);
    c.surface = pick(0xFF2A2A3A, 0xFFF3F4F6);
    c.card = pick(0xFF1E1E2A, 0xFFFFFFFF);
    c.primaryText = pick(0xFFE8E8EE, 0xFF1A1A2E);
    c.accent = pick(0xFF90CAF9, 0xFF0D47A1);
    c.background = pick(0xFF121218, 0xFFFAFAFA);
    c.mutedText = pick(0xFF707080, 0xFF80868F);
    c.highlight = pick(0xFF1A2744, 0xFFE3F2FD);
    c.appBar = pick(0xFF0D1B2A, 0xFFFFFFFF);
    c.appBarText = pick(0xFFFFFFFF, 0xFF1A1A2E);
    c.inputFill = pick(0xFF252535, 0xFFF9FAFB);
    // Tooltips invert the theme: their panel is the text colour at 90 % opacity, so primaryText
    // must be set before this.
    c.tooltip = c.primaryText;
    c.tooltip.setAlphaF(0.9f);
    c.tooltipText = pick(0xFF121218, 0xFFFFFFFF);
    c.link = dark ? c.accent : rgba(kPrimaryBlue);
    c.readOnlyHeader = pick(0xFF454555, 0xFF4B5563);
    return c;
}

bool isDarkTheme() { return g_dark; }
void setDarkTheme(bool dark) { g_dark = dark; }

QColor borderColor() { return themeColours(g_dark).border; }
QColor secondaryTextColor() { return themeColours(g_dark).secondaryText; }
QColor surfaceColor() { return themeColours(g_dark).surface; }
QColor cardColor() { return themeColours(g_dark).card; }
QColor primaryTextColor() { return themeColours(g_dark).primaryText; }
QColor accentColor() { return themeColours(g_dark).accent; }
QColor backgroundColor() { return themeColours(g_dark).background; }
QColor mutedTextColor() { return themeColours(g_dark).mutedText; }
QColor highlightColor() { return themeColours(g_dark).highlight; }
QColor inputFillColor() { return themeColours(g_dark).inputFill; }
QColor linkColor() { return themeColours(g_dark).link; }
QColor readOnlyHeaderColor() { return themeColours(g_dark).readOnlyHeader; }

QColor tintedSurfaceColor(const Swatch& swatch)
{
    if (!g_dark)
        return QColor::fromRgba(swatch.shade50);
    // Being translucent, the tint blends with whatever is painted beneath it.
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
