#pragma once

#include "store/pricing/project_pricing.h"

#include <QString>

namespace qd {

class AppDatabase;

// The margin and second tax of projects, in project_pricing.
class ProjectPricingRepository {
public:
    explicit ProjectPricingRepository(AppDatabase& database) : m_database(database) {}

    // The stored pricing, or {projectId, 0, 0} when the project has none.
    // Throws StorageException "Failed to load project pricing".
    ProjectPricing load(const QString& projectId);
    // Insert or replace of the project's row. Throws StorageException
    // "Failed to save project pricing".
    void save(const ProjectPricing& pricing);

private:
    AppDatabase& m_database;
};

class LoadProjectPricing {
public:
    explicit LoadProjectPricing(ProjectPricingRepository& repository) : m_repository(repository) {}
    ProjectPricing call(const QString& projectId) const { return m_repository.load(projectId); }

private:
    ProjectPricingRepository& m_repository;
};

class SaveProjectPricing {
public:
    explicit SaveProjectPricing(ProjectPricingRepository& repository) : m_repository(repository) {}
    void call(const ProjectPricing& pricing) const { m_repository.save(pricing); }

private:
    ProjectPricingRepository& m_repository;
};

} // namespace qd
