/*
 * Reads three price-analysis values from a project's config_drafts row and saves them together
 * with the whole project_config row. Reading uses config_drafts alone, so a save that left that
 * table out would let withStoredPriceAnalysis bring back the old values. Failures in load and save
 * are rethrown as StorageException with the original text.
 */
#include "store/project/price_analysis_repository.h"

#include "core/errors.h"
#include "store/app_database.h"

namespace qd {

std::optional<PriceAnalysisValues> PriceAnalysisRepository::load(const QString& projectId)
{
    try {
        const auto rows = m_database.database().query(
            QStringLiteral("SELECT hourly_rate, k_sg, k_ui FROM config_drafts WHERE draft_id = ? LIMIT 1"),
            sql::Params{projectId});
        if (rows.empty())
            return std::nullopt;
        const sql::Row& row = rows.front();
        // When real() yields nothing the value becomes 0.0, so a row that exists gives a complete
        // result and nullopt is left to mean that there is no row.
        const auto real = [&row](const char* column) {
            return row.value(QString::fromLatin1(column)).real().value_or(0.0);
        };
        return PriceAnalysisValues{real("hourly_rate"), real("k_sg"), real("k_ui")};
    } catch (const std::exception& e) {
        throw StorageException(QStringLiteral("Failed to load price analysis"), errorText(e));
    }
}

void PriceAnalysisRepository::save(const ProjectConfig& config)
{
    try {
        sql::Database& db = m_database.database();
        sql::Transaction transaction(db);
        // Same whole-row replace as the configuration store: the saved
        // configuration is live afterwards.
        db.insert(QStringLiteral("project_config"), ProjectConfigRecord::fromDomain(config).toMap(),
                  sql::Conflict::Replace);
        sql::Row values;
        values.insert(QStringLiteral("hourly_rate"), config.hourlyRate);
        values.insert(QStringLiteral("k_sg"), config.kSg);
        values.insert(QStringLiteral("k_ui"), config.kUi);
        // An update rather than a replace: values holds just three columns, and a replace would
        // write a whole new row and lose the draft's other columns.
        db.update(QStringLiteral("config_drafts"), values, QStringLiteral("draft_id = ?"),
                  sql::Params{config.projectId});
        transaction.commit();
    } catch (const std::exception& e) {
        throw StorageException(QStringLiteral("Failed to save price analysis"), errorText(e));
    }
}

ProjectConfig withStoredPriceAnalysis(PriceAnalysisRepository& repository, const ProjectConfig& config)
{
    const std::optional<PriceAnalysisValues> stored = repository.load(config.projectId);
    if (!stored)
        return config;
    return config.copyWith({.hourlyRate = stored->hourlyRate, .kSg = stored->kSg, .kUi = stored->kUi});
}

} // namespace qd
