/*
 * Paints a row of currency chips with a white highlight that slides to the chosen one. chipRect is
 * the common source of geometry for the size hint, the painting and the hit test, so these stay in
 * step. A mouse release inside a chip calls setCurrent, which animates m_highlightX, and then
 * reports through m_onChanged; setCurrent called from outside moves the highlight without
 * reporting.
 */
#include "core/ui/currency_selector.h"

#include "core/ui/colors.h"
#include "core/ui/page_route.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace qd::ui {

namespace {
constexpr int kInnerMargin = 2;
constexpr int kChipPaddingX = 10;
constexpr int kChipHeight = 26;
} // namespace

CurrencySelector::CurrencySelector(CurrencyType current, std::function<void(CurrencyType)> onChanged, QWidget* parent)
    : QWidget(parent), m_current(current), m_onChanged(std::move(onChanged)), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("currencySelector"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_highlightX = v.toReal();
        update();
    });
    // Set directly, so the first paint shows the highlight already in place.
    m_highlightX = chipRect(current).x();
}

QFont CurrencySelector::chipFont() const
{
    QFont f = font();
    f.setPointSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

QRect CurrencySelector::chipRect(CurrencyType currency) const
{
    const QFontMetrics fm(chipFont());
    // Each chip starts where the one before ends, so its place depends on the label widths before
    // it. A first label 30 wide gives a chip 50 wide at x 2, and the next starts at 52.
    int x = kInnerMargin;
    for (CurrencyType c : kCurrencyTypes) {
        const int w = fm.horizontalAdvance(currencyLabel(c)) + 2 * kChipPaddingX;
        if (c == currency)
            return QRect(x, kInnerMargin, w, kChipHeight);
        x += w;
    }
    // A currency that is not in kCurrencyTypes gets a null rectangle.
    return {};
}

QSize CurrencySelector::sizeHint() const
{
    // This covers the whole row only while usd is the last entry of kCurrencyTypes. QRect::right()
    // is x + width - 1, hence the + 1 below.
    const QRect last = chipRect(CurrencyType::usd);
    return QSize(last.right() + 1 + kInnerMargin, kChipHeight + 2 * kInnerMargin);
}

void CurrencySelector::setCurrent(CurrencyType currency)
{
    if (currency == m_current)
        return;
    // Changes at once, so the text colours and the highlight's width switch immediately and only
    // its left edge slides.
    m_current = currency;
    m_animation->stop();
    const int duration = scaledDuration(200);
    if (duration <= 0) {
        m_highlightX = chipRect(currency).x();
        update();
        return;
    }
    // Starts from where the highlight stands now, so a new choice in mid-slide causes no jump.
    m_animation->setStartValue(m_highlightX);
    m_animation->setEndValue(qreal(chipRect(currency).x()));
    m_animation->setDuration(duration);
    m_animation->start();
}

void CurrencySelector::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, qRound(255 * 0.12)));
    p.drawRoundedRect(rect(), 8, 8);

    const QRect target = chipRect(m_current);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(m_highlightX, target.y(), target.width(), target.height()), 6, 6);

    p.setFont(chipFont());
    for (CurrencyType c : kCurrencyTypes) {
        QColor text = Qt::white;
        // The chip is white in both themes: the accent drawn on white (the
        // dark theme's light blue is unreadable there).
        if (c == m_current)
            text = themeColours(false).accent;
        else
            text.setAlphaF(0.7f);
        p.setPen(text);
        p.drawText(chipRect(c), Qt::AlignCenter, currencyLabel(c));
    }
}

void CurrencySelector::mouseReleaseEvent(QMouseEvent* event)
{
    for (CurrencyType c : kCurrencyTypes) {
        if (chipRect(c).contains(event->position().toPoint())) {
            // Comes before the callback, so current() already answers the new currency inside it.
            setCurrent(c);
            if (m_onChanged)
                m_onChanged(c);
            return;
        }
    }
}

} // namespace qd::ui
