#pragma once

// The panels of the price lists and pricing that the project workspace
// hosts, implemented by the pricing subsystem and registered in the
// container as PricingPanels.

#include <functional>

class QWidget;

namespace qd {

class PricingPanels {
public:
    virtual ~PricingPanels() = default;

    // The personal price list. With onClose it fills the panel that hosts it
    // and its close button runs onClose; without it, it is a dialog card that
    // closes itself.
    virtual QWidget* createPriceListBrowser(std::function<void()> onClose, QWidget* parent) = 0;
    // The price analysis module; embedded when shown in the workspace's
    // module panel.
    virtual QWidget* createPriceAnalysisPanel(bool embedded, QWidget* parent) = 0;
};

} // namespace qd
