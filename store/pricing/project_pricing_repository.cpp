/*
 * Reads and writes the pricing row of one project, converting through ProjectPricingRecord in both
 * directions. A std::exception from the query, the write or the conversion leaves as a
 * StorageException that carries the original error's text.
 */
#include "store/pricing/project_pricing_repository.h"

#include "core/errors.h"
#include "store/app_database.h"

namespace qd {

namespace {
const QString kPricingTable = QStringLiteral("project_pricing");
}

ProjectPricing ProjectPricingRepository::load(const QString& projectId)
{
    try {
        const auto rows = m_database.database().query(
            QStringLiteral("SELECT * FROM project_pricing WHERE project_id = ? LIMIT 1"), {projectId});
        // The zeros come back under the requested id, not an empty one, because
        // ProjectPricingNotifier::update skips the write when the id is empty.
        if (rows.empty())
            return {projectId, 0, 0};
        return ProjectPricingRecord::fromMap(rows.front()).toPricing();
    } catch (const std::exception& e) {
        throw StorageException(QStringLiteral("Failed to load project pricing"), errorText(e));
    }
}

void ProjectPricingRepository::save(const ProjectPricing& pricing)
{
    try {
        m_database.database().insert(kPricingTable, ProjectPricingRecord::fromDomain(pricing).toMap(),
                                     sql::Conflict::Replace);
    } catch (const std::exception& e) {
        throw StorageException(QStringLiteral("Failed to save project pricing"), errorText(e));
    }
}

} // namespace qd
