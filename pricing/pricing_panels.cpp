/*
 * Creates a new panel on each call from the container held by reference, which must outlive this
 * object; the parent is passed on unchanged.
 */
#include "pricing/pricing_panels.h"

#include "pricing/price_analysis_panel.h"
#include "pricing/price_list_browser.h"

namespace qd {

QWidget* PricingPanelsImpl::createPriceListBrowser(std::function<void()> onClose, QWidget* parent)
{
    return new PriceListBrowser(m_container, std::move(onClose), parent);
}

QWidget* PricingPanelsImpl::createPriceAnalysisPanel(bool embedded, QWidget* parent)
{
    return new PriceAnalysisPanel(m_container, embedded, parent);
}

} // namespace qd
