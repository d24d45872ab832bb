#include "followup/followup_widgets.h"

#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QTextLayout>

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

ClampedText::ClampedText(int maxLines, QWidget* parent)
    : QWidget(parent), m_maxLines(std::max(1, maxLines)), m_color(ui::primaryTextColor())
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ClampedText::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QStringList ClampedText::linesAt(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == m_maxLines - 1) {
            // The last line takes the rest of the text, cut to the width.
            const QString rest = m_text.mid(line.textStart()).simplified();
            lines << fontMetrics().elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ClampedText::heightForWidth(int width) const
{
    return std::max<int>(1, linesAt(width).size()) * fontMetrics().lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text) + 2, fontMetrics().lineSpacing()};
}

QSize ClampedText::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing()};
}

void ClampedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color);
    p.setFont(font());
    int y = 0;
    for (const QString& line : linesAt(width())) {
        p.drawText(QRect(0, y, width(), fontMetrics().lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fontMetrics().lineSpacing();
    }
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

QToolButton* iconButton(const QString& name, char16_t glyph, const QColor& colour, const QString& tip,
                        QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(ui::materialIcon(glyph, colour, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    ui::setKind(button, ui::kind::text);
    return button;
}

FilledBox* newPriceBadge(const QString& name, QWidget* parent)
{
    auto* badge = new FilledBox(ui::tintedSurfaceColor(ui::kOrangeSwatch), parent, 4);
    badge->setObjectName(name);
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(6, 1, 6, 1);
    auto* np = new ColouredText(badge);
    np->setText(QStringLiteral("NP"));
    np->setColor(QColor::fromRgba(ui::kDeepOrange));
    np->setEmphasis(true, 11);
    row->addWidget(np);
    return badge;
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
