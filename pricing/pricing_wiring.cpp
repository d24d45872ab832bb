/*
 * Registers factories that build the pricing objects from the container. The holders' dependencies
 * are fetched inside the lambdas, so they have to be available when an object is built, not yet
 * when registerPricing runs.
 */
#include "pricing/pricing_wiring.h"

#include "core/app_container.h"
#include "pricing/pricing_holders.h"
#include "pricing/pricing_panels.h"
#include "pricing/pricing_totals.h"
#include "store/current_project.h"
#include "store/interfaces/estimate_rows.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/pricing/project_pricing_repository.h"
#include "store/rows/computation_rows_notifier.h"

namespace qd {

namespace {

class PricingEstimateRows final : public EstimateRows {
public:
    // Counts through collectEstimateRows, so the number follows the same accounting filter as the
    // subtotal; the filtered list is built just for its size.
    int count(const QList<ComputationRow>& rows) const override { return int(collectEstimateRows(rows).size()); }
};

} // namespace

void registerEstimateRows(AppContainer& container)
{
    container.registerFactory<EstimateRows>([](AppContainer&) { return std::make_unique<PricingEstimateRows>(); });
}

void registerPricing(AppContainer& container)
{
    registerEstimateRows(container);
    container.registerFactory<DisplayCurrencyNotifier>([](AppContainer& c) {
        return std::make_unique<DisplayCurrencyNotifier>(c.get<CurrentProjectIdProvider>());
    });
    container.registerFactory<RowsSubtotalProvider>([](AppContainer& c) {
        return std::make_unique<RowsSubtotalProvider>(c.get<ComputationRowsNotifier>());
    });
    container.registerFactory<MarginTaxEditor>([](AppContainer& c) {
        return std::make_unique<MarginTaxEditor>(c.get<ProjectPricingNotifier>(), c.get<LoadProjectPricing>());
    });
    // Unlike the holders above, the panels object receives the container itself and keeps a
    // reference to it.
    container.registerFactory<PricingPanels>(
        [](AppContainer& c) { return std::make_unique<PricingPanelsImpl>(c); });
}

} // namespace qd
