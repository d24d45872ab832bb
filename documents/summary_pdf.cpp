/*
 * Turns a project's rows into a one-page summary PDF where they fit, saves it and reports the
 * outcome on screen. SummaryPdfLayout::build arranges computed figures as blocks whose heights are
 * known before anything is drawn; generateSummaryPdf chooses spacing and scale from those heights,
 * then paints into memory. saveSummaryPdf writes the bytes, and exportSummaryPdf runs that on a
 * worker between a progress card and a closing message. Blocks hold copies of their texts and
 * fonts, being painted after their makers return. A block's height and its drawing are computed
 * separately, so a distance changed in one must change in the other.
 */
#include "documents/summary_pdf.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/platform/known_folders.h"
#include "core/ui/colors.h"
#include "core/ui/snack.h"
#include "documents/document_texts.h"
#include "documents/export_folder.h"
#include "documents/pdf_progress_card.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPromise>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace qd {

namespace {

// Kept free on all four sides, so the body is the page's width less 84.
constexpr double kPageMargin = 42;
// The tables' text, and the least any text of the page is printed at.
constexpr double kBodyPt = 8;
constexpr double kLeastPrintedPt = 7;
// The smallest a page is drawn: its table text at the least size.
constexpr double kMinimumScale = kLeastPrintedPt / kBodyPt;
// Behind every second data row of a table, and behind the counts box.
const QColor kStripe(0xF5, 0xF5, 0xF5);

// One table: its title, the heads and the rows of cells, each column with
// its flexible width (or a fixed one in points) and alignment. A figure
// column prints each of its texts whole on one line.
struct TableColumn {
    QString head;
    // The share of what the fixed columns leave; ignored when `fixed` is above zero.
    double flex = 1;
    // Zero makes the column flexible.
    double fixed = 0;
    Qt::Alignment align = Qt::AlignLeft;
    bool bold = false;   // the data cells
    bool grey = false;   // a percent column
    // The text is measured as one piece, blanks included, and drawn without wrapping; the head of
    // such a column still wraps.
    bool figure = false;
};

// Padding left and right of a cell's text: the text gets 12 less than its column.
constexpr double kCellH = 6;
// Kept over a figure's measured width: drawn, it may come out a rounding
// wider.
constexpr double kLineSlack = 1;

// A table's column widths and the size its figures are set in.
struct TableGeometry {
    // In column order. They add up to the table's width as long as a text column is there to give
    // room.
    QList<double> widths;
    double figurePt = kBodyPt;
};

// For a table `width` wide: the flexible shares first; a figure column
// narrower than its widest text is widened to it, the room taken from the
// text columns (which wrap) down to their widest word; when even that cannot
// hold the figures, they are set smaller, down to kLeastPrintedPt printed on
// a page drawn at `scale`, and the text columns give what is still missing.
TableGeometry tableGeometry(const QList<TableColumn>& columns, const QList<QStringList>& rows, double width,
                            double scale)
{
    const PdfFonts& fonts = loadPdfFonts();
    const QFont headFont = fonts.font(9, true);
    double fixed = 0;
    double flex = 0;
    for (const TableColumn& c : columns) {
        fixed += c.fixed;
        // Fixed columns stay out of the sum of shares, as their width is taken off before the rest
        // is divided.
        if (c.fixed == 0)
            flex += c.flex;
    }
    // Shares of 2, 1.5 and 1 in a table 450 wide come to 200, 150 and 100. A fixed column of 20
    // would first leave 430 to divide.
    TableGeometry g;
    for (const TableColumn& c : columns)
        g.widths << (c.fixed > 0 ? c.fixed : (width - fixed) * c.flex / flex);

    // Each text measured once, here, for the whole table: a figure column's
    // widest text, a text column's widest word (its head's included).
    static const QRegularExpression blanks(QStringLiteral("[ \\n]"));
    // What a column needs beyond its text: 6 + 6 + 1 = 13.
    const double pad = 2 * kCellH + kLineSlack;
    QList<double> widest(columns.size(), 0);
    for (int c = 0; c < columns.size(); ++c) {
        const QFont font = fonts.font(kBodyPt, columns[c].bold);
        // A row with fewer cells than columns counts as empty in the missing ones, since value()
        // returns an empty string past the end.
        for (const QStringList& row : rows) {
            if (columns[c].figure)
                widest[c] = std::max(widest[c], pdfTextWidth(font, row.value(c)));
            else
                for (const QString& word : row.value(c).split(blanks, Qt::SkipEmptyParts))
                    widest[c] = std::max(widest[c], pdfTextWidth(font, word));
        }
        // The head of a figure column is not measured, so a long head there does not take room
        // from the text columns.
        if (!columns[c].figure)
            for (const QString& word : columns[c].head.split(blanks, Qt::SkipEmptyParts))
                widest[c] = std::max(widest[c], pdfTextWidth(headFont, word));
    }
    double figureWidth = 0; // the figure columns, each at least its widest figure
    double figureText = 0;
    int figures = 0;
    double textLeast = 0; // the text columns at their widest word
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].figure) {
            figureWidth += std::max(g.widths[c], widest[c] + pad);
            figureText += widest[c];
            ++figures;
        } else {
            // A text column already narrower than its widest word counts at its present width: it
            // has nothing to give before words break.
            textLeast += std::min(g.widths[c], widest[c] + pad);
        }
    }
    // Stays 1 while figures and widest words fit together. Say the table is 200 wide, with a
    // figure text of 147 and a widest word of 47: 160 + 60 is over 200, and the figures would need
    // (200 - 60 - 13) / 147 = 0.864. At scale 1 the floor is 7 / 8 = 0.875, so they are set at 7
    // pt. The cap at 1 matters because a figure column may have more width than it needs, which
    // can push the quotient above 1.
    double factor = 1;
    if (figureWidth + textLeast > width + 1e-9 && figureText > 0)
        factor = std::min(1.0, std::max(kLeastPrintedPt / (kBodyPt * scale),
                                        (width - textLeast - figures * pad) / figureText));
    g.figurePt = kBodyPt * factor;

    double given = 0;
    double textNow = 0;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].figure) {
            const double need = widest[c] * factor + pad;
            // Once figures are shrunk, each figure column is cut to its exact need, giving up
            // spare width too; otherwise it keeps its share where that is larger. In the example
            // above the need is 147 * 0.875 + 13 = 141.625.
            g.widths[c] = factor < 1 ? need : std::max(g.widths[c], need);
            given += g.widths[c];
        } else {
            textNow += g.widths[c];
        }
    }
    // The text columns give what the figures took, each in proportion to
    // what it has over its widest word; past that (beyond any real figure),
    // in proportion to its width.
    const double take = textNow - (width - given);
    // Either the figures took nothing, or there is no text column to take it from. The small
    // tolerance keeps rounding from counting as missing room.
    if (take <= 1e-9 || textNow <= 0)
        return g;
    const double spare = textNow - textLeast;
    // True while the text columns can give enough without breaking a word. `spare` is then above
    // zero, since `take` is, so the division below holds.
    const bool words = take <= spare;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].figure)
            continue;
        // Two columns of 100 where the figure needs 120 and the widest word 60: take is 20, spare
        // 40, and the text column ends at 100 - 20 * 40 / 40 = 80. In the shrunk example take is
        // 41.625 against a spare of 40, so least is 0 and the column ends at 58.375, less than its
        // widest word needs.
        const double least = words ? std::min(g.widths[c], widest[c] + pad) : 0;
        g.widths[c] -= take * (g.widths[c] - least) / (words ? spare : textNow);
    }
    return g;
}

// Height of a wrapped cell with its padding. The text width is held at 1 or more, so a column
// narrower than its own padding still passes a positive width on.
double cellTextHeight(const QFont& font, double width, const QString& text, double cellV)
{
    return pdfTextHeight(font, std::max(width - 2 * kCellH, 1.0), text) + 2 * cellV;
}

// A figure (`oneLine`) stays on one line and is never clipped: its column
// was sized to hold it. Other texts wrap.
void paintCellText(QPainter& p, const QRectF& cell, const QString& text, const QFont& font, const QColor& colour,
                   Qt::Alignment align, double cellV, bool oneLine = false)
{
    if (text.isEmpty())
        return;
    p.setFont(font);
    p.setPen(colour);
    // The same padding as in cellTextHeight; a difference between the two would make wrapped text
    // overrun its row.
    p.drawText(cell.adjusted(kCellH, cellV, -kCellH, -cellV),
               int(align | Qt::AlignVCenter | (oneLine ? Qt::TextDontClip : Qt::TextWordWrap)), text);
}

PdfBlock tableBlock(const QString& title, const QList<TableColumn>& columns, const QList<QStringList>& rows,
                    double width, const SummaryPdfSpacing& spacing)
{
    const double cellV = spacing.cellV;
    const double titleGap = spacing.titleGap;
    const PdfFonts& fonts = loadPdfFonts();
    const QFont titleFont = fonts.font(12, true);
    const QFont headFont = fonts.font(9, true);
    const QFont body = fonts.font(kBodyPt);
    const QFont bodyBold = fonts.font(kBodyPt, true);
    const TableGeometry geometry = tableGeometry(columns, rows, width, spacing.scale);
    const QList<double> widths = geometry.widths;
    const QFont figure = fonts.font(geometry.figurePt);
    const QFont figureBold = fonts.font(geometry.figurePt, true);
    // Shared by measuring and painting, so that a row is as high as the font it is drawn in
    // requires.
    const auto cellFont = [=](const TableColumn& c) {
        return c.figure ? (c.bold ? figureBold : figure) : (c.bold ? bodyBold : body);
    };

    QList<double> lines{pdfTextHeight(titleFont, width, title) + titleGap};
    double headH = 0;
    for (int c = 0; c < columns.size(); ++c)
        headH = std::max(headH, cellTextHeight(headFont, widths[c], columns[c].head, cellV));
    lines << headH;
    for (const QStringList& row : rows) {
        double h = 0;
        // The tallest cell sets the row's height. A figure counts as a single line, even where a
        // wrapped measurement would give two.
        for (int c = 0; c < columns.size(); ++c)
            h = std::max(h, columns[c].figure ? pdfLineHeight(cellFont(columns[c])) + 2 * cellV
                                              : cellTextHeight(cellFont(columns[c]), widths[c], row.value(c), cellV));
        lines << h;
    }
    // Captures by value, because the block outlives this call. It paints the lines from `first` to
    // `last`, both included, from the top of `r`, which lets a long table be drawn in parts.
    PdfBlock block{lines, [=](QPainter& p, const QRectF& r, int first, int last) {
                        double y = r.top();
                        for (int i = first; i <= last; ++i) {
                            const double h = lines[i];
                            if (i == 0) {
                                p.setFont(titleFont);
                                p.setPen(kPdfDarkBlue);
                                // The line's height includes the gap below the title, which is
                                // taken off again for the text.
                                p.drawText(QRectF(r.left(), y, r.width(), h - titleGap), Qt::AlignLeft | Qt::TextWordWrap,
                                           title);
                                y += h;
                                continue;
                            }
                            const bool head = i == 1;
                            const QRectF line(r.left(), y, r.width(), h);
                            if (head)
                                p.fillRect(line, kPdfAccent);
                            else if ((i - 2) % 2 == 1)
                                p.fillRect(line, kStripe);
                            double x = r.left();
                            for (int c = 0; c < columns.size(); ++c) {
                                const QRectF cell(x, y, widths[c], h);
                                if (head)
                                    paintCellText(p, cell, columns[c].head, headFont, Qt::white, columns[c].align, cellV);
                                else
                                    paintCellText(p, cell, rows[i - 2].value(c), cellFont(columns[c]),
                                                  columns[c].grey ? kPdfLabel : kPdfText, columns[c].align, cellV,
                                                  columns[c].figure);
                                // Drawn on the left edge of a column, so the first one is skipped:
                                // the border around the line covers the outer edges.
                                if (c > 0)
                                    pdfRuleLine(p, QPointF(x, y), QPointF(x, y + h), 0.5);
                                x += widths[c];
                            }
                            pdfBoxBorder(p, line, 0.5);
                            y += h;
                        }
                    }};
    // A table longer than the rest of the page goes on over the next one
    // under its head row, filling the page first; its title never stays
    // behind alone.
    block.repeatedPart = 1;
    block.fillsPage = true;
    return block;
}

// A percentage with one decimal: 25 of 200 gives 12.5. A base of zero or below gives 0 rather than
// a division by zero.
QString pageShare(double amount, double base)
{
    return fixedDecimalText(base > 0 ? amount / base * 100 : 0, 1) + QLatin1Char('%');
}

// The coloured band with the title and, under it, the client and the date. Both texts wrap, so a
// long client name makes the band taller.
PdfBlock titleBand(const Translations& t, const QString& client, const QDate& today, double width,
                   double inset)
{
    const PdfFonts& fonts = loadPdfFonts();
    const QFont titleFont = fonts.font(24, true);
    const QFont lineFont = fonts.font(10);
    const QString title = t.tr(QStringLiteral("summary"));
    const QString line = client + QStringLiteral(" \u2022 ") + formatDateDdMmYyyy(today);
    // Measuring and drawing both use this width; with another one the lines could wrap differently
    // from the measured height.
    const double inner = width - 2 * inset;
    const double titleH = pdfTextHeight(titleFont, inner, title);
    const double lineH = pdfTextHeight(lineFont, inner, line);
    // The 6 is the distance between title and line, used again where the line is drawn.
    return PdfBlock{{inset + titleH + 6 + lineH + inset}, [=](QPainter& p, const QRectF& r, int, int) {
                        p.save();
                        p.setPen(Qt::NoPen);
                        p.setBrush(kPdfAccent);
                        p.drawRoundedRect(r, 4, 4);
                        // Undoes the brush and the missing pen, which would otherwise carry over
                        // to whatever is painted next.
                        p.restore();
                        p.setFont(titleFont);
                        p.setPen(Qt::white);
                        p.drawText(QRectF(r.left() + inset, r.top() + inset, inner, titleH), Qt::AlignLeft | Qt::TextWordWrap,
                                   title);
                        QColor soft(Qt::white);
                        soft.setAlphaF(0.73);
                        p.setFont(lineFont);
                        p.setPen(soft);
                        p.drawText(QRectF(r.left() + inset, r.top() + inset + titleH + 6, inner, lineH),
                                   Qt::AlignLeft | Qt::TextWordWrap, line);
                    }};
}

// A single right-aligned line. It is measured at a width of 1000 to keep it from wrapping, and
// drawn without a wrap flag to match.
PdfBlock footerBlock(const Translations& t, const QDate& today)
{
    const QFont font = loadPdfFonts().font(9);
    const QString text = t.tr(QStringLiteral("exportGenerated")) + QStringLiteral(": ") + formatDateDdMmYyyy(today);
    return PdfBlock{{pdfTextHeight(font, 1000, text)}, [=](QPainter& p, const QRectF& r, int, int) {
                        p.setFont(font);
                        p.setPen(kPdfLabel);
                        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, text);
                    }};
}

} // namespace

// The box with the number of items and the grand total, plus a second row for labour hours and
// working days when there are hours. Its height does not depend on the width, as none of its texts
// wrap.
PdfBlock SummaryPdfLayout::countsBox(int rows, CurrencyType currency, const Translations& t, double grandTotal,
                                     double labourHours, double workingDays, double width,
                                     const SummaryPdfSpacing& spacing)
{
    const double inset = spacing.boxInset;
    Q_UNUSED(width);
    const PdfFonts& fonts = loadPdfFonts();
    const QFont label = fonts.font(9, true);
    const QFont big = fonts.font(18, true);
    const QFont value = fonts.font(14, true);
    const QString itemsText = t.tr(QStringLiteral("items"));
    const QString totalText = t.tr(QStringLiteral("grandTotal"));
    const QString count = QString::number(rows);
    const QString total = formatMoney(grandTotal, currency);
    // Governs both the extra height and the drawing of the second row; working days are left out
    // with the hours, whatever their value.
    const bool hours = labourHours > 0;
    const QString hoursLabel = t.tr(QStringLiteral("laborHours"));
    const QString daysLabel = t.tr(QStringLiteral("workingDays"));
    const QString hoursText = fixedDecimalText(labourHours, 1) + QLatin1Char('h');
    const QString daysText = fixedDecimalText(workingDays, 1);
    // "Ag" has a capital and a descender, so the line heights are the same whatever text is shown.
    const double labelH = pdfTextHeight(label, 1000, QStringLiteral("Ag"));
    const double bigH = pdfTextHeight(big, 1000, QStringLiteral("Ag"));
    const double valueH = pdfTextHeight(value, 1000, QStringLiteral("Ag"));
    const double firstH = labelH + 4 + bigH;
    // 12 above the rule, 1 for the rule, 12 below it, then label, 4 and value: the same steps as
    // the drawing takes.
    const double secondH = hours ? 12 + 1 + 12 + labelH + 4 + valueH : 0;
    return PdfBlock{{inset + firstH + secondH + inset}, [=](QPainter& p, const QRectF& r, int, int) {
                        p.save();
                        p.setPen(QPen(kPdfRule, 1));
                        p.setBrush(kStripe);
                        // Drawn half a unit inside, so that the outer half of the stroke 1 wide
                        // stays within the block.
                        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
                        p.restore();
                        const QRectF inner = r.adjusted(inset, inset, -inset, -inset);
                        // Draws a label over its value on both sides of the box. Left and right
                        // texts share the full inner width and differ by alignment alone, so very
                        // long ones would meet in the middle.
                        const auto pair = [&](double y, const QString& left, const QString& leftValue,
                                              const QString& right, const QString& rightValue, const QFont& valueFont,
                                              double valueHeight, const QColor& leftColour, const QColor& rightColour) {
                            p.setFont(label);
                            p.setPen(kPdfLabel);
                            p.drawText(QRectF(inner.left(), y, inner.width(), labelH), Qt::AlignLeft | Qt::AlignVCenter,
                                       left);
                            p.drawText(QRectF(inner.left(), y, inner.width(), labelH),
                                       Qt::AlignRight | Qt::AlignVCenter, right);
                            p.setFont(valueFont);
                            p.setPen(leftColour);
                            p.drawText(QRectF(inner.left(), y + labelH + 4, inner.width(), valueHeight),
                                       Qt::AlignLeft | Qt::AlignVCenter, leftValue);
                            p.setPen(rightColour);
                            p.drawText(QRectF(inner.left(), y + labelH + 4, inner.width(), valueHeight),
                                       Qt::AlignRight | Qt::AlignVCenter, rightValue);
                        };
                        pair(inner.top(), itemsText, count, totalText, total, big, bigH, kPdfDarkBlue, kPdfAccent);
                        if (hours) {
                            const double ruleY = inner.top() + firstH + 12;
                            // Half a unit down centres the stroke in the 1 reserved for it.
                            pdfRuleLine(p, QPointF(inner.left(), ruleY + 0.5), QPointF(inner.right(), ruleY + 0.5), 1);
                            pair(ruleY + 1 + 12, hoursLabel, hoursText, daysLabel, daysText, value, valueH, kPdfText,
                                 kPdfText);
                        }
                    }};
}

// One row for each kind of cost above zero; the others are left out, so there may be fewer than
// four rows or none.
QList<QStringList> costTypesRows(CurrencyType currency, const Translations& t, double labour, double material,
                                 double equipment, double overhead, double base)
{
    QList<QStringList> rows;
    // The order has to be that of kCostKinds, because one index picks both the amount and its
    // label. Swapping two entries would print amounts under the wrong names.
    const double amounts[] = {labour, material, equipment, overhead};
    for (int i = 0; i < 4; ++i)
        if (amounts[i] > 0)
            rows << QStringList{t.tr(costKindLabelKey(kCostKinds[i])), formatMoney(amounts[i], currency),
                                pageShare(amounts[i], base)};
    return rows;
}

// The values after the alignment of a column are, in order, bold, grey and figure. The kind of
// cost is the text column here, the one that wraps and gives room when amounts are wide.
PdfBlock SummaryPdfLayout::costTypesTable(CurrencyType currency, const Translations& t, double labour,
                                          double material, double equipment, double overhead, double base,
                                          double width, const SummaryPdfSpacing& spacing)
{
    return tableBlock(t.tr(QStringLiteral("costBreakdownByType")),
                      {{t.tr(QStringLiteral("costType")), 2, 0, Qt::AlignLeft},
                       {t.tr(QStringLiteral("amount")), 1.5, 0, Qt::AlignRight, true, false, true},
                       {QStringLiteral("%"), 1, 0, Qt::AlignRight, false, true, true}},
                      costTypesRows(currency, t, labour, material, equipment, overhead, base), width, spacing);
}

// Keeps the order of the list it is given and leaves no category out, not even one with an amount
// of zero.
QList<QStringList> workCategoriesRows(const QList<SummaryWorkTypeLine>& categories, CurrencyType currency,
                                      const Translations& t, double base)
{
    QList<QStringList> rows;
    for (const SummaryWorkTypeLine& line : categories)
        rows << QStringList{t.tr(categoryTypeLabelKey(line.category)), QString::number(line.rowCount),
                            formatMoney(line.amount, currency), pageShare(line.amount, base)};
    return rows;
}

// An empty list still makes a table, with its title and head alone.
PdfBlock SummaryPdfLayout::workCategoriesTable(const QList<SummaryWorkTypeLine>& categories, CurrencyType currency,
                                               const Translations& t, double base, double width,
                                               const SummaryPdfSpacing& spacing)
{
    return tableBlock(t.tr(QStringLiteral("costBreakdown")),
                      {{t.tr(QStringLiteral("workCategory")), 2, 0, Qt::AlignLeft},
                       {t.tr(QStringLiteral("items")), 1.5, 0, Qt::AlignHCenter, false, false, true},
                       {t.tr(QStringLiteral("total")), 1.5, 0, Qt::AlignRight, true, false, true},
                       {QStringLiteral("%"), 1, 0, Qt::AlignRight, false, true, true}},
                      workCategoriesRows(categories, currency, t, base), width, spacing);
}

// Labels are printed as they come, without translation, and there is no percent column.
PdfBlock SummaryPdfLayout::sectionsTable(const QList<SummaryTitledAmount>& sections, CurrencyType currency,
                                         const Translations& t, double width, const SummaryPdfSpacing& spacing)
{
    QList<QStringList> rows;
    for (const SummaryTitledAmount& s : sections)
        rows << QStringList{s.label, formatMoney(s.amount, currency)};
    return tableBlock(t.tr(QStringLiteral("section")),
                      {{t.tr(QStringLiteral("section")), 2, 0, Qt::AlignLeft},
                       {t.tr(QStringLiteral("total")), 1, 0, Qt::AlignRight, true, false, true}},
                      rows, width, spacing);
}

// Ranks the lines by their place in the list, from 1, so the caller has to pass them sorted. The
// rank column is fixed at 20, which leaves 450 of a width of 470 to share: 300 for the description
// and 150 for the total. Being a figure column too, it grows if its widest number needs more than
// 20 with padding.
PdfBlock SummaryPdfLayout::topRowsTable(const QList<ComputationRow>& topLines, CurrencyType currency,
                                        const Translations& t, double width, const SummaryPdfSpacing& spacing)
{
    QList<QStringList> rows;
    for (int i = 0; i < topLines.size(); ++i)
        rows << QStringList{QString::number(i + 1), topLines[i].description,
                            formatMoney(lineTotal(topLines[i]), currency)};
    // The rank is bold, the description regular, the total bold: the rank
    // column is drawn bold through its own flag.
    return tableBlock(t.tr(QStringLiteral("top5")),
                      {{QStringLiteral("#"), 0, 20, Qt::AlignHCenter, true, false, true},
                       {t.tr(QStringLiteral("description")), 2, 0, Qt::AlignLeft},
                       {t.tr(QStringLiteral("total")), 1, 0, Qt::AlignRight, true, false, true}},
                      rows, width, spacing);
}

// Puts the blocks in their printed order for one width and one spacing. generateSummaryPdf may
// call it up to three times for the same request, so it must give the same content each time and
// change nothing outside.
QList<PdfBlock> SummaryPdfLayout::build(const ProjectConfig& config, CurrencyType currency,
                                        const QList<ComputationRow>& rows, const Translations& t,
                                        double marginPercent, double tax2Percent, const QDate& today, double width,
                                        const SummaryPdfSpacing& spacing)
{
    const SummaryFigures f = computeSummaryFigures(rows, marginPercent, tax2Percent, config.hourlyRate);
    QList<PdfBlock> blocks;
    const double gap = spacing.gap;
    // The gaps are blocks of their own and count in the height of the page.
    blocks << titleBand(t, config.clientDisplayName(), today, width, spacing.bandInset) << pdfGap(spacing.firstGap)
           << countsBox(f.rowCount, currency, t, f.grandTotal(), f.labourHours, f.workingDays, width, spacing)
           << pdfGap(gap);
    if (f.showsCostBreakdown())
        blocks << costTypesTable(currency, t, f.labourCost, f.materialCost, f.equipmentCost, f.overheadCost,
                                 f.totals.base, width, spacing)
               << pdfGap(gap);
    // Added without a condition, unlike the tables around it.
    blocks << workCategoriesTable(f.workTypesByFirstRow, currency, t, f.totals.base, width, spacing) << pdfGap(gap);
    // Rows without a section alone make no sections table.
    const bool anySection = std::any_of(f.sectionTitles.begin(), f.sectionTitles.end(),
                                        [](const SummaryTitledAmount& s) { return s.label != QStringLiteral("\u2014"); });
    // One named section is enough to show the table, and the dash row for rows without a section
    // is then listed in it as well.
    if (anySection)
        blocks << sectionsTable(f.sectionTitles, currency, t, width, spacing) << pdfGap(gap);
    if (!f.topLines.isEmpty())
        blocks << topRowsTable(f.topLines, currency, t, width, spacing);
    return blocks;
}

namespace {

// The document's properties: summary and client as the title, the technician, the application's
// title and the moment of export.
PdfInformation summaryInformation(const SummaryPdfRequest& r, const QDateTime& now)
{
    return PdfInformation{r.translations.tr(QStringLiteral("summary")) + QStringLiteral(" — ") +
                              r.config.clientDisplayName(),
                          r.config.technicianFullName(), r.translations.tr(QStringLiteral("appTitle")), now};
}

} // namespace

// Makes the whole PDF in memory. The one `now` gives the date in the band, the date in the footer
// and the time in the properties, so they agree even around midnight.
QByteArray generateSummaryPdf(const SummaryPdfRequest& r, const QDateTime& now)
{
    loadPdfFonts();
    const QDate today = now.date();
    const double width = kPdfPageWidth - 2 * kPageMargin;
    PdfSection page;
    page.margins = QMarginsF(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    // The date closes the summary at the foot of its last page.
    const PdfBlock footer = footerBlock(r.translations, today);
    // The 12 keeps the body clear of the footer's text.
    page.footerHeight = footer.height() + 12;
    // Set against the bottom of its area, which leaves the extra 12 above it. The footer block has
    // a single line, hence 0 for both first and last.
    page.footer = [footer](QPainter& p, const QRectF& area, int number, int count) {
        if (number == count)
            footer.paint(p, QRectF(area.left(), area.bottom() - footer.height(), area.width(), footer.height()), 0,
                         0);
    };
    // A summary too tall for the page at its own spacing takes the tight
    // one; still too tall, it is drawn smaller, down to the tables' 8 pt
    // text at 7 pt; beyond that it goes on over a second page rather than
    // shrink past reading.
    const auto layout = [&](double w, const SummaryPdfSpacing& spacing) {
        return SummaryPdfLayout::build(r.config, r.currency, r.rows, r.translations, r.marginPercent,
                                       r.tax2Percent, today, w, spacing);
    };
    const auto heightOf = [](const QList<PdfBlock>& blocks) {
        double h = 0;
        for (const PdfBlock& b : blocks)
            h += b.height();
        return h;
    };
    // What one page holds for the body, with the footer's height taken off.
    const double room = kPdfPageHeight - 2 * kPageMargin - page.footerHeight;
    page.body = layout(width, {});
    if (heightOf(page.body) > room) {
        const SummaryPdfSpacing tight = SummaryPdfSpacing::tight();
        // The blocks are built anew, since the spacing is already part of their heights and their
        // drawing.
        page.body = layout(width, tight);
        // With a room of 720 and a tight height of 800 the scale is 0.9: a body 504 wide is laid
        // out at 560 and comes back to 504 when drawn, its 8 pt text printed at 7.2. A height of
        // 900 would ask for 0.8, but the scale stops at 0.875 and the body runs on to another
        // page.
        if (const double height = heightOf(page.body); height > room) {
            // Laid out wider by the same factor, so that the smaller body
            // still spans the page (wider, it wraps less: it fits).
            page.bodyScale = std::max(kMinimumScale, room / height);
            SummaryPdfSpacing smaller = tight;
            // Lets tableGeometry raise its floor for figures: at 0.9 they are set no smaller than
            // 7.78 pt, which prints at 7. At the least scale the floor is 8 pt, so figures are not
            // shrunk a second time.
            smaller.scale = page.bodyScale;
            page.body = layout(width / page.bodyScale, smaller);
        }
    }

    QByteArray bytes;
    const PdfInformation info = summaryInformation(r, now);
    {
        // The inner scope ends the writer, then the buffer, before `bytes` is read below. The
        // writer is declared after the buffer because it writes to it and has to be destroyed
        // first.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        preparePdfWriter(writer, info);
        paintPdfDocument(writer, {}, page);
    }
    return withPdfInformation(bytes, info);
}

// Generates the PDF and writes it to `folder`, which must exist already. Throws when writing
// fails, with the file's own error text; errors from generating pass through as they are.
SavedQuotePdf saveSummaryPdf(const SummaryPdfRequest& request, const QDateTime& now, const QString& folder)
{
    const QByteArray bytes = generateSummaryPdf(request, now);
    SavedQuotePdf saved;
    saved.fileName = exportFileName(QStringLiteral("Summary_"), request.config.clientDisplayName(), now.date(),
                                    QStringLiteral("pdf"));
    saved.path = folder + QLatin1Char('/') + saved.fileName;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed export
    // leaves an earlier file of the same name as it was, and a successful one replaces it.
    QSaveFile file(saved.path);
    // The order counts: a short write stops before commit, and the unfinished file is dropped when
    // `file` is destroyed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    saved.size = bytes.size();
    return saved;
}

namespace {

void showSummaryFailure(const QPointer<QWidget>& screen, const Translations& t, const QString& error)
{
    ui::SnackOptions options;
    options.background = QColor::fromRgba(ui::kErrorRed);
    // The translated message carries the placeholder {error}; without it the cause would not be
    // shown.
    ui::showSnackMessage(screen, t.tr(QStringLiteral("pdfExportFailed")).replace(QStringLiteral("{error}"), error),
                         options);
}

// Throws the error again to learn its type. The pointer must not be null, which holds for the
// callers here, as they pass current_exception() from inside a catch.
QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// Call it on the interface's thread: it shows messages, creates the progress card and asks for the
// folder before the work moves to a worker. The future yields the saved file, or an empty value
// when there was nothing to export or something failed.
QFuture<std::optional<SavedQuotePdf>> exportSummaryPdf(const QPointer<QWidget>& screen,
                                                       const SummaryPdfRequest& request, const QDateTime& now,
                                                       const std::function<QString()>& chooseFolder)
{
    using Outcome = std::optional<SavedQuotePdf>;
    // A copy, as the continuation uses it after this call, when `request` may be gone.
    const Translations t = request.translations;
    if (request.rows.isEmpty()) {
        ui::showSnackMessage(screen, t.tr(QStringLiteral("noDataToExport")));
        return QtFuture::makeReadyFuture(Outcome());
    }
    // The fonts are registered on this thread; the folder probe is quick.
    QString folder;
    try {
        // Both calls run before the card appears, so a failure here has no card to close.
        loadPdfFonts();
        folder = chooseFolder();
    } catch (...) {
        showSummaryFailure(screen, t, failureText(std::current_exception()));
        return QtFuture::makeReadyFuture(Outcome());
    }
    // Figures, layout, drawing and writing on a worker: the screen stays
    // usable whatever the number of rows.
    auto promise = std::make_shared<QPromise<SavedQuotePdf>>();
    // A QPromise can be moved but not copied; the shared pointer lets the worker's lambda hold it
    // and keeps it alive until the work is done.
    QFuture<SavedQuotePdf> work = promise->future();
    promise->start();
    QPointer<PdfProgressCard> card;
    // Without a screen the export still runs, just without a card.
    if (screen)
        card = new PdfProgressCard(screen->window(), t.tr(QStringLiteral("generatingFiles")));
    // Holds copies of the request, time and folder, since the worker may still run after this
    // function has returned.
    documentWorkers().start([promise, request, now, folder] {
        try {
            promise->addResult(saveSummaryPdf(request, now, folder));
        } catch (...) {
            // Passes the error on to the future; an exception must not escape the worker's
            // function.
            promise->setException(std::current_exception());
        }
        // Reached after success and failure alike. Without it the continuation would not run and
        // the card would stay up.
        promise->finish();
    });
    // With the application object as context, the continuation runs on its thread, where widgets
    // may be touched. Taking the future rather than its value makes it run after a failure too.
    return work.then(QCoreApplication::instance(), [screen, t, card](QFuture<SavedQuotePdf> done) {
        // The QPointer turns null if the card was destroyed in the meantime, for instance along
        // with its window.
        if (card)
            card->dismiss();
        try {
            // Throws the worker's exception again here, if there was one, which leads to the catch
            // below.
            const SavedQuotePdf saved = done.result();
            ui::SnackOptions options;
            options.durationMs = 5000;
            ui::showSnackMessage(screen, quotePdfSavedMessage(t, saved), options);
            return Outcome(saved);
        } catch (...) {
            showSummaryFailure(screen, t, failureText(std::current_exception()));
        }
        return Outcome();
    });
}

namespace {

// Connects the interface that screens use with the free function above, taking the clock and the
// folders from the container. It keeps a reference, so the container has to outlive it.
class ContainerSummaryPdfExport final : public SummaryPdfExport {
public:
    explicit ContainerSummaryPdfExport(AppContainer& container) : m_container(container) {}

    void exportSummaryPdf(QWidget* screen, const SummaryPdfRequest& request) override
    {
        AppContainer* c = &m_container;
        // The qd:: in the call is needed, because this method's own name hides the free function.
        // The folder lambda is called before the worker starts, so the worker does not touch the
        // container. Dropping the returned future does not cancel the export.
        try {
            // Returns at once: the file is made on a worker.
            qd::exportSummaryPdf(QPointer<QWidget>(screen), request, c->get<Clock>().now(),
                                 [c] { return chooseExportFolder(c->get<KnownFolders>()); });
        } catch (...) {
            // exportSummaryPdf reports its own failures; nothing may leave a slot.
        }
    }

private:
    AppContainer& m_container;
};

} // namespace

void registerSummaryPdfExport(AppContainer& container)
{
    // The object is built from the container handed to the factory, so nothing is captured here.
    container.registerFactory<SummaryPdfExport>(
        [](AppContainer& c) { return std::make_unique<ContainerSummaryPdfExport>(c); });
}

} // namespace qd
