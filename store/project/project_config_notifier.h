#pragma once

#include "core/state_holder.h"
#include "store/records/project_config.h"

namespace qd {

class Clock;
class CurrentProjectIdProvider;
class LoadProjectConfig;
class PriceAnalysisRepository;
class ProjectCurrencyProvider;
class SaveProjectConfig;

struct ProjectConfigState {
    ProjectConfig config;
    bool isLoading = false;

    // Replaces the loading flag only.
    ProjectConfigState copyWith(bool loading) const { return {config, loading}; }

    friend bool operator==(const ProjectConfigState&, const ProjectConfigState&) = default;
};

// The configuration of the open project. Every opening of a project goes
// through save(); until the first save the holder shows the first stored
// configuration, loaded once right after the holder is built, or an empty
// configuration with a fresh id.
class ProjectConfigNotifier : public StateHolder<ProjectConfigState> {
    Q_OBJECT
public:
    // Starts at {empty configuration, not loading} and schedules loadSaved.
    ProjectConfigNotifier(const LoadProjectConfig& load, const SaveProjectConfig& save,
                          const Clock& clock, QObject* parent = nullptr);

    // Set by the first save and kept for the life of the holder: from then
    // on a stored configuration never replaces the published one.
    bool explicitlySet() const { return m_explicitlySet; }

    // Publishes the first live stored configuration of the current user's
    // projects, or the empty one with a new UUID (not stored). Does nothing once a save has happened; a result
    // that arrives after a save is dropped. A failed load only clears the
    // loading flag.
    void loadSaved();

    // Stores the configuration with updatedAt = now and publishes it as the
    // open project's. When the write fails the configuration is published
    // all the same, so that the open project is never silently the previous
    // one, and the StorageException then reaches the caller, which stops and
    // reports it.
    void save(const ProjectConfig& config);

    // The open project's price analysis: stores the three values with the
    // rest of the published configuration in both of the project's records,
    // then publishes it. A failure leaves the holder as it was and reaches
    // the caller.
    void savePriceAnalysis(PriceAnalysisRepository& store, double kSg, double kUi, double hourlyRate);

private:
    const LoadProjectConfig& m_load;
    const SaveProjectConfig& m_save;
    const Clock& m_clock;
    bool m_explicitlySet = false;
};

// Keep the open project's id and currency in step with the configuration
// holder; each wakes its own watchers only when its value changes.
void followProjectId(const ProjectConfigNotifier& config, CurrentProjectIdProvider& projectId);
void followProjectCurrency(const ProjectConfigNotifier& config, ProjectCurrencyProvider& currency);

} // namespace qd
