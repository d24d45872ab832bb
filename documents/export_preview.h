#pragma once

// The export preview: the quote of the open project on screen, in the blocks
// and order of the quote PDF's body (cover data, items table, totals,
// summaries, signatures), with the print action. A full page pushed over
// the workspace; it rebuilds whenever what it shows changes.

#include "core/ui/navigator.h"
#include "documents/quote_pdf.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

class QScrollArea;
class QToolButton;

namespace qd {

class AppContainer;

// One cell of the preview's items table: the text, its alignment, bold or
// regular, and its inset.
struct PreviewCell {
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool bold = false;
    QMarginsF inset{4, 5, 4, 5};
};
// A cell of a row's own line: near-black type, inset 4 left and right and 5
// above and below.
PreviewCell previewCellText(const QString& text, Qt::Alignment alignment, bool bold = false);

// What a preview block draws, as a list of shapes in its own coordinates.
// Tests read it as what the user sees.
struct PreviewShape {
    enum class Kind { text, fill, frame, line, image };
    Kind kind = Kind::text;
    QRectF rect;
    QString text;
    int font = 0; // index into the block's fonts
    QRgb color = 0;
    int flags = 0;
    double width = 0;  // frame and line width
    double radius = 0; // rounded fills
    QImage image;
    // Which part this is ("cell", "head", "category", ...), and for
    // cells the line's row number and column.
    QString role;
    int row = 0;
    int column = -1;
};

class PreviewCanvas;

// Lays out one block at a width: adds shapes, answers the height used.
class PreviewLayout {
public:
    PreviewLayout(const PreviewCanvas& canvas, QList<PreviewShape>& shapes) : m_canvas(canvas), m_shapes(shapes) {}

    // The height of a text wrapped at words into the width.
    double textHeight(int font, double width, const QString& text) const;
    // The width of a text on one line.
    double textWidth(int font, const QString& text) const;
    // Adds a text; answers its height.
    double text(const QRectF& area, const QString& text, int font, const QColor& color, Qt::Alignment alignment,
                const QString& role, int row = 0, int column = -1);
    // A cell: the text inside its inset, wrapped.
    void cell(const QRectF& rect, const PreviewCell& cell, int font, const QColor& color, const QString& role,
              int row, int column);
    double cellHeight(double width, const PreviewCell& cell, int font) const;
    void fill(const QRectF& rect, const QColor& color, double radius = 0, const QString& role = {});
    void frame(const QRectF& rect, double width, const QColor& color);
    void line(QPointF from, QPointF to, double width, const QColor& color);
    void image(const QRectF& rect, const QImage& image, const QString& role);

private:
    const PreviewCanvas& m_canvas;
    QList<PreviewShape>& m_shapes;
};

// A block of the preview drawn from its shapes; its height follows its
// width. Only the shapes inside the exposed area are painted.
class PreviewCanvas : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<double(PreviewLayout& layout, double width)>;

    PreviewCanvas(QList<QFont> fonts, Builder builder, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The shapes at the current width.
    const QList<PreviewShape>& shapes() const;
    const QList<QFont>& fonts() const { return m_fonts; }
    // The texts of the shapes with that role, in drawing order.
    QStringList texts(const QString& role) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutFor(int width) const;

    QList<QFont> m_fonts;
    Builder m_builder;
    mutable int m_width = -1;
    mutable int m_height = 0;
    mutable QList<PreviewShape> m_shapes;
};

// The items table of a document as the preview draws it: the heads, then a
// block per item.
PreviewCanvas* createPreviewRowsTable(std::shared_ptr<const ExportDocument> document, CurrencyType currency,
                                     const Translations& translations, const QFont& base, QWidget* parent = nullptr);

// The preview page. It has no state of its own: every build reads the open
// project's configuration, estimate rows, signatures, margin, second tax
// and the translations from the container, and any change of them builds
// it again.
class ExportPreviewScreen : public ui::Page {
    Q_OBJECT
public:
    explicit ExportPreviewScreen(AppContainer& container, QWidget* parent = nullptr);

    // The export button's action: prints the quote of the last build
    // through the print service; a failure shows "pdfExportFailed" while
    // the page exists.
    void printQuote();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* buildBody(const QuotePdfInput& input);

    AppContainer& m_container;
    QuotePdfInput m_input;
    QWidget* m_bar = nullptr;
    QWidget* m_body = nullptr;
    bool m_rebuildPending = false;
    bool m_printing = false;
};

// The open project's quote as the holders hold it now: configuration,
// estimate rows, signatures, translations, margin, second tax, the clock's
// now.
QuotePdfInput openProjectQuoteInput(AppContainer& container);

// Pushes the preview over the window's pages (slide-up, full screen) and
// answers when it is closed.
QCoro::Task<> openExportPreview(QWidget* screen, AppContainer& container);

} // namespace qd
