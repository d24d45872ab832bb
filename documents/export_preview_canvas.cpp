// The export preview's drawing model: the layout that turns a block into
// shapes, the canvas that paints them, and the block fonts.

#include "documents/export_preview_canvas.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace qd {

namespace preview {

namespace {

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
    return PreviewCell{text, alignment, bold, QMarginsF(4, 5, 4, 5)};
}

namespace {
constexpr int kWrap = Qt::TextWordWrap;
}

double PreviewLayout::textHeight(int font, double width, const QString& text) const
{
    const QFontMetricsF metrics(m_canvas.fonts()[font]);
    if (text.isEmpty() || (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width - 1))
        return std::ceil(metrics.height());
    return std::ceil(metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e7), kWrap, text).height());
}

double PreviewLayout::textWidth(int font, const QString& text) const
{
    return std::ceil(QFontMetricsF(m_canvas.fonts()[font]).horizontalAdvance(text)) + 1;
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
    m_shapes.append(std::move(s));
    return rect.height();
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
    m_shapes.append(std::move(s));
}

void PreviewLayout::frame(const QRectF& rect, double width, const QColor& color)
{
    PreviewShape s;
    s.kind = PreviewShape::Kind::frame;
    s.rect = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    s.width = width;
    s.color = color.rgba();
    m_shapes.append(std::move(s));
}

void PreviewLayout::line(QPointF from, QPointF to, double width, const QColor& color)
{
    PreviewShape s;
    s.kind = PreviewShape::Kind::line;
    s.rect = QRectF(from, to);
    s.width = width;
    s.color = color.rgba();
    m_shapes.append(std::move(s));
}

void PreviewLayout::image(const QRectF& rect, const QImage& image, const QString& role)
{
    PreviewShape s;
    s.kind = PreviewShape::Kind::image;
    s.rect = rect;
    s.image = image;
    s.role = role;
    m_shapes.append(std::move(s));
}

PreviewCanvas::PreviewCanvas(QList<QFont> fonts, Builder builder, QWidget* parent)
    : QWidget(parent), m_fonts(std::move(fonts)), m_builder(std::move(builder))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PreviewCanvas::layoutFor(int width) const
{
    if (width == m_width)
        return;
    m_width = width;
    m_shapes.clear();
    PreviewLayout layout(*this, m_shapes);
    m_height = int(std::ceil(m_builder(layout, width)));
}

int PreviewCanvas::heightForWidth(int width) const
{
    layoutFor(width);
    return m_height;
}

QSize PreviewCanvas::sizeHint() const
{
    const int w = m_width > 0 ? m_width : 600;
    return QSize(w, heightForWidth(w));
}

const QList<PreviewShape>& PreviewCanvas::shapes() const
{
    layoutFor(width());
    return m_shapes;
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
    for (const PreviewShape& s : shapes()) {
        if (!s.rect.normalized().adjusted(-1, -1, 1, 1).intersects(exposed))
            continue;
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
            p.drawLine(s.rect.topLeft(), s.rect.bottomRight());
            break;
        case PreviewShape::Kind::image:
            p.drawImage(s.rect, s.image);
            break;
        }
    }
}

} // namespace qd
