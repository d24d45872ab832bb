// The export document and the rows subtotal on the reference project:
// 10 000 rows in 40 sections with 3 measure lines each, interleaved and then
// grouped. Prints one figure per line ("name value").

#include "core/enums.h"
#include "documents/export_document.h"
#include "pricing/pricing_totals.h"
#include "store/rows/row_order.h"

#include "bench/bench_support.h"

#include <QElapsedTimer>

#include <cstdio>
#include <functional>

using namespace qd;

namespace {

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
    const QList<ComputationRow> interleaved = bench::referenceRows(QStringLiteral("bench-project"));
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
