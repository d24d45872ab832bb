/*
 * Names the icon glyphs as single UTF-16 units, so that drawing code passes a name instead of a
 * raw number. The values lie in Unicode's private use area, U+E000 to U+F8FF: they give the
 * intended picture only in the icon font, and one char16_t holds each.
 */
#pragma once

// Glyphs of the icon font used by the row card and its tables.

namespace qd {

namespace boq_icon {
inline constexpr char16_t lock = 0xE897;
inline constexpr char16_t notes = 0xE26C;
inline constexpr char16_t pieChart = 0xE6C4;
inline constexpr char16_t schedule = 0xE8B5;
inline constexpr char16_t calendar = 0xE935;
inline constexpr char16_t copy = 0xE14D;
inline constexpr char16_t layers = 0xE53B;
inline constexpr char16_t build = 0xE869;
inline constexpr char16_t dropDown = 0xE5C5;
inline constexpr char16_t expandMore = 0xE5CF;
inline constexpr char16_t expandLess = 0xE5CE;
inline constexpr char16_t label = 0xE892;
inline constexpr char16_t photo = 0xE412;
inline constexpr char16_t straighten = 0xE41C;
inline constexpr char16_t photoLibrary = 0xE413;
inline constexpr char16_t addPhoto = 0xE439;
inline constexpr char16_t brokenImage = 0xE3AD;
inline constexpr char16_t edit = 0xE3C9;
inline constexpr char16_t switchCamera = 0xE41E;
inline constexpr char16_t noCamera = 0xE04C;
} // namespace boq_icon

} // namespace qd
