#pragma once

#include "store/records/project_config.h"

#include <functional>
#include <optional>

namespace qd {

class AppDatabase;
class Clock;

// The stored configurations of opened projects (project_config).
class ProjectConfigRepository {
public:
    virtual ~ProjectConfigRepository() = default;

    // The first live row of the user's projects ('' and "offline-user"
    // share theirs), in no particular order, or none.
    // Throws StorageException "Failed to load project config".
    virtual std::optional<ProjectConfig> load(const QString& userId) = 0;
    // Insert or replace of the project's row; the row is live afterwards.
    // Throws StorageException "Failed to save project config".
    virtual void save(const ProjectConfig& config) = 0;
};

class SqliteProjectConfigRepository final : public ProjectConfigRepository {
public:
    // The clock stands in for unreadable stored times.
    SqliteProjectConfigRepository(AppDatabase& database, const Clock& clock)
        : m_database(database), m_clock(clock) {}

    std::optional<ProjectConfig> load(const QString& userId) override;
    void save(const ProjectConfig& config) override;

private:
    AppDatabase& m_database;
    const Clock& m_clock;
};

class LoadProjectConfig {
public:
    // Answers the current user id as the stores take it, at each call.
    using UserIdSource = std::function<QString()>;

    LoadProjectConfig(ProjectConfigRepository& repository, UserIdSource currentUserId)
        : m_repository(repository), m_currentUserId(std::move(currentUserId)) {}
    std::optional<ProjectConfig> call() const { return m_repository.load(m_currentUserId()); }

private:
    ProjectConfigRepository& m_repository;
    UserIdSource m_currentUserId;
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
