#include "store/project/project_config_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "store/app_database.h"
#include "store/drafts/owner_scope.h"

namespace qd {

std::optional<ProjectConfig> SqliteProjectConfigRepository::load(const QString& userId)
{
    try {
        // Never another user's project: it would open with its rows before
        // the user chose anything.
        const auto rows = m_database.database().query(
            QStringLiteral("SELECT * FROM project_config WHERE is_deleted = 0 AND ")
                + userScopeWhereClause(userId) + QStringLiteral(" LIMIT 1"),
            userScopeWhereArgs(userId));
        if (rows.empty())
            return std::nullopt;
        return ProjectConfigRecord::fromMap(rows.front()).toConfig(m_clock);
    } catch (const std::exception& e) {
        throw StorageException(QStringLiteral("Failed to load project config"), errorText(e));
    }
}

void SqliteProjectConfigRepository::save(const ProjectConfig& config)
{
    try {
        // A replace writes a whole new row: is_deleted and deleted_at take
        // their defaults, so a saved configuration is always live.
        m_database.database().insert(QStringLiteral("project_config"),
                                     ProjectConfigRecord::fromDomain(config).toMap(),
                                     sql::Conflict::Replace);
    } catch (const std::exception& e) {
        throw StorageException(QStringLiteral("Failed to save project config"), errorText(e));
    }
}

ProjectConfig SaveProjectConfig::call(const ProjectConfig& config) const
{
    ProjectConfig stamped = config.copyWith({.updatedAt = m_clock.now()});
    m_repository.save(stamped);
    return stamped;
}

} // namespace qd
