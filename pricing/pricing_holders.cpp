/*
 * Derives the bar's state from other holders by listening to their changed signal. The display
 * currency falls back to none and the subtotal is summed again on that signal. MarginTaxEditor
 * follows the project id in the pricing holder, queues a check of the store for a newly opened
 * project, and keeps the failure text. That text decides whether ensureLoaded and apply go back to
 * the store before they touch the pricing holder.
 */
#include "pricing/pricing_holders.h"

#include "core/errors.h"
#include "core/guard.h"
#include "pricing/pricing_totals.h"
#include "store/current_project.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/pricing/project_pricing_repository.h"
#include "store/rows/computation_rows_notifier.h"

#include <QTimer>

namespace qd {

DisplayCurrencyNotifier::DisplayCurrencyNotifier(const CurrentProjectIdProvider& projectId, QObject* parent)
    : StateHolder(std::nullopt, parent)
{
    connect(&projectId, &StateHolderBase::changed, this, guardedSlot([this] { setState(std::nullopt); }));
}

void DisplayCurrencyNotifier::set(std::optional<CurrencyType> currency)
{
    setState(currency);
}

RowsSubtotalProvider::RowsSubtotalProvider(const StateHolder<ComputationRowsState>& rows, QObject* parent)
    : DistinctValueHolder(sumEstimateRows(rows.state()), parent)
{
    connect(&rows, &StateHolderBase::changed, this,
            guardedSlot([this, &rows] { update(sumEstimateRows(rows.state())); }));
}

MarginTaxEditor::MarginTaxEditor(ProjectPricingNotifier& pricing, const LoadProjectPricing& load,
                                 QObject* parent)
    : StateHolder(PricingLoadState{pricing.state().pricing.projectId, std::nullopt}, parent),
      m_pricing(pricing),
      m_load(load)
{
    // The signal covers projects opened later; one already open at construction gets its check
    // queued just below.
    connect(&pricing, &StateHolderBase::changed, this, guardedSlot([this] { follow(); }));
    const QString id = state().projectId;
    // The zero timer runs the check from the event loop, after construction. The id is captured by
    // value so check can tell whether that project is still the open one.
    if (!id.isEmpty())
        QTimer::singleShot(0, this, guardedSlot([this, id] { check(id); }));
}

void MarginTaxEditor::follow()
{
    // Pricing changes within the same project, such as a new margin, end here and keep the error
    // and the edit flag.
    const QString id = m_pricing.state().pricing.projectId;
    if (id == state().projectId)
        return;
    m_editedSinceOpen = false;
    setState({id, std::nullopt});
    if (!id.isEmpty())
        QTimer::singleShot(0, this, guardedSlot([this, id] { check(id); }));
}

void MarginTaxEditor::check(const QString& projectId)
{
    if (state().projectId != projectId)
        return; // another project was opened meanwhile
    try {
        const ProjectPricing stored = m_load.call(projectId);
        if (state().error)
            setState({projectId, std::nullopt});
        // The holder's own read may have failed where this one did not: let
        // it read again rather than show 0 / 0 for stored values.
        // (It runs after this check: look once it has.)
        QTimer::singleShot(0, this, guardedSlot([this, projectId, stored] {
            // Compared when the timer fires, not when the store was read. After an edit a
            // difference is expected, and a reload could put the old percents back on screen.
            const ProjectPricing& shown = m_pricing.state().pricing;
            if (!m_editedSinceOpen && shown.projectId == projectId && !(shown == stored))
                m_pricing.load(projectId);
        }));
    } catch (const std::exception& e) {
        setState({projectId, errorText(e)});
    }
}

std::optional<QString> MarginTaxEditor::ensureLoaded()
{
    if (!loadFailed())
        return std::nullopt;
    const QString id = state().projectId;
    try {
        // Only a probe: the result is dropped, and m_pricing.load below publishes the values.
        m_load.call(id);
    } catch (const std::exception& e) {
        setState({id, errorText(e)});
        return state().error;
    }
    setState({id, std::nullopt});
    m_pricing.load(id);
    return std::nullopt;
}

std::optional<QString> MarginTaxEditor::apply(std::optional<double> marginPercent,
                                              std::optional<double> tax2Percent)
{
    ProjectPricing shown = m_pricing.state().pricing;
    // Exact comparison: with 5 / 20 shown, apply(5, 18) drops the margin and goes on with the tax
    // alone.
    if (marginPercent && *marginPercent == shown.marginPercent)
        marginPercent.reset();
    if (tax2Percent && *tax2Percent == shown.tax2Percent)
        tax2Percent.reset();
    if (!marginPercent && !tax2Percent)
        return std::nullopt;
    // Set before any write, so a check still queued does not reload over this edit.
    m_editedSinceOpen = true;

    if (loadFailed()) {
        const QString id = state().projectId;
        ProjectPricing stored;
        try {
            // Stored 5 / 20 shown as 0 / 0 with a new margin of 8 becomes 8 / 20, not 8 / 0.
            stored = m_load.call(id);
        } catch (const std::exception& e) {
            setState({id, errorText(e)});
            return state().error;
        }
        setState({id, std::nullopt});
        // One write carrying the stored percent the user did not change.
        m_pricing.update(stored.copyWith({marginPercent, tax2Percent}));
        return std::nullopt;
    }

    // The margin first, then the second tax on top of the published margin.
    if (marginPercent)
        m_pricing.update(m_pricing.state().pricing.copyWith({marginPercent, std::nullopt}));
    if (tax2Percent)
        m_pricing.update(m_pricing.state().pricing.copyWith({std::nullopt, tax2Percent}));
    return std::nullopt;
}

} // namespace qd
