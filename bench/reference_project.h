#pragma once

// The reference project of the benchmarks: 10 000 rows spread over 40
// sections and the three work types, each with 3 measure lines, interleaved.

#include "core/enums.h"
#include "store/rows/computation_row.h"

#include <QList>

namespace qd::bench {

inline constexpr int kReferenceRows = 10000;
inline constexpr int kReferenceSections = 40;

inline QList<ComputationRow> referenceRows()
{
    QList<ComputationRow> rows;
    rows.reserve(kReferenceRows);
    for (int i = 0; i < kReferenceRows; ++i) {
        ComputationRow row;
        row.id = QStringLiteral("row-%1").arg(i, 5, 10, QLatin1Char('0'));
        row.orderNumber = i + 1;
        row.description = QStringLiteral("Article %1 : fourniture et pose").arg(i);
        row.sectionName = storedKey(kItemCategories[std::size_t(i % kReferenceSections)]);
        row.category = kCategoryTypes[std::size_t(i % 3)];
        row.unitPrice = 10 + (i % 97);
        for (int l = 0; l < 3; ++l)
            row.measureLines.append(MeasureLine{.count = double(l + 1), .length = 2.5 + l, .width = 0.2, .height = 3});
        rows.append(row);
    }
    return rows;
}

} // namespace qd::bench
