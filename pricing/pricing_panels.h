#pragma once

#include "store/interfaces/pricing_panels.h"

namespace qd {

class AppContainer;

// The price list browser and the price analysis panel, as the workspace and
// the grid's menu create them.
class PricingPanelsImpl final : public PricingPanels {
public:
    explicit PricingPanelsImpl(AppContainer& container) : m_container(container) {}

    QWidget* createPriceListBrowser(std::function<void()> onClose, QWidget* parent) override;
    QWidget* createPriceAnalysisPanel(bool embedded, QWidget* parent) override;

private:
    AppContainer& m_container;
};

} // namespace qd
