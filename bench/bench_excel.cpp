// The bill-of-quantities workbook of the reference project (10 000 rows in
// 40 sections, interleaved, with 3 measure lines each, margin and second
// tax), timed beside libxlsxwriter alone writing the same cells with the
// same texts and as many formats, whose contents are prepared before its
// clock starts. Each
// side runs five times, alternately; the medians are printed with their
// ratio (target: at most 1.3).

#include "boq/row_text.h"
#include "core/json_writer.h"
#include "core/translations.h"
#include "documents/excel_workbook.h"
#include "pricing/pricing_totals.h"

#include "bench/bench_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace qd;

namespace {

constexpr int kRuns = 5;

// One cell as the writer takes it.
struct RawCell {
    enum Kind { Number, Text, Formula, Blank, Merge, Height } kind;
    lxw_row_t row;
    lxw_col_t col;
    lxw_col_t lastCol; // merges
    std::string text;  // text or formula
    double number;     // number or cached result
    int format;
};

struct RawWorkbook {
    std::vector<RawCell> cover;
    std::vector<RawCell> sheet;
};

std::string utf8(const QString& s)
{
    return s.toStdString();
}

std::string ref(char column, int row)
{
    return column + std::to_string(row);
}

// The cells of the computation sheet, worked out from the rows beforehand.
// Formats: 0 header, 1 section, 2..33 data cells (16 per fill), 34.. totals.
RawWorkbook prepare(const QList<ComputationRow>& rows, const Translations& t, double margin, double tax)
{
    RawWorkbook wb;
    auto add = [](std::vector<RawCell>& cells, RawCell c) { cells.push_back(std::move(c)); };
    for (int c = 0; c < 15; ++c)
        add(wb.sheet, {RawCell::Text, 0, lxw_col_t(c), 0, "Header " + std::to_string(c), 0, 0});
    add(wb.sheet, {RawCell::Height, 0, 0, 0, {}, 28, 0});
    for (int r = 0; r < 12; ++r) {
        add(wb.cover, {RawCell::Text, lxw_row_t(r), 0, 0, "Cover label " + std::to_string(r), 0, 0});
        add(wb.cover, {RawCell::Text, lxw_row_t(r), 1, 0, "Cover value " + std::to_string(r), 0, 0});
    }

    int r = 2;
    QString lastSection;
    double base = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ComputationRow& row = rows.at(i);
        if (!row.sectionName.isEmpty() && row.sectionName != lastSection) {
            add(wb.sheet, {RawCell::Merge, lxw_row_t(r - 1), 0, 14,
                           utf8(itemCategoryTitle(parseItemCategory(row.sectionName))), 0, 1});
            add(wb.sheet, {RawCell::Height, lxw_row_t(r - 1), 0, 0, {}, 24, 0});
            lastSection = row.sectionName;
            ++r;
        }
        const int f = 2 + int(i % 2) * 16;
        const lxw_row_t x = lxw_row_t(r - 1);
        const bool hasLines = !row.displayMeasureLines().isEmpty();
        const double total = lineTotal(row);
        base += total;
        add(wb.sheet, {RawCell::Number, x, 0, 0, {}, double(i + 1), f});
        add(wb.sheet, {RawCell::Text, x, 1, 0, utf8(excelRowDescription(row, t)), 0, f + 1});
        add(wb.sheet, {RawCell::Text, x, 2, 0, utf8(t.tr(categoryTypeLabelKey(row.category))), 0, f + 2});
        const std::optional<double> dims[3] = {row.length, row.width, row.height};
        for (lxw_col_t c = 3; c <= 5; ++c) {
            if (hasLines)
                add(wb.sheet, {RawCell::Blank, x, c, 0, {}, 0, f + 3});
            else
                add(wb.sheet, {RawCell::Number, x, c, 0, {}, std::max(0.0, dims[c - 3].value_or(0)), f + 3});
        }
        add(wb.sheet, {RawCell::Number, x, 6, 0, {}, computeRowQuantity(row), f + 4});
        add(wb.sheet, {RawCell::Text, x, 7, 0, utf8(unitLabel(row.rowUnitType)), 0, f + 5});
        add(wb.sheet, {RawCell::Number, x, 8, 0, {}, row.unitPrice, f + 6});
        add(wb.sheet, {RawCell::Formula, x, 9, 0, "=" + ref('G', r) + "*" + ref('I', r), total, f + 7});
        const double percents[4] = {row.laborPercent, row.materialPercent, row.equipmentPercent, row.overheadPercent};
        for (int c = 0; c < 4; ++c) {
            if (percents[c] > 0)
                add(wb.sheet, {RawCell::Formula, x, lxw_col_t(10 + c), 0,
                               "=" + ref('J', r) + "*" + utf8(jsonRealText(percents[c])) + "/100",
                               total * percents[c] / 100, f + 8 + c});
            else
                add(wb.sheet, {RawCell::Blank, x, lxw_col_t(10 + c), 0, {}, 0, f + 8 + c});
        }
        if (row.notes.isEmpty())
            add(wb.sheet, {RawCell::Blank, x, 14, 0, {}, 0, f + 12});
        else
            add(wb.sheet, {RawCell::Text, x, 14, 0, utf8(row.notes), 0, f + 12});
        ++r;
    }
    const int T = r;
    add(wb.sheet, {RawCell::Merge, lxw_row_t(T - 1), 0, 8, "Subtotal", 0, 34});
    for (int c = 0; c < 5; ++c) {
        const char col = char('J' + c);
        add(wb.sheet, {RawCell::Formula, lxw_row_t(T - 1), lxw_col_t(9 + c), 0,
                       "=SUM(" + ref(col, 2) + ":" + ref(col, T - 1) + ")", base, 35});
    }
    add(wb.sheet, {RawCell::Merge, lxw_row_t(T), 0, 8, "Margin", 0, 36});
    add(wb.sheet, {RawCell::Formula, lxw_row_t(T), 9, 0, "=" + ref('J', T) + "*10.0/100", base * margin / 100, 37});
    add(wb.sheet, {RawCell::Merge, lxw_row_t(T + 1), 0, 8, "Tax", 0, 36});
    add(wb.sheet, {RawCell::Formula, lxw_row_t(T + 1), 9, 0,
                   "=(" + ref('J', T) + "+" + ref('J', T + 1) + ")*18.0/100", base * tax / 100, 37});
    add(wb.sheet, {RawCell::Merge, lxw_row_t(T + 2), 0, 8, "Total", 0, 36});
    add(wb.sheet, {RawCell::Formula, lxw_row_t(T + 2), 9, 0,
                   "=((" + ref('J', T) + "+" + ref('J', T + 1) + ")+" + ref('J', T + 2) + ")", base, 37});
    return wb;
}

void writeCells(lxw_worksheet* sheet, const std::vector<RawCell>& cells, const std::vector<lxw_format*>& formats)
{
    for (const RawCell& c : cells) {
        lxw_format* f = formats[std::size_t(c.format)];
        switch (c.kind) {
        case RawCell::Number: worksheet_write_number(sheet, c.row, c.col, c.number, f); break;
        case RawCell::Text: worksheet_write_string(sheet, c.row, c.col, c.text.c_str(), f); break;
        case RawCell::Formula: worksheet_write_formula_num(sheet, c.row, c.col, c.text.c_str(), f, c.number); break;
        case RawCell::Blank: worksheet_write_blank(sheet, c.row, c.col, f); break;
        case RawCell::Merge: worksheet_merge_range(sheet, c.row, c.col, c.row, c.lastCol, c.text.c_str(), f); break;
        case RawCell::Height: worksheet_set_row(sheet, c.row, c.number, nullptr); break;
        }
    }
}

// libxlsxwriter alone: the prepared cells, the same number of formats (with
// borders, fills, fonts and number formats), one file, its bytes read back.
QByteArray writeRaw(const RawWorkbook& wb, const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/raw.xlsx"));
    QByteArray tmp = QFile::encodeName(folder);
    lxw_workbook_options options{};
    options.tmpdir = tmp.data();
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    std::vector<lxw_format*> formats;
    for (int i = 0; i < 40; ++i) {
        lxw_format* f = workbook_add_format(workbook);
        format_set_font_size(f, 9 + i % 4);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, 0xE0E0E0 + lxw_color_t(i));
        if (i % 2)
            format_set_bg_color(f, 0xF5F5F5);
        format_set_num_format(f, i % 3 ? "#,##0.00" : "#,##0");
        formats.push_back(f);
    }
    lxw_worksheet* cover = workbook_add_worksheet(workbook, "Cover");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Computation");
    for (lxw_col_t c = 0; c < 15; ++c)
        worksheet_set_column(sheet, c, c, 14, nullptr);
    writeCells(cover, wb.cover, formats);
    writeCells(sheet, wb.sheet, formats);
    if (workbook_close(workbook) != LXW_NO_ERROR)
        return {};
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    const QList<ComputationRow> rows = bench::referenceRows(QStringLiteral("bench-project"));
    const Translations t(LanguageType::fr);
    ProjectConfig config;
    config.clientName = QStringLiteral("Client");
    config.city = QStringLiteral("Lyon");
    config.technicianName = QStringLiteral("Marie");
    config.technicianTitle = QStringLiteral("Ingénieure");
    const QDate today(2026, 1, 5);
    const RawWorkbook raw = prepare(rows, t, 10, 18);
    QTemporaryDir folder;

    std::vector<double> ours;
    std::vector<double> alone;
    qsizetype oursBytes = 0;
    qsizetype aloneBytes = 0;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(bench::msOf([&] { oursBytes = buildExcelWorkbook(config, rows, t, 10, 18, today).size(); }));
        alone.push_back(bench::msOf([&] { aloneBytes = writeRaw(raw, folder.path()).size(); }));
    }
    const double oursMs = median(ours);
    const double aloneMs = median(alone);
    bench::print("excel_workbook_ms", oursMs);
    bench::print("xlsxwriter_alone_ms", aloneMs);
    std::printf("excel_workbook_ratio %.3f\n", oursMs / aloneMs);
    bench::print("excel_workbook_kib", double(oursBytes) / 1024);
    bench::print("xlsxwriter_alone_kib", double(aloneBytes) / 1024);
    return oursBytes > 0 && aloneBytes > 0 ? 0 : 1;
}
