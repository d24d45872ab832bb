// The export document and the rows subtotal on the reference project:
// 10 000 rows in 40 sections with 3 measure lines each, interleaved and then
// grouped. Prints one figure per line ("name value").

#include "core/enums.h"
#include "documents/export_document.h"
#include "pricing/pricing_totals.h"
#include "store/rows/row_order.h"

#include <QElapsedTimer>

#include <cstdio>
#include <functional>

using namespace qd;

namespace {

constexpr int kRows = 10000;
constexpr int kSections = 40;

QList<ComputationRow> referenceRows()
{
    QList<ComputationRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        ComputationRow row;
        row.id = QStringLiteral("row-%1").arg(i, 5, 10, QLatin1Char('0'));
        row.orderNumber = i + 1;
        row.description = QStringLiteral("Article %1 : fourniture et pose").arg(i);
        row.sectionName = storedKey(kItemCategories[std::size_t(i % kSections)]);
        row.category = kCategoryTypes[std::size_t(i % 3)];
        row.unitPrice = 10 + (i % 97);
        for (int l = 0; l < 3; ++l)
            row.measureLines.append(MeasureLine{.count = double(l + 1), .length = 2.5 + l, .width = 0.2, .height = 3});
        rows.append(row);
    }
    return rows;
}

double msOf(const std::function<void()>& work, int repeat)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeat; ++i)
        work();
    return double(timer.nsecsElapsed()) / 1e6 / repeat;
}

} // namespace

int main()
{
    const QList<ComputationRow> interleaved = referenceRows();
    const QList<ComputationRow> grouped = groupRowsBySection(interleaved);
    qsizetype items = 0;
    double sum = 0;
    std::printf("export_document_interleaved_ms %.2f\n",
                msOf([&] { items += buildExportDocument(interleaved, 10, 20).items.size(); }, 10));
    std::printf("export_document_grouped_ms %.2f\n",
                msOf([&] { items += buildExportDocument(grouped, 10, 20).items.size(); }, 10));
    std::printf("rows_subtotal_ms %.2f\n", msOf([&] { sum += sumEstimateRows(grouped); }, 10));
    return items > 0 && sum > 0 ? 0 : 1;
}
