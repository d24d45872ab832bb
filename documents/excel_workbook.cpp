/*
 * Turns a project's data and rows into an .xlsx workbook with a cover sheet and a computation
 * sheet, and stores it in the export folder. buildExcelWorkbook makes a temporary folder,
 * writeWorkbook fills both sheets through the checked Sheet wrapper, and closing the workbook is
 * what writes the file whose bytes are then read back. Totals are formulas, each stored with a
 * result computed here, so both must follow the same arithmetic. The background variants build on
 * a document worker, choose the target on the application's thread and write on a worker again,
 * while BuildProgress feeds reports to the future and from there to a progress card.
 */
#include "documents/excel_workbook.h"

#include "boq/row_text.h"
#include "core/format.h"
#include "core/json_writer.h"
#include "core/platform/known_folders.h"
#include "documents/document_texts.h"
#include "documents/excel_style.h"
#include "documents/export_folder.h"
#include "documents/pdf_layout.h"
#include "documents/pdf_progress_card.h"
#include "pricing/pricing_totals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>

#include <xlsxwriter.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace qd {

namespace {

// Colours of the sheets, as the writer takes them (0xRRGGBB).
constexpr lxw_color_t kHeaderBlue = 0x1565C0;
constexpr lxw_color_t kDarkBlue = 0x0D47A1;
constexpr lxw_color_t kSectionFill = 0xE3F2FD;
constexpr lxw_color_t kSectionBorder = 0x90CAF9;
constexpr lxw_color_t kGridBorder = 0xE0E0E0;
constexpr lxw_color_t kAlternateFill = 0xF5F5F5;
constexpr lxw_color_t kGrey757575 = 0x757575;
constexpr lxw_color_t kGrey616161 = 0x616161;
constexpr lxw_color_t kGrey9E9E9E = 0x9E9E9E;
constexpr lxw_color_t kWhite = 0xFFFFFF;
constexpr lxw_color_t kLabourColour = 0x1565C0;
constexpr lxw_color_t kMaterialColour = 0x2E7D32;
constexpr lxw_color_t kEquipmentColour = 0xE65100;
constexpr lxw_color_t kOverheadColour = 0x6A1B9A;

// Number formats are stored in Excel's invariant notation, comma for thousands and point for
// decimals; the spreadsheet program shows them with the user's own separators.
constexpr char kQuantityFormat[] = "#,##0.00";
// Excel's limit for a sheet name; validSheetName cuts to it.
constexpr int kMaxSheetName = 31;

// Columns of the computation sheet, 0-based.
enum Column { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, kColumnCount };
// Indexed by Column, so a column added to the enum needs its width at the same position. The unit
// is characters of the default font, not points.
constexpr double kColumnWidths[kColumnCount] = {6, 35, 16, 10, 10, 10, 12, 8, 15, 18, 14, 14, 14, 14, 25};


// Every call of the writer is checked: a cell it refuses (a text longer than
// a cell holds, a sheet past its last row) must fail the export, not leave a
// hole in the figures.
void check(lxw_error error)
{
    // The exception ends the build: writeWorkbook's handler closes the workbook and passes the
    // error on, so no incomplete workbook reaches the export folder.
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string("Excel writer: ") + lxw_strerror(error));
}

// A formula's percent: the shortest text that reads back as the value,
// always with a decimal point (10 gives 10.0, 12.5 gives 12.5).
QString formulaNumber(double value)
{
    // Formulas in the file use a decimal point in whatever language the sheet is shown, unlike the
    // measure lines of the descriptions, which print a comma.
    return jsonRealText(value);
}

// "J12" for J and 12, with the row 1-based as in Sheet. The column is a single letter, which holds
// for the columns up to Z.
QString cellRef(Column column, int sheetRow)
{
    return QLatin1Char(char('A' + column)) + QString::number(sheetRow);
}

// The formulas of the data rows, built in one reused buffer: they are
// written 30 000 times for a big project.
class RowFormula {
public:
    // Begins each formula: it empties the buffer and puts the "=" in front. Without it the next
    // formula would be appended to the last one. The methods return the object so that a formula
    // reads as one chain, for example start().ref(G, 3).add('*').ref(I, 3) for "=G3*I3".
    RowFormula& start()
    {
        m_text.clear();
        m_text += '=';
        return *this;
    }
    RowFormula& ref(Column col, int row)
    {
        m_text += char('A' + col);
        // A 32-bit row has at most 11 characters with its sign, so to_chars always finds room. It
        // writes no terminating zero, hence the append up to the end it returns.
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, row).ptr;
        m_text.append(digits, end);
        return *this;
    }
    RowFormula& add(char c)
    {
        m_text += c;
        return *this;
    }
    RowFormula& add(const QByteArray& text)
    {
        m_text.append(text.constData(), std::size_t(text.size()));
        return *this;
    }
    // Points into the reused buffer: pass it on at once, since the next start() overwrites it.
    const char* text() const { return m_text.c_str(); }

private:
    std::string m_text;
};

// Wraps a worksheet of the writer so that each write is checked and rows are counted from 1. It
// holds a plain pointer that the workbook owns, so it can be passed by value but must not be used
// after the workbook is closed. Row 0 is not valid: less one, it becomes a huge unsigned number,
// which the writer refuses as out of range.
class Sheet {
public:
    explicit Sheet(lxw_worksheet* sheet) : m_sheet(sheet) {}

    // Sheet rows are 1-based here, as the layout counts them.
    void text(int row, Column col, const QString& value, lxw_format* format)
    {
        // The UTF-8 bytes are a temporary that lives until the call returns, as in the other
        // overloads that convert.
        text(row, col, value.toUtf8(), format);
    }
    void text(int row, Column col, const QByteArray& utf8, lxw_format* format)
    {
        text(row, col, utf8.constData(), format);
    }
    void text(int row, Column col, const char* utf8, lxw_format* format)
    {
        check(worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(col), utf8, format));
    }
    // Computed figures are stored as their decimal values (3.015, never
    // 3.0149999999999997), so a program that shows the stored value prints
    // the cents the PDF prints.
    void number(int row, Column col, double value, lxw_format* format)
    {
        check(worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(col), decimalValue(value), format));
    }
    void formula(int row, Column col, const QString& formula, double cached, lxw_format* format)
    {
        // The parameter has the name of the method, so the other overload is reached through
        // this->. Latin-1 suffices because the formulas built here hold references, operators,
        // digits and SUM.
        this->formula(row, col, formula.toLatin1().constData(), cached, format);
    }
    void formula(int row, Column col, const char* formula, double cached, lxw_format* format)
    {
        // The cached result is what a program shows before it recalculates, or if it never does.
        // It gets the same decimal clean-up as a plain number, so formula cells and number cells
        // agree on their cents.
        check(worksheet_write_formula_num(m_sheet, lxw_row_t(row - 1), lxw_col_t(col), formula, format,
                                          decimalValue(cached)));
    }
    void blank(int row, Column col, lxw_format* format)
    {
        // An empty cell is written for the sake of its format: without this, a row would have a
        // gap in its border and fill.
        check(worksheet_write_blank(m_sheet, lxw_row_t(row - 1), lxw_col_t(col), format));
    }
    void merged(int row, Column first, Column last, const QString& value, lxw_format* format)
    {
        merged(row, first, last, value.toUtf8(), format);
    }
    void merged(int row, Column first, Column last, const QByteArray& utf8, lxw_format* format)
    {
        // One row high, from first to last, which must be different columns: the writer refuses to
        // merge a single cell.
        check(worksheet_merge_range(m_sheet, lxw_row_t(row - 1), lxw_col_t(first), lxw_row_t(row - 1),
                                    lxw_col_t(last), utf8.constData(), format));
    }
    void height(int row, double points)
    {
        check(worksheet_set_row(m_sheet, lxw_row_t(row - 1), points, nullptr));
    }
    void width(Column col, double characters)
    {
        check(worksheet_set_column(m_sheet, lxw_col_t(col), lxw_col_t(col), characters, nullptr));
    }

private:
    lxw_worksheet* m_sheet;
};

// The label line of a block: written only when the value is not empty.
void coverLine(Sheet& sheet, int& row, const QString& label, const QString& value, lxw_format* labelFormat,
               lxw_format* valueFormat)
{
    // Returning before the row is advanced lets the next line move up, so a missing value leaves
    // no gap in the block.
    if (value.isEmpty())
        return;
    sheet.text(row, A, label + QLatin1Char(':'), labelFormat);
    sheet.text(row, B, value, valueFormat);
    // The caller's row counter moves on here, so the next line or block starts below this one.
    ++row;
}

// Fills columns A and B from top to bottom, with one running row number shared by the blocks. With
// all values present the project block starts in row 4, the client's in row 10 and the
// technician's in row 14; the last line is in row 17 and the date in row 20. Each missing value
// moves what follows up by one row.
void buildCoverSheet(lxw_workbook* workbook, Sheet sheet, const ProjectConfig& config, const Translations& t,
                     const QDate& today)
{
    sheet.width(A, 25);
    sheet.width(B, 45);

    sheet.merged(1, A, B, t.tr(QStringLiteral("exportDocTitle")),
                 makeExcelFormat(workbook, {.bold = true, .size = 18, .color = kWhite, .fill = kHeaderBlue,
                                       .align = LXW_ALIGN_CENTER, .verticalCentre = true}));
    sheet.height(1, 45);
    sheet.merged(2, A, B, t.tr(QStringLiteral("exportAppName")),
                 makeExcelFormat(workbook, {.size = 10, .color = kGrey757575, .align = LXW_ALIGN_CENTER}));
    sheet.height(2, 22);

    lxw_format* heading = makeExcelFormat(workbook, {.bold = true, .size = 12, .color = kDarkBlue, .mediumBottom = true,
                                                .bottomColor = kHeaderBlue});
    lxw_format* label = makeExcelFormat(workbook, {.bold = true, .size = 10, .color = kGrey616161});
    lxw_format* value = makeExcelFormat(workbook, {.size = 10});

    // Row 3 stays empty between the two title lines and the first block.
    int row = 4;
    // The title comes in translated, while the lines carry translation keys that are looked up
    // here. A block whose values are all empty still shows its heading.
    auto block = [&](const QString& title, const QList<std::pair<QString, QString>>& lines, bool last) {
        sheet.merged(row, A, B, title, heading);
        sheet.height(row, 28);
        ++row;
        for (const auto& [key, text] : lines)
            coverLine(sheet, row, t.tr(key), text, label, value);
        if (!last)
            ++row; // one empty row between blocks
    };

    block(t.tr(QStringLiteral("exportProject")),
          {{QStringLiteral("country"), config.country},
           {QStringLiteral("city"), config.city},
           {QStringLiteral("municipality"), config.municipality},
           {QStringLiteral("currency"), currencyLabel(config.currency)}},
          false);
    // A physical client is shown by name and surname, any other type by company and registration.
    // Absent optional values turn into empty texts, which coverLine leaves out.
    if (config.clientType == ClientType::physical) {
        block(t.tr(QStringLiteral("exportClient")),
              {{QStringLiteral("exportName"), config.clientName},
               {QStringLiteral("exportSurname"), config.clientSurname.value_or(QString())}},
              false);
    } else {
        block(t.tr(QStringLiteral("exportClient")),
              {{QStringLiteral("exportCompany"), config.companyName.value_or(QString())},
               {QStringLiteral("rccm"), config.rccmClient.value_or(QString())}},
              false);
    }
    // Passed as the last block, so no empty row is added and the position of the date counts from
    // the last line itself.
    block(t.tr(QStringLiteral("exportTechnician")),
          {{QStringLiteral("exportName"), config.technicianFullName()},
           {QStringLiteral("exportTitle"), config.technicianTitle},
           {QStringLiteral("exportRegistration"), config.technicianRccm}},
          true);

    // `row` is the row after the last line: two empty rows, then the date.
    sheet.merged(row + 2, A, B,
                 t.tr(QStringLiteral("exportGenerated")) + QStringLiteral(": ") + formatDateDdMmYyyy(today),
                 makeExcelFormat(workbook, {.size = 9, .color = kGrey9E9E9E, .align = LXW_ALIGN_RIGHT}));
}

// The texts of the data rows as UTF-8, built in one reused buffer. A big
// project writes tens of thousands of them: strings made and dropped per
// cell, between the writer's own allocations, cost their time and scatter
// the writer's cells over the heap, which slows its writing at the close.
class Utf8Text {
public:
    // Call it before each new text; the add methods append to what is there.
    Utf8Text& clear()
    {
        m_bytes.clear(); // keeps the capacity
        return *this;
    }
    // For bytes that are UTF-8 already, such as literals and the labels converted beforehand: they
    // are appended unchanged.
    Utf8Text& add(std::string_view utf8)
    {
        m_bytes.append(utf8);
        return *this;
    }
    // The bytes QString::toUtf8 gives, a lone surrogate as "?" included.
    Utf8Text& add(QStringView text)
    {
        // At most three bytes for each UTF-16 unit (a pair takes four for two).
        const std::size_t start = m_bytes.size();
        // The buffer is first grown to the worst case so that the loop can write through a raw
        // pointer without checking for room. The pointer is taken after the resize, which may move
        // the bytes.
        m_bytes.resize(start + 3 * std::size_t(text.size()));
        char* out = m_bytes.data() + start;
        const char16_t* p = text.utf16();
        const char16_t* const end = p + text.size();
        while (p != end) {
            const char32_t c = *p++;
            // The branches choose one, two or three bytes by the size of the code unit. "é" (0xE9)
            // takes the second: 0xC0 | 3 and 0x80 | 0x29 give C3 A9. Units in the surrogate range
            // need a partner and are handled last.
            if (c < 0x80) {
                *out++ = char(c);
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (c < 0xD800 || c > 0xDFFF) {
                *out++ = char(0xE0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (c < 0xDC00 && p != end && *p >= 0xDC00 && *p <= 0xDFFF) {
                // Joins the two halves of a pair and consumes the second. For D83D DE00: 0x3D <<
                // 10 is 0xF400, plus 0x200 and 0x10000 gives 0x1F600, written as F0 9F 98 80. A
                // half without its partner falls through to "?" and the unit after it is read on
                // its own.
                const char32_t u = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
                *out++ = char(0xF0 | (u >> 18));
                *out++ = char(0x80 | ((u >> 12) & 0x3F));
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
            } else {
                *out++ = '?';
            }
        }
        // Cuts off the unused part of the worst case: a text of "é" reserved three bytes and keeps
        // two.
        m_bytes.resize(std::size_t(out - m_bytes.data()));
        return *this;
    }
    // fixedDecimalText(value, 2) with a decimal comma, written in place: the
    // value rounded on its decimal digits, whose fixed text to_chars then
    // writes exactly (it is never a tie, and a zero has no sign).
    Utf8Text& addTwoDecimals(double value)
    {
        // Remembered so that the search for the decimal point below starts at this number; a point
        // in the description before it stays a point.
        const std::size_t start = m_bytes.size();
        // Rounding comes before printing because to_chars rounds the binary value: 2.675 is held
        // slightly below that figure and would print as 2.67, while rounding on its decimal digits
        // gives 2.68.
        const double rounded = roundHalfAwayFromZero(value, 2);
        if (!std::isfinite(rounded)) {
            add(QStringView(fixedDecimalText(value, 2)));
        } else if (rounded == 0) {
            // Written by hand so that a small negative value such as -0.001, which rounds to a
            // negative zero, does not print as "-0.00".
            m_bytes += "0.00";
        } else {
            // The largest double has 309 digits before the point; with sign, point and two
            // decimals that makes 313 characters.
            char digits[400]; // the longest double written in full, two decimals
            const auto written = std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, 2);
            m_bytes.append(digits, written.ptr);
        }
        // The text of an infinite or undefined value may have no point, in which case nothing is
        // replaced.
        const std::size_t point = m_bytes.find('.', start);
        if (point != std::string::npos)
            m_bytes[point] = ',';
        return *this;
    }
    // Valid until the next clear or add on this object.
    const char* text() const { return m_bytes.c_str(); }

private:
    std::string m_bytes;
};

// The description cell of a row, written into a reused buffer.
class RowDescriptions {
public:
    // Looks up the texts that depend on the category or the formula once, so that describing a row
    // needs no translation. Make one object per sheet and reuse it for the rows.
    explicit RowDescriptions(const Translations& t)
    {
        // categoryPrefixedLabel's tag and blank: the label of a row
        // without description.
        for (CategoryType c : kCategoryTypes) {
            ComputationRow row;
            row.category = c;
            // The tables are indexed by the enum's value, so the values in kCategoryTypes and
            // kCalcModes must run from 0 without gaps.
            m_prefixes[std::size_t(c)] = categoryPrefixedLabel(row).toStdString();
        }
        for (CalcMode m : kCalcModes)
            m_abbreviations[std::size_t(m)] = t.tr(calcAbbrKey(storedKey(m))).toStdString();
    }

    // The label, and below it the display measure lines joined by " + "
    // when the row has any.
    const char* describe(const ComputationRow& row, const QList<MeasureLine>& lines)
    {
        // Starts the shared buffer afresh, so the pointer returned for the row before is no longer
        // valid. Use the result before describing another row.
        m_text.clear().add(m_prefixes[std::size_t(row.category)]).add(QStringView(row.description));
        if (lines.isEmpty())
            return m_text.text();
        // A line feed inside the cell shows as a second line when the cell's format wraps, which
        // is why the caller gives such rows the wrapped description format.
        m_text.add("\n");
        for (qsizetype l = 0; l < lines.size(); ++l) {
            if (l > 0)
                m_text.add(" + ");
            addMeasureLine(lines.at(l));
        }
        return m_text.text();
    }

private:
    // "2,00 × 3,50 × 1,20 [Surf.] (Mur nord)": the present values with two
    // decimals and a decimal comma, the formula's short name unless it is
    // volume, the label.
    void addMeasureLine(const MeasureLine& line)
    {
        // Tracks whether a factor has been written, since any of the four may be missing: with a
        // length of 3.5 and a width of 1.2 alone the text is "3,50 × 1,20", without a leading
        // sign. A factor that is present but 0 is printed as "0,00".
        bool first = true;
        for (const std::optional<double>& v : {line.count, line.length, line.width, line.height}) {
            if (!v)
                continue;
            if (!first)
                m_text.add(" × ");
            first = false;
            m_text.addTwoDecimals(*v);
        }
        if (line.calcMode && *line.calcMode != CalcMode::volume)
            m_text.add(" [").add(m_abbreviations[std::size_t(*line.calcMode)]).add("]");
        // A label made of blanks counts as none, so no empty brackets appear.
        const QStringView label = QStringView(line.label).trimmed();
        if (!label.isEmpty())
            m_text.add(" (").add(label).add(")");
    }

    std::array<std::string, kCategoryTypes.size()> m_prefixes;
    std::array<std::string, kCalcModes.size()> m_abbreviations;
    // One buffer for all descriptions; describe and addMeasureLine both write to it.
    Utf8Text m_text;
};

// How far a build is, out of kProgressScale. The rows take the first part
// of the scale. The close, where the writer lays out and compresses the
// sheets, is most of the work and tells nothing of its own progress: the
// rest of the scale moves on with the time the rows took, times what the
// close usually takes beside them, and holds short of the end until the
// file is complete.
class BuildProgress {
public:
    // The total passed with every report; a value of 1000 means the file is complete.
    static constexpr int kProgressScale = 1000;

    // Starts the clock from which closing() later estimates its duration, so create the object
    // just before the build. The callback is kept by reference and must outlive this object. The
    // first report of 0 tells the receiver the range before any row is written.
    BuildProgress(const ExcelProgress& report, qsizetype rows) : m_report(report), m_rows(rows)
    {
        m_clock.start();
        if (m_report)
            m_report(0, kProgressScale);
    }

    void rowsWritten(qsizetype done)
    {
        // Without rows there is no share to compute, and the division below would be by zero.
        if (!m_report || m_rows == 0)
            return;
        // Whole steps keep the number of reports small: with 30,000 rows the value changes once in
        // 200 rows, so the rows cause at most 150 reports.
        const int value = int(kRowsShare * done / m_rows);
        if (value != m_last) {
            m_last = value;
            m_report(value, kProgressScale);
        }
    }

    // Runs the close, reporting as above from a helper thread meanwhile.
    template<typename Close>
    void closing(Close&& close)
    {
        // Without a receiver the close runs directly and no helper thread is started.
        if (!m_report) {
            close();
            return;
        }
        // Time since construction, times about 5.67: if the rows took 2 seconds, the close is
        // expected to take about 11.3. The lower bound of 1 ms keeps the ticker from dividing by
        // zero after a very quick build.
        const double expectedMs = std::max(1.0, double(m_clock.elapsed()) * kCloseToRows);
        {
            // The inner scope matters: leaving it stops and joins the helper thread, so the final
            // report cannot overlap with or be followed by a smaller one. If the close throws, the
            // thread is joined as well and the end is not reported.
            Ticker ticker(*this, expectedMs);
            close();
        }
        m_report(kProgressScale, kProgressScale);
    }

private:
    // The rows' share of the scale, and the close's time beside the rows'
    // (measured on the reference project: about 6).
    static constexpr int kRowsShare = 150;
    // (1000 - 150) / 150, about 5.67. It is derived from the rows' share so that the bar moves at
    // about the same speed in both parts; changing kRowsShare changes the estimate too.
    static constexpr double kCloseToRows = double(kProgressScale - kRowsShare) / kRowsShare;

    // A helper thread that reports while the building thread is busy in the close. It lives for
    // one scope: the constructor starts it, the destructor ends it. Reports therefore come from
    // another thread during the close, and the callback has to allow for that.
    class Ticker {
    public:
        Ticker(BuildProgress& progress, double expectedMs)
            : m_thread([this, &progress, expectedMs] {
                  // Its own clock, since the share of the close counts from the start of the close
                  // and not from the start of the build.
                  QElapsedTimer clock;
                  clock.start();
                  std::unique_lock lock(m_mutex);
                  // Wakes every 100 ms to report, or at once when asked to stop. wait_for answers
                  // the predicate, so a timeout gives false and runs the body, while a stop ends
                  // the loop. The mutex is free during the wait and held during a report.
                  while (!m_done.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; })) {
                      // Capped at 0.95 because the estimate may be too short: the value then
                      // stands at 150 + 807 = 957 until the close returns.
                      const double share = std::min(0.95, double(clock.elapsed()) / expectedMs);
                      const int value = kRowsShare + int((kProgressScale - kRowsShare) * share);
                      // Reports move forward only, and an unchanged value is not repeated. m_last
                      // needs no lock of its own: the building thread does not touch it between
                      // starting this thread and joining it.
                      if (value > progress.m_last) {
                          progress.m_last = value;
                          progress.m_report(value, kProgressScale);
                      }
                  }
              })
        {
        }
        ~Ticker()
        {
            {
                // The flag is set under the mutex so that it cannot change between the thread's
                // test of it and its wait, which would lose the wake-up and delay the end by up to
                // 100 ms.
                std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_done.notify_one();
            // The thread uses this object's members and the BuildProgress, so it must have ended
            // before they are destroyed.
            m_thread.join();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_done;
        bool m_stop = false;
        std::thread m_thread; // last: starts once the rest is set up
    };

    const ExcelProgress& m_report;
    const qsizetype m_rows;
    QElapsedTimer m_clock;
    // The last value reported, shared by the row reports and the ticker so that the bar never goes
    // back.
    int m_last = 0;
};

// The formats of a data row's cells, one set per fill (even, odd position).
struct RowFormats {
    // Indexed by Column. The formats belong to the workbook, which frees them when it is closed.
    std::array<lxw_format*, kColumnCount> cell{};
    // Takes the place of cell[B] in rows with measure lines, whose description has a second line.
    lxw_format* wrappedDescription = nullptr;
    lxw_format* plainDimension = nullptr; // a missing dimension: no number format
};

// Each call of the helpers below adds a format to the workbook, so the sets are made once per fill
// and shared by the data rows rather than made per cell.
RowFormats makeRowFormats(lxw_workbook* workbook, const char* amountFormat, bool filled)
{
    const ExcelCellStyle base{.size = 9,
                         .fill = filled ? std::optional<lxw_color_t>(kAlternateFill) : std::nullopt,
                         .border = LXW_BORDER_THIN,
                         .borderColor = kGridBorder};
    // Starts from a copy of the common style, lets the caller change it and makes the format, so
    // what all cells share stays in one place.
    auto with = [&](auto change) {
        ExcelCellStyle s = base;
        change(s);
        return makeExcelFormat(workbook, s);
    };
    auto cost = [&](lxw_color_t colour) {
        return with([&](ExcelCellStyle& s) {
            s.numFormat = amountFormat;
            s.align = LXW_ALIGN_RIGHT;
            s.color = colour;
        });
    };
    RowFormats f;
    f.cell[A] = with([](ExcelCellStyle& s) { s.align = LXW_ALIGN_CENTER; });
    f.cell[B] = with([](ExcelCellStyle&) {});
    f.wrappedDescription = with([](ExcelCellStyle& s) { s.wrap = true; });
    f.cell[C] = with([](ExcelCellStyle& s) {
        s.bold = true;
        s.color = kHeaderBlue;
        s.align = LXW_ALIGN_CENTER;
    });
    // The three dimensions and the quantity share one format.
    f.cell[D] = f.cell[E] = f.cell[F] = f.cell[G] = with([](ExcelCellStyle& s) {
        s.numFormat = kQuantityFormat;
        s.align = LXW_ALIGN_RIGHT;
    });
    f.plainDimension = with([](ExcelCellStyle& s) { s.align = LXW_ALIGN_RIGHT; });
    f.cell[H] = with([](ExcelCellStyle& s) { s.align = LXW_ALIGN_CENTER; });
    f.cell[I] = with([&](ExcelCellStyle& s) {
        s.numFormat = amountFormat;
        s.align = LXW_ALIGN_RIGHT;
    });
    f.cell[J] = with([&](ExcelCellStyle& s) {
        s.numFormat = amountFormat;
        s.align = LXW_ALIGN_RIGHT;
        s.bold = true;
    });
    f.cell[K] = cost(kLabourColour);
    f.cell[L] = cost(kMaterialColour);
    f.cell[M] = cost(kEquipmentColour);
    f.cell[N] = cost(kOverheadColour);
    f.cell[O] = with([](ExcelCellStyle& s) { s.color = kGrey757575; });
    return f;
}

// A dimension cell of a row without display lines: missing gives the number
// 0 without format, above 0 the value, 0 or below 0.
void dimensionCell(Sheet& sheet, int row, Column col, std::optional<double> value, const RowFormats& f)
{
    // The two kinds of zero look different: a missing dimension shows a bare 0, while a given 0 or
    // -2 shows as zero with two decimals.
    if (!value)
        sheet.number(row, col, 0, f.plainDimension);
    else
        sheet.number(row, col, *value > 0 ? *value : 0, f.cell[col]);
}

// Writes the header in row 1, then section titles and data rows from row 2, the totals row below
// them and, if a margin or tax applies, their lines and the grand total. Sums are accumulated
// while the rows are written, so the totals can be stored beside their formulas without a second
// pass over the data.
void buildComputationSheet(lxw_workbook* workbook, Sheet sheet, const QList<ComputationRow>& rows,
                           const ProjectConfig& config, const char* amountFormat, const Translations& t,
                           double marginPercent, double tax2Percent, const QDate& today, BuildProgress& progress)
{
    for (int c = 0; c < kColumnCount; ++c)
        sheet.width(Column(c), kColumnWidths[c]);

    // In the order of Column: the position in this list decides the column a title lands in.
    const QString headers[kColumnCount] = {
        QStringLiteral("#"),
        t.tr(QStringLiteral("description")),
        t.tr(QStringLiteral("workCategory")),
        t.tr(QStringLiteral("exportLength")),
        t.tr(QStringLiteral("exportWidth")),
        t.tr(QStringLiteral("exportHeight")),
        t.tr(QStringLiteral("exportQuantity")),
        QStringLiteral("Unit"),
        t.tr(QStringLiteral("unitPrice")),
        t.tr(QStringLiteral("total")),
        t.tr(QStringLiteral("laborShort")),
        t.tr(QStringLiteral("materialShort")),
        t.tr(QStringLiteral("equipmentShort")),
        t.tr(QStringLiteral("overheadShort")),
        t.tr(QStringLiteral("rowNotes")),
    };
    lxw_format* header = makeExcelFormat(workbook, {.bold = true, .size = 10, .color = kWhite, .fill = kHeaderBlue,
                                               .align = LXW_ALIGN_CENTER, .verticalCentre = true,
                                               .border = LXW_BORDER_THIN, .borderColor = kGridBorder});
    for (int c = 0; c < kColumnCount; ++c)
        sheet.text(1, Column(c), headers[c], header);
    sheet.height(1, 28);

    lxw_format* section = makeExcelFormat(workbook, {.bold = true, .size = 11, .color = kDarkBlue, .fill = kSectionFill,
                                                .border = LXW_BORDER_THIN, .borderColor = kSectionBorder});
    // The index is the row's position modulo 2, so the second, fourth and later even-numbered rows
    // are filled.
    const RowFormats formats[2] = {makeRowFormats(workbook, amountFormat, false),
                                   makeRowFormats(workbook, amountFormat, true)};
    // Labels are turned into UTF-8 once and looked up by enum value per row. The size is fixed
    // here, so a CategoryType value must stay below 3.
    std::array<QByteArray, 3> categoryLabels;
    for (CategoryType c : kCategoryTypes)
        categoryLabels[std::size_t(c)] = t.tr(categoryTypeLabelKey(c)).toUtf8();
    std::array<QByteArray, kUnitTypes.size()> unitLabels;
    for (UnitType u : kUnitTypes)
        unitLabels[std::size_t(u)] = unitLabel(u).toUtf8();
    RowDescriptions descriptions(t);
    Utf8Text notes;
    // Titles already built, by section name, so that a name is parsed and translated to its title
    // once even if its section turns up again.
    QHash<QString, QByteArray> sectionTitles;

    // The cost columns K..N with the percent each takes from a row; the
    // percent's text is kept while rows repeat it.
    struct CostColumn {
        Column column;
        // Which field of the row holds this column's percent; it lets one loop serve all four cost
        // columns.
        double ComputationRow::*percent;
        // The column's running total, stored later as the cached result of its SUM.
        DecimalSum sum{};
        double lastPercent = 0;
        // Empty until the first positive percent has been formatted, which is how the loop tells a
        // fresh column from one whose last percent merely matches.
        QByteArray percentText{};
    };
    CostColumn costColumns[] = {{K, &ComputationRow::laborPercent},
                                {L, &ComputationRow::materialPercent},
                                {M, &ComputationRow::equipmentPercent},
                                {N, &ComputationRow::overheadPercent}};
    // Sum of the line totals, the cached value of the totals row and the base of margin and tax.
    DecimalSum base;
    RowFormula formula;

    // The next free sheet row. It runs ahead of the data index by the header and by each section
    // title: with one title at the top, the first data row is sheet row 3 although its number in
    // column A is 1.
    int r = 2;
    QString lastSection;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ComputationRow& row = rows.at(i);
        // A title is written when the name differs from the last one shown. Rows without a section
        // stay under the current title and do not reset it, while a section that returns after
        // another gets its title again: X, none, X, Y, X gives titles for X, Y and X.
        if (!row.sectionName.isEmpty() && row.sectionName != lastSection) {
            auto title = sectionTitles.find(row.sectionName);
            if (title == sectionTitles.end())
                title = sectionTitles.insert(row.sectionName,
                                             itemCategoryTitle(parseItemCategory(row.sectionName)).toUtf8());
            // The merged title crosses the columns that are summed below; it does no harm there
            // because SUM passes over texts and empty cells.
            sheet.merged(r, A, O, *title, section);
            sheet.height(r, 24);
            lastSection = row.sectionName;
            ++r;
        }
        // Chosen by data position, not sheet row, so a section title in between does not upset the
        // alternation.
        const RowFormats& f = formats[i % 2];
        const QList<MeasureLine> lines = row.displayMeasureLines();

        sheet.number(r, A, double(i + 1), f.cell[A]);
        // Without display lines the row's own dimensions fill D to F. With them the figures stand
        // in the description, and D to F get empty cells that keep the border and fill.
        if (lines.isEmpty()) {
            sheet.text(r, B, descriptions.describe(row, lines), f.cell[B]);
            dimensionCell(sheet, r, D, row.length, f);
            dimensionCell(sheet, r, E, row.width, f);
            dimensionCell(sheet, r, F, row.height, f);
        } else {
            sheet.text(r, B, descriptions.describe(row, lines), f.wrappedDescription);
            sheet.blank(r, D, f.plainDimension);
            sheet.blank(r, E, f.plainDimension);
            sheet.blank(r, F, f.plainDimension);
        }
        sheet.text(r, C, categoryLabels[std::size_t(row.category)], f.cell[C]);
        // The quantity is stored as a figure, not as a formula over D to F: changing a dimension
        // in the spreadsheet does not change it, while changing the quantity or the price does
        // change the total.
        sheet.number(r, G, computeRowQuantity(row), f.cell[G]);
        sheet.text(r, H, unitLabels[std::size_t(row.rowUnitType)], f.cell[H]);
        sheet.number(r, I, row.unitPrice, f.cell[I]);
        // quantity x price, as lineTotal and the spreadsheet compute it.
        const double total = lineTotal(row);
        base += total;
        // For sheet row 3 this is "=G3*I3", stored with the total just added to the base.
        sheet.formula(r, J, formula.start().ref(G, r).add('*').ref(I, r).text(), total, f.cell[J]);
        for (CostColumn& cost : costColumns) {
            const double p = row.*(cost.percent);
            // A percent of 0 or below leaves an empty cell instead of a formula, and adds nothing
            // to the column's sum.
            if (p > 0) {
                // Neighbouring rows often repeat a percent, so its text is formatted again only
                // when the value changes.
                if (cost.percentText.isEmpty() || p != cost.lastPercent) {
                    cost.lastPercent = p;
                    cost.percentText = formulaNumber(p).toLatin1();
                }
                // Same order of operations as the formula: a total of 200 at 12.5 gives 25, beside
                // "=J3*12.5/100".
                const double share = total * p / 100;
                cost.sum += share;
                sheet.formula(r, cost.column,
                              formula.start().ref(J, r).add('*').add(cost.percentText).add(QByteArrayLiteral("/100")).text(),
                              share, f.cell[cost.column]);
            } else {
                sheet.blank(r, cost.column, f.cell[cost.column]);
            }
        }
        if (!row.notes.isEmpty())
            sheet.text(r, O, notes.clear().add(QStringView(row.notes)).text(), f.cell[O]);
        else
            sheet.blank(r, O, f.cell[O]);
        ++r;
        // Counts finished data rows, section titles left out, to match the number of rows given to
        // BuildProgress.
        progress.rowsWritten(i + 1);
    }

    // Totals row T, then the margin, tax and grand-total lines.
    const int T = r;
    // Any value other than zero counts, so a negative margin, a reduction, gets its line too.
    const bool withLines = marginPercent != 0 || tax2Percent != 0;
    lxw_format* totalLabel = makeExcelFormat(workbook, {.bold = true, .size = 12, .color = kWhite, .fill = kDarkBlue,
                                                   .align = LXW_ALIGN_RIGHT, .verticalCentre = true,
                                                   .border = LXW_BORDER_THIN, .borderColor = kDarkBlue});
    lxw_format* totalAmount = makeExcelFormat(workbook, {.bold = true, .size = 12, .color = kWhite, .fill = kDarkBlue,
                                                    .align = LXW_ALIGN_RIGHT, .verticalCentre = true,
                                                    .border = LXW_BORDER_THIN, .borderColor = kDarkBlue,
                                                    .numFormat = amountFormat});
    lxw_format* costTotal = makeExcelFormat(workbook, {.bold = true, .size = 10, .color = kWhite, .fill = kDarkBlue,
                                                  .align = LXW_ALIGN_RIGHT, .border = LXW_BORDER_THIN,
                                                  .borderColor = kDarkBlue, .numFormat = amountFormat});
    // When margin or tax lines follow, this row is a subtotal and the grand total comes at the
    // end; otherwise it is the grand total itself.
    sheet.merged(T, A, I, t.tr(withLines ? QStringLiteral("subtotalBeforeMargin") : QStringLiteral("grandTotal")),
                 totalLabel);
    // With no row there is nothing to sum: "SUM(J2:J1)" would take in the
    // header and the totals cell itself, a circular reference the
    // spreadsheet programs refuse, so the sums are plain zeros.
    auto columnSum = [&](Column col, double cached, lxw_format* format) {
        // The data starts in row 2 and each data row moves r on, so T is 2 exactly when there are
        // no rows.
        if (T == 2) {
            sheet.number(T, col, 0, format);
            return;
        }
        // From the first row below the header to the one above the totals: a title in row 2 and
        // data in rows 3 to 5 put T at 6 and give "=SUM(J2:J5)".
        sheet.formula(T, col,
                      QStringLiteral("=SUM(") + cellRef(col, 2) + QLatin1Char(':') + cellRef(col, T - 1) +
                          QLatin1Char(')'),
                      cached, format);
    };
    columnSum(J, base.value(), totalAmount);
    for (const CostColumn& cost : costColumns)
        columnSum(cost.column, cost.sum.value(), costTotal);
    sheet.height(T, 32);

    int last = T;
    if (withLines) {
        // Supplies the cached results of the lines below, which their formulas have to reproduce.
        const PricingTotals totals{.base = base.value(), .marginPercent = marginPercent, .tax2Percent = tax2Percent};
        lxw_format* lineLabel = makeExcelFormat(workbook, {.align = LXW_ALIGN_RIGHT});
        lxw_format* lineAmount = makeExcelFormat(workbook, {.align = LXW_ALIGN_RIGHT, .numFormat = amountFormat});
        // The amount reached so far as a formula text; each line that applies wraps it. With T =
        // 6, a margin of 10 and a tax of 18, row 7 is "=J6*10.0/100", row 8 "=(J6+J7)*18.0/100"
        // and row 9 "=((J6+J7)+J8)".
        QString runningBase = cellRef(J, T);
        if (marginPercent != 0) {
            ++last;
            sheet.merged(last, A, I,
                         t.tr(QStringLiteral("marginReduction")) + QStringLiteral(" (") +
                             fixedDecimalText(marginPercent, 1) + QStringLiteral("%)"),
                         lineLabel);
            // The formula uses the percent in full, while the label shows one decimal: a margin of
            // 12.25 is calculated as 12.25.
            sheet.formula(last, J,
                          QLatin1Char('=') + cellRef(J, T) + QLatin1Char('*') + formulaNumber(marginPercent) +
                              QStringLiteral("/100"),
                          totals.marginAmount(), lineAmount);
            runningBase = QLatin1Char('(') + cellRef(J, T) + QLatin1Char('+') + cellRef(J, last) + QLatin1Char(')');
        }
        // The tax applies to the subtotal with the margin included, or to the bare subtotal when
        // there is no margin.
        if (tax2Percent != 0) {
            ++last;
            sheet.merged(last, A, I,
                         t.tr(QStringLiteral("tax2")) + QStringLiteral(" (") + fixedDecimalText(tax2Percent, 1) +
                             QStringLiteral("%)"),
                         lineLabel);
            sheet.formula(last, J,
                          QLatin1Char('=') + runningBase + QLatin1Char('*') + formulaNumber(tax2Percent) +
                              QStringLiteral("/100"),
                          totals.tax2Amount(), lineAmount);
            runningBase = QLatin1Char('(') + runningBase + QLatin1Char('+') + cellRef(J, last) + QLatin1Char(')');
        }
        ++last;
        sheet.merged(last, A, I, t.tr(QStringLiteral("grandTotal")),
                     makeExcelFormat(workbook, {.bold = true, .align = LXW_ALIGN_RIGHT}));
        // The outer brackets left from the wrapping are harmless; the formula adds the same cells
        // that the cached total stands for.
        sheet.formula(last, J, QLatin1Char('=') + runningBase, totals.grandTotal(),
                      makeExcelFormat(workbook, {.bold = true, .align = LXW_ALIGN_RIGHT, .numFormat = amountFormat}));
    }

    // Footer.
    const QString date = formatDateDdMmYyyy(today);
    // Placed relative to the last totals line, whichever that was, with one empty row between.
    sheet.merged(last + 2, A, J,
                 t.tr(QStringLiteral("currency")) + QStringLiteral(": ") + currencyLabel(config.currency) +
                     QStringLiteral(" | 1 EUR = 655.957 FCFA | ") + t.tr(QStringLiteral("exportGenerated")) +
                     QStringLiteral(": ") + date,
                 makeExcelFormat(workbook, {.size = 8, .color = kGrey9E9E9E, .align = LXW_ALIGN_CENTER}));
    // Place and date on the left and the technician on the right share this row, so the merged
    // ranges must not overlap: A to D here, E to J for the other.
    sheet.merged(last + 4, A, D, config.city + QStringLiteral(", ") + date,
                 makeExcelFormat(workbook, {.size = 10, .align = LXW_ALIGN_LEFT}));
    sheet.merged(last + 4, E, J, config.technicianTitle + QStringLiteral(": ") + config.technicianFullName(),
                 makeExcelFormat(workbook, {.bold = true, .size = 10, .align = LXW_ALIGN_RIGHT}));
    // Directly below the technician's name; without a registration the row is left out.
    if (!config.technicianRccm.isEmpty()) {
        sheet.merged(last + 5, E, J, QStringLiteral("RCCM: ") + config.technicianRccm,
                     makeExcelFormat(workbook, {.size = 9, .color = kGrey757575, .align = LXW_ALIGN_RIGHT}));
    }
}

// Writes the whole workbook to `path`.
void writeWorkbook(const QString& path, const QString& tempFolder, const ProjectConfig& config,
                   const QList<ComputationRow>& rows, const Translations& t, double marginPercent,
                   double tax2Percent, const QDate& today, const ExcelProgress& report)
{
    // Created first, so that the time taken by the cover, the formats and the rows all counts in
    // the estimate for the close.
    BuildProgress progress(report, rows.size());
    const QByteArray fileName = QFile::encodeName(path);
    // Not const because the writer's options take a plain char pointer.
    QByteArray tmpdir = QFile::encodeName(tempFolder);
    // The writer's own scratch files go beside ours, not into the system
    // default (the root of C: on Windows, which users often cannot write).
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    lxw_workbook* workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook)
        throw std::runtime_error("Excel writer: the workbook could not be created");

    // Both names are settled before any sheet is added. The computation sheet's name is checked
    // against the cover's, since a workbook cannot hold two equal names: if both translate alike,
    // the second becomes "Sheet2".
    const QString coverName = validSheetName(t.tr(QStringLiteral("exportCoverSheet")), QStringLiteral("Sheet1"));
    const QString computationName =
        validSheetName(t.tr(QStringLiteral("exportComputationSheet")), QStringLiteral("Sheet2"), {coverName});
    // The order of these two calls is the order of the tabs.
    lxw_worksheet* cover = workbook_add_worksheet(workbook, coverName.toUtf8().constData());
    lxw_worksheet* computation = workbook_add_worksheet(workbook, computationName.toUtf8().constData());
    try {
        // Tested inside the try so that the workbook is closed, and its memory freed, in this case
        // too.
        if (!cover || !computation)
            throw std::runtime_error("Excel writer: the worksheets could not be created");
        // Kept in a variable because the formats are made from its bytes throughout the build.
        const QByteArray amountFormat = excelAmountFormat(config.currency).toLatin1();
        buildCoverSheet(workbook, Sheet(cover), config, t, today);
        buildComputationSheet(workbook, Sheet(computation), rows, config, amountFormat.constData(), t, marginPercent,
                              tax2Percent, today, progress);
    } catch (...) {
        // Closing writes the file; a failed build leaves it in the
        // temporary folder, which goes with it.
        workbook_close(workbook);
        // The first error is the one passed on; the result of the close above is ignored.
        throw;
    }
    // Outside the try on purpose: workbook_close frees the workbook even if it fails, so the
    // handler above must not close it a second time. This call writes the file, and an error such
    // as a full disk surfaces here.
    progress.closing([workbook] { check(workbook_close(workbook)); });
}

// The characters Excel does not accept in a sheet name.
bool isForbiddenInSheetName(QChar c)
{
    switch (c.unicode()) {
    case u'[': case u']': case u':': case u'*': case u'?': case u'/': case u'\\':
        return true;
    default:
        return false;
    }
}

} // namespace

// Gives the text of the description cell for a single row. It builds the whole set of labels for
// each call, so for many rows keep one RowDescriptions instead, as the sheet does.
QString excelRowDescription(const ComputationRow& row, const Translations& translations)
{
    RowDescriptions descriptions(translations);
    return QString::fromUtf8(descriptions.describe(row, row.displayMeasureLines()));
}

QString excelAmountFormat(CurrencyType currency)
{
    // FCFA amounts are shown without decimals, so 1500 appears as 1,500; other currencies show
    // 1,500.00. Only the display is affected: the cell keeps its full value.
    return currency == CurrencyType::fcfa ? QStringLiteral("#,##0") : QStringLiteral("#,##0.00");
}

// Removes forbidden characters, cuts to the limit and strips apostrophes at both ends, which Excel
// does not allow there: "'Q1/Q2'" becomes "Q1Q2". The fallback is returned as it is, without being
// checked, so it must be a valid name that is not in the taken list.
QString validSheetName(const QString& wanted, const QString& fallback, const QStringList& taken)
{
    QString name;
    for (const QChar c : wanted) {
        if (!isForbiddenInSheetName(c))
            name += c;
    }
    // Counted in UTF-16 units, never cutting a surrogate pair in two.
    if (name.size() > kMaxSheetName)
        name.truncate(name.at(kMaxSheetName - 1).isHighSurrogate() ? kMaxSheetName - 1 : kMaxSheetName);
    // After the cut, since shortening the name can bring an apostrophe to its end.
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    // Excel treats names that differ only in case as equal, hence the comparison. The trimming
    // serves this test alone: blanks around a usable name are kept.
    if (name.trimmed().isEmpty() || taken.contains(name, Qt::CaseInsensitive))
        return fallback;
    return name;
}

QString boqExportFileName(const ProjectConfig& config, const QDate& today)
{
    return exportFileName(QStringLiteral("BoQ_"), config.clientDisplayName(), today, QStringLiteral("xlsx"));
}

// Blocks until the workbook is complete and returns its bytes, or throws. The temporary folder
// goes when this function ends, on failure too, together with whatever the writer left in it.
QByteArray buildExcelWorkbook(const ProjectConfig& config, const QList<ComputationRow>& rows,
                              const Translations& translations, double marginPercent, double secondTaxPercent,
                              const QDate& today, const ExcelProgress& progress)
{
    // The writer only writes files: build into a private temporary folder
    // and read the bytes back.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("Excel writer: no temporary folder: " + folder.errorString().toStdString());
    const QString path = folder.filePath(QStringLiteral("workbook.xlsx"));
    writeWorkbook(path, folder.path(), config, rows, translations, marginPercent, secondTaxPercent, today, progress);
    // Declared after the folder, so it is closed before the folder is deleted; Windows does not
    // delete a file that is open.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Excel writer: " + file.errorString().toStdString());
    return file.readAll();
}

namespace {

// Writes the bytes as boqExportFileName into the export folder, beside the
// target first and renamed over it once complete and flushed.
QString writeBoqFile(const QByteArray& bytes, const ProjectConfig& config, const KnownFolders& folders,
                     const QDate& today)
{
    const QString path = chooseExportFolder(folders) + QLatin1Char('/') + boqExportFileName(config, today);
    writeFileReplacing(path, bytes);
    return path;
}

} // namespace

// Runs entirely on the calling thread and reports no progress. The workbook is built before the
// export folder is chosen, so a failed build leaves that folder untouched.
QString exportExcelToFolder(const ProjectConfig& config, const QList<ComputationRow>& rows,
                            const Translations& translations, double marginPercent, double secondTaxPercent,
                            const KnownFolders& folders, const QDate& today)
{
    return writeBoqFile(buildExcelWorkbook(config, rows, translations, marginPercent, secondTaxPercent, today),
                        config, folders, today);
}

QFuture<QByteArray> buildExcelWorkbookInBackground(const ProjectConfig& config, const QList<ComputationRow>& rows,
                                                  const Translations& translations, double marginPercent,
                                                  double secondTaxPercent, const QDate& today)
{
    // Shared because a QPromise can be moved but not copied, while the task handed to the thread
    // pool has to be copyable.
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> bytes = promise->future();
    promise->start();
    // Captures by value: the task works on its own copies of the project, rows and translations,
    // so the caller may change or drop theirs meanwhile.
    documentWorkers().start([=] {
        try {
            promise->addResult(buildExcelWorkbook(config, rows, translations, marginPercent, secondTaxPercent, today,
                                                  [&](int done, int total) {
                                                      // Called from the worker and, during the close, from
                                                      // the ticker's thread. The promise accepts both and
                                                      // passes the values on to whoever watches the
                                                      // future.
                                                      promise->setProgressRange(0, total);
                                                      promise->setProgressValue(done);
                                                  }));
        } catch (...) {
            // Stored rather than thrown into the thread pool; it is thrown again where the result
            // is read.
            promise->setException(std::current_exception());
        }
        // Needed after success and failure alike: the continuations wait for it.
        promise->finish();
    });
    return bytes;
}

// Three steps: build on a worker, choose folder and name on the application's thread, write on a
// worker. An exception in one step skips the rest and ends up in the returned future. With a
// progress callback, call this on the application's thread, since the watcher is created as a
// child of the application object.
QFuture<QString> exportExcelToFolderInBackground(const ProjectConfig& config, const QList<ComputationRow>& rows,
                                                 const Translations& translations, double marginPercent,
                                                 double secondTaxPercent, const KnownFolders& folders,
                                                 const QDate& today, const ExcelProgress& progress)
{
    QFuture<QByteArray> bytes =
        buildExcelWorkbookInBackground(config, rows, translations, marginPercent, secondTaxPercent, today);
    if (progress) {
        auto* watcher = new QFutureWatcher<QByteArray>(QCoreApplication::instance());
        QObject::connect(watcher, &QFutureWatcher<QByteArray>::progressValueChanged, watcher,
                         [watcher, progress](int value) {
                             // The range is set with the first report.
                             if (watcher->progressMaximum() > 0)
                                 progress(value, watcher->progressMaximum());
                         });
        // The watcher belongs to no one else, so it removes itself once the build has ended,
        // whether it succeeded or not.
        QObject::connect(watcher, &QFutureWatcher<QByteArray>::finished, watcher, &QObject::deleteLater);
        // Set after the signals are connected, so that neither an early report nor the end of a
        // very short build is missed.
        watcher->setFuture(bytes);
    }
    // The folder is chosen once the workbook is made, maybe after the
    // folders' owner has gone: from a copy of them.
    return bytes
        .then(QCoreApplication::instance(),
              [config, knownFolders = copyKnownFolders(folders), today](QFuture<QByteArray> done) {
                  // Throws the build's exception if there was one; the next step takes a plain
                  // value and is then skipped, so no file is written.
                  QByteArray workbook = done.result();
                  return std::pair(chooseExportFolder(*knownFolders) + QLatin1Char('/') +
                                       boqExportFileName(config, today),
                                   std::move(workbook));
              })
        .then(&documentWorkers(), [](const std::pair<QString, QByteArray>& target) {
            // Several megabytes flushed to disk: not on the window's thread.
            writeFileReplacing(target.first, target.second);
            // The path becomes the future's result once the file is in place.
            return target.first;
        });
}

// Adds a progress card over the window to the background export. Call it on the application's
// thread: it creates a widget, and the callback it passes on is always set, so the watcher is
// always made.
QFuture<QString> exportExcelToFolderWithProgress(QWidget* screen, const ProjectConfig& config,
                                                 const QList<ComputationRow>& rows, const Translations& translations,
                                                 double marginPercent, double secondTaxPercent,
                                                 const KnownFolders& folders, const QDate& today,
                                                 const ExcelProgress& progress)
{
    // Turns null by itself if the window destroys the card while the export runs, which is why
    // each use tests it. Without a screen it stays null and the export runs without a card.
    QPointer<PdfProgressCard> card;
    if (screen)
        card = new PdfProgressCard(screen->window(), translations.tr(QStringLiteral("generatingFiles")));
    QFuture<QString> written = exportExcelToFolderInBackground(
        config, rows, translations, marginPercent, secondTaxPercent, folders, today, [card, progress](int done, int total) {
            if (card)
                card->setProgress(done, total);
            if (progress)
                progress(done, total);
        });
    // Takes the future rather than the path, so it also runs after a failure: the card is
    // dismissed either way, and reading the result then passes on the path or throws the error
    // again.
    return written.then(QCoreApplication::instance(), [card](QFuture<QString> done) {
        if (card)
            card->dismiss();
        return done.result();
    });
}

} // namespace qd
