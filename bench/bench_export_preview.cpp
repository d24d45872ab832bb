// Opening the export preview on the reference project (the row count is the
// first argument, 10 000 by default; 40 sections, 3 measure lines a row) as
// the page opens it, in a window already on screen: the page's body shows
// its busy bar while the document is made on a worker, then puts the sheet
// (cover, items table, totals, summaries, signatures) in its place and
// paints it; then the event loop runs while the table finishes its layout
// and the page is scrolled to its end and its middle. Last, a setting
// changes and the page is built again where it was scrolled to. Prints one
// figure per line ("name value"): the open time (to the sheet's first
// paint), the resident memory the document alone, the open and the finished
// layout added, the longest time the event loop went without turning from
// the open on, and the rebuild's time and longest wait.
// Run with QT_QPA_PLATFORM=offscreen.

#include "documents/export_document.h"
#include "documents/export_preview.h"
#include "documents/export_preview_sheet.h"

#include "bench/bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace qd;

int main(int argc, char** argv)
{
    configureAllocator(); // as the application does at start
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
    // The document alone, first, while the allocator has nothing freed to
    // hand back: the floor the preview's own memory sits on. It is kept to
    // the end, so that the open does not reuse its pages.
    double residentBefore = bench::residentMib();
    const ExportDocument document = buildExportDocument(in.rows, in.marginPercent, in.tax2Percent);
    const double documentMib = bench::residentMib() - residentBefore;

    // The window the page lives in, on screen before the open.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 720);
    window.show();
    const auto runFor = [&](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            app.processEvents(QEventLoop::AllEvents, 5);
    };
    runFor(50);
    const double before = bench::residentMib();

    // The event loop's turns, timed from the open on.
    bench::StallMeter stalls;
    QElapsedTimer clock;
    // A body, its sheet painted (or none in time), and when that was.
    const auto open = [&](const QuotePdfInput& input, int scrollTo, double& ms) -> PreviewBody* {
        bool shown = false;
        clock.start();
        auto* body = new PreviewBody(input, app.font(), scrollTo, &window);
        QObject::connect(body, &PreviewBody::sheetShown, [&] {
            shown = true;
            ms = double(clock.nsecsElapsed()) / 1e6;
        });
        column->addWidget(body);
        while (!shown && clock.elapsed() < 120000)
            app.processEvents(QEventLoop::AllEvents, 5);
        return shown ? body : nullptr;
    };
    double openMs = 0;
    stalls.start();
    PreviewBody* page = open(in, 0, openMs);
    PreviewCanvas* table = page ? page->findChild<PreviewCanvas*>(QStringLiteral("previewRowsTable")) : nullptr;
    if (!page || !table)
        return 1;
    bench::print("preview_rows", count);
    bench::print("preview_open_ms", openMs);
    bench::print("preview_document_mib", documentMib);
    bench::print("preview_open_memory_mib", bench::residentMib() - before);

    QElapsedTimer waited;
    waited.start();
    while (table->layoutPending() && waited.elapsed() < 120000)
        runFor(5);
    bench::print("preview_layout_done_ms", double(waited.elapsed()));
    QScrollArea* scroll = page->sheet();
    QScrollBar* bar = scroll->verticalScrollBar();
    for (const double at : {1.0, 0.5}) {
        bar->setValue(int(bar->maximum() * at));
        scroll->viewport()->repaint();
        runFor(50);
    }
    bench::print("preview_longest_stall_ms", stalls.stop());
    bench::print("preview_table_height_px", table->height());
    bench::print("preview_memory_mib", bench::residentMib() - before);

    // A setting changes: the page makes a new body where the sheet was.
    QuotePdfInput changed = in;
    changed.marginPercent = 5;
    const int scrolled = page->scrolled();
    double rebuildMs = 0;
    stalls.start();
    delete page;
    PreviewBody* rebuilt = open(changed, scrolled, rebuildMs);
    runFor(50);
    const double rebuildStall = stalls.stop();
    if (!rebuilt || rebuilt->scrolled() != scrolled)
        return 1;
    bench::print("preview_rebuild_ms", rebuildMs);
    bench::print("preview_rebuild_longest_stall_ms", rebuildStall);
    delete rebuilt;
    return document.items.isEmpty() ? 1 : 0;
}
