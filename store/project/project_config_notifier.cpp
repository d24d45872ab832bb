/*
 * Holds the open project's configuration and passes its id and currency on to other holders. The
 * constructor queues the first load, which runs later from the event loop. A save, or a price
 * analysis that was stored, sets m_explicitlySet, and from then on loadSaved publishes no stored
 * configuration.
 */
#include "store/project/project_config_notifier.h"

#include "core/clock.h"
#include "core/guard.h"
#include "store/current_project.h"
#include "store/project/price_analysis_repository.h"
#include "store/project/project_config_repository.h"

#include <QTimer>
#include <QUuid>

namespace qd {

ProjectConfigNotifier::ProjectConfigNotifier(const LoadProjectConfig& load,
                                             const SaveProjectConfig& save, const Clock& clock,
                                             QObject* parent)
    : StateHolder(ProjectConfigState{ProjectConfig::empty(clock), false}, parent),
      m_load(load),
      m_save(save),
      m_clock(clock)
{
    QTimer::singleShot(0, this, guardedSlot([this] { loadSaved(); }));
}

void ProjectConfigNotifier::loadSaved()
{
    if (m_explicitlySet)
        return;
    // Publishing the loading flag wakes the watchers, and one of them may call save;
    // m_explicitlySet is therefore read again after the query.
    setState(state().copyWith(true));
    std::optional<ProjectConfig> stored;
    try {
        stored = m_load.call();
    } catch (const std::exception&) {
        // Not kept anywhere: the holder simply stays as it was.
        if (!m_explicitlySet)
            setState(state().copyWith(false));
        return;
    }
    if (m_explicitlySet)
        return; // a save won while the query ran
    if (!stored) {
        // The fresh UUID gives the followers a non-empty id, without which ProjectPricingNotifier
        // would neither load nor store percents.
        ProjectConfig fresh = ProjectConfig::empty(m_clock).copyWith(
            {.projectId = QUuid::createUuid().toString(QUuid::WithoutBraces)});
        setState({std::move(fresh), false});
        return;
    }
    setState({std::move(*stored), false});
}

void ProjectConfigNotifier::save(const ProjectConfig& config)
{
    // Set before the write, so that even after a failed save loadSaved cannot replace the
    // configuration published in the catch block.
    m_explicitlySet = true;
    ProjectConfig stored;
    try {
        stored = m_save.call(config);
    } catch (...) {
        // Stamped here because the copy stamped inside m_save is lost when the call throws.
        setState({config.copyWith({.updatedAt = m_clock.now()}), false});
        throw;
    }
    setState({std::move(stored), false});
}

void ProjectConfigNotifier::savePriceAnalysis(PriceAnalysisRepository& store, double kSg, double kUi,
                                              double hourlyRate)
{
    const ProjectConfig next = state().config.copyWith(
        {.hourlyRate = hourlyRate, .kSg = kSg, .kUi = kUi, .updatedAt = m_clock.now()});
    // The store comes first: if it throws, neither the flag nor the state has changed, unlike in
    // save, which publishes either way.
    store.save(next);
    m_explicitlySet = true;
    setState({next, false});
}

void followProjectId(const ProjectConfigNotifier& config, CurrentProjectIdProvider& projectId)
{
    auto sync = [&config, &projectId] { projectId.update(config.state().config.projectId); };
    sync();
    // The lambda keeps references to both holders after this function returns. Qt drops the
    // connection when either one, sender or context, is destroyed.
    QObject::connect(&config, &StateHolderBase::changed, &projectId, guardedSlot(sync));
}

void followProjectCurrency(const ProjectConfigNotifier& config, ProjectCurrencyProvider& currency)
{
    auto sync = [&config, &currency] { currency.update(config.state().config.currency); };
    // Copies the present currency at once, since changed reports later changes only.
    sync();
    QObject::connect(&config, &StateHolderBase::changed, &currency, guardedSlot(sync));
}

} // namespace qd
