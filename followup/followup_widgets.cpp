#include "followup/followup_widgets.h"

#include "core/ui/colors.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace qd {

FilledBox::FilledBox(QColor fill, QWidget* parent, int radius) : QFrame(parent), m_fill(fill), m_radius(radius) {}

void FilledBox::setFill(QColor fill)
{
    m_fill = fill;
    update();
}

void FilledBox::setBorder(std::optional<QColor> border)
{
    m_border = border;
    update();
}

void FilledBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(m_border ? QPen(*m_border, 1) : Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(box, m_radius, m_radius);
}

ColouredText::ColouredText(QWidget* parent) : QWidget(parent), m_color(ui::primaryTextColor())
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

void ColouredText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ColouredText::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ColouredText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ColouredText::setEmphasis(bool bold, int pixelSize)
{
    QFont f = font();
    f.setBold(bold);
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    setFont(f);
    updateGeometry();
}

QSize ColouredText::sizeHint() const
{
    // The font is read when asked: the style sheet may change it when the
    // widget is polished.
    return {fontMetrics().horizontalAdvance(m_text) + 2, fontMetrics().height()};
}

QSize ColouredText::minimumSizeHint() const
{
    return sizeHint();
}

void ColouredText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color);
    p.drawText(rect(), int(m_alignment), m_text);
}

ProgressLine::ProgressLine(int height, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressLine::setProgress(double share, QColor fill, QColor track)
{
    m_share = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
    m_fill = fill;
    m_track = track;
    update();
}

void ProgressLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal r = height() / 2.0;
    p.setBrush(m_track);
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (m_share > 0) {
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(0, 0, std::max(height() * 1.0, width() * m_share), height()), r, r);
    }
}

QColor outlineColor()
{
    QColor c = ui::borderColor();
    c.setAlphaF(c.alphaF() * 0.5);
    return c;
}

QScrollArea* verticalList(const QString& name, QWidget* parent)
{
    auto* list = new QScrollArea(parent);
    list->setObjectName(name);
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

QVBoxLayout* replaceListContent(QScrollArea* list, const QString& name, int spacing)
{
    if (QWidget* old = list->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    auto* content = new QWidget;
    content->setObjectName(name);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(spacing);
    list->setWidget(content);
    return column;
}

} // namespace qd
