#pragma once

#include <QColor>
#include <QIcon>

namespace qd::ui {

// Glyphs of the Material icon font used across the screens.
namespace icon {
inline constexpr char16_t home = 0xE88A;
inline constexpr char16_t chevronLeft = 0xE5CB;
inline constexpr char16_t chevronRight = 0xE5CC;
inline constexpr char16_t close = 0xE5CD;
inline constexpr char16_t error = 0xE000;
inline constexpr char16_t errorOutline = 0xE001;
inline constexpr char16_t settings = 0xE8B8;
inline constexpr char16_t deleteIcon = 0xE872;
inline constexpr char16_t add = 0xE145;
inline constexpr char16_t check = 0xE5CA;
inline constexpr char16_t arrowBack = 0xE5C4;
inline constexpr char16_t arrowForward = 0xE5C8;
inline constexpr char16_t visibility = 0xE8F4;
inline constexpr char16_t visibilityOff = 0xE8F5;
inline constexpr char16_t inbox = 0xE156;
inline constexpr char16_t personAdd = 0xE7FE;
inline constexpr char16_t drafts = 0xE151; // an opened envelope
inline constexpr char16_t tune = 0xE429;   // sliders
inline constexpr char16_t print = 0xE8AD;  // a printer
inline constexpr char16_t pictureAsPdf = 0xE415;
} // namespace icon

// The icon font's family, loaded once from the resources.
QString iconFontFamily();

// An icon drawn from one glyph of the icon font.
QIcon materialIcon(char16_t glyph, const QColor& color, int size = 24);

} // namespace qd::ui
