#pragma once

namespace qd {

class AppContainer;

// Registers the display currency, the rows subtotal and the margin and
// second-tax editor behind the totals bar, and the price list and price
// analysis panels. Needs the project, rows and price-list store entries.
void registerPricing(AppContainer& container);

// Registers only the estimate rows (EstimateRows), which registerPricing
// also does: for screens that need them without the rest of pricing.
void registerEstimateRows(AppContainer& container);

} // namespace qd
