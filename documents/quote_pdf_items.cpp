// The quote PDF's items table: a category band, a bordered table per row
// with its measure lines and note, boxes for the rest of long texts, and
// the section subtotals.

#include "documents/quote_pdf_parts.h"

#include "boq/row_text.h"
#include "core/format.h"
#include "core/translations.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <QVector>

namespace qd::quote_pdf {

namespace {

// Measures the upper-case text, which can be wider than the original and wrap sooner. The
// measuring width, kBodyWidth - 4, equals the drawn cell after its 2 pt inset on either side; if
// the two differed, the text could wrap into more lines than the band has room for.
PdfBlock categoryHeaderBlock(const Styles& s, const QString& text)
{
    const QString upper = text.toUpper();
    const double h = cellHeight(s.groupTitle, kBodyWidth - 4, upper, 5);
    PdfBlock block{{h}, [s, upper](QPainter& p, const QRectF& r, int, int) {
                        p.fillRect(r, Qt::white);
                        p.setPen(QPen(kPdfRule, 0.25));
                        p.drawRect(r);
                        // pdfCell's inset is 4: 2 more makes the box's 6.
                        pdfCell(p, r.adjusted(2, 0, -2, 0), upper, s.groupTitle, kPdfDarkBlue,
                                Qt::AlignLeft | Qt::AlignVCenter, 5);
                    }};
    // The band heads the rows under it: never alone at the foot of a page.
    block.keepWithNext = true;
    return block;
}

// The amount cell takes the largest of 58, the total column and the text plus 11, rounded up. An
// amount 70.3 wide needs 81.3 and so gets 82, even if the total column is 62; one 40 wide needs 51
// and keeps the column's 62, in line with the totals above it.
PdfBlock subtotalBlock(const Styles& s, const ItemColumns& columns, const QString& label, const QString& amount)
{
    // The amount whole on one line, under the total column at least; the
    // label wraps in what is left.
    const double amountW =
        std::max({58.0, columns.inner.last(), std::ceil(pdfTextWidth(s.subtotal, amount) + 11)});
    // Both cells are measured at the widths they are drawn with, so a label that wraps to several
    // lines raises the whole block.
    const double h = std::max(cellHeight(s.subtotal, kBodyWidth - amountW, label, 4),
                              cellHeight(s.subtotal, amountW, amount, 4));
    return PdfBlock{{h}, [s, label, amount, amountW](QPainter& p, const QRectF& r, int, int) {
                        p.fillRect(r, Qt::white);
                        pdfBoxBorder(p, r, 0.25);
                        const QRectF amountCell(r.right() - amountW, r.top(), amountW, r.height());
                        pdfCell(p, QRectF(r.left(), r.top(), r.width() - amountW, r.height()), label, s.subtotal,
                                kPdfDarkBlue, Qt::AlignRight | Qt::AlignVCenter);
                        pdfCell(p, amountCell, amount, s.subtotal, kPdfDarkBlue, Qt::AlignRight | Qt::AlignVCenter);
                    }};
}

// A box under the row table: sides left, right and bottom only.
PdfBlock continuationBlock(const QFont& font, const QColor& color, const QString& text)
{
    // The 12 is the 6 pt inset at both sides and the 5 is the 2 above plus the 3 below, as used in
    // drawText. Change them together, or the text wraps differently from its measured height. The
    // top edge is left to the bottom rule of the block above.
    const double h = pdfTextHeight(font, kBodyWidth - 12, text) + 5;
    return PdfBlock{{h}, [font, color, text](QPainter& p, const QRectF& r, int, int) {
                        pdfRuleLine(p, r.topLeft(), r.bottomLeft(), 0.25);
                        pdfRuleLine(p, r.topRight(), r.bottomRight(), 0.25);
                        pdfRuleLine(p, r.bottomLeft(), r.bottomRight(), 0.25);
                        p.setFont(font);
                        p.setPen(color);
                        p.drawText(r.adjusted(6, 2, -6, -3), Qt::AlignLeft | Qt::TextWordWrap, text);
                    }};
}

PdfBlock rowTableBlock(const Styles& s, const ItemColumns& columns, int number, const PdfRowTexts& texts)
{
    const QList<double> widths = columns.inner;
    // The description and section in the table's type, the figures in theirs.
    const auto fontOf = [&s, &columns](bool own, int column) -> const QFont& {
        if (column < 2)
            return own ? s.body : s.small;
        return own ? (column == 8 ? columns.figureBold : columns.figure) : columns.figureSmall;
    };
    QList<double> lines;
    // The texts laid out while measuring (the wrapped ones, mostly the
    // description), by line * 16 + column, drawn from the same layout.
    QList<std::pair<int, PdfTextLayout>> layouts;
    const auto lineHeight = [&](const QStringList& cells, bool own) {
        double h = 0;
        for (int c = 0; c < cells.size(); ++c) {
            CellText cell = measureCell(fontOf(own, c), widths[c], cells[c]);
            h = std::max(h, cell.height);
            // A cell without a layout is not recorded, and the painter then draws it from its
            // text.
            if (!cell.layout.isNull())
                layouts.append({int(lines.size()) * 16 + c, std::move(cell.layout)});
        }
        return h;
    };
    lines.append(lineHeight(texts.ownLine, true));
    for (const QStringList& m : texts.measureLines)
        lines.append(lineHeight(m, false));
    // Just one piece fits inside the table. With several, appendItemsTable puts them all in boxes
    // below, and with none there is no note line.
    const bool noteInside = texts.notePieces.size() == 1;
    // The width right of the number column less the 6 pt insets, the same area the painter gives
    // the note.
    const double noteWidth = kBodyWidth - columns.number - 12;
    PdfTextLayout note;
    if (noteInside) {
        note = PdfTextLayout(s.small, noteWidth, texts.notePieces.first());
        lines.append((note.isNull() ? pdfTextHeight(s.small, noteWidth, texts.notePieces.first()) : note.height()) +
                     5);
    }
    // Holds its own copy of the layouts, because the painter runs after the local list is gone;
    // the pointer it returns is into that copy. Null means that the cell has no stored layout.
    const auto layoutOf = [layouts](int line, int column) -> const PdfTextLayout* {
        for (const auto& [key, layout] : layouts)
            if (key == line * 16 + column)
                return &layout;
        return nullptr;
    };

    const double numberWidth = columns.number;
    // The order matters: the painter picks 0 for the row's own figures, 1 for its total and 2 for
    // the measure lines.
    const std::array<QFont, 3> figureFonts{columns.figure, columns.figureBold, columns.figureSmall};
    return PdfBlock{lines, [s, figureFonts, numberWidth, number, texts, widths, lines, noteInside, note,
                            layoutOf](QPainter& p, const QRectF& r, int first, int last) {
                        // All rules of the segment in one pass, then the texts.
                        const double x0 = r.left() + numberWidth;
                        QVector<QLineF> rules{{r.topLeft(), r.topRight()},
                                              {r.topRight(), r.bottomRight()},
                                              {r.bottomRight(), r.bottomLeft()},
                                              {r.bottomLeft(), r.topLeft()},
                                              {QPointF(x0, r.top()), QPointF(x0, r.bottom())}};
                        // tableBottom stops at the last line made of cells, so the column rules do
                        // not run through the note. With heights 20, 12 and a note of 18 from y =
                        // 100, the line rules fall at 120 and 132, y ends at 150 and tableBottom
                        // stays at 132.
                        double y = r.top();
                        double tableBottom = r.top();
                        for (int i = first; i <= last; ++i) {
                            if (i > first)
                                rules.append({QPointF(x0, y), QPointF(r.right(), y)});
                            y += lines[i];
                            if (!(noteInside && i == lines.size() - 1))
                                tableBottom = y;
                        }
                        double x = x0;
                        // Leaves out the last column, whose right side is already the outline.
                        // When the segment holds only the note, tableBottom is still r.top() and
                        // no column rule is added.
                        for (int c = 0; c + 1 < widths.size(); ++c) {
                            x += widths[c];
                            if (tableBottom > r.top())
                                rules.append({QPointF(x, r.top()), QPointF(x, tableBottom)});
                        }
                        // Flat caps end each rule exactly at its end points; Qt's default square
                        // cap would stick out by half the pen width.
                        p.setPen(QPen(kPdfRule, 0.25, Qt::SolidLine, Qt::FlatCap));
                        p.drawLines(rules);

                        // Centred over the height of this segment, so a row split between pages
                        // shows its number on both parts.
                        pdfCell(p, QRectF(r.left(), r.top(), numberWidth, r.height()), QString::number(number),
                                s.body, kPdfText, Qt::AlignCenter);
                        y = r.top();
                        for (int i = first; i <= last; ++i) {
                            const double h = lines[i];
                            if (noteInside && i == lines.size() - 1) {
                                p.setFont(s.small);
                                p.setPen(kPdfLabel);
                                const QRectF area = QRectF(x0, y, r.right() - x0, h).adjusted(6, 2, -6, -3);
                                // TextDontClip lets the text be drawn whole even if rounding makes
                                // it slightly taller than the measured area.
                                const int flags = Qt::AlignLeft | Qt::TextWordWrap | Qt::TextDontClip;
                                if (note.isNull())
                                    p.drawText(area, flags, texts.notePieces.first());
                                else
                                    note.draw(p, area, flags);
                            } else {
                                const bool own = i == 0;
                                const QStringList& cells = own ? texts.ownLine : texts.measureLines[i - 1];
                                double cx = x0;
                                for (int c = 0; c < cells.size(); ++c) {
                                    const QFont& f = c < 2 ? (own ? s.body : s.small)
                                                           : figureFonts[own ? (c == 8 ? 1 : 0) : 2];
                                    // Every cell takes the full line height, so short figures are
                                    // centred against a description that wraps.
                                    const QRectF cell(cx, y, widths[c], h);
                                    const QColor& color = own ? kPdfText : kPdfLabel;
                                    const Qt::Alignment align = kItemColumnAlign[c] | Qt::AlignVCenter;
                                    if (const PdfTextLayout* layout = layoutOf(i, c))
                                        pdfCell(p, cell, *layout, f, color, align);
                                    else
                                        pdfCell(p, cell, cells[c], f, color, align);
                                    cx += widths[c];
                                }
                            }
                            y += h;
                        }
                    }};
}

} // namespace

// Works in two passes over the items: the first makes the texts and gathers their figures, the
// second builds the blocks. The column widths depend on the figures of the whole document, so no
// block can be made before the first pass ends.
ItemColumns appendItemsTable(QList<PdfBlock>& blocks, const PdfFonts& fonts, const Styles& s,
                             const ExportDocument& document, CurrencyType currency, const Translations& t)
{
    // Every row's texts once: their widest figures size the columns, then
    // the rows are set in them.
    QList<PdfRowTexts> rowTexts;
    ItemFigureTexts figures;
    const CurrencyNumberFormat amounts = currencyNumberFormat(currency);
    QStringList subtotalAmounts;
    for (const ExportItem& item : document.items) {
        if (const auto* rowItem = std::get_if<ExportRowItem>(&item)) {
            rowTexts.append(pdfRowTexts(rowItem->row, currency));
            figures.addRow(rowItem->number, rowTexts.last());
        } else if (const auto* subtotal = std::get_if<ExportSectionSubtotal>(&item)) {
            subtotalAmounts.append(amounts.format(subtotal->amount));
            figures.addSubtotal(subtotalAmounts.last());
        }
    }
    const ItemColumns columns = itemColumns(fonts, s, figures);
    // These counters pair the second pass with the texts stored by the first. Both loops must
    // visit the same items in the same order; skipping a row in only one of them would give the
    // rows after it the wrong texts.
    qsizetype nextRow = 0;
    qsizetype nextSubtotal = 0;
    for (const ExportItem& item : document.items) {
        if (const auto* header = std::get_if<ExportCategoryHeader>(&item)) {
            blocks.append(categoryHeaderBlock(s, categoryLabel(header->category, t)));
        } else if (const auto* rowItem = std::get_if<ExportRowItem>(&item)) {
            const PdfRowTexts& texts = rowTexts[nextRow++];
            blocks.append(rowTableBlock(s, columns, rowItem->number, texts));
            // Starts at 1 because the first piece belongs to the row's own line; the others follow
            // in boxes directly below the table.
            for (qsizetype i = 1; i < texts.descriptionPieces.size(); ++i)
                blocks.append(continuationBlock(s.body, kPdfText, texts.descriptionPieces[i]));
            // The counterpart of noteInside in rowTableBlock. The two conditions must stay
            // opposite, or a note is printed twice or not at all.
            if (texts.notePieces.size() > 1)
                for (const QString& piece : texts.notePieces)
                    blocks.append(continuationBlock(s.small, kPdfLabel, piece));
        } else if (const auto* subtotal = std::get_if<ExportSectionSubtotal>(&item)) {
            blocks.append(subtotalBlock(s, columns,
                                        t.tr(QStringLiteral("sectionTotal")) + QStringLiteral(" : ") + subtotal->label,
                                        subtotalAmounts[nextSubtotal++]));
        }
    }
    // The caller sets the column heads with these same widths, which keeps them aligned with the
    // rows.
    return columns;
}

} // namespace qd::quote_pdf
