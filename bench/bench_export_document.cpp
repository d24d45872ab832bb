// The export document of the reference project (the row count is the first
// argument, 10 000 by default; 40 sections, 3 measure lines a row), its rows
// as loaded (sections interleaved) and grouped by section, each beside its
// floor at that size: the same work done the lean way (one pass for every
// row's line total and section, one hash lookup a row, the items as
// positions in a vector). Then the line totals alone, which any build
// computes, the resident memory the document and the floor's items add, and
// the longest time the event loop goes without turning while the preview
// has the document made on its worker. Prints one figure per line ("name
// value"); run with QT_QPA_PLATFORM=offscreen.

#include "core/enums.h"
#include "documents/export_document.h"
#include "documents/export_preview.h"
#include "pricing/pricing_totals.h"
#include "store/rows/row_order.h"

#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>

#include <algorithm>
#include <vector>

using namespace qd;

namespace {

// The floor's document: a header, a row or a subtotal, by position.
struct LeanItem {
    enum Kind : int { header, row, subtotal } kind;
    int index; // the category, the row's position or the section's group
};

struct LeanDocument {
    std::vector<LeanItem> items;
    std::vector<double> sectionSums;
    double categorySums[3] = {0, 0, 0};
    double base = 0;
};

LeanDocument leanDocument(const QList<ComputationRow>& rows)
{
    LeanDocument doc;
    const qsizetype n = rows.size();
    QHash<QString, int> groupOf;
    std::vector<int> groupOfRow(std::size_t(n), -1);
    std::vector<qsizetype> lastOfGroup;
    for (qsizetype i = 0; i < n; ++i) {
        const ComputationRow& row = rows[i];
        if (row.isAccounting)
            continue;
        const double total = lineTotal(row);
        auto found = groupOf.constFind(row.sectionSortKey());
        if (found == groupOf.cend()) {
            found = groupOf.insert(row.sectionSortKey(), int(doc.sectionSums.size()));
            doc.sectionSums.push_back(0);
            lastOfGroup.push_back(i);
        }
        doc.sectionSums[std::size_t(*found)] += total;
        lastOfGroup[std::size_t(*found)] = i;
        doc.categorySums[int(row.category)] += total;
        doc.base += total;
        groupOfRow[std::size_t(i)] = *found;
    }
    doc.items.reserve(std::size_t(2 * n) + doc.sectionSums.size());
    int previousGroup = -1;
    int previousCategory = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const int g = groupOfRow[std::size_t(i)];
        if (g < 0)
            continue;
        const int category = int(rows[i].category);
        if (g != previousGroup || category != previousCategory)
            doc.items.push_back({LeanItem::header, category});
        doc.items.push_back({LeanItem::row, int(i)});
        if (lastOfGroup[std::size_t(g)] == i)
            doc.items.push_back({LeanItem::subtotal, g});
        previousGroup = g;
        previousCategory = category;
    }
    return doc;
}

} // namespace

int main(int argc, char** argv)
{
    configureAllocator(); // as the application does at start
    QCoreApplication app(argc, argv);
    const int count = bench::rowCountFromArgs(argc, argv);
    const int runs = 7;
    const QList<ComputationRow> interleaved = bench::referenceRows(QStringLiteral("bench-project"), count);
    const QList<ComputationRow> grouped = groupRowsBySection(interleaved);
    qsizetype items = 0;
    double sum = 0;
    // Memory first, while the allocator has nothing freed to hand back.
    double documentMib = 0;
    double floorMib = 0;
    {
        double before = bench::residentMib();
        const ExportDocument document = buildExportDocument(interleaved, 10, 20);
        documentMib = bench::residentMib() - before;
        before = bench::residentMib();
        const LeanDocument lean = leanDocument(interleaved);
        floorMib = bench::residentMib() - before;
        items += document.items.size() + qsizetype(lean.items.size());
    }
    bench::print("export_document_rows", count);
    bench::print("export_document_interleaved_ms",
                 bench::fastestMs([&] { items += buildExportDocument(interleaved, 10, 20).items.size(); }, runs));
    bench::print("export_document_interleaved_floor_ms",
                 bench::fastestMs([&] { items += qsizetype(leanDocument(interleaved).items.size()); }, runs));
    bench::print("export_document_grouped_ms",
                 bench::fastestMs([&] { items += buildExportDocument(grouped, 10, 20).items.size(); }, runs));
    bench::print("export_document_grouped_floor_ms",
                 bench::fastestMs([&] { items += qsizetype(leanDocument(grouped).items.size()); }, runs));
    // The line totals alone: what every build computes.
    bench::print("rows_subtotal_ms", bench::fastestMs([&] { sum += sumEstimateRows(grouped); }, runs));
    bench::print("export_document_mib", documentMib);
    bench::print("export_document_floor_mib", floorMib);

    // The preview's way: made on a worker while the event loop turns.
    bench::StallMeter stalls;
    QElapsedTimer clock;
    QFutureWatcher<std::shared_ptr<const PreviewDocument>> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &app, &QCoreApplication::quit);
    stalls.start();
    clock.start();
    watcher.setFuture(makePreviewDocument(interleaved, 10, 20, CurrencyType::eur));
    app.exec();
    const double stall = stalls.stop();
    bench::print("export_document_worker_ms", double(clock.nsecsElapsed()) / 1e6);
    bench::print("export_document_longest_stall_ms", stall);
    return items > 0 && sum > 0 && watcher.result() ? 0 : 1;
}
