// The quote PDF's items table: a category band, a bordered table per row
// with its measure lines and note, boxes for the rest of long texts, and
// the section subtotals.

#include "documents/quote_pdf_parts.h"

#include "boq/row_text.h"
#include "core/format.h"
#include "core/translations.h"

#include <QPainter>
#include <QVector>

namespace qd::quote_pdf {

namespace {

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

PdfBlock subtotalBlock(const Styles& s, const QString& label, const QString& amount)
{
    const double h = cellHeight(s.subtotal, kBodyWidth - 58, label, 4);
    return PdfBlock{{h}, [s, label, amount](QPainter& p, const QRectF& r, int, int) {
                        p.fillRect(r, Qt::white);
                        pdfBoxBorder(p, r, 0.25);
                        const QRectF amountCell(r.right() - 58, r.top(), 58, r.height());
                        pdfCell(p, QRectF(r.left(), r.top(), r.width() - 58, r.height()), label, s.subtotal,
                                kPdfDarkBlue, Qt::AlignRight | Qt::AlignVCenter);
                        pdfCell(p, amountCell, amount, s.subtotal, kPdfDarkBlue, Qt::AlignRight | Qt::AlignVCenter);
                    }};
}

// A box under the row table: sides left, right and bottom only.
PdfBlock continuationBlock(const QFont& font, const QColor& color, const QString& text)
{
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

PdfBlock rowTableBlock(const Styles& s, int number, const PdfRowTexts& texts)
{
    const QList<double> widths = innerWidths(kBodyWidth - kNumberWidth);
    QList<double> lines;
    // The texts laid out while measuring (the wrapped ones, mostly the
    // description), by line * 16 + column, drawn from the same layout.
    QList<std::pair<int, PdfTextLayout>> layouts;
    const auto lineHeight = [&](const QStringList& cells, const QFont& font, const QFont& lastFont) {
        double h = 0;
        for (int c = 0; c < cells.size(); ++c) {
            CellText cell = measureCell(c == 8 ? lastFont : font, widths[c], cells[c]);
            h = std::max(h, cell.height);
            if (!cell.layout.isNull())
                layouts.append({int(lines.size()) * 16 + c, std::move(cell.layout)});
        }
        return h;
    };
    lines.append(lineHeight(texts.ownLine, s.body, s.bodyBold));
    for (const QStringList& m : texts.measureLines)
        lines.append(lineHeight(m, s.small, s.small));
    const bool noteInside = texts.notePieces.size() == 1;
    const double noteWidth = widths.first() + 316 - 12;
    PdfTextLayout note;
    if (noteInside) {
        note = PdfTextLayout(s.small, noteWidth, texts.notePieces.first());
        lines.append((note.isNull() ? pdfTextHeight(s.small, noteWidth, texts.notePieces.first()) : note.height()) +
                     5);
    }
    const auto layoutOf = [layouts](int line, int column) -> const PdfTextLayout* {
        for (const auto& [key, layout] : layouts)
            if (key == line * 16 + column)
                return &layout;
        return nullptr;
    };

    return PdfBlock{lines, [s, number, texts, widths, lines, noteInside, note, layoutOf](QPainter& p, const QRectF& r,
                                                                                         int first, int last) {
                        // All rules of the segment in one pass, then the texts.
                        const double x0 = r.left() + kNumberWidth;
                        QVector<QLineF> rules{{r.topLeft(), r.topRight()},
                                              {r.topRight(), r.bottomRight()},
                                              {r.bottomRight(), r.bottomLeft()},
                                              {r.bottomLeft(), r.topLeft()},
                                              {QPointF(x0, r.top()), QPointF(x0, r.bottom())}};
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
                        for (int c = 0; c + 1 < widths.size(); ++c) {
                            x += widths[c];
                            if (tableBottom > r.top())
                                rules.append({QPointF(x, r.top()), QPointF(x, tableBottom)});
                        }
                        p.setPen(QPen(kPdfRule, 0.25, Qt::SolidLine, Qt::FlatCap));
                        p.drawLines(rules);

                        pdfCell(p, QRectF(r.left(), r.top(), kNumberWidth, r.height()), QString::number(number),
                                s.body, kPdfText, Qt::AlignCenter);
                        y = r.top();
                        for (int i = first; i <= last; ++i) {
                            const double h = lines[i];
                            if (noteInside && i == lines.size() - 1) {
                                p.setFont(s.small);
                                p.setPen(kPdfLabel);
                                const QRectF area = QRectF(x0, y, r.right() - x0, h).adjusted(6, 2, -6, -3);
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
                                    const QFont& f = own ? (c == 8 ? s.bodyBold : s.body) : s.small;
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

void appendItemsTable(QList<PdfBlock>& blocks, const Styles& s, const ExportDocument& document,
                      CurrencyType currency, const Translations& t)
{
    for (const ExportItem& item : document.items) {
        if (const auto* header = std::get_if<ExportCategoryHeader>(&item)) {
            blocks.append(categoryHeaderBlock(s, categoryLabel(header->category, t)));
        } else if (const auto* rowItem = std::get_if<ExportRowItem>(&item)) {
            const PdfRowTexts texts = pdfRowTexts(rowItem->row, currency);
            blocks.append(rowTableBlock(s, rowItem->number, texts));
            for (qsizetype i = 1; i < texts.descriptionPieces.size(); ++i)
                blocks.append(continuationBlock(s.body, kPdfText, texts.descriptionPieces[i]));
            if (texts.notePieces.size() > 1)
                for (const QString& piece : texts.notePieces)
                    blocks.append(continuationBlock(s.small, kPdfLabel, piece));
        } else if (const auto* subtotal = std::get_if<ExportSectionSubtotal>(&item)) {
            blocks.append(subtotalBlock(s, t.tr(QStringLiteral("sectionTotal")) + QStringLiteral(" : ") +
                                               subtotal->label,
                                        currencyNumberFormat(currency).format(subtotal->amount)));
        }
    }
}

} // namespace qd::quote_pdf
