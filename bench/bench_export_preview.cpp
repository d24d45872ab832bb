// Opening the export preview on the reference project (the row count is the
// first argument, 10 000 by default; 40 sections, 3 measure lines a row) as
// the page opens it: the document made on a worker, then the sheet (cover,
// items table, totals, summaries, signatures) made and painted once it
// lands; then the event loop runs while the table finishes its layout and
// the page is scrolled to its middle and its end. Prints one figure per line
// ("name value"): the open time, the resident memory the document, the open
// and the finished layout added, and the longest time the event loop went
// without turning from the open on (the sheet's making included).
// Run with QT_QPA_PLATFORM=offscreen.

#include "documents/export_document.h"
#include "documents/export_preview.h"
#include "documents/export_preview_sheet.h"

#include "bench/bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QScrollBar>

using namespace qd;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = bench::rowCountFromArgs(argc, argv);
    QuotePdfInput in;
    in.config.projectId = QStringLiteral("bench-project");
    in.translations = Translations(LanguageType::fr);
    in.marginPercent = 10;
    in.tax2Percent = 20;
    in.rows = bench::referenceRows(QStringLiteral("bench-project"), count);
    // The fonts' first use is not the open's.
    QWidget warm;
    (void)warm.grab();
    const double before = bench::residentMib();

    // The event loop's turns, timed from the open on.
    bench::StallMeter stalls;
    QElapsedTimer clock;
    const auto runFor = [&](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            app.processEvents(QEventLoop::AllEvents, 5);
    };

    QWidget* page = nullptr;
    PreviewCanvas* table = nullptr;
    double documentMib = 0;
    double openMs = 0;
    QFutureWatcher<std::shared_ptr<const ExportDocument>> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [&] {
        const std::shared_ptr<const ExportDocument> document = watcher.result();
        documentMib = bench::residentMib() - before;
        page = createPreviewSheet(in, document, app.font(), nullptr);
        page->resize(1280, 720);
        page->show();
        page->repaint();
        table = page->findChild<PreviewCanvas*>(QStringLiteral("previewRowsTable"));
        openMs = double(clock.nsecsElapsed()) / 1e6;
    });
    stalls.start();
    clock.start();
    watcher.setFuture(makePreviewDocument(in.rows, in.marginPercent, in.tax2Percent));
    while (!page && clock.elapsed() < 120000)
        app.processEvents(QEventLoop::AllEvents, 5);
    if (!page || !table)
        return 1;
    bench::print("preview_rows", count);
    bench::print("preview_open_ms", openMs);
    // The document alone: the floor the preview's own memory sits on.
    bench::print("preview_document_mib", documentMib);
    bench::print("preview_open_memory_mib", bench::residentMib() - before);

    QElapsedTimer waited;
    waited.start();
    while (table->layoutPending() && waited.elapsed() < 120000)
        runFor(5);
    bench::print("preview_layout_done_ms", double(waited.elapsed()));
    auto* scroll = qobject_cast<QScrollArea*>(page);
    QScrollBar* bar = scroll->verticalScrollBar();
    for (const double at : {0.5, 1.0}) {
        bar->setValue(int(bar->maximum() * at));
        scroll->viewport()->repaint();
        runFor(50);
    }
    bench::print("preview_longest_stall_ms", stalls.stop());
    bench::print("preview_table_height_px", table->height());
    bench::print("preview_memory_mib", bench::residentMib() - before);
    delete page;
    return 0;
}
