// The export preview's drawing model: the layout that turns a block into
// shapes, the canvas that paints them, and the block fonts.

#include "documents/export_preview_canvas.h"

#include <QFutureWatcher>
#include <QPaintEvent>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace qd {

namespace preview {

namespace {

// Turns content into lists of shapes and paints them. With a builder, the whole content is laid
// out at a width and its shapes are kept in m_laid. With blocks, painting relies on the bottoms
// kept in m_heights and lays out again just the blocks that reach the exposed area. A long table
// is measured in part at once and the rest by a worker, which hands its bottoms back to the UI
// thread, where the maps are read and written. A block's layout function must therefore be able to
// run on both threads and give the same y on each.
QFont sized(QFont base, int pixels, QFont::Weight weight = QFont::Normal, bool italic = false, double spacing = 0)
{
    base.setPixelSize(pixels);
    base.setWeight(weight);
    base.setItalic(italic);
    if (spacing != 0)
        base.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return base;
}

} // namespace

QList<QFont> previewFonts(const QFont& base)
{
    // Layout code picks fonts by their place in this list, through constants such as fCell, so the
    // order here has to match them.
    return {sized(base, 11),
            sized(base, 11, QFont::Bold),
            sized(base, 10, QFont::Normal, true),
            sized(base, 11, QFont::Bold, false, 1.2),
            sized(base, 20, QFont::Bold),
            sized(base, 12),
            sized(base, 13, QFont::Bold, false, 1.5),
            sized(base, 12, QFont::DemiBold),
            sized(base, 12),
            sized(base, 12),
            sized(base, 13, QFont::Bold, false, 1),
            sized(base, 18, QFont::Bold),
            sized(base, 13, QFont::Bold),
            sized(base, 10, QFont::Bold, false, 1),
            sized(base, 12, QFont::DemiBold),
            sized(base, 10)};
}

} // namespace preview

// ----- cells and canvas -------------------------------------------------------

PreviewCell previewCellText(const QString& text, Qt::Alignment alignment, bool bold)
{
    // The 4 px at the sides are counted in kPad in itemColumns; widening them here alone would
    // make the widest figures wrap.
    return PreviewCell{text, alignment, bold, QMarginsF(4, 5, 4, 5)};
}

namespace {
// Measuring and painting share this flag; if they differed, texts could break at other places than
// their measured heights allow for.
constexpr int kWrap = Qt::TextWordWrap;
}

PreviewLayout::PreviewLayout(const PreviewCanvas& canvas, QList<PreviewShape>& shapes)
    : m_fonts(canvas.fonts()), m_shapes(&shapes)
{
}

void PreviewLayout::add(PreviewShape&& shape)
{
    // Without a list the layout only measures: the shape is dropped and the callers still get
    // their heights.
    if (m_shapes)
        m_shapes->append(std::move(shape));
}

double PreviewLayout::textHeight(int font, double width, const QString& text) const
{
    const QFontMetricsF metrics(m_fonts[font]);
    // A text without a line break that fits with a pixel to spare takes one line and skips the
    // full layout below. An empty text counts as a line too, so a row of empty cells keeps its
    // height.
    if (text.isEmpty() || (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width - 1))
        return std::ceil(metrics.height());
    // Insets can leave a width of zero or less, so it is raised to at least 1.
    return std::ceil(metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e7), kWrap, text).height());
}

double PreviewLayout::textWidth(int font, const QString& text) const
{
    // The extra pixel matches the one textHeight keeps back: 57.2 becomes 59, and 57.2 fits within
    // 58, so the text stays on one line.
    return std::ceil(QFontMetricsF(m_fonts[font]).horizontalAdvance(text)) + 1;
}

double PreviewLayout::text(const QRectF& area, const QString& text, int font, const QColor& color,
                           Qt::Alignment alignment, const QString& role, int row, int column)
{
    QRectF rect = area;
    if (rect.height() <= 0)
        rect.setHeight(textHeight(font, rect.width(), text));
    PreviewShape s;
    s.kind = PreviewShape::Kind::text;
    s.rect = rect;
    s.text = text;
    s.font = font;
    s.color = color.rgba();
    s.flags = int(alignment) | kWrap;
    s.role = role;
    s.row = row;
    s.column = column;
    add(std::move(s));
    return rect.height();
}

double PreviewLayout::textLine(const QRectF& area, const QString& text, int font, const QColor& color,
                               Qt::Alignment alignment, const QString& role)
{
    const QFontMetricsF metrics(m_fonts[font]);
    PreviewShape s;
    s.kind = PreviewShape::Kind::text;
    s.rect = area;
    if (s.rect.height() <= 0)
        s.rect.setHeight(std::ceil(metrics.height()));
    // Cut with an ellipsis when too wide, so texts() answers the shortened text as well.
    s.text = metrics.horizontalAdvance(text) <= area.width() ? text : metrics.elidedText(text, Qt::ElideRight, area.width());
    s.font = font;
    s.color = color.rgba();
    s.flags = int(alignment) | Qt::TextSingleLine;
    s.role = role;
    const double height = s.rect.height();
    add(std::move(s));
    return height;
}

double PreviewLayout::cellHeight(double width, const PreviewCell& cell, int font) const
{
    return textHeight(font, width - cell.inset.left() - cell.inset.right(), cell.text) + cell.inset.top() +
           cell.inset.bottom();
}

void PreviewLayout::cell(const QRectF& rect, const PreviewCell& c, int font, const QColor& color, const QString& role,
                         int row, int column)
{
    text(rect.marginsRemoved(c.inset), c.text, c.bold && font == preview::fCell ? preview::fCellBold : font, color, c.alignment, role,
         row, column);
}

void PreviewLayout::fill(const QRectF& rect, const QColor& color, double radius, const QString& role)
{
    PreviewShape s;
    s.kind = PreviewShape::Kind::fill;
    s.rect = rect;
    s.color = color.rgba();
    s.radius = radius;
    s.role = role;
    add(std::move(s));
}

void PreviewLayout::frame(const QRectF& rect, double width, const QColor& color)
{
    PreviewShape s;
    s.kind = PreviewShape::Kind::frame;
    // Drawn half a pen width inside, so the stroke stays within rect: 1 px on 0 to 100 runs along
    // 0.5 to 99.5.
    s.rect = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    s.width = width;
    s.color = color.rgba();
    add(std::move(s));
}

void PreviewLayout::line(QPointF from, QPointF to, double width, const QColor& color)
{
    PreviewShape s;
    s.kind = PreviewShape::Kind::line;
    s.rect = QRectF(from, to);
    s.width = width;
    s.color = color.rgba();
    add(std::move(s));
}

void PreviewLayout::image(const QRectF& rect, const QImage& image, const QString& role)
{
    PreviewShape s;
    s.kind = PreviewShape::Kind::image;
    s.rect = rect;
    s.image = image;
    s.role = role;
    add(std::move(s));
}

namespace {

// Up to this many blocks are measured at once on the UI thread; beyond it
// the first screenful is (a tall screen's worth), and a worker measures the
// rest. Each is a few milliseconds of the UI thread.
constexpr int kBlocksMeasuredAtOnce = 60;
constexpr double kPixelsMeasuredAtOnce = 1500;
// Widths whose heights are kept (a resize asks for a few).
constexpr std::size_t kWidthsKept = 4;

QSizePolicy heightForWidthPolicy()
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    return policy;
}

} // namespace

PreviewCanvas::PreviewCanvas(QList<QFont> fonts, Builder builder, QWidget* parent)
    : QWidget(parent), m_fonts(std::move(fonts)), m_builder(std::move(builder))
{
    setSizePolicy(heightForWidthPolicy());
}

// m_builder stays empty, and that is how the other methods tell a canvas of blocks from one built
// whole.
PreviewCanvas::PreviewCanvas(QList<QFont> fonts, PreviewBlocks blocks, QWidget* parent)
    : QWidget(parent), m_fonts(std::move(fonts)), m_blocks(std::move(blocks))
{
    setSizePolicy(heightForWidthPolicy());
}

PreviewCanvas::~PreviewCanvas()
{
    // Workers are told to stop but not waited for: they hold shared copies of this flag and copies
    // of what they need, and capture nothing of the canvas itself.
    m_cancel->store(true);
}

double PreviewCanvas::Heights::bottom(int index) const
{
    // Index -1 gives 0, the top of the first block.
    if (index < 0 || bottoms.isEmpty())
        return 0;
    if (index < bottoms.size())
        return bottoms[index];
    // Past the measured blocks the mean stands in: with 40 blocks measured down to 1500 and a mean
    // of 37, index 44 gives 1500 + 37 * 5 = 1685.
    return bottoms.last() + mean * (index - bottoms.size() + 1);
}

double PreviewCanvas::Heights::total(int count) const
{
    return bottom(count - 1);
}

const PreviewCanvas::Heights& PreviewCanvas::heightsFor(int width) const
{
    if (const auto found = m_heights.find(width); found != m_heights.end()) {
        // A width measured in part earlier, before the canvas had it, gets its worker now.
        if (!found->second.complete && width == this->width())
            measureOffThread(width);
        return found->second;
    }
    Heights heights;
    PreviewLayout measure(m_fonts, nullptr);
    const int count = m_blocks.count;
    const bool all = count <= kBlocksMeasuredAtOnce;
    double y = 0;
    for (int i = 0; i < count && (all || y < kPixelsMeasuredAtOnce); ++i) {
        y = m_blocks.layout(measure, y, width, i);
        heights.bottoms.append(y);
    }
    heights.complete = heights.bottoms.size() == count;
    if (!heights.complete) {
        // The first block is the table's head: the mean is the items'.
        const qsizetype items = heights.bottoms.size() - 1;
        // A head of 30 and 50 items down to 1530 give a mean of 30. With the head alone measured,
        // its height stands in.
        heights.mean = items > 0 ? (y - heights.bottoms.first()) / double(items) : y;
    }
    if (m_heights.size() >= kWidthsKept) {
        for (auto it = m_heights.begin(); it != m_heights.end(); ++it) {
            // One other width makes room, and its worker is told to stop; the canvas's own width
            // stays.
            if (it->first != this->width()) {
                if (it->second.stop)
                    it->second.stop->store(true);
                m_heights.erase(it);
                break;
            }
        }
    }
    const Heights& stored = m_heights.emplace(width, std::move(heights)).first->second;
    // Only the width the table has is worth a worker; the layout asks for
    // others on its way there.
    if (!stored.complete && width == this->width())
        measureOffThread(width);
    return stored;
}

void PreviewCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_builder)
        return;
    const int w = width();
    // Workers for widths just passed through are stopped, and heightsFor then starts one for the
    // new width if it needs it.
    for (auto& [measured, heights] : m_heights)
        if (measured != w && heights.stop)
            heights.stop->store(true);
    heightsFor(w);
}

void PreviewCanvas::measureOffThread(int width) const
{
    const auto found = m_heights.find(width);
    // One running worker per width is enough; one already told to stop may be replaced.
    if (found == m_heights.end() || found->second.complete ||
        (found->second.stop && !found->second.stop->load()))
        return;
    // Each worker has its own flag, which also identifies it: a stopped one that ends late finds
    // another flag in the entry and leaves it alone.
    const auto stop = std::make_shared<std::atomic_bool>(false);
    found->second.stop = stop;
    auto* self = const_cast<PreviewCanvas*>(this);
    auto* watcher = new QFutureWatcher<QList<double>>(self);
    ++self->m_workers;
    // With self as context this runs on the canvas's own thread, so m_heights needs no lock, and
    // it is not called once the canvas is gone.
    connect(watcher, &QFutureWatcherBase::finished, self, [self, watcher, width, stop] {
        --self->m_workers;
        const QList<double> bottoms = watcher->result();
        watcher->deleteLater();
        if (bottoms.size() != self->m_blocks.count) {
            // Stopped: another worker may take this width up again.
            if (const auto it = self->m_heights.find(width); it != self->m_heights.end() && it->second.stop == stop)
                it->second.stop.reset();
            return;
        }
        Heights& heights = self->m_heights[width];
        heights.bottoms = bottoms;
        heights.complete = true;
        heights.mean = 0;
        heights.stop.reset();
        emit self->heightChanged();
        self->update();
    });
    // Fonts of the worker's own: copies would share the font engines the
    // UI thread caches in them.
    QList<QFont> fonts;
    for (const QFont& font : m_fonts) {
        QFont own = font;
        // Flipping the kerning and putting it back leaves the look as it was, but makes the copy
        // detach from the font it shares data with.
        own.setKerning(!font.kerning());
        own.setKerning(font.kerning());
        fonts.append(own);
    }
    const auto layout = m_blocks.layout;
    const int count = m_blocks.count;
    const std::shared_ptr<std::atomic_bool> cancel = m_cancel;
    watcher->setFuture(QtConcurrent::run([fonts, layout, count, width, cancel, stop] {
        QList<double> bottoms;
        bottoms.reserve(count);
        PreviewLayout measure(fonts, nullptr);
        double y = 0;
        for (int i = 0; i < count; ++i) {
            // Looked at before each block, so a stop takes effect after one block at most. The
            // empty list tells the handler that the measuring was given up.
            if (cancel->load(std::memory_order_relaxed) || stop->load(std::memory_order_relaxed))
                return QList<double>();
            y = layout(measure, y, width, i);
            bottoms.append(y);
        }
        return bottoms;
    }));
}

bool PreviewCanvas::layoutPending() const
{
    return m_workers > 0;
}

const PreviewCanvas::Laid& PreviewCanvas::layoutFor(int width) const
{
    m_width = width;
    if (const auto found = m_laid.find(width); found != m_laid.end())
        return found->second;
    // A table laid out whole is kept at one width only.
    if (m_laid.size() >= (m_builder ? kWidthsKept : 1)) {
        // Gives up a width other than the canvas's own when there is one.
        const auto other = std::find_if(m_laid.begin(), m_laid.end(),
                                        [this](const auto& laid) { return laid.first != this->width(); });
        m_laid.erase(other != m_laid.end() ? other : m_laid.begin());
    }
    Laid& laid = m_laid[width];
    PreviewLayout layout(*this, laid.shapes);
    if (m_builder) {
        laid.height = int(std::ceil(m_builder(layout, width)));
        return laid;
    }
    double y = 0;
    for (int i = 0; i < m_blocks.count; ++i)
        y = m_blocks.layout(layout, y, width, i);
    laid.height = int(std::ceil(y));
    return laid;
}

int PreviewCanvas::heightForWidth(int width) const
{
    // While a table is measured in part this is an estimate, put right when the worker is done.
    if (!m_builder)
        return int(std::ceil(heightsFor(width).total(m_blocks.count)));
    return layoutFor(width).height;
}

QSize PreviewCanvas::sizeHint() const
{
    // A table laid out block by block is given its size (scroll areas ask
    // for a hint on every change): a hint at a width it does not have would
    // measure it there.
    if (!m_builder)
        return size();
    const int w = m_width > 0 ? m_width : 600;
    return QSize(w, heightForWidth(w));
}

const QList<PreviewShape>& PreviewCanvas::shapes() const
{
    // For a canvas of blocks this lays out the whole table; painting such a canvas does not come
    // through here.
    return layoutFor(width()).shapes;
}

QStringList PreviewCanvas::texts(const QString& role) const
{
    QStringList out;
    for (const PreviewShape& s : shapes())
        if (s.kind == PreviewShape::Kind::text && s.role == role)
            out.append(s.text);
    return out;
}

void PreviewCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF exposed = QRectF(event->rect()).adjusted(-2, -2, 2, 2);
    if (!m_builder) {
        paintBlocks(p, exposed);
        return;
    }
    // normalized() and the extra pixel let level and upright lines pass: intersects() is false for
    // a rect without area.
    for (const PreviewShape& s : shapes())
        if (s.rect.normalized().adjusted(-1, -1, 1, 1).intersects(exposed))
            paintShape(p, s);
}

void PreviewCanvas::paintBlocks(QPainter& painter, const QRectF& exposed)
{
    const int w = width();
    const int count = m_blocks.count;
    if (count == 0)
        return;
    const Heights& heights = heightsFor(w);
    // The first block whose bottom reaches the exposed area.
    const double from = exposed.top() - 2;
    int first = 0;
    if (heights.bottoms.isEmpty() || from < heights.bottoms.last()) {
        // The first bottom past from: with bottoms 30, 60 and 90, from 60 gives block 2.
        first = int(std::upper_bound(heights.bottoms.cbegin(), heights.bottoms.cend(), from) - heights.bottoms.cbegin());
    } else {
        // Below the measured part the mean picks the block: with 40 blocks down to 1500, a mean of
        // 37 and from 1610, 2.97 rounds down to 2 and gives block 42, which runs from 1574 to
        // 1611.
        const double past = heights.mean > 0 ? (from - heights.bottoms.last()) / heights.mean : 0;
        first = int(std::min<double>(count - 1, heights.bottoms.size() + std::floor(past)));
    }
    first = std::clamp(first, 0, count - 1);
    QList<PreviewShape> shapes;
    PreviewLayout layout(m_fonts, &shapes);
    // Starts where the block before ends, an estimate beyond the measured ones, and goes on until
    // a block ends below the exposed area.
    double y = heights.bottom(first - 1);
    for (int i = first; i < count && y <= exposed.bottom() + 2; ++i)
        y = m_blocks.layout(layout, y, w, i);
    for (const PreviewShape& s : shapes)
        if (s.rect.normalized().adjusted(-1, -1, 1, 1).intersects(exposed))
            paintShape(painter, s);
}

void PreviewCanvas::paintShape(QPainter& p, const PreviewShape& s) const
{
    switch (s.kind) {
    case PreviewShape::Kind::text:
        p.setFont(m_fonts[s.font]);
        p.setPen(QColor::fromRgba(s.color));
        p.drawText(s.rect, s.flags, s.text);
        break;
    case PreviewShape::Kind::fill:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(s.color));
        if (s.radius > 0)
            p.drawRoundedRect(s.rect, s.radius, s.radius);
        else
            p.drawRect(s.rect);
        p.setBrush(Qt::NoBrush);
        break;
    case PreviewShape::Kind::frame:
        p.setPen(QPen(QColor::fromRgba(s.color), s.width));
        p.setBrush(Qt::NoBrush);
        p.drawRect(s.rect);
        break;
    case PreviewShape::Kind::line:
        p.setPen(QPen(QColor::fromRgba(s.color), s.width, Qt::SolidLine, Qt::FlatCap));
        // The corners give back the two ends as line() stored them, also when the line runs up or
        // left.
        p.drawLine(s.rect.topLeft(), s.rect.bottomRight());
        break;
    case PreviewShape::Kind::image:
        p.drawImage(s.rect, s.image);
        break;
    }
}

} // namespace qd
