/*
 * Converts a project's pricing between its domain value, its record and its database row. Reading
 * goes through fromMap and then toPricing; writing goes through fromDomain and then toMap. Both
 * directions spell out the column names, so a renamed column must change in both.
 */
#include "store/pricing/project_pricing.h"

#include "store/records/record_format.h"

namespace qd {

ProjectPricing ProjectPricing::copyWith(const Changes& changes) const
{
    ProjectPricing copy = *this;
    // Tests whether a value was given, not whether it is zero: a given 0 replaces a margin of 12,
    // an unset one keeps it.
    if (changes.marginPercent)
        copy.marginPercent = *changes.marginPercent;
    if (changes.tax2Percent)
        copy.tax2Percent = *changes.tax2Percent;
    return copy;
}

ProjectPricingRecord ProjectPricingRecord::fromMap(const sql::Row& row)
{
    const ColumnReader r(row, QStringLiteral("project_pricing"));
    ProjectPricingRecord rec;
    rec.projectId = r.text(QStringLiteral("project_id"));
    rec.marginPercent = r.real(QStringLiteral("margin_percent"));
    rec.tax2Percent = r.real(QStringLiteral("tax2_percent"));
    return rec;
}

ProjectPricing ProjectPricingRecord::toPricing() const
{
    return {projectId, marginPercent, tax2Percent};
}

ProjectPricingRecord ProjectPricingRecord::fromDomain(const ProjectPricing& pricing)
{
    return {pricing.projectId, pricing.marginPercent, pricing.tax2Percent};
}

sql::Row ProjectPricingRecord::toMap() const
{
    return {{QStringLiteral("project_id"), projectId},
            {QStringLiteral("margin_percent"), marginPercent},
            {QStringLiteral("tax2_percent"), tax2Percent}};
}

} // namespace qd
