/*
 * Shows one of three builders' widgets by width; the constructor builds nothing, so current()
 * stays null until the first resize event.
 */
#include "core/ui/responsive_layout.h"

#include "core/ui/error_placeholder.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace qd::ui {

ResponsiveLayout::ResponsiveLayout(Builder mobile, Builder tablet, Builder desktop, QWidget* parent)
    : QWidget(parent), m_builders{std::move(mobile), std::move(tablet), std::move(desktop)}
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

ResponsiveLayout::Band ResponsiveLayout::bandForWidth(int width)
{
    if (width >= 900)
        return Band::desktop;
    if (width >= 600)
        return Band::tablet;
    return Band::mobile;
}

void ResponsiveLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const Band band = bandForWidth(event->size().width());
    // The null check forces the first build even at a desktop width, which equals the initial
    // m_band.
    if (!m_current || band != m_band)
        rebuild(band);
}

void ResponsiveLayout::rebuild(Band band)
{
    m_band = band;
    // The old part goes before the new one is built, so a pointer taken from current() ends here.
    delete m_current;
    // Built during a resize: a failure must not escape the event handler.
    m_current = buildOrPlaceholder(m_builders[int(band)]);
    if (m_current)
        layout()->addWidget(m_current);
}

} // namespace qd::ui
