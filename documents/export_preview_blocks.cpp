// The export preview's blocks: what each part of the quote draws on the
// sheet, in the order and look of the quote PDF's body.

#include "documents/export_preview_blocks.h"

#include "boq/row_text.h"
#include "core/format.h"
#include "core/translations.h"
#include "documents/pdf_layout.h"
#include "pricing/pricing_totals.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace qd {

namespace preview {

namespace {

// Turns the parts of a quote into shapes on a PreviewLayout, working downwards from a top y. Texts
// are measured first, since the fills and frames under or around them are sized from the tallest
// and shapes are painted in the order they were added. The items table is laid out one block at a
// time, so its column widths are settled beforehand in itemColumns and handed to each block, which
// makes separate rows line up. The same code runs when heights are only being measured, on a
// worker thread as well, so a block's y has to follow from its arguments alone.
constexpr double kNumberColumn = 32;
constexpr double kSectionColumn = 60;
// The least widths of the figure columns: count, L, l, H, quantity, unit
// price, total.
constexpr double kFigureColumns[] = {34, 50, 50, 50, 70, 80, 90};
// The description's least width before the table grows past its width.
constexpr double kLeastDescription = 120;

// ----- blocks ---------------------------------------------------------------

double infoBlock(PreviewLayout& l, double y, double width, const QuoteInfoBlock& block)
{
    // The zero height makes text() measure the title and answer the height it took, so a title
    // that wraps pushes the accent rule and the lines down.
    const double titleH = l.text(QRectF(10, y + 6, width - 20, 0), block.title, fInfoTitle, kPdfDarkBlue,
                                 Qt::AlignLeft, QStringLiteral("infoTitle"));
    y += 6 + titleH + 6;
    l.fill(QRectF(0, y, width, 2), kPdfAccent);
    y += 2 + 8;
    for (const auto& [label, value] : block.lines) {
        if (value.isEmpty())
            continue;
        const QString labelText = label + QLatin1Char(':');
        // The label has 130 px from x 10 and the value the rest from x 140. The taller of the two
        // sets the line's height, so whichever wraps more keeps clear of the next line.
        const double h = std::max(l.textHeight(fInfoLabel, 130, labelText), l.textHeight(fInfoValue, width - 140, value));
        l.text(QRectF(10, y, 130, h), labelText, fInfoLabel, kPdfLabel, Qt::AlignLeft, QStringLiteral("infoLabel"));
        l.text(QRectF(140, y, width - 140, h), value, fInfoValue, kPdfText, Qt::AlignLeft, QStringLiteral("infoValue"));
        y += h + 5;
    }
    return y;
}

} // namespace

QList<double> ItemColumns::at(double width) const
{
    // The description takes what the other columns leave. With every column at its least, fixed is
    // 32 + 60 + 424 = 516, so a table 800 wide gives it 284. Under 556 it stays at 40 and the
    // columns add up to more than the width.
    double fixed = number + kSectionColumn;
    for (double w : figures)
        fixed += w;
    QList<double> widths{number, std::max(40.0, width - fixed), kSectionColumn};
    widths.append(figures);
    return widths;
}

int ItemColumns::leastTableWidth() const
{
    // With every column at its least this comes to 32 + 60 + 120 + 424 = 636, below
    // kMinTableWidth; it matters once wide figures push it past 800.
    double width = number + kSectionColumn + kLeastDescription;
    for (double w : figures)
        width += w;
    return int(std::ceil(width));
}

ItemColumns itemColumns(const QList<QFont>& fonts, const ItemFigureTexts& figures)
{
    // 4 px each side, and a text wraps a pixel before its width.
    constexpr double kPad = 10;
    const QFontMetricsF cell(fonts[fCell]);
    const QFontMetricsF bold(fonts[fCellBold]);
    const QFontMetricsF measure(fonts[fMeasure]);
    ItemColumns columns;
    // A number measured at 25.3 px needs ceil(35.3) = 36 and widens the column; anything up to 22
    // px fits the least of 32.
    columns.number = std::max(kNumberColumn,
                              std::ceil(ItemFigureTexts::width(cell, QString::number(figures.lastNumber())) + kPad));
    // Columns are counted as in the row's own line, with the description at 0 and the section at
    // 1, so the figures run from 2 to 8 and the total, 8, is the bold one. The list ends up with
    // seven widths in that order, which at() and the subtotal rely on.
    for (int c = 2; c < 9; ++c) {
        const double widest = std::max(ItemFigureTexts::widest(c == 8 ? bold : cell, figures.own(c)),
                                        ItemFigureTexts::widest(measure, figures.measure(c)));
        columns.figures.append(std::max(kFigureColumns[c - 2], std::ceil(widest + kPad)));
    }
    return columns;
}

double coverBlock(PreviewLayout& l, double width, const QuotePdfInput& in)
{
    const auto& t = in.translations;
    const QString title = t.tr(QStringLiteral("exportDocTitle"));
    const QString subtitle = t.tr(QStringLiteral("exportAppName"));
    // Both heights are needed before the banner is drawn: its fill must be added ahead of the
    // texts or it would be painted over them.
    const double titleH = l.textHeight(fBannerTitle, width - 40, title);
    const double subH = l.textHeight(fBannerSubtitle, width - 40, subtitle);
    const double bannerH = 20 + titleH + 6 + subH + 20;
    l.fill(QRectF(0, 0, width, bannerH), kPdfAccent, 4, QStringLiteral("banner"));
    l.text(QRectF(20, 20, width - 40, titleH), title, fBannerTitle, Qt::white, Qt::AlignHCenter,
           QStringLiteral("bannerTitle"));
    QColor faded(Qt::white);
    faded.setAlphaF(0.7);
    l.text(QRectF(20, 20 + titleH + 6, width - 40, subH), subtitle, fBannerSubtitle, faded, Qt::AlignHCenter,
           QStringLiteral("bannerSubtitle"));
    double y = bannerH + 20;
    const QList<QuoteInfoBlock> blocks = quoteCoverBlocks(in.config, t);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            y += 16;
        y = infoBlock(l, y, width, blocks[i]);
    }
    return y;
}

namespace {

// A row of cells side by side; answers its height.
double cellRow(PreviewLayout& l, double x, double y, const QList<double>& widths, const QList<PreviewCell>& cells,
               const QList<int>& fonts, const QColor& color, const QString& role, int row, int firstColumn)
{
    // The first pass finds the tallest cell and the second gives every cell that height, so
    // vertical centring works across the row. widths and fonts need an entry for each cell.
    double h = 0;
    for (qsizetype c = 0; c < cells.size(); ++c)
        h = std::max(h, l.cellHeight(widths[c], cells[c], fonts[c]));
    for (qsizetype c = 0; c < cells.size(); ++c) {
        l.cell(QRectF(x, y, widths[c], h), cells[c], fonts[c], color, role, row, firstColumn + int(c));
        x += widths[c];
    }
    return h;
}

void columnRules(PreviewLayout& l, double x, double top, double bottom, const QList<double>& widths, double width)
{
    // Rules go between columns only, eight for nine widths; the outer edges are left to the
    // caller's frame.
    for (qsizetype c = 0; c + 1 < widths.size(); ++c) {
        x += widths[c];
        l.line(QPointF(x, top), QPointF(x, bottom), width, kPdfRule);
    }
}

double rowBlock(PreviewLayout& l, double y, double width, const ItemColumns& table, const ExportRowItem& item,
                CurrencyType currency)
{
    const ComputationRow& row = item.row;
    const PdfRowTexts texts = pdfRowTexts(row, currency);
    const QList<double> columns = table.at(width);
    const double numberWidth = table.number;
    // Without the number column nine are left: the description, the section and the seven figures.
    // They start at x0, as the number cell is drawn apart.
    const QList<double> inner = columns.mid(1);
    const double x0 = numberWidth;

    // The row's own line: the whole description, never split.
    QList<PreviewCell> own;
    QList<int> ownFonts;
    for (qsizetype c = 0; c < texts.ownLine.size(); ++c) {
        const QString text = c == 0 ? normalizeDescription(row.description) : texts.ownLine[c];
        own.append(previewCellText(text, kItemColumnAlign[c] | Qt::AlignVCenter, c == 8));
        // The bold font is passed outright because cellHeight measures in the font it is given and
        // does not look at the cell's bold flag.
        ownFonts.append(c == 8 ? fCellBold : fCell);
    }
    const double top = y;
    y += cellRow(l, x0, y, inner, own, ownFonts, kPdfText, QStringLiteral("cell"), item.number, 1);
    const QList<int> measureFonts(9, fMeasure);
    for (const QStringList& m : texts.measureLines) {
        l.line(QPointF(x0, y), QPointF(width, y), 0.5, kPdfRule);
        QList<PreviewCell> cells;
        for (qsizetype c = 0; c < m.size(); ++c) {
            PreviewCell cell{m[c], (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, false,
                             c == 0 ? QMarginsF(6, 2, 6, 2) : QMarginsF(4, 2, 4, 2)};
            cells.append(cell);
        }
        y += cellRow(l, x0, y, inner, cells, measureFonts, kPdfLabel, QStringLiteral("measure"), item.number, 1);
    }
    // The column rules are drawn before the note is added to y, so they stop at its top and the
    // note runs across all the columns right of the number.
    columnRules(l, x0, top, y, inner, 0.5);
    if (!row.notes.isEmpty()) {
        const QString note = QStringLiteral("> ") + normalizeDescription(row.notes);
        l.line(QPointF(x0, y), QPointF(width, y), 0.5, kPdfRule);
        const double h = l.textHeight(fMeasure, width - x0 - 12, note);
        l.text(QRectF(x0 + 6, y + 2, width - x0 - 12, h), note, fMeasure, kPdfLabel, Qt::AlignLeft,
               QStringLiteral("note"), item.number);
        y += 2 + h + 3;
    }
    const QRectF outer(0, top, width, y - top);
    l.line(QPointF(x0, top), QPointF(x0, y), 1, kPdfRule);
    // The number cell spans the row, its measure lines and its note, so it has to wait for the
    // final y.
    l.cell(QRectF(0, top, numberWidth, outer.height()),
           previewCellText(QString::number(item.number), Qt::AlignCenter), fCell, kPdfText, QStringLiteral("number"),
           item.number, 0);
    l.frame(outer, 1, kPdfRule);
    return y;
}

double boxedText(PreviewLayout& l, double y, double width, const QString& text, int font, const QString& role)
{
    const double h = l.textHeight(font, width - 16, text) + 12;
    l.fill(QRectF(0, y, width, h), kPaper);
    l.frame(QRectF(0, y, width, h), 0.5, kPdfRule);
    l.text(QRectF(8, y + 6, width - 16, h - 12), text, font, kPdfDarkBlue, Qt::AlignLeft | Qt::AlignVCenter, role);
    return y + h;
}

double subtotalBlock(PreviewLayout& l, double y, double width, double totalColumn, const QString& label,
                     const QString& amount)
{
    // The amount on one line: a section of a big project passes a million,
    // which the total column's width would break at its dots.
    const double amountW = std::max(totalColumn - 8, l.textWidth(fCellBold, amount));
    // What is left after 4 px at each end and 8 between the texts: 800 wide with a total column of
    // 90 gives the amount 82 and the label 702. A longer amount takes its extra width from the
    // label, which wraps.
    const double labelW = width - amountW - 16;
    const double h = std::max(l.textHeight(fCellBold, labelW, label), l.textHeight(fCellBold, amountW, amount)) + 10;
    l.fill(QRectF(0, y, width, h), kPaper);
    l.frame(QRectF(0, y, width, h), 0.5, kPdfRule);
    l.text(QRectF(4, y + 5, labelW, h - 10), label, fCellBold, kPdfDarkBlue, Qt::AlignRight | Qt::AlignVCenter,
           QStringLiteral("subtotalLabel"));
    l.text(QRectF(width - 4 - amountW, y + 5, amountW, h - 10), amount, fCellBold, kPdfDarkBlue,
           Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("subtotalAmount"));
    return y + h;
}

} // namespace

double rowsTableBlock(PreviewLayout& l, double y, double width, int index, const ExportDocument& document,
                      const ItemColumns& table, CurrencyType currency, const Translations& t)
{
    if (index == 0) {
        // The head covers the number column as well, so there are ten widths, and quoteItemsHeads
        // may give no more heads than that.
        const QList<double> columns = table.at(width);
        QList<PreviewCell> heads;
        for (const QString& head : quoteItemsHeads(t))
            heads.append(PreviewCell{head, Qt::AlignCenter, true, QMarginsF(4, 6, 4, 6)});
        // Measured here ahead of cellRow, which finds the same height again, because the fill has
        // to lie under the texts.
        double headH = 0;
        for (qsizetype c = 0; c < heads.size(); ++c)
            headH = std::max(headH, l.cellHeight(columns[c], heads[c], fCellBold));
        l.fill(QRectF(0, y, width, headH), kPdfHeadFill);
        cellRow(l, 0, y, columns, heads, QList<int>(heads.size(), fCellBold), kPdfText, QStringLiteral("head"), 0, 0);
        columnRules(l, 0, y, y + headH, columns, 1);
        l.frame(QRectF(0, y, width, headH), 1, kPdfRule);
        return y + headH;
    }
    const ExportItem& item = document.items[index - 1];
    if (const auto* header = std::get_if<ExportCategoryHeader>(&item))
        return boxedText(l, y, width, t.tr(categoryTypeLabelKey(header->category)).toUpper(), fCategory,
                         QStringLiteral("category"));
    if (const auto* rowItem = std::get_if<ExportRowItem>(&item))
        return rowBlock(l, y, width, table, *rowItem, currency);
    // The last figure column is the total, so itemColumns must have filled the list.
    if (const auto* subtotal = std::get_if<ExportSectionSubtotal>(&item))
        return subtotalBlock(l, y, width, table.figures.last(),
                             t.tr(QStringLiteral("sectionTotal")) + QStringLiteral(" : ") + subtotal->label,
                             currencyNumberFormat(currency).format(subtotal->amount));
    // An item of another kind draws nothing and takes no height.
    return y;
}

double totalsBlock(PreviewLayout& l, double width, const PricingTotals& totals, CurrencyType currency,
                   const Translations& t)
{
    const QList<PdfTotalsLine> all = quoteTotalsLines(totals, currency, t);
    const double boxW = std::min(320.0, width);
    const double x = width - boxW;
    // At y 0.25 a rule 0.5 thick covers 0 to 0.5, so none of it falls outside the top of the
    // canvas.
    l.line(QPointF(x, 0.25), QPointF(width, 0.25), 0.5, kPdfRule);
    double y = 12;
    // The amount stays on one line with its currency: the label wraps
    // beside it, or goes above it when the box cannot hold both side by side.
    const auto pair = [&](const PdfTotalsLine& line, int labelFont, int valueFont, const QColor& labelColor,
                          const QColor& valueColor, const QString& role) {
        const double amountW = l.textWidth(valueFont, line.value);
        // In a box of 320 an amount of up to 192 stands beside its label. One of 230 still does,
        // as the 82 left is more than a quarter of the box, 80. One of 240 leaves 72 and goes
        // under the label, unless the whole label fits in that.
        const double valueW = std::min(boxW * 0.6, amountW);
        if (amountW <= valueW || boxW - amountW - 8 >= std::min(l.textWidth(labelFont, line.label), boxW * 0.25)) {
            const double sideW = std::max(valueW, std::min(amountW, boxW));
            const double labelW = boxW - sideW - 8;
            const double h = std::max(l.textHeight(labelFont, labelW, line.label), l.textHeight(valueFont, sideW, line.value));
            l.text(QRectF(x, y, labelW, h), line.label, labelFont, labelColor, Qt::AlignLeft | Qt::AlignVCenter,
                   role + QStringLiteral("Label"));
            l.textLine(QRectF(width - sideW, y, sideW, h), line.value, valueFont, valueColor,
                       Qt::AlignRight | Qt::AlignVCenter, role + QStringLiteral("Value"));
            return h;
        }
        // The label is placed first, since the height it took decides where the amount starts. An
        // amount wider than the whole box is cut short with an ellipsis by textLine.
        const double labelH = l.text(QRectF(x, y, boxW, 0), line.label, labelFont, labelColor,
                                     Qt::AlignLeft | Qt::AlignVCenter, role + QStringLiteral("Label"));
        return labelH + 4 + l.textLine(QRectF(x, y + labelH + 4, boxW, 0), line.value, valueFont, valueColor,
                                       Qt::AlignRight | Qt::AlignVCenter, role + QStringLiteral("Value"));
    };
    // The last line is held back for the grand total under the rule, so the list must not be
    // empty.
    for (qsizetype i = 0; i + 1 < all.size(); ++i)
        y += pair(all[i], fTotalsLine, fTotalsLine, kPdfLabel, kPdfLabel, QStringLiteral("total")) + 6;
    y += 2;
    l.fill(QRectF(x, y, boxW, 1), kPdfText);
    y += 1 + 8;
    y += pair(all.last(), fGrandLabel, fGrandValue, kPdfText, kPdfDarkBlue, QStringLiteral("grand"));
    return y + 12;
}

namespace {

double summaryTable(PreviewLayout& l, double y, double width, int table, const QString& title,
                    const QStringList& heads, const QList<PdfSummaryLine>& lines)
{
    y += l.text(QRectF(0, y, width, 0), title, fSummaryTitle, kPdfDarkBlue, Qt::AlignLeft,
                QStringLiteral("summaryTitle"), table);
    y += 6;
    // Count, amount and share at least as wide as their widest figure; the
    // label wraps in the rest.
    QList<double> widths{0, 60, 120, 70};
    for (const PdfSummaryLine& line : lines) {
        const QStringList figures{line.count, line.amount, line.share};
        // 13 is the cell's two 6 px insets and a pixel to spare, so textHeight keeps the figure on
        // one line: an amount of 110 needs 123 and widens the column from 120. Heads are not
        // measured here, so a long one wraps.
        for (int c = 1; c < 4; ++c)
            widths[c] = std::max(widths[c], l.textWidth(fCell, figures[c - 1]) + 13);
    }
    const double figuresW = widths[1] + widths[2] + widths[3];
    // With the least figure widths, 600 leaves the label 350. The label does not go under 60, so
    // in a narrow space tableW passes width, and the fill, rules and frame follow tableW.
    widths[0] = std::max(60.0, width - figuresW);
    const double tableW = widths[0] + figuresW;
    const double top = y;
    QList<PreviewCell> headCells;
    for (const QString& head : heads)
        headCells.append(PreviewCell{head, Qt::AlignCenter, true, QMarginsF(6, 5, 6, 5)});
    double headH = 0;
    for (qsizetype c = 0; c < headCells.size(); ++c)
        headH = std::max(headH, l.cellHeight(widths[c], headCells[c], fCellBold));
    l.fill(QRectF(0, y, tableW, headH), kPdfHeadFill);
    cellRow(l, 0, y, widths, headCells, QList<int>(4, fCellBold), kPdfText, QStringLiteral("summaryHead"), table, 0);
    y += headH;
    const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
    for (const PdfSummaryLine& line : lines) {
        l.line(QPointF(0, y), QPointF(tableW, y), 0.5, kPdfRule);
        const QStringList texts{line.label, line.count, line.amount, line.share};
        QList<PreviewCell> cells;
        for (int c = 0; c < 4; ++c)
            cells.append(PreviewCell{texts[c], align[c] | Qt::AlignVCenter, false, QMarginsF(6, 5, 6, 5)});
        y += cellRow(l, 0, y, widths, cells, QList<int>(4, fCell), kPdfText, QStringLiteral("summaryCell"), table, 0);
    }
    columnRules(l, 0, top, y, widths, 0.5);
    l.frame(QRectF(0, top, tableW, y - top), 1, kPdfRule);
    return y;
}

} // namespace

double summariesBlock(PreviewLayout& l, double width, const ExportDocument& document, CurrencyType currency,
                      const Translations& t)
{
    const QString rows = t.tr(QStringLiteral("rows"));
    const QString amount = t.tr(QStringLiteral("amount"));
    double y = summaryTable(l, 0, width, 1, t.tr(QStringLiteral("summaryByCategory")),
                            {t.tr(QStringLiteral("workCategory")), rows, amount, QStringLiteral("%")},
                            categorySummaryLines(document, currency, t));
    y += 16;
    return summaryTable(l, y, width, 2, t.tr(QStringLiteral("summaryBySection")),
                        {t.tr(QStringLiteral("section")), rows, amount, QStringLiteral("%")},
                        sectionSummaryLines(document, currency, t));
}

namespace {

// One signer's column. A null image stands for no signature, and the first of the lines is drawn
// in a look of its own.
struct Party {
    QString title;
    QImage image;
    QStringList lines;
    int index = 0; // 1 client, 2 technician
};

// Answers the height used, not the y under it, so that the caller can compare two parties drawn
// side by side.
double partyBlock(PreviewLayout& l, double x, double y, double width, const Party& party)
{
    const double top = y;
    y += l.text(QRectF(x, y, width, 0), party.title, fSignatureTitle, kDarkGrey, Qt::AlignHCenter,
                QStringLiteral("signatureTitle"), party.index);
    y += 4;
    if (party.image.isNull()) {
        y += 60;
    } else {
        // The largest size with the image's proportions that fits width by 90, so small images
        // grow too: 400 x 100 in a width of 200 becomes 200 x 50, and 30 x 30 becomes 90 x 90.
        const QSizeF size = QSizeF(party.image.size()).scaled(QSizeF(width, 90), Qt::KeepAspectRatio);
        l.image(QRectF(x + (width - size.width()) / 2, y, size.width(), size.height()), party.image,
                QStringLiteral("signatureImage"));
        y += size.height();
    }
    y += 8;
    l.fill(QRectF(x, y, width, 1), kSignatureRule, 0, QStringLiteral("signatureRule"));
    y += 1 + 8;
    for (qsizetype i = 0; i < party.lines.size(); ++i) {
        if (party.lines[i].isEmpty())
            continue;
        // Judged by position: when the first line is empty and skipped, the second still gets the
        // look of the others.
        const bool first = i == 0;
        y += l.text(QRectF(x, y, width, 0), party.lines[i], first ? fSignatureFirst : fSignatureOther,
                    first ? kPdfText : kPdfLabel, Qt::AlignHCenter, QStringLiteral("signatureLine"), party.index) +
             2;
    }
    return y - top;
}

} // namespace

double signaturesBlock(PreviewLayout& l, double width, const QuotePdfInput& in)
{
    // Missing bytes and bytes that do not decode both end as a null image, and signaturePlacement
    // is told about the decoded images, so bytes that do not decode count as no signature.
    const QImage clientImage = in.clientSignature ? QImage::fromData(*in.clientSignature) : QImage();
    const QImage technicianImage = in.technicianSignature ? QImage::fromData(*in.technicianSignature) : QImage();
    const SignaturePlacement place = signaturePlacement(in.config, !clientImage.isNull(), !technicianImage.isNull());
    QList<Party> parties;
    const auto& t = in.translations;
    if (place.client)
        parties.append({t.tr(QStringLiteral("exportClient")), clientImage, {in.config.clientDisplayName()}, 1});
    if (place.technician)
        parties.append({t.tr(QStringLiteral("exportTechnician")),
                        technicianImage,
                        {in.config.technicianFullName(), in.config.technicianTitle, in.config.technicianRccm},
                        2});
    // No party means no shapes and a height of 0. Leaving here also keeps the party count from
    // being zero in the division below.
    if (parties.isEmpty())
        return 0;
    l.fill(QRectF(0, 0, width, 1), kFaintRule);
    const double gap = parties.size() == 2 ? 24 : 0;
    // With both parties at 800 wide each gets (800 - 32 - 24) / 2 = 372, the second from x 412 to
    // 784. A single party gets 768.
    const double partW = (width - 32 - gap) / parties.size();
    double x = 16;
    double h = 0;
    for (const Party& party : parties) {
        h = std::max(h, partyBlock(l, x, 1 + 16, partW, party));
        x += partW + gap;
    }
    return 1 + 16 + h + 16;
}

PreviewCanvas* canvas(const QFont& base, const char* name, PreviewCanvas::Builder builder, QWidget* parent)
{
    auto* c = new PreviewCanvas(previewFonts(base), std::move(builder), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace preview

PreviewCanvas* createPreviewRowsTable(std::shared_ptr<const ExportDocument> document, const ItemFigureTexts& figures,
                                     CurrencyType currency, const Translations& translations, const QFont& base,
                                     QWidget* parent)
{
    // The same fonts size the columns and draw the cells; with others the widest figures could
    // wrap.
    const QList<QFont> fonts = preview::previewFonts(base);
    const preview::ItemColumns columns = preview::itemColumns(fonts, figures);
    // The head, then a block per item.
    PreviewBlocks blocks;
    blocks.count = int(document->items.size()) + 1;
    // Everything is captured by value and the document is shared, because the canvas copies this
    // function to a worker thread, which may still be running it when the canvas is gone.
    blocks.layout = [document, columns, currency, translations](PreviewLayout& l, double y, double w, int index) {
        return preview::rowsTableBlock(l, y, w, index, *document, columns, currency, translations);
    };
    auto* table = new PreviewCanvas(fonts, std::move(blocks), parent);
    table->setObjectName(QStringLiteral("previewRowsTable"));
    // Wider than the sheet's least when its figures need it: it scrolls.
    table->setMinimumWidth(std::max(preview::kMinTableWidth, columns.leastTableWidth()));
    return table;
}

} // namespace qd
