// The quote PDF's shared measures: the columns of the items table and
// their heads, the text styles and the height of a cell.

#include "documents/quote_pdf_parts.h"

#include "core/translations.h"
#include "documents/document_texts.h"

#include <cmath>
#include <numeric>

namespace qd::quote_pdf {

QList<double> ItemColumns::all() const
{
    QList<double> w{number};
    w.append(inner);
    return w;
}

ItemColumns itemColumns(const PdfFonts& fonts, const Styles& s, const ItemFigureTexts& figures)
{
    // A cell's text has 4 pt each side, and a wrapped text breaks a little
    // before the full width (measureCell).
    constexpr double kPad = 11;
    ItemColumns columns;
    // The number alone on its line, centred: its insets are enough.
    columns.number = std::max(kNumberWidth, std::ceil(ItemFigureTexts::width(pdfMetrics(s.body),
                                                                             QString::number(figures.lastNumber())) +
                                                      8));
    QList<double> least;
    QList<double> textWidths;
    for (int c = 2; c < 9; ++c) {
        least.append(kFixedInner[c - 1]);
        textWidths.append(std::max(ItemFigureTexts::widest(pdfMetrics(c == 8 ? s.bodyBold : s.body), figures.own(c)),
                                   ItemFigureTexts::widest(pdfMetrics(s.small), figures.measure(c))));
    }
    const double fixed = columns.number + kFixedInner[0];
    const FigureColumnFit fit =
        fitFigureColumns(kBodyWidth - fixed - kLeastDescription, least, textWidths, kPad, kLeastFigureScale);
    const double figuresWidth = std::accumulate(fit.widths.begin(), fit.widths.end(), 0.0);
    columns.inner = {kBodyWidth - fixed - figuresWidth, kFixedInner[0]};
    columns.inner.append(fit.widths);
    columns.figure = fit.scale == 1 ? s.body : fonts.font(8 * fit.scale);
    columns.figureBold = fit.scale == 1 ? s.bodyBold : fonts.font(8 * fit.scale, true);
    columns.figureSmall = fit.scale == 1 ? s.small : fonts.font(7 * fit.scale, false, true);
    return columns;
}

QStringList itemsHeads(const Translations& t)
{
    return {QStringLiteral("#"),
            t.tr(QStringLiteral("description")),
            t.tr(QStringLiteral("section")),
            QStringLiteral("n"),
            t.tr(QStringLiteral("dimL")),
            t.tr(QStringLiteral("dimW")),
            t.tr(QStringLiteral("dimH")),
            t.tr(QStringLiteral("qty")),
            t.tr(QStringLiteral("unitPrice")),
            t.tr(QStringLiteral("total"))};
}

QString categoryLabel(CategoryType c, const Translations& t)
{
    return t.tr(categoryTypeLabelKey(c));
}

QFont spaced(const QFont& f, double spacing)
{
    return pdfSpacedFont(f, spacing);
}

double cellHeight(const QFont& font, double width, const QString& text, double vInset)
{
    return measureCell(font, width, text, vInset).height;
}

CellText measureCell(const QFont& font, double width, const QString& text, double vInset)
{
    const double inner = width - 8;
    const double oneLine = pdfLineHeight(font) + 2 * vInset;
    // Qt's wrapping breaks a little before the full width: only a text
    // clearly narrower than the cell skips the layout. Most are told by the
    // estimate alone; the others are shaped once, here, and the layout kept.
    if (text.isEmpty() || pdfTextSurelyFitsLine(font, text, inner - 2))
        return {oneLine, {}};
    PdfTextLayout layout(font, inner, text);
    if (layout.isNull())
        return {pdfTextHeight(font, inner, text) + 2 * vInset, {}};
    // Several lines mean wider than the cell; a single one may still be
    // in the margin the painter leaves, as pdfCell decides it.
    if (layout.lineCount() == 1 && pdfTextFitsLine(font, text, inner - 2))
        return {oneLine, {}};
    return {layout.height() + 2 * vInset, std::move(layout)};
}

Styles makeStyles(const PdfFonts& fonts)
{
    return Styles{fonts.font(8),        fonts.font(8, true),  fonts.font(7, false, true),
                  fonts.font(7.5, true), fonts.font(7.5),     spaced(fonts.font(8.5, true), 1.2),
                  fonts.font(8, true)};
}

} // namespace qd::quote_pdf
