#pragma once

namespace qd {

class AppContainer;

// Registers the display currency, the rows subtotal and the margin and
// second-tax editor behind the totals bar. Needs the project and rows store
// entries.
void registerPricing(AppContainer& container);

} // namespace qd
