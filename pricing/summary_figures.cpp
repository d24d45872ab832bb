/*
 * Turns estimate rows into the amounts of a cost summary, and single values into the short texts
 * shown with them. computeSummaryFigures walks the rows once, filling running sums and grouped
 * lists, then derives the totals, hours, ordered work types and largest lines from what the walk
 * collected. costBreakdownSegments works apart from it, scaling four cost amounts for a bar. No
 * function here keeps state of its own between calls.
 */
#include "pricing/summary_figures.h"

#include "core/format.h"
#include "store/rows/row_order.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qd {

SummaryFigures computeSummaryFigures(const QList<ComputationRow>& rows, double marginPercent, double tax2Percent,
                                     double hourlyRate)
{
    SummaryFigures f;
    f.rowCount = int(rows.size());
    DecimalSum base;
    // Maps a section's sort key to its index in f.sections. An index stays valid when append
    // reallocates the list, where a pointer or iterator would not; titleAt does the same for
    // f.sectionTitles.
    QHash<QString, qsizetype> sectionAt;
    QHash<QString, qsizetype> titleAt;
    double withoutSection = 0;
    bool anyWithoutSection = false;
    std::vector<qsizetype> positive;
    QList<SummaryWorkTypeLine> byFirstRow;

    for (qsizetype position = 0; position < rows.size(); ++position) {
        const ComputationRow& row = rows[position];
        const double total = lineTotal(row);
        base += total;
        f.labourCost += total * row.laborPercent / 100;
        f.materialCost += total * row.materialPercent / 100;
        f.equipmentCost += total * row.equipmentPercent / 100;
        f.overheadCost += total * row.overheadPercent / 100;
        if (row.isSafety)
            f.safetyCosts += total;
        // Rows at zero or below never enter the ranking, so topLines can hold fewer than five
        // lines.
        if (total > 0)
            positive.push_back(position);

        auto type = std::find_if(byFirstRow.begin(), byFirstRow.end(),
                                 [&](const SummaryWorkTypeLine& l) { return l.category == row.category; });
        if (type == byFirstRow.end()) {
            byFirstRow.append({row.category, 0, 0});
            // append can move the elements, so the iterator is taken again before the lines below
            // write through it.
            type = byFirstRow.end() - 1;
        }
        ++type->rowCount;
        type->amount += total;

        const QString key = row.sectionSortKey();
        auto at = sectionAt.constFind(key);
        if (at == sectionAt.cend()) {
            at = sectionAt.insert(key, f.sections.size());
            f.sections.append({row.sectionName, 0, 0});
        }
        ++f.sections[*at].rowCount;
        f.sections[*at].amount += total;

        // Tests the stored name, not the sort key: a name made of spaces is not empty, so it goes
        // to a title group and not to the dash line.
        if (row.sectionName.isEmpty()) {
            anyWithoutSection = true;
            withoutSection += total;
        } else {
            const QString label = itemCategoryLabel(row.sectionName);
            auto t = titleAt.constFind(label);
            if (t == titleAt.cend()) {
                t = titleAt.insert(label, f.sectionTitles.size());
                f.sectionTitles.append({label, 0});
            }
            f.sectionTitles[*t].amount += total;
        }
    }
    // Depends on the flag and not on the sum, so rows without a section that add up to 0 still get
    // their line.
    if (anyWithoutSection)
        f.sectionTitles.append({QStringLiteral("\u2014"), withoutSection});

    f.totals = PricingTotals{base.value(), marginPercent, tax2Percent};
    // A labour cost of 1200 at a rate of 50 gives 24 hours and 3 days. A zero rate skips the
    // division and leaves both at 0.
    if (hourlyRate > 0 && f.labourCost > 0) {
        f.labourHours = f.labourCost / hourlyRate;
        f.workingDays = f.labourHours / 8;
    }
    f.workTypesByFirstRow = byFirstRow;
    for (const CategoryType category : kCategoryTypes)
        for (const SummaryWorkTypeLine& line : byFirstRow)
            if (line.category == category)
                f.workTypes.append(line);
    f.topLines = topRowsByTotal(rows, positive, 5);
    return f;
}

bool SummaryFigures::hasNamedSection() const
{
    return std::any_of(sections.begin(), sections.end(),
                       [](const SummarySectionLine& s) { return !s.key.trimmed().isEmpty(); });
}

QString itemCategoryLabel(const QString& sectionKey)
{
    if (sectionKey.isEmpty())
        return QString();
    return itemCategoryTitle(parseItemCategory(sectionKey));
}

QString formatSummaryPercent(double value, std::optional<bool> withDecimal)
{
    const bool decimal = withDecimal.value_or(std::fmod(value, 1.0) != 0);
    return fixedDecimalText(value, decimal ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" %");
}

QString capitalizeFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString costKindLabelKey(CostKind kind)
{
    switch (kind) {
    case CostKind::labour: return QStringLiteral("laborShort");
    case CostKind::material: return QStringLiteral("materialShort");
    case CostKind::equipment: return QStringLiteral("equipmentShort");
    case CostKind::overhead: return QStringLiteral("overheadShort");
    }
    return QString();
}

QList<CostSegment> costBreakdownSegments(double labour, double material, double equipment, double overhead)
{
    const double total = labour + material + equipment + overhead;
    QList<CostSegment> segments;
    if (!(total > 0))
        return segments;
    // Must stay in the order of kCostKinds, because the same index picks the amount and its kind.
    const double amounts[] = {labour, material, equipment, overhead};
    for (int i = 0; i < 4; ++i) {
        const double amount = amounts[i];
        if (!(amount > 0))
            continue;
        const double fraction = amount / total;
        CostSegment s;
        s.kind = kCostKinds[i];
        s.amount = amount;
        // 625 of 1000 gives 625; 1 of 10000 rounds to 0 and is raised to 1, so a tiny cost keeps a
        // segment. Each part is rounded alone, so the sum can miss 1000: three equal parts give
        // 999.
        s.flex = std::clamp(int(std::round(fraction * 1000)), 1, 1000);
        s.barLabel = fixedDecimalText(fraction * 100, 0) + QLatin1Char('%');
        s.legendShare = fixedDecimalText(fraction * 100, 1) + QLatin1Char('%');
        segments.append(s);
    }
    return segments;
}

} // namespace qd
