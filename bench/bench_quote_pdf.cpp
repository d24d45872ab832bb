// The quote PDF of the reference project (10 000 rows in 40 sections with 3
// measure lines each) beside the raw limit measured in the same run: the
// same cell texts drawn with QPainter on a QPdfWriter, paginated, nothing
// else. Then the same quote generated in the background while the event
// loop runs, with the longest pause the loop saw and the progress reports.
// Prints one figure per line ("name value"); run with QT_QPA_PLATFORM=offscreen.

#include "core/enums.h"
#include "documents/pdf_layout.h"
#include "documents/quote_pdf.h"
#include "pricing/pricing_totals.h"

#include "bench/bench_support.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>

#include <cstdio>

using namespace qd;

namespace {

QuotePdfInput referenceQuote()
{
    QuotePdfInput in;
    in.config.companyName = QStringLiteral("Dupont & Fils");
    in.config.clientType = ClientType::legal;
    in.config.technicianName = QStringLiteral("Marie");
    in.config.technicianSurname = QStringLiteral("Curie");
    in.translations = Translations(LanguageType::fr);
    in.marginPercent = 10;
    in.tax2Percent = 20;
    in.now = QDateTime(QDate(2026, 1, 5), QTime(12, 0));
    in.rows = bench::referenceRows(QStringLiteral("bench-project"));
    return in;
}

// The floor: every cell text of the rows drawn at its place, a new page
// every 40 table lines.
qint64 rawLimit(const QuotePdfInput& in)
{
    QList<QStringList> lines;
    for (const ComputationRow& row : in.rows) {
        const PdfRowTexts t = pdfRowTexts(row, in.config.currency);
        lines.append(QStringList{QString::number(row.orderNumber)} + t.ownLine);
        for (const QStringList& m : t.measureLines)
            lines.append(m);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    preparePdfWriter(writer, {});
    const PdfFonts& fonts = loadPdfFonts();
    const QFont font = fonts.font(8);
    const QFont small = fonts.font(7, false, true);
    QPainter p(&writer);
    int onPage = 0;
    for (const QStringList& line : lines) {
        if (onPage == 40) {
            writer.newPage();
            onPage = 0;
        }
        p.setFont(line.size() == 10 ? font : small);
        double x = 36;
        for (const QString& cell : line) {
            p.drawText(QPointF(x + 4, 60 + onPage * 18.0), cell);
            x += 52;
        }
        ++onPage;
    }
    p.end();
    return bytes.size();
}

double msOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QuotePdfInput in = referenceQuote();
    loadPdfFonts();
    qint64 rawSize = 0;
    QByteArray quote;
    // Each measured twice, alternating, the better time kept: the machine is
    // shared and the first run warms the glyph caches.
    int pages = 0;
    double raw = 1e12, full = 1e12;
    for (int run = 0; run < 2; ++run) {
        raw = std::min(raw, msOf([&] { rawSize = rawLimit(in); }));
        full = std::min(full, msOf([&] { quote = generateQuotePdf(in, [&](int, int count) { pages = count; }); }));
    }
    std::printf("quote_pdf_pages %d\n", pages);
    std::printf("quote_pdf_bytes %lld\n", static_cast<long long>(quote.size()));
    std::printf("raw_limit_bytes %lld\n", static_cast<long long>(rawSize));
    std::printf("raw_limit_ms %.1f\n", raw);
    std::printf("quote_pdf_ms %.1f\n", full);
    std::printf("quote_pdf_ratio %.2f (target <= 1.30)\n", full / raw);

    // In the background: the loop keeps turning and progress arrives.
    QElapsedTimer sinceTick;
    double longestPause = 0;
    int progressReports = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    QFutureWatcher<QByteArray> watcher;
    QObject::connect(&watcher, &QFutureWatcher<QByteArray>::progressValueChanged, [&] { ++progressReports; });
    QObject::connect(&watcher, &QFutureWatcher<QByteArray>::finished, &app, &QCoreApplication::quit);
    QElapsedTimer background;
    background.start();
    sinceTick.start();
    ticker.start();
    watcher.setFuture(generateQuotePdfInBackground(in));
    app.exec();
    std::printf("quote_pdf_background_ms %.1f\n", double(background.nsecsElapsed()) / 1e6);
    std::printf("event_loop_longest_pause_ms %.1f\n", longestPause);
    std::printf("progress_reports %d\n", progressReports);
    return watcher.result().size() > 0 ? 0 : 1;
}
