// The quote PDF as a whole: the body's running header and footer, the
// blocks in order, the file's bytes (here or on a worker) and the written
// file.

#include "documents/quote_pdf.h"

#include "core/format.h"
#include "documents/document_texts.h"
#include "documents/export_folder.h"
#include "documents/pdf_layout.h"
#include "documents/quote_pdf_parts.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPromise>
#include <QThreadPool>

#include <stdexcept>

namespace qd {

// ----- the document ----------------------------------------------------------

void paintQuotePdf(QPagedPaintDevice& device, const QuotePdfInput& in, const PdfProgress& progress)
{
    // Loaded ahead of every measurement here, because the header, footer and column sizes below
    // all come from these fonts' metrics.
    const PdfFonts& fonts = loadPdfFonts();
    const quote_pdf::Styles s = quote_pdf::makeStyles(fonts);
    const auto& t = in.translations;
    const auto& c = in.config;
    // Only the estimate rows enter the document; the margin and second tax percentages go in with
    // them, and the totals drawn later are read from its totals field.
    const ExportDocument document =
        buildExportDocument(collectEstimateRows(in.rows), in.marginPercent, in.tax2Percent);

    PdfSection section;
    section.margins = quote_pdf::kBodyMargins;
    // Runs before the column heads are measured, since the widths it returns depend on the widest
    // figures of the rows.
    const quote_pdf::ItemColumns columns =
        quote_pdf::appendItemsTable(section.body, fonts, s, document, c.currency, t);
    // Taken while the body holds nothing but the items table, so the count covers just its blocks.
    // Moved below the later appends, it would also count the totals, summaries and signatures as
    // blocks that need the column heads.
    section.headedBlocks = int(section.body.size());

    // Header: title row, rule, then the column heads.
    const QFont headerTitle = fonts.font(9, true);
    const QString leftTitle = t.tr(QStringLiteral("exportDocTitle")) + QStringLiteral(" — ") + c.clientDisplayName();
    const QString rightTitle =
        currencyLabel(c.currency) + QStringLiteral("  |  ") + formatDateDdMmYyyy(in.now.date());
    // A width of 1000 keeps "Ag" on one line, so this is the height of a single title line; the
    // sample has both an ascender and a descender.
    const double titleH = pdfTextHeight(headerTitle, 1000, QStringLiteral("Ag"));
    const QStringList heads = quote_pdf::itemsHeads(t);
    const QList<double> widths = columns.all();
    double headsH = 0;
    for (int i = 0; i < heads.size(); ++i)
        headsH = std::max(headsH, quote_pdf::cellHeight(s.head, widths[i], heads[i], 5));
    // The column heads stand under it only on pages that hold rows of the
    // items table.
    section.headerHeight = titleH + 8 + 1 + 8;
    section.tableHeadHeight = headsH;
    // The same on every page: elided once.
    const double rightW = pdfTextWidth(headerTitle, rightTitle) + 4;
    const QString shownTitle =
        pdfMetrics(headerTitle).elidedText(leftTitle, Qt::ElideRight, quote_pdf::kBodyWidth - rightW - 8);
    // The title, widths and heights are captured by value, so the painter carries its own copies.
    // The page number and count go unnamed because this header does not vary with them.
    section.header = [=](QPainter& p, const QRectF& r, int, int) {
        // One-line texts go through pdfCell, which places them without a
        // layout; its 4 pt inset is taken back around them.
        pdfCell(p, QRectF(r.left() - 4, r.top(), r.width() - rightW - 4, titleH), shownTitle, headerTitle,
                kPdfDarkBlue, Qt::AlignLeft | Qt::AlignVCenter, 0);
        pdfCell(p, QRectF(r.left(), r.top(), r.width() + 4, titleH), rightTitle, headerTitle, kPdfAccent,
                Qt::AlignRight | Qt::AlignVCenter, 0);
        // The 8 above the rule and its thickness of 1 repeat the terms of headerHeight, whose last
        // 8 is the space left below the rule. Change both together, or the rule moves into the
        // content or away from it.
        const double ruleY = r.top() + titleH + 8;
        p.fillRect(QRectF(r.left(), ruleY, r.width(), 1), kPdfAccent);
    };
    section.tableHead = [=](QPainter& p, const QRectF& headRow) {
        p.fillRect(headRow, kPdfHeadFill);
        pdfBoxBorder(p, headRow, 0.25);
        double x = headRow.left();
        for (int i = 0; i < heads.size(); ++i) {
            // No divider before the first head: the box border already draws the outer edges.
            if (i > 0)
                pdfRuleLine(p, QPointF(x, headRow.top()), QPointF(x, headRow.bottom()), 0.25);
            pdfCell(p, QRectF(x, headRow.top(), widths[i], headsH), heads[i], s.head, kPdfText, Qt::AlignCenter, 5);
            x += widths[i];
        }
    };

    // Footer: rule, application line, technician line, page number.
    const QString appLine = t.tr(QStringLiteral("exportAppName")) + QStringLiteral(" - ") + t.tr(QStringLiteral("appTitle"));
    QStringList who;
    // Empty parts are left out before joining, so a technician with only a title prints without a
    // stray dash, and one with neither gives an empty line.
    for (const QString& part : {c.technicianFullName(), c.technicianTitle})
        if (!part.isEmpty())
            who.append(part);
    const QString whoLine = who.join(QStringLiteral(" — "));
    const double footLine = pdfTextHeight(s.footer, 1000, QStringLiteral("Ag"));
    // The gap, the rule, the gap under it, then one or two text lines. With a line height of 9 and
    // a technician line this gives 10 + 0.5 + 6 + 18 = 34.5; without one, 25.5.
    section.footerHeight = 10 + 0.5 + 6 + footLine * (whoLine.isEmpty() ? 1 : 2);
    const QString pageWord = t.tr(QStringLiteral("exportPage"));
    section.footer = [=](QPainter& p, const QRectF& r, int number, int count) {
        const double ruleY = r.top() + 10;
        // A pen is centred on its line, so the 0.25 shift puts the ink of the 0.5 rule exactly
        // between ruleY and ruleY + 0.5, the space counted in footerHeight.
        pdfRuleLine(p, QPointF(r.left(), ruleY + 0.25), QPointF(r.right(), ruleY + 0.25), 0.5);
        const QRectF row(r.left(), ruleY + 0.5 + 6, r.width(), r.bottom() - ruleY - 6.5);
        // Three quarters of the width go to the left texts, which keeps long names clear of the
        // page number at the right.
        const QRectF left(row.left() - 4, row.top(), row.width() * 0.75 + 4, footLine);
        pdfCell(p, left, appLine, s.footer, kPdfLabel, Qt::AlignLeft | Qt::AlignTop, 0);
        pdfCell(p, left.translated(0, footLine), whoLine, s.footer, kPdfLabel, Qt::AlignLeft | Qt::AlignTop, 0);
        pdfCell(p, row.adjusted(-4, 0, 4, 0),
                pageWord + QLatin1Char(' ') + QString::number(number) + QStringLiteral(" / ") +
                    QString::number(count),
                s.footer, kPdfLabel, Qt::AlignRight | Qt::AlignVCenter, 0);
    };

    section.body.append(pdfGap(20));
    section.body.append(quote_pdf::totalsBlock(fonts, quoteTotalsLines(document.totals, c.currency, t)));
    section.body.append(pdfGap(20));
    const QString amountHead = t.tr(QStringLiteral("amount"));
    const QString rowsHead = t.tr(QStringLiteral("rows"));
    section.body.append(quote_pdf::summaryTableBlock(
        fonts, s, t.tr(QStringLiteral("summaryByCategory")),
        {t.tr(QStringLiteral("workCategory")), rowsHead, amountHead, QStringLiteral("%")},
        categorySummaryLines(document, c.currency, t)));
    section.body.append(pdfGap(14));
    section.body.append(quote_pdf::summaryTableBlock(
        fonts, s, t.tr(QStringLiteral("summaryBySection")),
        {t.tr(QStringLiteral("section")), rowsHead, amountHead, QStringLiteral("%")},
        sectionSummaryLines(document, c.currency, t)));
    // The gap goes in only together with the signatures, so a quote without them does not end its
    // body on an empty 36 pt block.
    if (auto signatures = quote_pdf::signatureBlock(fonts, in)) {
        section.body.append(pdfGap(36));
        section.body.append(*signatures);
    }

    // The cover painter captures by reference, which holds because it is called while this
    // function's locals still exist.
    paintPdfDocument(device,
                     {[&](QPainter& p, const QRectF& page) { quote_pdf::paintCover(p, fonts, in, page); }},
                     section, progress);
}

static PdfInformation quoteInformation(const QuotePdfInput& in)
{
    return PdfInformation{in.translations.tr(QStringLiteral("exportDocTitle")) + QStringLiteral(" — ") +
                              in.config.clientDisplayName(),
                          in.config.technicianFullName(), in.translations.tr(QStringLiteral("appTitle")), in.now};
}

// The information is built twice from the same input, once for the writer and once for the
// finished bytes, so both carry the same title, technician and time.
QByteArray generateQuotePdf(const QuotePdfInput& input, const PdfProgress& progress)
{
    QByteArray bytes;
    {
        // The inner scope destroys the writer first and then the buffer it writes to, so the bytes
        // are complete before withPdfInformation reads them.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        const PdfInformation info = quoteInformation(input);
        preparePdfWriter(writer, info);
        paintQuotePdf(writer, input, progress);
    }
    return withPdfInformation(bytes, quoteInformation(input));
}

QFuture<QByteArray> generateQuotePdfInBackground(const QuotePdfInput& input)
{
    // QPromise can be moved but not copied, while the pool's task may have to be copied; the
    // shared pointer makes the task copyable and keeps the promise alive until it ends.
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    try {
        loadPdfFonts();
    } catch (...) {
        // A font failure reaches the caller through the future, like a failure on the worker, and
        // no task is queued.
        promise->setException(std::current_exception());
        promise->finish();
        return future;
    }
    // The input is captured by value, because the caller's object may be gone by the time the
    // worker runs.
    documentWorkers().start([promise, input] {
        try {
            QByteArray bytes = generateQuotePdf(input, [&](int done, int count) {
                // The range goes first, so that whoever is told of the new value already reads the
                // right page count as its maximum.
                promise->setProgressRange(0, count);
                promise->setProgressValue(done);
            });
            promise->addResult(std::move(bytes));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Reached after a result and after an error alike, so the future ends either way.
        promise->finish();
    });
    return future;
}

SavedQuotePdf writeQuotePdf(const QByteArray& bytes, const QuotePdfInput& input, const QString& folder)
{
    SavedQuotePdf saved;
    saved.fileName = exportFileName(QStringLiteral("Metre_"), input.config.clientDisplayName(), input.now.date(),
                                    QStringLiteral("pdf"));
    saved.path = folder + QLatin1Char('/') + saved.fileName;
    // Throws on failure, so a SavedQuotePdf is returned only for a file that was written.
    writeFileReplacing(saved.path, bytes);
    saved.size = bytes.size();
    return saved;
}

SavedQuotePdf saveQuotePdf(const QuotePdfInput& input, const QString& folder, const PdfProgress& progress)
{
    // The same input serves both steps, so the client and date in the file name match those in the
    // document.
    return writeQuotePdf(generateQuotePdf(input, progress), input, folder);
}

QString quotePdfSavedMessage(const Translations& t, const SavedQuotePdf& saved)
{
    // For 153600 bytes "{size}" becomes "150.0"; any unit has to come from the translated text.
    return t.tr(QStringLiteral("pdfGenerated")).replace(QStringLiteral("{size}"), pdfSizeText(saved.size)) +
           QStringLiteral(": ") + saved.fileName;
}

} // namespace qd
