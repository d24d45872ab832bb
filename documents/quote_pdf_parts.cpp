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
    const double inner = width - 8;
    // Qt's wrapping breaks a little before the full width: only a text
    // clearly narrower than the cell skips the layout.
    if (text.isEmpty() || pdfTextFitsLine(font, text, inner - 2))
        return pdfLineHeight(font) + 2 * vInset;
    return pdfTextHeight(font, inner, text) + 2 * vInset;
}

Styles makeStyles(const PdfFonts& fonts)
{
    return Styles{fonts.font(8),        fonts.font(8, true),  fonts.font(7, false, true),
                  fonts.font(7.5, true), fonts.font(7.5),     spaced(fonts.font(8.5, true), 1.2),
                  fonts.font(8, true)};
}

} // namespace qd::quote_pdf
