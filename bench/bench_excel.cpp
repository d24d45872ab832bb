// The bill-of-quantities workbook of the reference project (rows in 40
// sections, interleaved, with 3 measure lines each, margin and second tax;
// the row count is the first argument, 10 000 by default), timed beside
// libxlsxwriter alone writing the same workbook: the same cells, texts,
// formats, merges, heights and formulas with their cached values, all
// worked out before its clock starts. The two files are unzipped and
// compared part by part, so the floor cannot drift from what we write.
// Each side runs several times, alternately; the fastest runs are printed
// with their ratio (target: at most 1.3).

#include "boq/row_text.h"
#include "core/format.h"
#include "core/json_writer.h"
#include "core/translations.h"
#include "documents/document_texts.h"
#include "documents/excel_style.h"
#include "documents/excel_workbook.h"
#include "pricing/pricing_totals.h"

#include "bench/bench_support.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace qd;

namespace {

// Runs per side: more for the shorter workbooks, whose times a burst of
// load on the machine shifts more.
int runsFor(int rows)
{
    // The limit is inclusive: 20 000 rows still get nine runs per side, 20 001 get five.
    return rows <= 20000 ? 9 : 5;
}

// A format as the workbook sets it up.
using Style = ExcelCellStyle;

// One call of the writer, with what it takes. Rows and columns are 0-based.
struct Call {
    // The kind decides which fields count. Height reads only row and number, Width only col and
    // number, and Merge spans col to lastCol within one row. The fields a kind does not use are
    // filled with zeros or empty text.
    enum Kind { Number, Text, Formula, Blank, Merge, Height, Width } kind;
    lxw_row_t row;
    lxw_col_t col;
    lxw_col_t lastCol; // merges
    std::string text;  // text or formula
    double number;     // number, cached result, height or width
    int format;        // index into the styles, -1 for none
};

// Both sheets index the one styles list, so a format number means the same thing in cover and in
// computation. The list has to be complete before the calls are replayed.
struct Script {
    std::vector<Style> styles;
    std::string coverName;
    std::string computationName;
    std::vector<Call> cover;
    std::vector<Call> computation;
};

// libxlsxwriter takes its texts as UTF-8, which is what toStdString gives.
std::string utf8(const QString& s)
{
    return s.toStdString();
}

// Mixes two bases on purpose: the column is 0-based, the row is the 1-based number seen in the
// sheet. ref(9, 5) gives "J5". One letter is enough here, as the columns end at O (14); past 25
// the result would no longer be a column name.
std::string ref(int column, int row)
{
    return char('A' + column) + std::to_string(row);
}

// Colours are plain 0xRRGGBB values, the form libxlsxwriter expects.
constexpr lxw_color_t kHeaderBlue = 0x1565C0;
constexpr lxw_color_t kDarkBlue = 0x0D47A1;
constexpr lxw_color_t kGrey757575 = 0x757575;
constexpr lxw_color_t kWhite = 0xFFFFFF;

// The calls that make the workbook, worked out from the rows beforehand.
Script prepare(const ProjectConfig& config, const QList<ComputationRow>& rows, const Translations& t, double margin,
               double tax, const QDate& today)
{
    Script s;
    // Amounts in fcfa show no decimals, other currencies two: 1234.4 appears as 1,234 or as
    // 1,234.40. Only the display changes, the stored figure stays the same.
    const char* amount = config.currency == CurrencyType::fcfa ? "#,##0" : "#,##0.00";
    // Appends the style and returns its index, 0 for the first. Equal styles are not merged here,
    // so a style used in several cells should be added once and its index kept, as heading, label
    // and value are.
    auto style = [&](Style st) {
        s.styles.push_back(st);
        return int(s.styles.size() - 1);
    };
    auto tr = [&](const char* key) { return utf8(t.tr(QString::fromLatin1(key))); };
    s.coverName = tr("exportCoverSheet");
    s.computationName = tr("exportComputationSheet");

    // Cover sheet.
    std::vector<Call>& cover = s.cover;
    cover.push_back({Call::Width, 0, 0, 0, {}, 25, -1});
    cover.push_back({Call::Width, 0, 1, 0, {}, 45, -1});
    cover.push_back({Call::Merge, 0, 0, 1, tr("exportDocTitle"),  0,
                     style({.bold = true, .size = 18, .color = kWhite, .fill = kHeaderBlue,
                            .align = LXW_ALIGN_CENTER, .verticalCentre = true})});
    cover.push_back({Call::Height, 0, 0, 0, {}, 45, -1});
    cover.push_back({Call::Merge, 1, 0, 1, tr("exportAppName"), 0,
                     style({.size = 10, .color = kGrey757575, .align = LXW_ALIGN_CENTER})});
    cover.push_back({Call::Height, 1, 0, 0, {}, 22, -1});
    const int heading = style({.bold = true, .size = 12, .color = kDarkBlue, .mediumBottom = true,
                               .bottomColor = kHeaderBlue});
    const int label = style({.bold = true, .size = 10, .color = 0x616161});
    const int value = style({.size = 10});
    // Rows 0 and 1 hold the title and the application's name and row 2 stays empty, so the first
    // block starts on row 3.
    lxw_row_t r = 3;
    // Writes a heading and one row per non-empty text, moving r along. An empty text takes no row,
    // so no gap is left. A block that isn't the last adds one blank row: with the heading on row 3
    // and three texts on rows 4 to 6, the next heading lands on row 8.
    auto block = [&](const char* title, std::vector<std::pair<const char*, QString>> lines, bool last) {
        cover.push_back({Call::Merge, r, 0, 1, tr(title), 0, heading});
        cover.push_back({Call::Height, r, 0, 0, {}, 28, -1});
        ++r;
        for (const auto& [key, text] : lines) {
            if (text.isEmpty())
                continue;
            cover.push_back({Call::Text, r, 0, 0, tr(key) + ":", 0, label});
            cover.push_back({Call::Text, r, 1, 0, utf8(text), 0, value});
            ++r;
        }
        if (!last)
            ++r;
    };
    block("exportProject",
          {{"country", config.country}, {"city", config.city}, {"municipality", config.municipality},
           {"currency", currencyLabel(config.currency)}},
          false);
    // A client without a surname gives an empty text here, which the block skips.
    block("exportClient", {{"exportName", config.clientName}, {"exportSurname", config.clientSurname.value_or(QString())}},
          false);
    block("exportTechnician",
          {{"exportName", config.technicianFullName()},
           {"exportTitle", config.technicianTitle},
           {"exportRegistration", config.technicianRccm}},
          true);
    const std::string date = utf8(formatDateDdMmYyyy(today));
    // After the last block r is the first free row, so two rows stay blank above this line.
    cover.push_back({Call::Merge, r + 2, 0, 1, tr("exportGenerated") + ": " + date, 0,
                     style({.size = 9, .color = 0x9E9E9E, .align = LXW_ALIGN_RIGHT})});

    // Computation sheet.
    std::vector<Call>& sheet = s.computation;
    const double widths[15] = {6, 35, 16, 10, 10, 10, 12, 8, 15, 18, 14, 14, 14, 14, 25};
    // Each width applies to one column; the row in these calls is not used.
    for (lxw_col_t c = 0; c < 15; ++c)
        sheet.push_back({Call::Width, 0, c, 0, {}, widths[c], -1});
    // The two null keys mark headings that are not translated: column 0 becomes "#" and column 7
    // "Unit". The others are looked up as translation keys.
    const char* headers[15] = {nullptr, "description", "workCategory", "exportLength", "exportWidth", "exportHeight",
                               "exportQuantity", nullptr, "unitPrice", "total", "laborShort", "materialShort",
                               "equipmentShort", "overheadShort", "rowNotes"};
    const int header = style({.bold = true, .size = 10, .color = kWhite, .fill = kHeaderBlue,
                              .align = LXW_ALIGN_CENTER, .verticalCentre = true, .border = LXW_BORDER_THIN,
                              .borderColor = 0xE0E0E0});
    for (lxw_col_t c = 0; c < 15; ++c)
        sheet.push_back({Call::Text, 0, c, 0, headers[c] ? tr(headers[c]) : c == 0 ? "#" : "Unit", 0, header});
    sheet.push_back({Call::Height, 0, 0, 0, {}, 28, -1});
    const int section = style({.bold = true, .size = 11, .color = kDarkBlue, .fill = 0xE3F2FD,
                               .border = LXW_BORDER_THIN, .borderColor = 0x90CAF9});
    // Per fill: the 15 cells, the wrapped description, the plain dimension.
    struct RowStyles {
        // Indices into the styles list, by column. Columns 3 to 6 share one index. The two extra
        // styles replace a cell's usual one: wrapped for a description with measure lines, plain
        // for a dimension cell that is blank or has no value.
        int cell[15];
        int wrapped;
        int plain;
    } rowStyles[2];
    // Items at an even index get no fill, those at an odd index light grey. The parity is the
    // item's, not the sheet row's, so a section band in between does not upset the alternation.
    for (int odd = 0; odd < 2; ++odd) {
        const Style base{.size = 9,
                         .fill = odd ? std::optional<lxw_color_t>(0xF5F5F5) : std::nullopt,
                         .border = LXW_BORDER_THIN,
                         .borderColor = 0xE0E0E0};
        // Changes a copy, so base stays the common starting point, and adds the copy as a new
        // style. The order of these calls is therefore the order of the formats in the workbook.
        auto with = [&](auto change) {
            Style st = base;
            change(st);
            return style(st);
        };
        // The four cost columns differ in colour only.
        auto cost = [&](lxw_color_t colour) {
            return with([&](Style& st) {
                st.numFormat = amount;
                st.align = LXW_ALIGN_RIGHT;
                st.color = colour;
            });
        };
        RowStyles& f = rowStyles[odd];
        f.cell[0] = with([](Style& st) { st.align = LXW_ALIGN_CENTER; });
        f.cell[1] = with([](Style&) {});
        f.wrapped = with([](Style& st) { st.wrap = true; });
        f.cell[2] = with([](Style& st) {
            st.bold = true;
            st.color = kHeaderBlue;
            st.align = LXW_ALIGN_CENTER;
        });
        f.cell[3] = f.cell[4] = f.cell[5] = f.cell[6] = with([](Style& st) {
            st.numFormat = "#,##0.00";
            st.align = LXW_ALIGN_RIGHT;
        });
        f.plain = with([](Style& st) { st.align = LXW_ALIGN_RIGHT; });
        f.cell[7] = with([](Style& st) { st.align = LXW_ALIGN_CENTER; });
        f.cell[8] = with([&](Style& st) {
            st.numFormat = amount;
            st.align = LXW_ALIGN_RIGHT;
        });
        f.cell[9] = with([&](Style& st) {
            st.numFormat = amount;
            st.align = LXW_ALIGN_RIGHT;
            st.bold = true;
        });
        f.cell[10] = cost(0x1565C0);
        f.cell[11] = cost(0x2E7D32);
        f.cell[12] = cost(0xE65100);
        f.cell[13] = cost(0x6A1B9A);
        f.cell[14] = with([](Style& st) { st.color = kGrey757575; });
    }

    // The 1-based sheet number, as formulas need it; the writer's 0-based row is row - 1. Row 1
    // holds the headings, so items start at 2.
    int row = 2;
    QString lastSection;
    // These running sums become the cached results of the SUM formulas in the total row, so they
    // must take in the same figures as the cells above it.
    DecimalSum base;
    DecimalSum costSums[4];
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ComputationRow& item = rows.at(i);
        // A band is added when a named section differs from the last named one. Sections that come
        // back get a new band: A, B, A gives three. An item without a section leaves lastSection
        // alone, so A, none, A gives one.
        if (!item.sectionName.isEmpty() && item.sectionName != lastSection) {
            sheet.push_back({Call::Merge, lxw_row_t(row - 1), 0, 14,
                             utf8(itemCategoryTitle(parseItemCategory(item.sectionName))), 0, section});
            sheet.push_back({Call::Height, lxw_row_t(row - 1), 0, 0, {}, 24, -1});
            lastSection = item.sectionName;
            // The band takes up a sheet row of its own, so the item and its formulas move down by
            // one.
            ++row;
        }
        const RowStyles& f = rowStyles[i % 2];
        const lxw_row_t x = lxw_row_t(row - 1);
        const bool hasLines = !item.displayMeasureLines().isEmpty();
        // The number shown counts items from 1 and skips the bands, so it differs from the sheet
        // row.
        sheet.push_back({Call::Number, x, 0, 0, {}, double(i + 1), f.cell[0]});
        sheet.push_back({Call::Text, x, 1, 0, utf8(excelRowDescription(item, t)), 0, hasLines ? f.wrapped : f.cell[1]});
        const std::optional<double> dims[3] = {item.length, item.width, item.height};
        for (lxw_col_t c = 3; c <= 5; ++c) {
            const std::optional<double> d = dims[c - 3];
            // Three cases: an item with measure lines leaves its dimensions blank, a missing
            // dimension is written as 0 in the plain style, and a present one with two decimals. A
            // negative value is written as 0, so -1.5 shows as 0.00.
            if (hasLines)
                sheet.push_back({Call::Blank, x, c, 0, {}, 0, f.plain});
            else if (!d)
                sheet.push_back({Call::Number, x, c, 0, {}, 0, f.plain});
            else
                sheet.push_back({Call::Number, x, c, 0, {}, *d > 0 ? *d : 0, f.cell[c]});
        }
        sheet.push_back({Call::Text, x, 2, 0, utf8(t.tr(categoryTypeLabelKey(item.category))), 0, f.cell[2]});
        sheet.push_back({Call::Number, x, 6, 0, {}, computeRowQuantity(item), f.cell[6]});
        sheet.push_back({Call::Text, x, 7, 0, utf8(unitLabel(item.rowUnitType)), 0, f.cell[7]});
        sheet.push_back({Call::Number, x, 8, 0, {}, item.unitPrice, f.cell[8]});
        const double total = lineTotal(item);
        base += total;
        // Quantity times unit price: on sheet row 2 the formula is "=G2*I2". The total worked out
        // here goes along as the cached result, which a reader that does not recalculate will
        // show.
        sheet.push_back({Call::Formula, x, 9, 0, "=" + ref(6, row) + "*" + ref(8, row), total, f.cell[9]});
        const double percents[4] = {item.laborPercent, item.materialPercent, item.equipmentPercent,
                                    item.overheadPercent};
        for (int c = 0; c < 4; ++c) {
            const lxw_col_t col = lxw_col_t(10 + c);
            // A percent of zero or less gives a formatted blank cell and adds nothing to its sum.
            // Otherwise the formula takes that percent of the total in column J: a total of 200 at
            // 25 percent caches 50.
            if (percents[c] > 0) {
                const double share = total * percents[c] / 100;
                costSums[c] += share;
                sheet.push_back({Call::Formula, x, col, 0,
                                 "=" + ref(9, row) + "*" + utf8(jsonRealText(percents[c])) + "/100", share,
                                 f.cell[col]});
            } else {
                sheet.push_back({Call::Blank, x, col, 0, {}, 0, f.cell[col]});
            }
        }
        // An empty note is still written, as a blank cell, so that the row's fill and border reach
        // the last column.
        if (item.notes.isEmpty())
            sheet.push_back({Call::Blank, x, 14, 0, {}, 0, f.cell[14]});
        else
            sheet.push_back({Call::Text, x, 14, 0, utf8(item.notes), 0, f.cell[14]});
        ++row;
    }

    // The loop leaves row just after the last item, so T is the total row's 1-based number for
    // formulas and tx the same row for the writer.
    const int T = row;
    const lxw_row_t tx = lxw_row_t(T - 1);
    const int totalLabel = style({.bold = true, .size = 12, .color = kWhite, .fill = kDarkBlue,
                                  .align = LXW_ALIGN_RIGHT, .verticalCentre = true, .border = LXW_BORDER_THIN,
                                  .borderColor = kDarkBlue});
    const int totalAmount = style({.bold = true, .size = 12, .color = kWhite, .fill = kDarkBlue,
                                   .align = LXW_ALIGN_RIGHT, .verticalCentre = true, .border = LXW_BORDER_THIN,
                                   .borderColor = kDarkBlue, .numFormat = amount});
    const int costTotal = style({.bold = true, .size = 10, .color = kWhite, .fill = kDarkBlue,
                                 .align = LXW_ALIGN_RIGHT, .border = LXW_BORDER_THIN, .borderColor = kDarkBlue,
                                 .numFormat = amount});
    // With a margin or a second tax this row is only a subtotal and is labelled so; the grand
    // total then comes three rows below.
    sheet.push_back({Call::Merge, tx, 0, 8, tr(margin != 0 || tax != 0 ? "subtotalBeforeMargin" : "grandTotal"), 0,
                     totalLabel});
    // Step 0 is the total column J with the base sum; steps 1 to 4 are the cost columns K to N,
    // hence costSums[c - 1]. With two items and no band, T is 4 and the first formula is
    // "=SUM(J2:J3)". Band rows inside the range hold no figures in these columns, so SUM passes
    // over them.
    for (int c = 0; c < 5; ++c) {
        const lxw_col_t col = lxw_col_t(9 + c);
        sheet.push_back({Call::Formula, tx, col, 0, "=SUM(" + ref(col, 2) + ":" + ref(col, T - 1) + ")",
                         c == 0 ? base.value() : costSums[c - 1].value(), c == 0 ? totalAmount : costTotal});
    }
    sheet.push_back({Call::Height, tx, 0, 0, {}, 32, -1});
    // Margin and second tax, both set.
    const PricingTotals totals{.base = base.value(), .marginPercent = margin, .tax2Percent = tax};
    const int lineLabel = style({.align = LXW_ALIGN_RIGHT});
    const int lineAmount = style({.align = LXW_ALIGN_RIGHT, .numFormat = amount});
    // The percent is shown with one decimal, so 18 reads "(18.0%)"; the formulas take the figure
    // itself through jsonRealText.
    auto percentLabel = [&](const char* key, double p) {
        return tr(key) + " (" + utf8(QString::number(p, 'f', 1)) + "%)";
    };
    sheet.push_back({Call::Merge, tx + 1, 0, 8, percentLabel("marginReduction", margin), 0, lineLabel});
    sheet.push_back({Call::Formula, tx + 1, 9, 0, "=" + ref(9, T) + "*" + utf8(jsonRealText(margin)) + "/100",
                     totals.marginAmount(), lineAmount});
    sheet.push_back({Call::Merge, tx + 2, 0, 8, percentLabel("tax2", tax), 0, lineLabel});
    // Subtotal plus margin, the amount the second tax is taken on. With a subtotal of 1000, a
    // margin of 10 and a tax of 18, the formulas give 100, then 1100 * 18 / 100 = 198, and a grand
    // total of 1298.
    const std::string running = "(" + ref(9, T) + "+" + ref(9, T + 1) + ")";
    sheet.push_back({Call::Formula, tx + 2, 9, 0, "=" + running + "*" + utf8(jsonRealText(tax)) + "/100",
                     totals.tax2Amount(), lineAmount});
    sheet.push_back({Call::Merge, tx + 3, 0, 8, tr("grandTotal"), 0, style({.bold = true, .align = LXW_ALIGN_RIGHT})});
    sheet.push_back({Call::Formula, tx + 3, 9, 0, "=(" + running + "+" + ref(9, T + 2) + ")", totals.grandTotal(),
                     style({.bold = true, .align = LXW_ALIGN_RIGHT, .numFormat = amount})});
    // Footer.
    const lxw_row_t last = tx + 3;
    // One row stays blank between the grand total and this line, and another before the signature
    // row.
    sheet.push_back({Call::Merge, last + 2, 0, 9,
                     tr("currency") + ": " + utf8(currencyLabel(config.currency)) + " | 1 EUR = 655.957 FCFA | " +
                         tr("exportGenerated") + ": " + date,
                     0, style({.size = 8, .color = 0x9E9E9E, .align = LXW_ALIGN_CENTER})});
    // City and date fill columns A to D, the technician E to J of the same row; the two merges
    // must not overlap.
    sheet.push_back({Call::Merge, last + 4, 0, 3, utf8(config.city) + ", " + date, 0,
                     style({.size = 10, .align = LXW_ALIGN_LEFT})});
    sheet.push_back({Call::Merge, last + 4, 4, 9,
                     utf8(config.technicianTitle) + ": " + utf8(config.technicianFullName()), 0,
                     style({.bold = true, .size = 10, .align = LXW_ALIGN_RIGHT})});
    // Figures are stored as their decimal values, as the workbook stores them.
    for (std::vector<Call>* calls : {&s.cover, &s.computation}) {
        for (Call& c : *calls) {
            // Heights and widths use the same field but are passed on as given. This runs after
            // the sums are built, so the shares enter costSums before this conversion.
            if (c.kind == Call::Number || c.kind == Call::Formula)
                c.number = decimalValue(c.number);
        }
    }
    return s;
}

// Makes the calls strictly in list order. libxlsxwriter numbers shared strings as they are first
// written, so moving a Text or Merge call in prepare can change the package's parts although the
// sheet looks the same.
void replay(lxw_worksheet* sheet, const std::vector<Call>& calls, const std::vector<lxw_format*>& formats)
{
    for (const Call& c : calls) {
        // The formats were made from the styles in the same order, so a style's index finds its
        // format. -1, used by the heights and widths, gives no format.
        lxw_format* f = c.format < 0 ? nullptr : formats[std::size_t(c.format)];
        switch (c.kind) {
        case Call::Number: worksheet_write_number(sheet, c.row, c.col, c.number, f); break;
        case Call::Text: worksheet_write_string(sheet, c.row, c.col, c.text.c_str(), f); break;
        case Call::Formula: worksheet_write_formula_num(sheet, c.row, c.col, c.text.c_str(), f, c.number); break;
        case Call::Blank: worksheet_write_blank(sheet, c.row, c.col, f); break;
        // The text goes into the first cell and the library fills the rest of the range with
        // blanks in the same format, which carries fill and borders across the merge.
        case Call::Merge: worksheet_merge_range(sheet, c.row, c.col, c.row, c.lastCol, c.text.c_str(), f); break;
        case Call::Height: worksheet_set_row(sheet, c.row, c.number, nullptr); break;
        case Call::Width: worksheet_set_column(sheet, c.col, c.col, c.number, nullptr); break;
        }
    }
}

// libxlsxwriter alone: the prepared calls into a file in a temporary
// folder, its bytes read back, as the workbook does.
QByteArray writeAlone(const Script& s)
{
    // The folder and the file in it are removed when this object goes, so the bytes have to be
    // read before returning.
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("alone.xlsx")));
    // The option takes a non-const char pointer, hence a writable copy of the path.
    QByteArray tmp = QFile::encodeName(folder.path());
    // The zeroed options leave constant-memory mode off, so the library holds the cells until the
    // workbook is closed, and that cost counts in the time measured.
    lxw_workbook_options options{};
    options.tmpdir = tmp.data();
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    // The order of adding names the parts: the cover becomes sheet1.xml and the computation
    // sheet2.xml. The comparison goes by those names.
    lxw_worksheet* cover = workbook_add_worksheet(workbook, s.coverName.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, s.computationName.c_str());
    std::vector<lxw_format*> formats;
    // The workbook owns the formats and frees them on closing; this vector only borrows the
    // pointers.
    formats.reserve(s.styles.size());
    for (const Style& st : s.styles)
        formats.push_back(makeExcelFormat(workbook, st));
    replay(cover, s.cover, formats);
    replay(sheet, s.computation, formats);
    // Closing is what writes the file, and it frees the workbook even when it fails. The empty
    // result of a failure is reported later as "(not a package)".
    if (workbook_close(workbook) != LXW_NO_ERROR)
        return {};
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The parts of an xlsx package by name; the document properties are left
// out, since they carry the time of writing.
QHash<QString, QByteArray> parts(const QByteArray& bytes)
{
    QHash<QString, QByteArray> result;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from bytes, which must stay
    // unchanged until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        // An opened archive takes over the source, but a failed opening does not, so it is freed
        // here. The caller then gets an empty hash.
        if (source)
            zip_source_free(source);
        return result;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        const QString name = QString::fromUtf8(st.name);
        if (name == QLatin1String("docProps/core.xml"))
            continue;
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        // A part that cannot be opened, or gives fewer bytes than its listed size, is stored as a
        // marker text, so it shows up as different from a readable counterpart.
        if (!file || zip_fread(file, data.data(), st.size) != zip_int64_t(st.size))
            data = QByteArrayLiteral("<unreadable>");
        if (file)
            zip_fclose(file);
        result.insert(name, data);
    }
    zip_close(archive);
    return result;
}

// The names of the parts that differ, or are in one package only.
QStringList differingParts(const QByteArray& a, const QByteArray& b)
{
    const QHash<QString, QByteArray> pa = parts(a);
    const QHash<QString, QByteArray> pb = parts(b);
    QStringList differing;
    for (auto it = pa.begin(); it != pa.end(); ++it) {
        // A name that b lacks yields an empty array here, which differs from a part with content.
        if (pb.value(it.key()) != it.value())
            differing.append(it.key());
    }
    for (auto it = pb.begin(); it != pb.end(); ++it) {
        // Only names missing from a are added, since the first loop has compared the shared ones;
        // no name is listed twice.
        if (!pa.contains(it.key()))
            differing.append(it.key());
    }
    // Two empty hashes would otherwise count as equal, and a run where both sides failed would
    // pass.
    if (pa.isEmpty() || pb.isEmpty())
        differing.append(QStringLiteral("(not a package)"));
    return differing;
}

} // namespace

// Builds the rows and the script untimed, times both writers in turn, then prints the figures and
// compares the last two files. The exit code reports only whether the contents match; a slow ratio
// does not fail the run.
int main(int argc, char** argv)
{
    configureAllocator(); // as the application does at start
    const int count = bench::rowCountFromArgs(argc, argv);
    const QList<ComputationRow> rows = bench::referenceRows(QStringLiteral("bench-project"), count);
    const Translations t(LanguageType::fr);
    ProjectConfig config;
    config.country = QStringLiteral("France");
    config.city = QStringLiteral("Lyon");
    config.clientName = QStringLiteral("Société Générale de Bâtiment");
    config.technicianName = QStringLiteral("Marie");
    config.technicianSurname = QStringLiteral("Lefèvre");
    config.technicianTitle = QStringLiteral("Ingénieure");
    // A fixed date, given to both sides, keeps the dates printed in the sheets equal, whatever day
    // the run takes place.
    const QDate today(2026, 1, 5);
    constexpr double kMargin = 10;
    constexpr double kTax = 18;
    const Script script = prepare(config, rows, t, kMargin, kTax, today);

    std::vector<double> ours;
    std::vector<double> alone;
    QByteArray oursBytes;
    QByteArray aloneBytes;
    // Each pass overwrites the bytes, so the comparison uses the last pair, while the times of
    // each pass are kept.
    for (int i = 0; i < runsFor(count); ++i) {
        ours.push_back(bench::msOf([&] { oursBytes = buildExcelWorkbook(config, rows, t, kMargin, kTax, today); }));
        alone.push_back(bench::msOf([&] { aloneBytes = writeAlone(script); }));
    }
    const double oursMs = bench::fastest(ours);
    const double aloneMs = bench::fastest(alone);
    std::printf("rows %d\n", count);
    bench::print("excel_workbook_ms", oursMs);
    bench::print("xlsxwriter_alone_ms", aloneMs);
    // Fastest against fastest: 130 ms beside 100 ms prints 1.300.
    std::printf("excel_workbook_ratio %.3f\n", oursMs / aloneMs);
    bench::print("excel_workbook_kib", double(oursBytes.size()) / 1024);
    bench::print("xlsxwriter_alone_kib", double(aloneBytes.size()) / 1024);
    // A floor writing something else would make the ratio meaningless.
    const QStringList differing = differingParts(oursBytes, aloneBytes);
    std::printf("same_content %s\n", differing.isEmpty() ? "yes" : "no");
    for (const QString& part : differing)
        std::printf("  differs: %s\n", qPrintable(part));
    // Differing contents end with code 1, so a script can tell that the printed ratio does not
    // count.
    return differing.isEmpty() ? 0 : 1;
}
