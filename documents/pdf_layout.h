#pragma once

// A small page-layout engine for the PDF documents: body blocks measured
// first, then placed over as many pages as they need under a running header
// and footer, then painted once the page count is known ("page i / N").
// It paints on any QPagedPaintDevice, so a file (QPdfWriter) and a printer
// (QPrinter) get the same pages. One device unit is one point.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPagedPaintDevice;
class QPdfWriter;
class QTextLayout;
class QThreadPool;

namespace qd {

// A4 in points, portrait.
inline constexpr double kPdfPageWidth = 595.28;
inline constexpr double kPdfPageHeight = 841.89;

// The Roboto family compiled into the resources, registered once per
// process. Throws std::runtime_error when a face cannot be loaded, so no
// document is ever set in a substitute font.
struct PdfFonts {
    QString family;
    // A Roboto face of the size (points); never merged with another font.
    // Set without ligatures, so that the PDF's text reads as typed.
    QFont font(double pointSize, bool bold = false, bool italic = false) const;
};
// The font with an absolute letter spacing (points), still without
// ligatures.
QFont pdfSpacedFont(QFont font, double spacing);
const PdfFonts& loadPdfFonts();

// The metrics of a font at one unit per point.
const QFontMetricsF& pdfMetrics(const QFont& font);

// Text height of `text` wrapped into `width` (points).
double pdfTextHeight(const QFont& font, double width, const QString& text);
double pdfTextWidth(const QFont& font, const QString& text);
// The height of one line of text, as pdfTextHeight gives it.
double pdfLineHeight(const QFont& font);
// Whether `text` sits on one line `width` points wide, shaping it only when
// a quick estimate cannot tell.
bool pdfTextFitsLine(const QFont& font, const QString& text, double width);
// The quick estimate alone: true when the text surely fits, false when it
// may not. Never shapes.
bool pdfTextSurelyFitsLine(const QFont& font, const QString& text, double width);

// A text shaped and broken into lines `width` points wide once, as
// QPainter::drawText breaks wrapped text: its height and its drawing come
// from the same shaping. Null for a text QPainter treats specially (tabs,
// carriage returns, length variants): draw those with QPainter.
class PdfTextLayout {
public:
    PdfTextLayout() = default;
    PdfTextLayout(const QFont& font, double width, const QString& text);

    bool isNull() const { return !layout_; }
    int lineCount() const;
    // As pdfTextHeight gives it.
    double height() const { return height_; }
    // Draws as QPainter::drawText(rect, flags, text) does, for the
    // alignment flags, Qt::TextWordWrap and Qt::TextDontClip; `rect` is as
    // wide as the layout's width. In the painter's pen.
    void draw(QPainter& painter, const QRectF& rect, int flags) const;

private:
    std::shared_ptr<const QTextLayout> layout_;
    double height_ = 0;
};

// A piece of the body. `lines` are the heights of its parts; a block is
// never split between pages unless it is taller than a whole body area, and
// then only between its parts. `paint` draws parts [first, last] into the
// area they were given (its height is the sum of theirs).
struct PdfBlock {
    QList<double> lines;
    std::function<void(QPainter&, const QRectF& area, int first, int last)> paint;
    // A gap: consumed at a page break instead of moving to the next page.
    bool isGap = false;
    // The part repeated at the top of each page the block continues on (a
    // table's head row), or -1. The parts up to it are never left at the
    // foot of a page without the part that follows it.
    int repeatedPart = -1;
    // A title (a work-type band): never the last thing on a page, it goes
    // to the next page with the start of the block after it.
    bool keepWithNext = false;
    // With a repeated part: cut to fill the rest of a page (its lead
    // fitting there) rather than moved whole to the next one.
    bool fillsPage = false;

    double height() const;
};

inline PdfBlock pdfGap(double height)
{
    return PdfBlock{{height}, {}, true};
}

// Where a block, or a run of its parts, lands on a body page.
struct PdfPlacement {
    int block = 0;
    int first = 0;
    int last = 0;
    double top = 0;    // from the top of the body area
    double height = 0;
};

// The pages of a body area `bodyHeight` tall, each a list of placements.
// Always at least one page. A page that starts with one of the first
// `headedBlocks` blocks (a table under a head row that the page header
// draws) has `headLoss` less room.
QList<QList<PdfPlacement>> paginatePdfBlocks(const QList<PdfBlock>& blocks, double bodyHeight,
                                             int headedBlocks = 0, double headLoss = 0);

// A multi-page section: the header and footer heights are fixed; the
// painters receive the page number and count of the whole document.
struct PdfSection {
    QMarginsF margins;
    double headerHeight = 0;
    double footerHeight = 0;
    std::function<void(QPainter&, const QRectF& area, int pageNumber, int pageCount)> header;
    std::function<void(QPainter&, const QRectF& area, int pageNumber, int pageCount)> footer;
    // The head row of a table that the first `headedBlocks` body blocks
    // make, drawn under the header only on the pages that hold one of
    // them: never over a page without a row of its table. Elsewhere the
    // body starts right under the header.
    int headedBlocks = 0;
    double tableHeadHeight = 0;
    std::function<void(QPainter&, const QRectF& area)> tableHead;
    QList<PdfBlock> body;
    // The body drawn smaller by this factor: its blocks are laid out for the
    // body area's width and height divided by it.
    double bodyScale = 1;
};

// Paints `leadPages` single pages (each painter gets the full page rect and
// its margins) followed by the section, on a device already set to A4 with
// no margins and a resolution of 72 dpi. When the device has page ranges
// (a printer after its dialog), only the pages in them are painted, each
// still numbered as in the whole document. `progress`, when given, is called
// after each page with (pages painted, page count). Throws
// std::runtime_error when the painter cannot start.
void paintPdfDocument(QPagedPaintDevice& device,
                      const QList<std::function<void(QPainter&, const QRectF& page)>>& leadPages,
                      const PdfSection& section,
                      const std::function<void(int, int)>& progress = {});

// The threads documents are made on. Not the global pool: Qt's raster
// painting splits its work over that one and waits for it, so a document
// filling it would stop the window from painting until it is done.
QThreadPool& documentWorkers();

// The information entries every document carries.
struct PdfInformation {
    QString title;
    QString author;
    QString creator;
    QDateTime created;
};

// A QPdfWriter on `buffer` set up for paintPdfDocument: A4, 72 dpi, no
// margins, title and creator set.
void preparePdfWriter(QPdfWriter& writer, const PdfInformation& info);

// Appends an incremental update to a finished PDF that replaces its
// information dictionary with one holding every entry of `info` (the writer
// cannot set the author itself). The original bytes stay unchanged in front.
// Throws std::runtime_error when the file's trailer cannot be read.
QByteArray withPdfInformation(const QByteArray& pdf, const PdfInformation& info);

// Drawing helpers shared by the documents.
inline const QColor kPdfAccent{0x15, 0x65, 0xC0};
inline const QColor kPdfDarkBlue{0x0D, 0x47, 0xA1};
inline const QColor kPdfRule{0xCC, 0xCC, 0xCC};
inline const QColor kPdfLabel{0x61, 0x61, 0x61};
inline const QColor kPdfText{0x21, 0x21, 0x21};
inline const QColor kPdfHeadFill{0xE8, 0xEE, 0xF6};

// How the items table's nine columns align their text, in the PDF and on screen.
inline const Qt::Alignment kItemColumnAlign[] = {Qt::AlignLeft,  Qt::AlignHCenter, Qt::AlignHCenter,
                                                 Qt::AlignRight, Qt::AlignRight,   Qt::AlignRight,
                                                 Qt::AlignRight, Qt::AlignRight,   Qt::AlignRight};

// A rectangle outline in light grey of the given width.
void pdfBoxBorder(QPainter& painter, const QRectF& rect, double width);
// A horizontal or vertical light-grey line.
void pdfRuleLine(QPainter& painter, QPointF from, QPointF to, double width, const QColor& color = kPdfRule);
// Text inside a cell: inset 4 pt left and right and `vInset` top and bottom,
// wrapped at words.
void pdfCell(QPainter& painter, const QRectF& cell, const QString& text, const QFont& font,
             const QColor& color, Qt::Alignment align, double vInset = 4);
// The same with the text already laid out for the cell's inner width
// (`layout` not null): drawn without shaping it again.
void pdfCell(QPainter& painter, const QRectF& cell, const PdfTextLayout& layout, const QFont& font,
             const QColor& color, Qt::Alignment align, double vInset = 4);

} // namespace qd
