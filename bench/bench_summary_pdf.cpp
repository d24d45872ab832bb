// The summary PDF of the reference project (10 000 rows in 40 sections):
// how long the export holds the UI thread (the longest pause of its event
// loop while the file is made), against the time the work itself takes.
// Takes an optional row count (at most the reference project's).

#include "core/enums.h"
#include "core/translations.h"
#include "documents/pdf_layout.h"
#include "documents/summary_pdf.h"
#include "store/records/project_config.h"

#include "bench/bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>

using namespace qd;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : bench::kRows;
    SummaryPdfRequest request;
    request.config.projectId = QStringLiteral("bench");
    request.config.companyName = QStringLiteral("Société Générale de Bâtiment");
    request.config.clientType = ClientType::legal;
    request.config.hourlyRate = 38.5;
    request.rows = bench::referenceRows(QStringLiteral("bench")).mid(0, count);
    request.translations = Translations(LanguageType::fr);
    request.marginPercent = 12.5;
    request.tax2Percent = 18;
    const QDateTime now = QDateTime::currentDateTime();
    QTemporaryDir folder;
    // The first summary of the process registers the fonts and fills the
    // glyph caches.
    const double fontsMs = bench::msOf([] { loadPdfFonts(); });
    const double firstMs = bench::msOf([&] { saveSummaryPdf(request, now, folder.path()); });

    // The work itself, as it would hold the UI thread if done there.
    double workMs = 1e12;
    for (int run = 0; run < 3; ++run)
        workMs = std::min(workMs, bench::msOf([&] { saveSummaryPdf(request, now, folder.path()); }));

    // The export as the summary screen starts it: the event loop's longest
    // pause from the click to the message.
    QWidget window;
    window.resize(1280, 720);
    window.show();
    QElapsedTimer sinceTick;
    double longestPause = 0;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    QFutureWatcher<std::optional<SavedQuotePdf>> watcher;
    QObject::connect(&watcher, &QFutureWatcher<std::optional<SavedQuotePdf>>::finished, &app, &QCoreApplication::quit);
    ticker.start();
    QElapsedTimer total;
    total.start();
    sinceTick.start();
    watcher.setFuture(exportSummaryPdf(QPointer<QWidget>(&window), request, now, [&] { return folder.path(); }));
    const double callMs = double(total.nsecsElapsed()) / 1e6;
    app.exec();
    const double exportMs = double(total.nsecsElapsed()) / 1e6;

    std::printf("summary_rows %lld\n", static_cast<long long>(request.rows.size()));
    std::printf("summary_pdf_fonts_ms %.1f\n", fontsMs);
    std::printf("summary_pdf_first_work_ms %.1f\n", firstMs);
    std::printf("summary_pdf_work_ms %.1f\n", workMs);
    std::printf("summary_export_call_ms %.1f\n", callMs);
    std::printf("summary_export_ms %.1f\n", exportMs);
    std::printf("summary_export_longest_stall_ms %.1f\n", std::max(longestPause, callMs));
    return watcher.result() ? 0 : 1;
}
