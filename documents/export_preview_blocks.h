#pragma once

// The blocks of the export preview's sheet, each laid out at a width: the
// cover data, the items table, the totals, the two summaries and the
// signatures; and the colours and least table width they share with the
// sheet around them.

#include "documents/export_preview_canvas.h"
#include "documents/quote_pdf.h"

#include <QColor>
#include <QFont>

#include <memory>

namespace qd {

class Translations;

namespace preview {

// The preview is a sheet of paper: white in either theme, with the
// document's own colours.
const QColor kPaper(Qt::white);
const QColor kFaintRule(0xEE, 0xEE, 0xEE);
const QColor kDarkGrey(0x42, 0x42, 0x42);
const QColor kSignatureRule(0x9E, 0x9E, 0x9E);

constexpr int kMinTableWidth = 800;

double coverBlock(PreviewLayout& l, double width, const QuotePdfInput& in);

// The items table's columns: the number, the description (what the others
// leave), the section, then the seven figure columns (count, L, l, H,
// quantity, unit price, total), each as wide as its widest figure.
struct ItemColumns {
    double number = 32;
    QList<double> figures;
    // Every column's width in a table `width` wide.
    QList<double> at(double width) const;
    // The least width that leaves the description room.
    int leastTableWidth() const;
};
ItemColumns itemColumns(const QList<QFont>& fonts, const ItemFigureTexts& figures);

// One block of the items table with its top at y: the head (index 0), then
// the document's items; answers the y under it.
double rowsTableBlock(PreviewLayout& l, double y, double width, int index, const ExportDocument& document,
                      const ItemColumns& columns, CurrencyType currency, const Translations& t);
double totalsBlock(PreviewLayout& l, double width, const PricingTotals& totals, CurrencyType currency,
                   const Translations& t);
double summariesBlock(PreviewLayout& l, double width, const ExportDocument& document, CurrencyType currency,
                      const Translations& t);
double signaturesBlock(PreviewLayout& l, double width, const QuotePdfInput& in);

// A canvas with the block fonts, named for tests.
PreviewCanvas* canvas(const QFont& base, const char* name, PreviewCanvas::Builder builder, QWidget* parent);

} // namespace preview

// The items table of a document as the preview draws it: the heads, then a
// block per item, its figure columns sized from `figures`.
PreviewCanvas* createPreviewRowsTable(std::shared_ptr<const ExportDocument> document, const ItemFigureTexts& figures,
                                     CurrencyType currency, const Translations& translations, const QFont& base,
                                     QWidget* parent = nullptr);

} // namespace qd
