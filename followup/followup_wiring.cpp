#include "followup/followup_wiring.h"

#include "core/app_container.h"
#include "followup/followup_providers.h"
#include "followup/measurement_book_panel.h"
#include "followup/sal_panel.h"
#include "projects/workspace_state.h"
#include "store/rows/computation_rows_notifier.h"

namespace qd {

namespace {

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

    WorkspaceSectionBuilders& builders = workspaceSectionBuilders(container);
    auto previous = builders.modulePanel;
    builders.modulePanel = [previous](AppContainer& c, ModuleType module, QWidget* parent) -> QWidget* {
        if (module == ModuleType::libretto)
            return new MeasurementBookPanel(c, parent);
        if (module == ModuleType::sal)
            return new SalPanel(c, parent);
        return previous(c, module, parent);
    };
    builders.openMeasurementBookPage = [](AppContainer& c, QWidget* screen) {
        return openMeasurementBookPage(c, screen);
    };
}

} // namespace qd
