#pragma once

// Glyphs of the icon font used by the project screens only.

namespace qd::projecticon {
inline constexpr char16_t lock = 0xE897;
inline constexpr char16_t libraryAdd = 0xE02E;
inline constexpr char16_t settings = 0xE8B8;
inline constexpr char16_t pictureAsPdf = 0xE415;
inline constexpr char16_t tableChart = 0xE265;
inline constexpr char16_t attachEmail = 0xEA5E;
} // namespace qd::projecticon
