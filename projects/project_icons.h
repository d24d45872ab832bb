/*
 * Gives names to code points in Unicode's private use area, each small enough for a single
 * char16_t, so a glyph can be passed around as one value without a surrogate pair; the recycle bin
 * hands them to ui::materialIcon.
 */
#pragma once

// Glyphs of the icon font used by the project screens only.

namespace qd::projecticon {
// inline lets several source files include the header and share one definition of each constant.
inline constexpr char16_t lock = 0xE897;
inline constexpr char16_t libraryAdd = 0xE02E;
inline constexpr char16_t settings = 0xE8B8;
inline constexpr char16_t pictureAsPdf = 0xE415;
inline constexpr char16_t tableChart = 0xE265;
inline constexpr char16_t attachEmail = 0xEA5E;
inline constexpr char16_t moreVert = 0xE5D4;
inline constexpr char16_t send = 0xE163;
inline constexpr char16_t copy = 0xE14D;
inline constexpr char16_t saveToDisk = 0xE161;
inline constexpr char16_t archive = 0xE149;
inline constexpr char16_t playArrow = 0xE037;
inline constexpr char16_t folderOpen = 0xE2C8;
inline constexpr char16_t history = 0xE889;
inline constexpr char16_t accountCircle = 0xE853;
inline constexpr char16_t login = 0xEA77;
inline constexpr char16_t search = 0xE8B6;
inline constexpr char16_t dashboard = 0xE871;
inline constexpr char16_t unarchive = 0xE169;
inline constexpr char16_t edit = 0xE3C9;
inline constexpr char16_t checklist = 0xE6B1;
inline constexpr char16_t deleteForever = 0xE92B;
inline constexpr char16_t restoreFromTrash = 0xE938;
inline constexpr char16_t checkCircle = 0xE86C;
inline constexpr char16_t tableRows = 0xF101;
inline constexpr char16_t description = 0xE873;
// The recycle bin uses this both for project tiles and beside a row's project title.
inline constexpr char16_t folder = 0xE2C7;
inline constexpr char16_t openInNew = 0xE89E;
} // namespace qd::projecticon
