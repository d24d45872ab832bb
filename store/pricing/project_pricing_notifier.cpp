/*
 * Keeps the open project's pricing in memory and in step with the store. A change of project id
 * resets the state to zeros and queues a load; an edit goes through update, which publishes first
 * and writes second. The percent holders mirror one field of the shared pricing state and send
 * their edits back through it.
 */
#include "store/pricing/project_pricing_notifier.h"

#include "core/errors.h"
#include "core/guard.h"
#include "store/current_project.h"
#include "store/pricing/project_pricing_repository.h"

#include <QTimer>

namespace qd {

ProjectPricingNotifier::ProjectPricingNotifier(const CurrentProjectIdProvider& projectId,
                                               const LoadProjectPricing& load,
                                               const SaveProjectPricing& save, QObject* parent)
    : StateHolder(ProjectPricingState{ProjectPricing{projectId.value(), 0, 0}, std::nullopt}, parent),
      m_load(load),
      m_save(save)
{
    scheduleLoad(projectId.value());
    connect(&projectId, &StateHolderBase::changed, this,
            guardedSlot([this, source = &projectId] { restart(source->value()); }));
}

void ProjectPricingNotifier::restart(const QString& projectId)
{
    setState({ProjectPricing{projectId, 0, 0}, std::nullopt});
    scheduleLoad(projectId);
}

void ProjectPricingNotifier::scheduleLoad(const QString& projectId)
{
    if (projectId.isEmpty())
        return;
    // The id is captured by value because the timer fires later, when the caller's string may be
    // gone. With this as context, the call is dropped if the holder is destroyed first.
    QTimer::singleShot(0, this, guardedSlot([this, projectId] { load(projectId); }));
}

void ProjectPricingNotifier::load(const QString& projectId)
{
    ProjectPricing stored;
    try {
        stored = m_load.call(projectId);
    } catch (const std::exception&) {
        return; // the project keeps 0 / 0
    }
    // If project B is opened before A's timer fires, A's load finds B in the state and stops here,
    // so B's values are not overwritten.
    if (state().pricing.projectId != projectId)
        return;
    setState({std::move(stored), std::nullopt});
}

void ProjectPricingNotifier::update(const ProjectPricing& pricing)
{
    setState({pricing, std::nullopt});
    if (pricing.projectId.isEmpty())
        return;
    try {
        m_save.call(pricing);
    } catch (const std::exception& e) {
        // The values stay on screen; the error tells the user they were not
        // kept.
        setState({state().pricing, errorText(e)});
    }
}

PricingPercentNotifier::PricingPercentNotifier(ProjectPricingNotifier& pricing,
                                               double ProjectPricing::*field, QObject* parent)
    : StateHolder(pricing.state().pricing.*field, parent), m_pricing(pricing), m_field(field)
{
    connect(&pricing, &StateHolderBase::changed, this, guardedSlot([this] {
                const double next = m_pricing.state().pricing.*m_field;
                if (next != state())
                    setState(next);
            }));
}

void PricingPercentNotifier::set(double percent)
{
    // Starts from the whole current pricing because update stores the full row: setting the margin
    // to 15 on {id, 10, 5} saves {id, 15, 5}.
    ProjectPricing next = m_pricing.state().pricing;
    next.*m_field = percent;
    m_pricing.update(next);
}

} // namespace qd
