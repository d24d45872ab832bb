#pragma once

// A cell format of the workbook as plain values, and the library format made
// from it: the export and the benchmark's raw floor set formats up alike.

#include <xlsxwriter.h>

#include <optional>

namespace qd {

struct ExcelCellStyle {
    bool bold = false;
    double size = 0; // 0: the workbook's default
    std::optional<lxw_color_t> color{};
    std::optional<lxw_color_t> fill{};
    uint8_t align = LXW_ALIGN_NONE;
    bool verticalCentre = false;
    uint8_t border = LXW_BORDER_NONE; // all four sides
    lxw_color_t borderColor = 0;
    bool mediumBottom = false;
    lxw_color_t bottomColor = 0;
    const char* numFormat = nullptr;
    bool wrap = false;
};

inline lxw_format* makeExcelFormat(lxw_workbook* workbook, const ExcelCellStyle& s)
{
    lxw_format* f = workbook_add_format(workbook);
    if (s.bold)
        format_set_bold(f);
    if (s.size > 0)
        format_set_font_size(f, s.size);
    if (s.color)
        format_set_font_color(f, *s.color);
    if (s.fill) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, *s.fill);
    }
    if (s.align != LXW_ALIGN_NONE)
        format_set_align(f, s.align);
    if (s.verticalCentre)
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (s.border != LXW_BORDER_NONE) {
        format_set_border(f, s.border);
        format_set_border_color(f, s.borderColor);
    }
    if (s.mediumBottom) {
        format_set_bottom(f, LXW_BORDER_MEDIUM);
        format_set_bottom_color(f, s.bottomColor);
    }
    if (s.numFormat)
        format_set_num_format(f, s.numFormat);
    if (s.wrap)
        format_set_text_wrap(f);
    return f;
}

} // namespace qd
