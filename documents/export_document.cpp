#include "documents/export_document.h"

#include <QHash>

namespace qd {

QString exportSectionKey(const ComputationRow& row)
{
    return row.sectionSortKey();
}

ExportDocument buildExportDocument(const QList<ComputationRow>& rows, double marginPercent,
                                   double tax2Percent)
{
    ExportDocument doc;
    const qsizetype n = rows.size();

    // One pass for what the items need to know ahead: each row's section key,
    // the last position of every key and every key's sum in list order.
    QList<QString> keys;
    keys.reserve(n);
    QList<double> totals;
    totals.reserve(n);
    QHash<QString, qsizetype> lastIndex;
    QHash<QString, double> sectionSums;
    double base = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QString key = exportSectionKey(rows[i]);
        const double total = lineTotal(rows[i]);
        keys.append(key);
        totals.append(total);
        lastIndex.insert(key, i);
        sectionSums[key] += total;
        base += total;
    }

    // At most a header per row and a subtotal per section; growing a list of
    // these items one by one copies every row again.
    doc.items.reserve(2 * n + lastIndex.size());
    std::optional<CategoryType> previousCategory;
    std::optional<QString> previousKey;
    for (qsizetype i = 0; i < n; ++i) {
        const ComputationRow& row = rows[i];
        const QString& key = keys[i];
        if (row.category != previousCategory || key != previousKey) {
            doc.items.append(ExportCategoryHeader{row.category});
            previousCategory = row.category;
            previousKey = key;
        }
        doc.items.append(ExportRowItem{int(i + 1), row});
        if (!key.isEmpty() && lastIndex.value(key) == i)
            doc.items.append(ExportSectionSubtotal{itemCategoryTitle(parseItemCategory(row.sectionName)),
                                                   sectionSums.value(key)});
    }

    for (const CategoryType category : kCategoryTypes) {
        ExportGroupSummary<CategoryType> line{category, 0, 0, base};
        for (qsizetype i = 0; i < n; ++i) {
            if (rows[i].category == category) {
                ++line.rowCount;
                line.amount += totals[i];
            }
        }
        if (line.rowCount > 0)
            doc.categorySummaries.append(line);
    }

    QHash<QString, qsizetype> groupOf;
    for (qsizetype i = 0; i < n; ++i) {
        auto found = groupOf.constFind(keys[i]);
        qsizetype g;
        if (found == groupOf.cend()) {
            g = doc.sectionSummaries.size();
            groupOf.insert(keys[i], g);
            doc.sectionSummaries.append({rows[i].sectionName, 0, 0, base});
        } else {
            g = *found;
        }
        ++doc.sectionSummaries[g].rowCount;
        doc.sectionSummaries[g].amount += totals[i];
    }

    doc.totals = PricingTotals{base, marginPercent, tax2Percent};
    return doc;
}

} // namespace qd
