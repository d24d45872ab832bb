/*
 * Swaps a push button's text for a centred spinner while busy. The label is kept apart in m_label,
 * so it can change during the action and appears once setBusy(false) puts it back.
 */
#include "core/ui/busy_button.h"

#include "core/ui/button_text.h"
#include "core/ui/spinner.h"

namespace qd::ui {

BusyButton::BusyButton(QWidget* parent) : QPushButton(parent), m_indicator(new Spinner(Qt::white, 20, this))
{
    m_indicator->setObjectName(QStringLiteral("busyIndicator"));
    m_indicator->hide();
}

void BusyButton::setLabel(const QString& label)
{
    m_label = label;
    if (!m_busy)
        setText(literalButtonText(label));
}

void BusyButton::setBusy(bool busy)
{
    m_busy = busy;
    setText(busy ? QString() : literalButtonText(m_label));
    m_indicator->setVisible(busy);
    // The spinner sits in no layout, so it is placed by hand here and after each resize.
    centreIndicator();
}

void BusyButton::setIndicatorColor(const QColor& color) { m_indicator->setColor(color); }

void BusyButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    centreIndicator();
}

void BusyButton::centreIndicator()
{
    m_indicator->move((width() - m_indicator->width()) / 2, (height() - m_indicator->height()) / 2);
}

} // namespace qd::ui
