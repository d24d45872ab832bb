#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

namespace qd::ui {

// The effective brightness the screens draw with. The root view sets it from
// the theme mode (and, for "system", from the platform); every colour helper
// reads it, so a theme switch shows at the next redraw.
bool isDarkTheme();
void setDarkTheme(bool dark);

// Every themed colour of one brightness. A pure function: the screens'
// helpers below pick from it with the current brightness, the theme builder
// with the brightness it builds.
struct ThemeColours {
    QColor border, secondaryText, surface, card, primaryText, accent, background, mutedText, highlight;
    QColor appBar, appBarText;
    QColor inputFill;
    QColor tooltip, tooltipText;
    // Links and text buttons: the primary blue, too dark to read on the dark
    // theme's cards, where the accent stands in.
    QColor link;
    // The header of a completed or archived project, under white text: a
    // grey dark enough for its smaller 85 % line and its translucent chip.
    QColor readOnlyHeader;
};
ThemeColours themeColours(bool dark);

// Colour roles: one dark and one light value each.
QColor borderColor();
QColor secondaryTextColor();
QColor surfaceColor();
QColor cardColor();
QColor primaryTextColor();
QColor accentColor();
QColor backgroundColor();
QColor mutedTextColor();
QColor highlightColor();
QColor inputFillColor();
QColor linkColor();
QColor readOnlyHeaderColor();

// Fixed colours, the same in both themes.
inline constexpr QRgb kPrimaryBlue = 0xFF1565C0;
inline constexpr QRgb kErrorRed = 0xFFD32F2F;
inline constexpr QRgb kSuccessGreen = 0xFF2E7D32;
inline constexpr QRgb kTealAccent = 0xFF26A69A;
inline constexpr QRgb kDeepOrange = 0xFFF57C00;
inline constexpr QRgb kOrange = 0xFFFF9800;

inline QColor tealAccentColor() { return QColor::fromRgb(kTealAccent); }

// A colour swatch: the main colour and its lightest shade (50).
struct Swatch {
    QRgb main;
    QRgb shade50;
};
inline constexpr Swatch kBlueSwatch{0xFF2196F3, 0xFFE3F2FD};
inline constexpr Swatch kGreenSwatch{0xFF4CAF50, 0xFFE8F5E9};
inline constexpr Swatch kOrangeSwatch{0xFFFF9800, 0xFFFFF3E0};
inline constexpr Swatch kRedSwatch{0xFFF44336, 0xFFFFEBEE};
inline constexpr Swatch kTealSwatch{0xFF009688, 0xFFE0F2F1};
inline constexpr Swatch kPurpleSwatch{0xFF9C27B0, 0xFFF3E5F5};
inline constexpr Swatch kGreySwatch{0xFF9E9E9E, 0xFFFAFAFA};

// Dark: the swatch's main colour at 14 % opacity; light: its shade 50.
QColor tintedSurfaceColor(const Swatch& swatch);

struct Shadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spreadRadius = 0;
};
// One soft shadow under cards.
QList<Shadow> cardShadow();

} // namespace qd::ui
