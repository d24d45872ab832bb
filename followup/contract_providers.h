#pragma once

// The derived values of the contract changes: the variants' comparison and
// the economic summary of the open project.

#include "core/state_holder.h"
#include "followup/contract_values.h"
#include "store/billing/billing_records.h"

namespace qd {

class BudgetTotalProvider;
class CurrentProjectIdProvider;
class EconomicSummarySettingsNotifier;
class ExecutedTotalProvider;
class SalNotifier;
class VariantsNotifier;

// The comparison of the lines the variants holder holds.
class VariantComparisonProvider : public DistinctValueHolder<VariantComparison> {
public:
    explicit VariantComparisonProvider(const VariantsNotifier& variants, QObject* parent = nullptr);
};

// The settings with the open project's budget, executed total, variant
// balance and paid amount. Only the statements and lines the holders hold
// for the open project count: what they still hold of another project
// counts as nothing.
class EconomicSummaryProvider : public DistinctValueHolder<EconomicSummary> {
public:
    struct Sources {
        const EconomicSummarySettingsNotifier& settings;
        const BudgetTotalProvider& budget;
        const ExecutedTotalProvider& executed;
        const SalNotifier& statements;
        const VariantsNotifier& variants;
        const CurrentProjectIdProvider& projectId;
    };
    explicit EconomicSummaryProvider(const Sources& sources, QObject* parent = nullptr);

private:
    EconomicSummary compute() const;
    Sources m_sources;
};

} // namespace qd
