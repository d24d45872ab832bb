#pragma once

// The price-analysis values of a project (hourly rate, overhead and profit
// coefficients). The project lists rebuild the open project's configuration
// from config_drafts, so the values live in both tables and are written to
// both together.

#include "store/records/project_config.h"

#include <optional>

namespace qd {

class AppDatabase;

struct PriceAnalysisValues {
    double hourlyRate = 0;
    double kSg = 0;
    double kUi = 0;

    friend bool operator==(const PriceAnalysisValues&, const PriceAnalysisValues&) = default;
};

class PriceAnalysisRepository {
public:
    explicit PriceAnalysisRepository(AppDatabase& database) : m_database(database) {}
    virtual ~PriceAnalysisRepository() = default;

    // The values stored with the project (its config_drafts row), or none
    // when there is no such project. Throws StorageException "Failed to load
    // price analysis".
    virtual std::optional<PriceAnalysisValues> load(const QString& projectId);
    // The whole configuration into project_config and its three values into
    // the project's config_drafts row, in one transaction: both or neither.
    // Throws StorageException "Failed to save price analysis".
    virtual void save(const ProjectConfig& config);

private:
    AppDatabase& m_database;
};

// The configuration with the price-analysis values stored for its project
// in place of the ones it carries (a screen's copy of a project may be older
// than the last change made in the price analysis); unchanged when the
// project is not stored. Store failures pass through.
ProjectConfig withStoredPriceAnalysis(PriceAnalysisRepository& repository, const ProjectConfig& config);

} // namespace qd
