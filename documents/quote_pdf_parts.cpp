// The quote PDF's shared measures: the columns of the items table and
// their heads, the text styles and the height of a cell.

#include "documents/quote_pdf_parts.h"

#include "core/translations.h"
#include "documents/document_texts.h"

namespace qd::quote_pdf {

QList<double> innerWidths(double contentWidth)
{
    double fixed = 0;
    for (double w : kFixedInner)
        fixed += w;
    QList<double> widths{contentWidth - fixed};
    for (double w : kFixedInner)
        widths.append(w);
    return widths;
}

QList<double> headerWidths()
{
    QList<double> w{kNumberWidth};
    w.append(innerWidths(kBodyWidth - kNumberWidth));
    return w;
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
