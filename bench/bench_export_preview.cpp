// Opening the export preview's items table on the reference project (the
// row count is the first argument, 10 000 by default; 40 sections, 3
// measure lines a row), in the sheet the page puts it in: the document, the
// table and the first screenful painted; then the event loop runs while the
// table finishes its layout and the page is scrolled to its middle and its
// end. Prints one figure per line ("name value"): the open time, the
// resident memory the document, the open and the finished layout added, and
// the longest time the event loop went without turning after the open.
// Run with QT_QPA_PLATFORM=offscreen.

#include "documents/export_document.h"
#include "documents/export_preview.h"
#include "documents/export_preview_sheet.h"

#include "bench/bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace qd;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = bench::rowCountFromArgs(argc, argv);
    const QList<ComputationRow> rows = bench::referenceRows(QStringLiteral("bench-project"), count);
    const Translations translations(LanguageType::fr);
    const double before = bench::residentMib();

    preview::PreviewScroll* page = nullptr;
    PreviewCanvas* table = nullptr;
    double documentMib = 0;
    const double openMs = bench::msOf([&] {
        const auto document = std::make_shared<const ExportDocument>(buildExportDocument(rows, 10, 20));
        documentMib = bench::residentMib() - before;
        auto* card = new preview::PaperCard(nullptr);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(32, 30, 32, 34);
        table = createPreviewRowsTable(document, CurrencyType::eur, translations, app.font());
        column->addWidget(new preview::TableScroller(table, card));
        page = new preview::PreviewScroll(new preview::CentredColumn(card, nullptr), nullptr);
        page->resize(1280, 720);
        page->show();
        (void)page->grab();
    });
    bench::print("preview_rows", count);
    bench::print("preview_open_ms", openMs);
    // The document alone: the floor the preview's own memory sits on.
    bench::print("preview_document_mib", documentMib);
    bench::print("preview_open_memory_mib", bench::residentMib() - before);

    // The event loop's turns, timed from now on.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, double(now - last) / 1e6);
        last = now;
    });
    tick.start();
    const auto runFor = [&](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            app.processEvents(QEventLoop::AllEvents, 5);
    };
    QElapsedTimer waited;
    waited.start();
    while (table->layoutPending() && waited.elapsed() < 120000)
        runFor(5);
    bench::print("preview_layout_done_ms", double(waited.elapsed()));
    QScrollBar* bar = page->verticalScrollBar();
    for (const double at : {0.5, 1.0}) {
        bar->setValue(int(bar->maximum() * at));
        page->viewport()->repaint();
        runFor(50);
    }
    tick.stop();
    bench::print("preview_longest_stall_ms", longest);
    bench::print("preview_table_height_px", table->height());
    bench::print("preview_memory_mib", bench::residentMib() - before);
    delete page;
    return 0;
}
