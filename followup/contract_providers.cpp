/*
 * Derives two figures from the stores and keeps them current: the comparison of the variants and
 * the economic summary. Both compute a first value on construction, then recompute it from scratch
 * whenever a source signals a change.
 */
#include "followup/contract_providers.h"

#include "core/guard.h"
#include "followup/followup_providers.h"
#include "store/billing/billing_notifiers.h"
#include "store/current_project.h"

#include <initializer_list>

namespace qd {

VariantComparisonProvider::VariantComparisonProvider(const VariantsNotifier& variants, QObject* parent)
    : DistinctValueHolder(compareVariants(variants.state().items), parent)
{
    connect(&variants, &StateHolderBase::changed, this,
            guardedSlot([this, &variants] { update(compareVariants(variants.state().items)); }));
}

EconomicSummaryProvider::EconomicSummaryProvider(const Sources& sources, QObject* parent)
    : DistinctValueHolder(EconomicSummary{}, parent), m_sources(sources)
{
    // The base starts from an empty summary because compute() reads m_sources, which is
    // initialised only after the base.
    update(compute());
    for (const StateHolderBase* source : std::initializer_list<const StateHolderBase*>{
             &sources.settings, &sources.budget, &sources.executed, &sources.statements, &sources.variants,
             &sources.projectId})
        connect(source, &StateHolderBase::changed, this, guardedSlot([this] { update(compute()); }));
}

EconomicSummary EconomicSummaryProvider::compute() const
{
    const QString& project = m_sources.projectId.value();
    double paid = 0;
    for (const SalStatement& statement : m_sources.statements.state().items) {
        // Statements of other projects are skipped: 100 and 50 for this project and 70 for another
        // give 150.
        if (statement.projectId == project)
            paid += statement.netPayable;
    }
    QList<VariantItem> lines;
    for (const VariantItem& item : m_sources.variants.state().items) {
        if (item.projectId == project)
            lines << item;
    }
    // Only the balance of this project's variants enters the summary.
    return economicSummaryOf(m_sources.settings.state(), m_sources.budget.value(), compareVariants(lines).balance,
                             m_sources.executed.value(), paid);
}

} // namespace qd
