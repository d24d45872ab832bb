#pragma once

// The margin and second tax of one project (one row of project_pricing).

#include "store/sqlite/value.h"

#include <QString>
#include <optional>

namespace qd {

struct ProjectPricing {
    QString projectId;
    double marginPercent = 0;
    double tax2Percent = 0; // the second tax

    // The percents that copyWith can replace; the project id always stays.
    struct Changes {
        std::optional<double> marginPercent{};
        std::optional<double> tax2Percent{};
    };

    ProjectPricing copyWith(const Changes& changes) const;

    friend bool operator==(const ProjectPricing&, const ProjectPricing&) = default;
};

// Row form of ProjectPricing for project_pricing.
struct ProjectPricingRecord {
    QString projectId;
    double marginPercent = 0;
    double tax2Percent = 0;

    // project_id must be a text ('' when missing); each percent any number,
    // 0 when missing or NULL. A value of another kind fails with
    // RecordFormatError.
    static ProjectPricingRecord fromMap(const sql::Row& row);
    ProjectPricing toPricing() const;
    static ProjectPricingRecord fromDomain(const ProjectPricing& pricing);
    // "project_id", "margin_percent" and "tax2_percent", the percents as reals.
    sql::Row toMap() const;

    friend bool operator==(const ProjectPricingRecord&, const ProjectPricingRecord&) = default;
};

} // namespace qd
