#include "core/ui/spinner.h"

#include "core/ui/colors.h"

#include <QPainter>
#include <QTimer>

namespace qd::ui {

Spinner::Spinner(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(sizeHint());
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
    m_timer->start(16);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(kPrimaryBlue), 4, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

} // namespace qd::ui
