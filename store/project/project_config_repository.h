#pragma once

#include "store/records/project_config.h"

#include <optional>

namespace qd {

class AppDatabase;
class Clock;

// The stored configurations of opened projects (project_config).
class ProjectConfigRepository {
public:
    virtual ~ProjectConfigRepository() = default;

    // The first live row, in no particular order and whoever owns it, or
    // none. Throws StorageException "Failed to load project config".
    virtual std::optional<ProjectConfig> load() = 0;
    // Insert or replace of the project's row; the row is live afterwards.
    // Throws StorageException "Failed to save project config".
    virtual void save(const ProjectConfig& config) = 0;
};

class SqliteProjectConfigRepository final : public ProjectConfigRepository {
public:
    // The clock stands in for unreadable stored times.
    SqliteProjectConfigRepository(AppDatabase& database, const Clock& clock)
        : m_database(database), m_clock(clock) {}

    std::optional<ProjectConfig> load() override;
    void save(const ProjectConfig& config) override;

private:
    AppDatabase& m_database;
    const Clock& m_clock;
};

class LoadProjectConfig {
public:
    explicit LoadProjectConfig(ProjectConfigRepository& repository) : m_repository(repository) {}
    std::optional<ProjectConfig> call() const { return m_repository.load(); }

private:
    ProjectConfigRepository& m_repository;
};

class SaveProjectConfig {
public:
    SaveProjectConfig(ProjectConfigRepository& repository, const Clock& clock)
        : m_repository(repository), m_clock(clock) {}

    // Stores the configuration with updatedAt = now; answers the stored
    // copy. Failures of the repository pass through.
    ProjectConfig call(const ProjectConfig& config) const;

private:
    ProjectConfigRepository& m_repository;
    const Clock& m_clock;
};

} // namespace qd
