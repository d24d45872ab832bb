#pragma once

// The figures of a project's cost summary, computed from its estimate rows
// on every build and never stored: the totals with margin and second tax,
// the cost by type, safety costs, labour hours, the work types and sections,
// and the largest lines. The summary screen and the summary page both read
// them; each page decides how a figure is written.

#include "core/enums.h"
#include "pricing/pricing_totals.h"
#include "store/rows/computation_row.h"

#include <QList>
#include <QString>

#include <optional>

namespace qd {

struct SummaryWorkTypeLine {
    CategoryType category = CategoryType::newConstruction;
    int rowCount = 0;
    double amount = 0;
    friend bool operator==(const SummaryWorkTypeLine&, const SummaryWorkTypeLine&) = default;
};

// Rows that share a section (the name trimmed and lower-cased); the key is
// the first such row's section name as stored, blank for the rows without.
struct SummarySectionLine {
    QString key;
    int rowCount = 0;
    double amount = 0;
    friend bool operator==(const SummarySectionLine&, const SummarySectionLine&) = default;
};

// A line of the summary page's sections table: a work category's title (or
// "—" for the rows without a section) and the sum of its line totals.
struct SummaryTitledAmount {
    QString label;
    double amount = 0;
    friend bool operator==(const SummaryTitledAmount&, const SummaryTitledAmount&) = default;
};

struct SummaryFigures {
    PricingTotals totals; // base = the sum of the line totals
    int rowCount = 0;

    // Sums of line total x the row's own percent / 100; the four percents
    // are independent, so the costs need not add up to the base.
    double labourCost = 0;
    double materialCost = 0;
    double equipmentCost = 0;
    double overheadCost = 0;
    // The line totals of the rows flagged as safety measures.
    double safetyCosts = 0;
    // labour cost / hourly rate and that / 8, when both are above 0; else 0.
    double labourHours = 0;
    double workingDays = 0;

    // Demolition, renovation, new construction: only those that occur.
    QList<SummaryWorkTypeLine> workTypes;
    // The work types in the order they first occur among the rows.
    QList<SummaryWorkTypeLine> workTypesByFirstRow;
    // In order of first occurrence, the rows without a section included.
    QList<SummarySectionLine> sections;
    // Grouped by the title of the work category a non-empty section name
    // names (the unclassified one when it names none), in order of first
    // occurrence; the rows with an empty section name under "—", last.
    QList<SummaryTitledAmount> sectionTitles;
    // The rows whose line total is above 0, largest first, at most 5.
    QList<ComputationRow> topLines;

    double marginAmount() const { return totals.marginAmount(); }
    double tax2Amount() const { return totals.tax2Amount(); }
    double grandTotal() const { return totals.grandTotal(); }
    // Overhead alone does not count.
    bool showsCostBreakdown() const { return labourCost > 0 || materialCost > 0 || equipmentCost > 0; }
    // Whether some section key is not blank after trimming.
    bool hasNamedSection() const;
};

SummaryFigures computeSummaryFigures(const QList<ComputationRow>& estimateRows, double marginPercent,
                                     double tax2Percent, double hourlyRate);

// "" for an empty key, else the title of the work category the key names
// (the unclassified one when it names none).
QString itemCategoryLabel(const QString& sectionKey);

// The value with one decimal when asked, none otherwise, "." made ",", then
// " %"; without the flag, the decimal shows when the value has a fraction:
// 5 gives "5 %", 7.5 gives "7,5 %".
QString formatSummaryPercent(double value, std::optional<bool> withDecimal = std::nullopt);

// The text with its first character upper-cased.
QString capitalizeFirst(const QString& text);

enum class CostKind { labour, material, equipment, overhead };
inline constexpr CostKind kCostKinds[] = {CostKind::labour, CostKind::material, CostKind::equipment,
                                          CostKind::overhead};
// "laborShort", "materialShort", "equipmentShort", "overheadShort".
QString costKindLabelKey(CostKind kind);

// One part of the cost breakdown bar.
struct CostSegment {
    CostKind kind = CostKind::labour;
    double amount = 0;
    // Its share of the bar: amount / total x 1000 rounded (halves away from
    // zero), clamped to 1..1000.
    int flex = 1;
    // The whole percent in the segment ("63%"), shown only above flex 80.
    QString barLabel;
    // The share with one decimal for the legend ("62.5%").
    QString legendShare;

    bool showsBarLabel() const { return flex > 80; }
    friend bool operator==(const CostSegment&, const CostSegment&) = default;
};

// Labour, material, equipment, overhead, only those above 0; nothing when
// their total is not above 0.
QList<CostSegment> costBreakdownSegments(double labour, double material, double equipment, double overhead);

} // namespace qd
