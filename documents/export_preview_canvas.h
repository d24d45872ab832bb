#pragma once

// The drawing model of the export preview: the shapes a block is laid out
// into, the layout that adds them, the canvas widget that paints them and
// the fonts every block draws with, by index.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace qd {

namespace preview {

// The fonts of every block, by index.
enum Font {
    fCell,
    fCellBold,
    fMeasure,
    fCategory,
    fBannerTitle,
    fBannerSubtitle,
    fInfoTitle,
    fInfoLabel,
    fInfoValue,
    fTotalsLine,
    fGrandLabel,
    fGrandValue,
    fSummaryTitle,
    fSignatureTitle,
    fSignatureFirst,
    fSignatureOther,
};

// The fonts above, made from the page's font.
QList<QFont> previewFonts(const QFont& base);

} // namespace preview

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
    PreviewLayout(const PreviewCanvas& canvas, QList<PreviewShape>& shapes);
    // Without shapes it only measures: every call answers its height and
    // adds nothing.
    PreviewLayout(const QList<QFont>& fonts, QList<PreviewShape>* shapes) : m_fonts(fonts), m_shapes(shapes) {}

    // The height of a text wrapped at words into the width.
    double textHeight(int font, double width, const QString& text) const;
    // The width of a text on one line.
    double textWidth(int font, const QString& text) const;
    // Adds a text; answers its height.
    double text(const QRectF& area, const QString& text, int font, const QColor& color, Qt::Alignment alignment,
                const QString& role, int row = 0, int column = -1);
    // Adds a text kept on one line, elided if the area cannot hold it;
    // answers its height.
    double textLine(const QRectF& area, const QString& text, int font, const QColor& color, Qt::Alignment alignment,
                    const QString& role);
    // A cell: the text inside its inset, wrapped.
    void cell(const QRectF& rect, const PreviewCell& cell, int font, const QColor& color, const QString& role,
              int row, int column);
    double cellHeight(double width, const PreviewCell& cell, int font) const;
    void fill(const QRectF& rect, const QColor& color, double radius = 0, const QString& role = {});
    void frame(const QRectF& rect, double width, const QColor& color);
    void line(QPointF from, QPointF to, double width, const QColor& color);
    void image(const QRectF& rect, const QImage& image, const QString& role);

private:
    void add(PreviewShape&& shape);

    const QList<QFont>& m_fonts;
    QList<PreviewShape>* m_shapes;
};

// A canvas laid out block by block, top to bottom: only the blocks in view
// are laid out to be painted, and their heights are measured once per width.
struct PreviewBlocks {
    int count = 0;
    // Lays out block `index` with its top at y; answers the y under it.
    // Also called off the UI thread to measure, so it reads only values it
    // holds.
    std::function<double(PreviewLayout& layout, double y, double width, int index)> layout;
};

// A block of the preview drawn from its shapes; its height follows its
// width. Only the shapes inside the exposed area are painted.
class PreviewCanvas : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<double(PreviewLayout& layout, double width)>;

    PreviewCanvas(QList<QFont> fonts, Builder builder, QWidget* parent = nullptr);
    PreviewCanvas(QList<QFont> fonts, PreviewBlocks blocks, QWidget* parent = nullptr);
    ~PreviewCanvas() override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The shapes at the current width.
    const QList<PreviewShape>& shapes() const;
    const QList<QFont>& fonts() const { return m_fonts; }
    // The texts of the shapes with that role, in drawing order.
    QStringList texts(const QString& role) const;
    // Whether a layout is still being worked out off the UI thread.
    bool layoutPending() const;

signals:
    // The height at some width became known after it was first answered.
    void heightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The blocks' bottoms at one width: all of them once measured, else the
    // first few, the rest estimated from their mean while a worker measures.
    struct Heights {
        QList<double> bottoms;
        bool complete = false;
        // Set while a worker measures this width; raised to stop it.
        std::shared_ptr<std::atomic_bool> stop;
        double mean = 0;
        double bottom(int index) const;
        double total(int count) const;
    };

    // The shapes and height at a width: a few widths are kept, as the
    // layouts around ask for more than one on their way to a size.
    struct Laid {
        int height = 0;
        QList<PreviewShape> shapes;
    };
    const Laid& layoutFor(int width) const;
    const Heights& heightsFor(int width) const;
    void measureOffThread(int width) const;
    void paintBlocks(QPainter& painter, const QRectF& exposed);
    void paintShape(QPainter& painter, const PreviewShape& shape) const;

    QList<QFont> m_fonts;
    Builder m_builder;
    PreviewBlocks m_blocks;
    mutable int m_width = -1;
    mutable std::map<int, Laid> m_laid;
    mutable std::map<int, Heights> m_heights;
    int m_workers = 0;
    std::shared_ptr<std::atomic_bool> m_cancel = std::make_shared<std::atomic_bool>(false);
};

} // namespace qd
