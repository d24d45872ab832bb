#include "documents/export_document.h"

#include "core/format.h"

#include <QHash>

#include <array>
#include <vector>

namespace qd {

QString exportSectionKey(const ComputationRow& row)
{
    return row.sectionSortKey();
}

namespace {

// The rows of one section key, in list order.
struct SectionGroup {
    qsizetype firstRow = 0;
    qsizetype lastRow = 0;
    int rowCount = 0;
    DecimalSum sum;
    bool named = false; // a section key that is not empty
};

} // namespace

ExportDocument buildExportDocument(const QList<ComputationRow>& rows, double marginPercent,
                                   double tax2Percent)
{
    ExportDocument doc;
    // The items point into the document's own list, which shares the
    // caller's buffer: no row is copied.
    doc.m_rows = rows;
    const QList<ComputationRow>& kept = doc.m_rows;
    const qsizetype n = kept.size();

    // One pass for what the items need to know ahead: each estimate row's
    // section group, every group's last row and sum, and how many items
    // there are. Sums run in list order, so every amount is the same double
    // whichever way it is read.
    constexpr qsizetype kExecuted = -1;
    QHash<QString, qsizetype> groupOf;
    std::vector<SectionGroup> groups;
    std::vector<qsizetype> groupOfRow(std::size_t(n), kExecuted);
    std::array<SectionGroup, std::size(kCategoryTypes)> byCategory{};
    DecimalSum base;
    qsizetype estimateRows = 0;
    qsizetype headers = 0;
    qsizetype namedGroups = 0;
    const ComputationRow* previous = nullptr;
    qsizetype previousGroup = kExecuted;
    for (qsizetype i = 0; i < n; ++i) {
        const ComputationRow& row = kept[i];
        if (row.isAccounting)
            continue;
        const QString key = exportSectionKey(row);
        const double total = lineTotal(row);
        auto found = groupOf.constFind(key);
        if (found == groupOf.cend()) {
            found = groupOf.insert(key, qsizetype(groups.size()));
            groups.push_back({i, i, 0, {}, !key.isEmpty()});
            if (!key.isEmpty())
                ++namedGroups;
        }
        const qsizetype g = *found;
        SectionGroup& group = groups[std::size_t(g)];
        group.lastRow = i;
        ++group.rowCount;
        group.sum += total;
        if (std::size_t(row.category) < byCategory.size()) {
            SectionGroup& category = byCategory[std::size_t(row.category)];
            ++category.rowCount;
            category.sum += total;
        }
        base += total;
        if (!previous || row.category != previous->category || g != previousGroup)
            ++headers;
        groupOfRow[std::size_t(i)] = g;
        previous = &row;
        previousGroup = g;
        ++estimateRows;
    }

    doc.items.reserve(estimateRows + headers + namedGroups);
    previous = nullptr;
    previousGroup = kExecuted;
    int number = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype g = groupOfRow[std::size_t(i)];
        if (g == kExecuted)
            continue;
        const ComputationRow& row = kept[i];
        if (!previous || row.category != previous->category || g != previousGroup)
            doc.items.append(ExportCategoryHeader{row.category});
        doc.items.append(ExportRowItem{++number, ExportRowRef(row)});
        const SectionGroup& group = groups[std::size_t(g)];
        if (group.named && group.lastRow == i)
            doc.items.append(ExportSectionSubtotal{itemCategoryTitle(parseItemCategory(row.sectionName)), group.sum.value()});
        previous = &row;
        previousGroup = g;
    }

    for (const CategoryType category : kCategoryTypes) {
        const SectionGroup& line = byCategory[std::size_t(category)];
        if (line.rowCount > 0)
            doc.categorySummaries.append({category, line.rowCount, line.sum.value(), base.value()});
    }

    doc.sectionSummaries.reserve(qsizetype(groups.size()));
    for (const SectionGroup& group : groups)
        doc.sectionSummaries.append({kept[group.firstRow].sectionName, group.rowCount, group.sum.value(), base.value()});

    doc.totals = PricingTotals{base.value(), marginPercent, tax2Percent};
    return doc;
}

} // namespace qd
