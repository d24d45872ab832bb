/*
 * Draws an arc whose start angle is driven by a looping animation. Each step stores the angle and
 * asks for a repaint, while the show and hide events start and stop the animation.
 */
#include "core/ui/spinner.h"

#include "core/ui/colors.h"

#include <QPainter>
#include <QVariantAnimation>

namespace qd::ui {

Spinner::Spinner(QWidget* parent) : Spinner(QColor::fromRgba(kPrimaryBlue), kDefaultDiameter, parent) {}

Spinner::Spinner(QColor color, int diameter, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_diameter(diameter), m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    // One turn takes 900 ms and the loop count of -1 repeats it until stop(). 360 and 0 degrees
    // draw the same arc, so the restart is not seen.
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toDouble();
        update();
    });
}

void Spinner::setColor(const QColor& color)
{
    m_color = color;
    update();
}

bool Spinner::isSpinning() const { return m_spin->state() == QAbstractAnimation::Running; }

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A diameter of 36 gives a pen of 4; one of 12 would give 1.33 and is raised to 2.
    const qreal pen = std::max(2.0, m_diameter / 9.0);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    // The pen is centred on the arc's line, so half its width is taken off each side to keep the
    // stroke inside the widget.
    const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    // Angles in sixteenths of a degree, counter-clockwise from three o'clock.
    p.drawArc(r, int(-m_angle * 16), 270 * 16);
}

// Turning only while shown: a hidden spinner costs nothing.
void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

} // namespace qd::ui
