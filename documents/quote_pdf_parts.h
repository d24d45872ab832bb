#pragma once

// What the parts of the quote PDF share: the page margins, the columns of
// the items table, the text styles and the cell measure; and the builders of
// the items table, the closing blocks and the cover, which the document puts
// together.

#include "documents/pdf_layout.h"
#include "documents/quote_pdf.h"

#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPainter>
#include <QRectF>
#include <QStringList>

#include <optional>

namespace qd::quote_pdf {

inline constexpr QMarginsF kCoverMargins(42, 42, 42, 42);
inline constexpr QMarginsF kBodyMargins(36, 32, 36, 32);
inline constexpr double kBodyWidth = kPdfPageWidth - 72;
inline constexpr double kNumberWidth = 22;
// The least widths of the nine columns after the number; the first takes
// what the others leave.
inline constexpr double kFixedInner[] = {40, 22, 32, 32, 32, 48, 52, 58};
// The description never narrower than this while the figures' type can
// still be made smaller; and that type never below 6 pt (the measure
// lines' 7 pt figures; the rows' 8 pt ones stop just under 7 pt).
inline constexpr double kLeastDescription = 130;
inline constexpr double kLeastFigureScale = 6.0 / 7.0;

struct Styles {
    QFont body, bodyBold, small, head, footer, groupTitle, subtotal;
};

// The items table's columns for one document: the number, then the nine
// others, each figure column as wide as its widest figure; and the type of
// the figure cells, smaller than the rest when the page cannot hold them.
struct ItemColumns {
    double number = kNumberWidth;
    QList<double> inner;
    QFont figure, figureBold, figureSmall;
    // The number column, then the nine others.
    QList<double> all() const;
};
ItemColumns itemColumns(const PdfFonts& fonts, const Styles& s, const ItemFigureTexts& figures);

// The ten heads of the items table.
QStringList itemsHeads(const Translations& t);
QString categoryLabel(CategoryType c, const Translations& t);
QFont spaced(const QFont& f, double spacing);
// The height of a cell's text with its insets; a text that fits on one line
// is not laid out.
double cellHeight(const QFont& font, double width, const QString& text, double vInset = 4);

// A cell's text measured for its column: its height with the insets and,
// when it is painted as wrapped text, the layout that measured it, kept so
// that it is drawn without being shaped again.
struct CellText {
    double height = 0;
    PdfTextLayout layout; // null: a one-line text, placed directly
};
CellText measureCell(const QFont& font, double width, const QString& text, double vInset = 4);

Styles makeStyles(const PdfFonts& fonts);

// The items table: per item a category band, a row table with its
// continuation boxes, or a section subtotal.
// Answers the columns it set them in, which the head row takes.
ItemColumns appendItemsTable(QList<PdfBlock>& blocks, const PdfFonts& fonts, const Styles& s,
                             const ExportDocument& document, CurrencyType currency, const Translations& t);

// The blocks after the items table.
PdfBlock totalsBlock(const PdfFonts& fonts, const QList<PdfTotalsLine>& all);
PdfBlock summaryTableBlock(const PdfFonts& fonts, const Styles& s, const QString& title, const QStringList& heads,
                           const QList<PdfSummaryLine>& lines);
// None when neither party shows.
std::optional<PdfBlock> signatureBlock(const PdfFonts& fonts, const QuotePdfInput& in);

// The cover page.
void paintCover(QPainter& p, const PdfFonts& fonts, const QuotePdfInput& in, const QRectF& page);

} // namespace qd::quote_pdf
