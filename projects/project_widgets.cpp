/*
 * Draws the status pill and the square icon button by hand with QPainter. The pill keeps a
 * ProjectStatusLabel that setStatus replaces; size, background and text are derived from it on
 * demand. The button takes its colours from the danger flag while painting and hands clicks to the
 * callback given at construction.
 */
#include "projects/project_widgets.h"

#include "core/guard.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"

#include <QPainter>

namespace qd {

namespace {
constexpr int kChipPaddingX = 10;
constexpr int kChipPaddingY = 4;
constexpr qreal kChipBackgroundOpacity = 0.12;
} // namespace

ProjectStatusChip::ProjectStatusChip(const ConfigDraft& draft, const Translations& translations, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("projectStatusChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStatus(draft, translations);
}

void ProjectStatusChip::setStatus(const ConfigDraft& draft, const Translations& translations)
{
    m_label = projectStatusLabel(draft, translations);
    setAccessibleName(m_label.text);
    // The new text can have another width, so the layout has to ask for sizeHint again; update
    // alone would repaint at the old size.
    updateGeometry();
    update();
}

QColor ProjectStatusChip::background() const
{
    QColor c = m_label.color;
    c.setAlphaF(kChipBackgroundOpacity);
    return c;
}

QFont ProjectStatusChip::chipFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize ProjectStatusChip::sizeHint() const
{
    // Measured with the font that paintEvent uses; a text 50 wide and 15 high gives 70 x 23.
    const QFontMetrics fm(chipFont());
    return {fm.horizontalAdvance(m_label.text) + 2 * kChipPaddingX, fm.height() + 2 * kChipPaddingY};
}

void ProjectStatusChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pill stays at its hinted size in the top left corner when the widget is larger, and is
    // cut to the widget when it is smaller.
    const QRectF pill = QRectF(QPointF(0, 0), QSizeF(sizeHint())).intersected(QRectF(rect()));
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setFont(chipFont());
    p.setPen(m_label.color);
    p.drawText(pill, Qt::AlignCenter, m_label.text);
}

ProjectActionButton::ProjectActionButton(char16_t glyph, const QString& tooltip, std::function<void()> onPressed,
                                         bool danger, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_danger(danger)
{
    setObjectName(QStringLiteral("projectActionButton"));
    setFixedSize(40, 40);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    // An empty callback is allowed: the click then does nothing.
    connect(this, &QAbstractButton::clicked, this, guardedSlot([onPressed = std::move(onPressed)](bool) {
                if (onPressed)
                    onPressed();
            }));
}

QColor ProjectActionButton::foreground() const
{
    return m_danger ? QColor::fromRgba(ui::kErrorRed) : ui::secondaryTextColor();
}

void ProjectActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor outline = m_danger ? QColor::fromRgba(ui::kErrorRed) : ui::borderColor();
    if (isDown() || underMouse()) {
        QColor fill = foreground();
        fill.setAlphaF(isDown() ? 0.16 : 0.08);
        p.setBrush(fill);
    } else {
        p.setBrush(Qt::NoBrush);
    }
    p.setPen(QPen(outline, 1));
    // Half a pixel of inset keeps the 1-pixel outline inside the widget: at 40 x 40 its centre
    // line runs from 0.5 to 39.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const int iconSize = 20;
    ui::materialIcon(m_glyph, foreground(), iconSize)
        .paint(&p, QRect((width() - iconSize) / 2, (height() - iconSize) / 2, iconSize, iconSize));
}

} // namespace qd
