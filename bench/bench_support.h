#pragma once

// Shared by the benchmarks: the reference project (10 000 rows in 40
// sections with 3 measure lines each) and the timing and printing helpers.

#include "core/enums.h"
#include "store/rows/computation_row.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace qd::bench {

inline constexpr int kRows = 10000;
inline constexpr int kSections = 40;

inline QList<ComputationRow> referenceRows(const QString& projectId)
{
    QList<ComputationRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        ComputationRow row;
        row.id = QStringLiteral("row-%1").arg(i, 5, 10, QLatin1Char('0'));
        row.projectId = projectId;
        row.orderNumber = i + 1;
        row.description = QStringLiteral("Article %1 : fourniture et pose").arg(i);
        // Sections interleaved, so that loading and grouping have work to do.
        row.sectionName = storedKey(kItemCategories[std::size_t(i % kSections)]);
        row.category = kCategoryTypes[std::size_t(i % 3)];
        row.unitPrice = 10 + (i % 97);
        row.laborPercent = 35;
        row.materialPercent = 65;
        for (int l = 0; l < 3; ++l) {
            row.measureLines.append(MeasureLine{.count = double(l + 1),
                                                .length = 2.5 + l,
                                                .width = 0.2,
                                                .height = 3,
                                                .label = QStringLiteral("Mur %1").arg(l + 1)});
        }
        rows.append(row);
    }
    return rows;
}

inline double msOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

inline void print(const char* name, double value)
{
    std::printf("%s %.2f\n", name, value);
}

// Resident memory in MiB, or a negative value where /proc is not there.
inline double residentMib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace qd::bench
