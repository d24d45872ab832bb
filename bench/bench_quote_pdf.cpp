// The quote PDF of the reference project (the row count given, 10 000 by
// default, in 40 sections with 3 measure lines each) beside the raw limit
// measured in the same run: the same cell texts drawn with QPainter on a
// QPdfWriter, paginated, nothing else. Then the same quote generated in the
// background while the event loop runs, with the longest pause the loop saw
// and the progress reports.
// Prints one figure per line ("name value"); run with QT_QPA_PLATFORM=offscreen:
//   bench_quote_pdf 50000

#include "core/enums.h"
#include "core/format.h"
#include "documents/document_texts.h"
#include "documents/export_document.h"
#include "documents/pdf_layout.h"
#include "documents/quote_pdf.h"
#include "pricing/pricing_totals.h"

#include "bench/bench_support.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <ctime>

using namespace qd;

namespace {

QuotePdfInput referenceQuote(int rows)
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
    in.rows = bench::referenceRows(QStringLiteral("bench-project"), rows);
    return in;
}

// The floor: the quote's texts, the same strings in the same fonts and
// colours, on the same pages (cover, then the body with its header and
// footer texts on every page), each shaped once and drawn once at its place
// on a QPdfWriter. Nothing else: no rules, no fills. The texts are made from
// the rows as the quote makes them and placed with the same line heights;
// a description is broken into the lines of its column by one QTextLayout,
// which gives its height and is then drawn, the other texts (all one line)
// are drawn with QPainter::drawText. The limit times both steps, as the
// quote's figure does; the drawing alone is printed beside it.
struct RawText {
    RawText() = default;
    RawText(int font, QColor color, QPointF at, QString text, std::shared_ptr<QTextLayout> layout = {})
        : font(font), color(color), at(at), text(std::move(text)), layout(std::move(layout))
    {
    }
    int font = 0;
    QColor color;
    QPointF at; // the baseline's start, or the top left of a layout
    QString text;
    std::shared_ptr<QTextLayout> layout; // a text broken into lines
};

// Text is laid out at the writer's resolution: one unit per point.
const QPaintDevice& pointDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(72 / 0.0254));
        image.setDotsPerMeterY(qRound(72 / 0.0254));
        return image;
    }();
    return device;
}

// Breaks `text` into lines `width` wide, placed as QPainter places wrapped
// text (each line on a whole point); answers the layout and its height.
std::pair<std::shared_ptr<QTextLayout>, double> wrapped(const QFont& font, double width, const QString& text)
{
    auto layout = std::make_shared<QTextLayout>(text, font, &pointDevice());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    const double leading = pdfMetrics(font).leading();
    double height = -leading;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
    }
    layout->endLayout();
    return {layout, height};
}

struct RawPlan {
    QList<QFont> fonts;
    QList<QList<RawText>> pages;
};

RawPlan rawPlan(const QuotePdfInput& in)
{
    const PdfFonts& f = loadPdfFonts();
    const Translations& t = in.translations;
    const ProjectConfig& c = in.config;
    const CurrencyType currency = c.currency;
    enum { body, bold, small, head, footer, group, title, cover, coverSub, block, label, value, total, grand };
    RawPlan plan;
    QFont spacedGroup = f.font(8.5, true);
    spacedGroup.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    QFont spacedBlock = f.font(10, true);
    spacedBlock.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    plan.fonts = {f.font(8),   f.font(8, true),   f.font(7, false, true), f.font(7.5, true), f.font(7.5),
                  spacedGroup, f.font(9, true),   f.font(28, true),       f.font(13),        spacedBlock,
                  f.font(9, true), f.font(9),     f.font(9.5, true),      f.font(12, true)};
    QList<double> lineHeights, ascents;
    for (const QFont& font : plan.fonts) {
        lineHeights.append(pdfTextHeight(font, 1000, QStringLiteral("Ag")));
        ascents.append(pdfMetrics(font).ascent());
    }
    const auto lineOf = [&](int font) { return lineHeights[font]; };
    const auto ascentOf = [&](int font) { return ascents[font]; };

    // Cover.
    QList<RawText> coverPage;
    double y = 42 + 80 + 28;
    const auto coverText = [&](int font, const QColor& color, double x, const QString& text) {
        coverPage.append({font, color, QPointF(x, y + ascentOf(font)), text});
        y += lineOf(font) + 8;
    };
    coverText(cover, Qt::white, 70, t.tr(QStringLiteral("exportDocTitle")));
    coverText(coverSub, Qt::white, 70, t.tr(QStringLiteral("exportAppName")));
    y += 80;
    const auto coverBlock = [&](const QString& name, const QList<std::pair<QString, QString>>& lines) {
        coverText(block, kPdfDarkBlue, 52, name);
        for (const auto& [l, v] : lines) {
            if (v.isEmpty())
                continue;
            coverPage.append({label, kPdfLabel, QPointF(52, y + ascentOf(label)), l + QLatin1Char(':')});
            coverText(value, kPdfText, 182, v);
        }
        y += 28;
    };
    coverBlock(t.tr(QStringLiteral("exportProject")), {{t.tr(QStringLiteral("currency")), currencyLabel(currency)}});
    coverBlock(t.tr(QStringLiteral("exportClient")), {{t.tr(QStringLiteral("exportCompany")), c.clientDisplayName()},
                                                      {t.tr(QStringLiteral("address")), c.clientAddress}});
    coverBlock(t.tr(QStringLiteral("exportTechnician")),
               {{t.tr(QStringLiteral("exportName")), c.technicianFullName()},
                {t.tr(QStringLiteral("address")), c.technicianAddress}});
    coverPage.append({value, kPdfLabel, QPointF(400, 800),
                      t.tr(QStringLiteral("exportGenerated")) + QStringLiteral(": ") +
                          formatDateDdMmYyyy(in.now.date())});
    plan.pages.append(coverPage);

    // Body pages: header texts at the top, footer texts at the bottom.
    const double left = 36;
    const double widths[] = {22, kPdfPageWidth - 72 - 22 - 316, 40, 22, 32, 32, 32, 48, 52, 58};
    const QStringList heads{QStringLiteral("#"),           t.tr(QStringLiteral("description")),
                            t.tr(QStringLiteral("section")), QStringLiteral("n"),
                            t.tr(QStringLiteral("dimL")),    t.tr(QStringLiteral("dimW")),
                            t.tr(QStringLiteral("dimH")),    t.tr(QStringLiteral("qty")),
                            t.tr(QStringLiteral("unitPrice")), t.tr(QStringLiteral("total"))};
    double headsH = 0;
    for (int i = 0; i < 10; ++i)
        headsH = std::max(headsH, pdfTextHeight(plan.fonts[head], widths[i] - 8, heads[i]) + 10);
    const double headerH = lineOf(title) + 17 + headsH;
    const double footerH = 16.5 + 2 * lineOf(footer);
    const double bodyTop = 32 + headerH;
    const double bodyHeight = kPdfPageHeight - 64 - headerH - footerH;
    QList<RawText> page;
    double at = 0; // from the top of the body area
    const auto startPage = [&] {
        page.clear();
        at = 0;
        const double base = 32 + ascentOf(title);
        page.append({title, kPdfDarkBlue, QPointF(left, base),
                     t.tr(QStringLiteral("exportDocTitle")) + QStringLiteral(" — ") + c.clientDisplayName()});
        page.append({title, kPdfAccent, QPointF(430, base),
                     currencyLabel(currency) + QStringLiteral("  |  ") + formatDateDdMmYyyy(in.now.date())});
        double x = left;
        for (int i = 0; i < 10; ++i) {
            page.append({head, kPdfText, QPointF(x + 4, 32 + lineOf(title) + 17 + 5 + ascentOf(head)), heads[i]});
            x += widths[i];
        }
    };
    const auto endPage = [&] {
        const double top = kPdfPageHeight - 32 - footerH + 16.5;
        page.append({footer, kPdfLabel, QPointF(left, top + ascentOf(footer)),
                     t.tr(QStringLiteral("exportAppName")) + QStringLiteral(" - ") + t.tr(QStringLiteral("appTitle"))});
        page.append({footer, kPdfLabel, QPointF(left, top + lineOf(footer) + ascentOf(footer)),
                     c.technicianFullName()});
        // The page number last: filled in once the count is known.
        page.append({footer, kPdfLabel, QPointF(480, top + lineOf(footer)), QString()});
        plan.pages.append(page);
        startPage();
    };
    // One line of a block: its texts at the column lefts.
    struct Line {
        double height = 0;
        QList<RawText> texts; // y relative to the line's top
    };
    // The cell `wrap` (a description) is broken into lines; the others are
    // centred on the line's height, as the quote centres them.
    const auto cellsLine = [&](const QStringList& cells, const QList<int>& fonts, const QColor& color, double x0,
                               const QList<double>& ws, int wrap = -1) {
        Line line;
        std::shared_ptr<QTextLayout> layout;
        for (int i = 0; i < cells.size(); ++i) {
            double h = lineOf(fonts[i]);
            if (i == wrap && !cells[i].isEmpty()) {
                auto [l, height] = wrapped(plan.fonts[fonts[i]], ws[i] - 8, cells[i]);
                layout = l;
                h = height;
            }
            line.height = std::max(line.height, h + 8);
        }
        double x = x0;
        for (int i = 0; i < cells.size(); ++i) {
            if (i == wrap && layout)
                line.texts.append({fonts[i], color, QPointF(x + 4, 4), cells[i], layout});
            else if (!cells[i].isEmpty())
                line.texts.append({fonts[i], color,
                                   QPointF(x + 4, (line.height - lineOf(fonts[i])) / 2 + ascentOf(fonts[i])),
                                   cells[i]});
            x += ws[i];
        }
        return line;
    };
    // A block goes whole to the next page when it does not fit; one taller
    // than a page (a summary table) is cut between its lines, its head line
    // `repeated` again at the top of the next page. Gaps vanish at a page
    // break. A band waits for the block after it and goes to the page that
    // block starts on.
    std::optional<Line> band;
    const auto put = [&](const Line& l) {
        for (RawText text : l.texts) {
            text.at.ry() += bodyTop + at;
            page.append(text);
        }
        at += l.height;
    };
    const auto place = [&](QList<Line> lines, int repeated = -1) {
        if (band) {
            lines.prepend(*band);
            band.reset();
            if (repeated >= 0)
                ++repeated;
        }
        double h = 0;
        for (const Line& l : lines)
            h += l.height;
        if (h <= bodyHeight + 1e-6) {
            if (at > 0 && at + h > bodyHeight + 1e-6)
                endPage();
            for (const Line& l : lines)
                put(l);
            return;
        }
        double lead = 0;
        for (int i = 0; i <= std::max(repeated + 1, 0); ++i)
            lead += lines[i].height;
        if (at > 0 && at + lead > bodyHeight + 1e-6)
            endPage();
        for (int i = 0; i < lines.size(); ++i) {
            if (i > repeated + 1 && at + lines[i].height > bodyHeight + 1e-6) {
                endPage();
                if (repeated >= 0)
                    put(lines[repeated]);
            }
            put(lines[i]);
        }
    };
    const auto gap = [&](double h) {
        if (at > 0 && at + h <= bodyHeight)
            at += h;
        else if (at > 0)
            endPage();
    };

    startPage();
    const ExportDocument document = buildExportDocument(collectEstimateRows(in.rows), in.marginPercent, in.tax2Percent);
    const QList<double> inner(std::begin(widths) + 1, std::end(widths));
    for (const ExportItem& item : document.items) {
        if (const auto* header = std::get_if<ExportCategoryHeader>(&item)) {
            band = Line{lineOf(group) + 10, {{group, kPdfDarkBlue, QPointF(left + 6, 5 + ascentOf(group)),
                                              t.tr(categoryTypeLabelKey(header->category)).toUpper()}}};
        } else if (const auto* rowItem = std::get_if<ExportRowItem>(&item)) {
            const PdfRowTexts texts = pdfRowTexts(rowItem->row, currency);
            QList<Line> lines{cellsLine(QStringList{QString::number(rowItem->number)} + texts.ownLine,
                                        {body, body, body, body, body, body, body, body, body, bold}, kPdfText, left,
                                        QList<double>(std::begin(widths), std::end(widths)), 1)};
            for (const QStringList& m : texts.measureLines)
                lines.append(cellsLine(m, QList<int>(9, small), kPdfLabel, left + 22, inner));
            place(lines);
        } else if (const auto* subtotal = std::get_if<ExportSectionSubtotal>(&item)) {
            place({cellsLine({t.tr(QStringLiteral("sectionTotal")) + QStringLiteral(" : ") + subtotal->label,
                              currencyNumberFormat(currency).format(subtotal->amount)},
                             {bold, bold}, kPdfDarkBlue, left, {kPdfPageWidth - 72 - 58, 58})});
        }
    }
    gap(20);
    const QList<PdfTotalsLine> totals = quoteTotalsLines(document.totals, currency, t);
    QList<Line> totalsLines;
    for (const PdfTotalsLine& l : totals)
        totalsLines.append(cellsLine({l.label, l.value}, l == totals.last() ? QList<int>{total, grand}
                                                                           : QList<int>{body, body},
                                     kPdfLabel, kPdfPageWidth - 36 - 260, {160, 100}));
    place(totalsLines);
    const QList<double> summaryWidths{kPdfPageWidth - 72 - 164, 40, 80, 44};
    const auto summary = [&](const QString& name, const QString& firstHead, const QList<PdfSummaryLine>& rows) {
        QList<Line> lines{cellsLine({name}, {total}, kPdfDarkBlue, left, {kPdfPageWidth - 72})};
        lines.append(cellsLine({firstHead, t.tr(QStringLiteral("rows")), t.tr(QStringLiteral("amount")),
                                QStringLiteral("%")},
                               {bold, bold, bold, bold}, kPdfText, left, summaryWidths));
        for (const PdfSummaryLine& l : rows)
            lines.append(cellsLine({l.label, l.count, l.amount, l.share}, {body, body, body, body}, kPdfText, left,
                                   summaryWidths));
        place(lines, 1);
    };
    gap(20);
    summary(t.tr(QStringLiteral("summaryByCategory")), t.tr(QStringLiteral("workCategory")),
            categorySummaryLines(document, currency, t));
    gap(14);
    summary(t.tr(QStringLiteral("summaryBySection")), t.tr(QStringLiteral("section")),
            sectionSummaryLines(document, currency, t));
    gap(36);
    place({cellsLine({t.tr(QStringLiteral("exportClient")), t.tr(QStringLiteral("exportTechnician"))},
                     {small, small}, kPdfLabel, left, {300, 223}),
           Line{80, {}},
           cellsLine({c.clientDisplayName(), c.technicianFullName()}, {bold, bold}, kPdfText, left, {300, 223})});
    endPage();
    for (qsizetype i = 1; i < plan.pages.size(); ++i)
        plan.pages[i].last().text = t.tr(QStringLiteral("exportPage")) + QLatin1Char(' ') + QString::number(i + 1) +
                                    QStringLiteral(" / ") + QString::number(plan.pages.size());
    return plan;
}

// Draws the plan; answers the PDF's size.
qint64 rawLimit(const RawPlan& plan)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    preparePdfWriter(writer, {});
    QPainter p(&writer);
    int font = -1;
    QColor color;
    for (qsizetype i = 0; i < plan.pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        for (const RawText& text : plan.pages[i]) {
            if (text.font != font) {
                font = text.font;
                p.setFont(plan.fonts[font]);
            }
            if (text.color != color) {
                color = text.color;
                p.setPen(color);
            }
            if (text.layout)
                text.layout->draw(&p, text.at);
            else
                p.drawText(text.at, text.text);
        }
    }
    p.end();
    return bytes.size();
}

// Wall time and processor time of a piece of work, in milliseconds: on a
// shared machine the processor time is the steadier figure of the two.
struct Timing {
    double wall = 1e12;
    double cpu = 1e12;
};

void keepBest(Timing& best, const std::function<void()>& work)
{
    timespec c0{}, c1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    QElapsedTimer timer;
    timer.start();
    work();
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    const double cpu = double(c1.tv_sec - c0.tv_sec) * 1e3 + double(c1.tv_nsec - c0.tv_nsec) / 1e6;
    best.wall = std::min(best.wall, wall);
    best.cpu = std::min(best.cpu, cpu);
}

} // namespace

int main(int argc, char** argv)
{
    configureAllocator(); // as the application does at start
    QGuiApplication app(argc, argv);
    const int rowCount = bench::rowCountFromArgs(argc, argv);
    const QuotePdfInput in = referenceQuote(rowCount);
    loadPdfFonts();
    qint64 rawSize = 0;
    QByteArray quote;
    // Each measured three times, alternating, the best time kept: the machine is
    // shared and the first run warms the glyph caches.
    int pages = 0;
    Timing raw, rawDraw, full;
    RawPlan plan;
    // A first quote, not timed: it warms the glyph caches and sets the
    // process up the way the document engine does (memory kept for the
    // writer's page buffers), so both figures run under the same conditions.
    generateQuotePdf(in);
    for (int run = 0; run < 3; ++run) {
        keepBest(raw, [&] {
            plan = rawPlan(in);
            rawSize = rawLimit(plan);
        });
        keepBest(rawDraw, [&] { rawLimit(plan); });
        keepBest(full, [&] { quote = generateQuotePdf(in, [&](int, int count) { pages = count; }); });
    }
    std::printf("rows %d\n", rowCount);
    std::printf("quote_pdf_pages %d\n", pages);
    std::printf("quote_pdf_bytes %lld\n", static_cast<long long>(quote.size()));
    std::printf("raw_limit_pages %lld\n", static_cast<long long>(plan.pages.size()));
    std::printf("raw_limit_bytes %lld\n", static_cast<long long>(rawSize));
    std::printf("raw_limit_ms %.1f\n", raw.wall);
    std::printf("quote_pdf_ms %.1f\n", full.wall);
    std::printf("quote_pdf_ratio %.2f (target <= 1.30)\n", full.wall / raw.wall);
    std::printf("raw_limit_draw_only_ms %.1f\n", rawDraw.wall);
    std::printf("raw_limit_cpu_ms %.1f\n", raw.cpu);
    std::printf("quote_pdf_cpu_ms %.1f\n", full.cpu);
    std::printf("quote_pdf_cpu_ratio %.2f\n", full.cpu / raw.cpu);
    if (const QByteArray out = qgetenv("QD_BENCH_PDF"); !out.isEmpty()) {
        QFile file(QString::fromLocal8Bit(out));
        if (file.open(QIODevice::WriteOnly))
            file.write(quote);
    }

    // In the background: the loop keeps turning and progress arrives.
    QElapsedTimer sinceTick;
    QElapsedTimer background;
    double longestPause = 0;
    int progressReports = 0;
    QTimer ticker;
    ticker.setInterval(5);
    double longestPauseEnd = 0; // when it ended, from the start of the job
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double pause = double(sinceTick.nsecsElapsed()) / 1e6;
        if (pause > longestPause) {
            longestPause = pause;
            longestPauseEnd = double(background.nsecsElapsed()) / 1e6;
        }
        sinceTick.restart();
    });
    QFutureWatcher<QByteArray> watcher;
    QObject::connect(&watcher, &QFutureWatcher<QByteArray>::progressValueChanged, [&] { ++progressReports; });
    QObject::connect(&watcher, &QFutureWatcher<QByteArray>::finished, &app, &QCoreApplication::quit);
    background.start();
    sinceTick.start();
    ticker.start();
    watcher.setFuture(generateQuotePdfInBackground(in));
    app.exec();
    std::printf("quote_pdf_background_ms %.1f\n", double(background.nsecsElapsed()) / 1e6);
    std::printf("event_loop_longest_pause_ms %.1f\n", longestPause);
    std::printf("event_loop_longest_pause_ended_at_ms %.1f\n", longestPauseEnd);
    std::printf("progress_reports %d\n", progressReports);
    return watcher.result().size() > 0 ? 0 : 1;
}
