/*
 * Gives the container factories for the follow-up's derived values and chains the follow-up's
 * panels into the workspace's panel builder. A factory takes its sources from the container it is
 * called with; the economic summary builds on the two totals registered here as well as on
 * billing, variants and the current project. The panel builder wraps the one set earlier, so a
 * module without a panel here falls through to it.
 */
#include "followup/followup_wiring.h"

#include "core/app_container.h"
#include "followup/contract_providers.h"
#include "followup/economic_summary_panel.h"
#include "followup/followup_providers.h"
#include "followup/price_revisions_panel.h"
#include "followup/variants_panel.h"
#include "followup/measurement_book_panel.h"
#include "followup/sal_panel.h"
#include "projects/workspace_state.h"
#include "store/billing/billing_notifiers.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"

namespace qd {

namespace {

// Fits a provider whose constructor takes the rows notifier alone; one with other sources needs
// its factory written out, as the last two below.
template <typename Provider>
void registerRowsValue(AppContainer& container)
{
    container.registerFactory<Provider>(
        [](AppContainer& c) { return std::make_unique<Provider>(c.get<ComputationRowsNotifier>()); });
}

} // namespace

void registerFollowup(AppContainer& container)
{
    registerRowsValue<EstimateRowsProvider>(container);
    registerRowsValue<AccountingRowsProvider>(container);
    registerRowsValue<BudgetTotalProvider>(container);
    registerRowsValue<ExecutedTotalProvider>(container);
    registerRowsValue<MeasurementBookLinesProvider>(container);
    registerRowsValue<UnbilledExecutedRowsProvider>(container);
    registerRowsValue<UnbilledExecutedAmountProvider>(container);
    container.registerFactory<VariantComparisonProvider>(
        [](AppContainer& c) { return std::make_unique<VariantComparisonProvider>(c.get<VariantsNotifier>()); });
    container.registerFactory<EconomicSummaryProvider>([](AppContainer& c) {
        return std::make_unique<EconomicSummaryProvider>(EconomicSummaryProvider::Sources{
            c.get<EconomicSummarySettingsNotifier>(), c.get<BudgetTotalProvider>(), c.get<ExecutedTotalProvider>(),
            c.get<SalNotifier>(), c.get<VariantsNotifier>(), c.get<CurrentProjectIdProvider>()});
    });

    WorkspaceSectionBuilders& builders = workspaceSectionBuilders(container);
    // Copied before the assignment overwrites it. The new builder calls the copy without a check,
    // so the builder for the remaining modules has to be set before this function runs.
    auto previous = builders.modulePanel;
    builders.modulePanel = [previous](AppContainer& c, ModuleType module, QWidget* parent) -> QWidget* {
        if (module == ModuleType::libretto)
            return new MeasurementBookPanel(c, parent);
        if (module == ModuleType::sal)
            return new SalPanel(c, parent);
        if (module == ModuleType::variants)
            return new VariantsPanel(c, parent);
        if (module == ModuleType::quadroEconomico)
            return new EconomicSummaryPanel(c, parent);
        if (module == ModuleType::priceRevision)
            return new PriceRevisionsPanel(c, parent);
        return previous(c, module, parent);
    };
    builders.openMeasurementBookPage = [](AppContainer& c, QWidget* screen) {
        return openMeasurementBookPage(c, screen);
    };
}

} // namespace qd
