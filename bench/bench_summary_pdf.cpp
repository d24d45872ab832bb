// The summary PDF of the reference project (the row count is the first
// argument, 10 000 by default; 40 sections, 3 measure lines a row): the
// work itself beside its floor at that size, the same figures and page made
// the lean way (one pass over the rows for the sums, one hash lookup a row,
// the largest lines kept by position; the page's texts drawn once each with
// QPainter on a QPdfWriter, nothing measured); then how long the export
// holds the UI thread (the longest pause of its event loop while the file
// is made). Run with QT_QPA_PLATFORM=offscreen.

#include "core/enums.h"
#include "core/format.h"
#include "core/translations.h"
#include "documents/pdf_layout.h"
#include "documents/summary_pdf.h"
#include "pricing/pricing_totals.h"
#include "pricing/summary_figures.h"
#include "store/records/project_config.h"

#include "bench/bench_support.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <vector>

using namespace qd;

namespace {

// The floor: the sums the page shows, then one A4 page with its texts.
QByteArray leanSummary(const QList<ComputationRow>& rows)
{
    double base = 0;
    double costs[4] = {0, 0, 0, 0};
    double byCategory[3] = {0, 0, 0};
    int countByCategory[3] = {0, 0, 0};
    QHash<QString, int> sectionOf;
    std::vector<double> sections;
    std::vector<std::pair<double, qsizetype>> top; // the five largest, by position
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ComputationRow& row = rows[i];
        const double total = lineTotal(row);
        base += total;
        costs[0] += total * row.laborPercent / 100;
        costs[1] += total * row.materialPercent / 100;
        costs[2] += total * row.equipmentPercent / 100;
        costs[3] += total * row.overheadPercent / 100;
        byCategory[int(row.category)] += total;
        ++countByCategory[int(row.category)];
        auto found = sectionOf.constFind(row.sectionName);
        if (found == sectionOf.cend()) {
            found = sectionOf.insert(row.sectionName, int(sections.size()));
            sections.push_back(0);
        }
        sections[std::size_t(*found)] += total;
        if (total > 0 && (top.size() < 5 || total > top.back().first)) {
            if (top.size() == 5)
                top.pop_back();
            top.insert(std::upper_bound(top.begin(), top.end(), std::pair(total, i),
                                        [](const auto& a, const auto& b) { return a.first > b.first; }),
                       {total, i});
        }
    }
    QStringList texts{QString::number(rows.size()), formatMoney(base, CurrencyType::eur)};
    for (const double cost : costs)
        texts << formatMoney(cost, CurrencyType::eur) << fixedDecimalText(base > 0 ? cost / base * 100 : 0, 1);
    for (int c = 0; c < 3; ++c)
        texts << QString::number(countByCategory[c]) << formatMoney(byCategory[c], CurrencyType::eur);
    for (auto it = sectionOf.cbegin(); it != sectionOf.cend(); ++it)
        texts << it.key() << formatMoney(sections[std::size_t(it.value())], CurrencyType::eur);
    for (const auto& [total, at] : top)
        texts << rows[at].description << formatMoney(total, CurrencyType::eur);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    preparePdfWriter(writer, {});
    QPainter p(&writer);
    p.setFont(loadPdfFonts().font(8));
    double y = 60;
    for (const QString& text : texts) {
        p.drawText(QPointF(42, y), text);
        y += 11;
    }
    p.end();
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    configureAllocator(); // as the application does at start
    QApplication app(argc, argv);
    const int count = bench::rowCountFromArgs(argc, argv);
    SummaryPdfRequest request;
    request.config.projectId = QStringLiteral("bench");
    request.config.companyName = QStringLiteral("Société Générale de Bâtiment");
    request.config.clientType = ClientType::legal;
    request.config.hourlyRate = 38.5;
    request.rows = bench::referenceRows(QStringLiteral("bench"), count);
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
    double floorMs = 1e12;
    qsizetype floorBytes = 0;
    for (int run = 0; run < 3; ++run)
        floorMs = std::min(floorMs, bench::msOf([&] { floorBytes += leanSummary(request.rows).size(); }));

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
    std::printf("summary_pdf_floor_ms %.1f\n", floorMs);
    std::printf("summary_export_call_ms %.1f\n", callMs);
    std::printf("summary_export_ms %.1f\n", exportMs);
    std::printf("summary_export_longest_stall_ms %.1f\n", std::max(longestPause, callMs));
    return watcher.result() && floorBytes > 0 ? 0 : 1;
}
