#include "documents/quote_pdf.h"

#include "boq/row_text.h"
#include "core/format.h"
#include "core/ui/colors.h"
#include "core/ui/snack.h"
#include "documents/document_texts.h"
#include "documents/export_folder.h"
#include "documents/pdf_layout.h"
#include "documents/pdf_progress_card.h"
#include "pricing/money_texts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <stdexcept>

namespace qd {

namespace {

constexpr double kSplitLength = 900;
constexpr QMarginsF kCoverMargins(42, 42, 42, 42);
constexpr QMarginsF kBodyMargins(36, 32, 36, 32);
constexpr double kBodyWidth = kPdfPageWidth - 72;
constexpr double kNumberWidth = 22;
// The nine columns after the number; the first takes what the others leave.
constexpr double kFixedInner[] = {40, 22, 32, 32, 32, 48, 52, 58};

QList<double> innerWidths(double contentWidth)
{
    double fixed = 0;
    for (double w : kFixedInner)
        fixed += w;
    QList<double> widths{contentWidth - fixed};
    for (double w : kFixedInner)
        widths.append(w);
    return widths;
}


QString categoryLabel(CategoryType c, const Translations& t)
{
    return t.tr(categoryTypeLabelKey(c));
}

QString shareText(double share)
{
    return QString::number(share, 'f', 1) + QStringLiteral(" %");
}

QFont spaced(const QFont& f, double spacing)
{
    return pdfSpacedFont(f, spacing);
}

// The height of a cell's text with its insets; a text that fits on one line
// is not laid out.
double cellHeight(const QFont& font, double width, const QString& text, double vInset = 4)
{
    const double inner = width - 8;
    // Qt's wrapping breaks a little before the full width: only a text
    // clearly narrower than the cell skips the layout.
    if (text.isEmpty() || pdfTextFitsLine(font, text, inner - 2))
        return pdfLineHeight(font) + 2 * vInset;
    return pdfTextHeight(font, inner, text) + 2 * vInset;
}

struct Styles {
    QFont body, bodyBold, small, head, footer, groupTitle, subtotal;
};

Styles makeStyles(const PdfFonts& fonts)
{
    return Styles{fonts.font(8),        fonts.font(8, true),  fonts.font(7, false, true),
                  fonts.font(7.5, true), fonts.font(7.5),     spaced(fonts.font(8.5, true), 1.2),
                  fonts.font(8, true)};
}

// ----- items table ---------------------------------------------------------

PdfBlock categoryHeaderBlock(const Styles& s, const QString& text)
{
    const QString upper = text.toUpper();
    const double h = cellHeight(s.groupTitle, kBodyWidth - 4, upper, 5);
    PdfBlock block{{h}, [s, upper](QPainter& p, const QRectF& r, int, int) {
                        p.fillRect(r, Qt::white);
                        p.setPen(QPen(kPdfRule, 0.25));
                        p.drawRect(r);
                        // pdfCell's inset is 4: 2 more makes the box's 6.
                        pdfCell(p, r.adjusted(2, 0, -2, 0), upper, s.groupTitle, kPdfDarkBlue,
                                Qt::AlignLeft | Qt::AlignVCenter, 5);
                    }};
    // The band heads the rows under it: never alone at the foot of a page.
    block.keepWithNext = true;
    return block;
}

PdfBlock subtotalBlock(const Styles& s, const QString& label, const QString& amount)
{
    const double h = cellHeight(s.subtotal, kBodyWidth - 58, label, 4);
    return PdfBlock{{h}, [s, label, amount](QPainter& p, const QRectF& r, int, int) {
                        p.fillRect(r, Qt::white);
                        pdfBoxBorder(p, r, 0.25);
                        const QRectF amountCell(r.right() - 58, r.top(), 58, r.height());
                        pdfCell(p, QRectF(r.left(), r.top(), r.width() - 58, r.height()), label, s.subtotal,
                                kPdfDarkBlue, Qt::AlignRight | Qt::AlignVCenter);
                        pdfCell(p, amountCell, amount, s.subtotal, kPdfDarkBlue, Qt::AlignRight | Qt::AlignVCenter);
                    }};
}

// A box under the row table: sides left, right and bottom only.
PdfBlock continuationBlock(const QFont& font, const QColor& color, const QString& text)
{
    const double h = pdfTextHeight(font, kBodyWidth - 12, text) + 5;
    return PdfBlock{{h}, [font, color, text](QPainter& p, const QRectF& r, int, int) {
                        pdfRuleLine(p, r.topLeft(), r.bottomLeft(), 0.25);
                        pdfRuleLine(p, r.topRight(), r.bottomRight(), 0.25);
                        pdfRuleLine(p, r.bottomLeft(), r.bottomRight(), 0.25);
                        p.setFont(font);
                        p.setPen(color);
                        p.drawText(r.adjusted(6, 2, -6, -3), Qt::AlignLeft | Qt::TextWordWrap, text);
                    }};
}

PdfBlock rowTableBlock(const Styles& s, int number, const PdfRowTexts& texts)
{
    const QList<double> widths = innerWidths(kBodyWidth - kNumberWidth);
    QList<double> lines;
    const auto lineHeight = [&](const QStringList& cells, const QFont& font, const QFont& lastFont) {
        double h = 0;
        for (int c = 0; c < cells.size(); ++c)
            h = std::max(h, cellHeight(c == 8 ? lastFont : font, widths[c], cells[c]));
        return h;
    };
    lines.append(lineHeight(texts.ownLine, s.body, s.bodyBold));
    for (const QStringList& m : texts.measureLines)
        lines.append(lineHeight(m, s.small, s.small));
    const bool noteInside = texts.notePieces.size() == 1;
    if (noteInside)
        lines.append(pdfTextHeight(s.small, widths.first() + 316 - 12, texts.notePieces.first()) + 5);

    return PdfBlock{lines, [s, number, texts, widths, lines, noteInside](QPainter& p, const QRectF& r, int first,
                                                                         int last) {
                        // All rules of the segment in one pass, then the texts.
                        const double x0 = r.left() + kNumberWidth;
                        QVector<QLineF> rules{{r.topLeft(), r.topRight()},
                                              {r.topRight(), r.bottomRight()},
                                              {r.bottomRight(), r.bottomLeft()},
                                              {r.bottomLeft(), r.topLeft()},
                                              {QPointF(x0, r.top()), QPointF(x0, r.bottom())}};
                        double y = r.top();
                        double tableBottom = r.top();
                        for (int i = first; i <= last; ++i) {
                            if (i > first)
                                rules.append({QPointF(x0, y), QPointF(r.right(), y)});
                            y += lines[i];
                            if (!(noteInside && i == lines.size() - 1))
                                tableBottom = y;
                        }
                        double x = x0;
                        for (int c = 0; c + 1 < widths.size(); ++c) {
                            x += widths[c];
                            if (tableBottom > r.top())
                                rules.append({QPointF(x, r.top()), QPointF(x, tableBottom)});
                        }
                        p.setPen(QPen(kPdfRule, 0.25, Qt::SolidLine, Qt::FlatCap));
                        p.drawLines(rules);

                        pdfCell(p, QRectF(r.left(), r.top(), kNumberWidth, r.height()), QString::number(number),
                                s.body, kPdfText, Qt::AlignCenter);
                        y = r.top();
                        for (int i = first; i <= last; ++i) {
                            const double h = lines[i];
                            if (noteInside && i == lines.size() - 1) {
                                p.setFont(s.small);
                                p.setPen(kPdfLabel);
                                p.drawText(QRectF(x0, y, r.right() - x0, h).adjusted(6, 2, -6, -3),
                                           Qt::AlignLeft | Qt::TextWordWrap | Qt::TextDontClip,
                                           texts.notePieces.first());
                            } else {
                                const bool own = i == 0;
                                const QStringList& cells = own ? texts.ownLine : texts.measureLines[i - 1];
                                double cx = x0;
                                for (int c = 0; c < cells.size(); ++c) {
                                    const QFont& f = own ? (c == 8 ? s.bodyBold : s.body) : s.small;
                                    pdfCell(p, QRectF(cx, y, widths[c], h), cells[c], f, own ? kPdfText : kPdfLabel,
                                            kItemColumnAlign[c] | Qt::AlignVCenter);
                                    cx += widths[c];
                                }
                            }
                            y += h;
                        }
                    }};
}

void appendItemsTable(QList<PdfBlock>& blocks, const Styles& s, const ExportDocument& document,
                      CurrencyType currency, const Translations& t)
{
    for (const ExportItem& item : document.items) {
        if (const auto* header = std::get_if<ExportCategoryHeader>(&item)) {
            blocks.append(categoryHeaderBlock(s, categoryLabel(header->category, t)));
        } else if (const auto* rowItem = std::get_if<ExportRowItem>(&item)) {
            const PdfRowTexts texts = pdfRowTexts(rowItem->row, currency);
            blocks.append(rowTableBlock(s, rowItem->number, texts));
            for (qsizetype i = 1; i < texts.descriptionPieces.size(); ++i)
                blocks.append(continuationBlock(s.body, kPdfText, texts.descriptionPieces[i]));
            if (texts.notePieces.size() > 1)
                for (const QString& piece : texts.notePieces)
                    blocks.append(continuationBlock(s.small, kPdfLabel, piece));
        } else if (const auto* subtotal = std::get_if<ExportSectionSubtotal>(&item)) {
            blocks.append(subtotalBlock(s, t.tr(QStringLiteral("sectionTotal")) + QStringLiteral(" : ") +
                                               subtotal->label,
                                        currencyNumberFormat(currency).format(subtotal->amount)));
        }
    }
}

// ----- totals, summaries, signatures --------------------------------------

PdfBlock totalsBlock(const PdfFonts& fonts, const QList<PdfTotalsLine>& all)
{
    const QFont line = fonts.font(8);
    const QFont grandLabel = fonts.font(9.5, true);
    const QFont grandValue = fonts.font(12, true);
    const double lineH = pdfTextHeight(line, 1000, QStringLiteral("Ag"));
    const double grandH = std::max(pdfTextHeight(grandLabel, 1000, QStringLiteral("Ag")),
                                   pdfTextHeight(grandValue, 1000, QStringLiteral("Ag")));
    const QList<PdfTotalsLine> lines = all.mid(0, all.size() - 1);
    const PdfTotalsLine grand = all.last();
    const double h = 10 + lines.size() * (lineH + 4) + 2 + 1 + 6 + grandH + 10;
    return PdfBlock{{h}, [=](QPainter& p, const QRectF& r, int, int) {
                        const QRectF box(r.right() - 260, r.top(), 260, r.height());
                        pdfRuleLine(p, box.topLeft(), box.topRight(), 0.5);
                        double y = box.top() + 10;
                        for (const PdfTotalsLine& l : lines) {
                            p.setFont(line);
                            p.setPen(kPdfLabel);
                            p.drawText(QRectF(box.left(), y, box.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                                       l.label);
                            p.drawText(QRectF(box.left(), y, box.width(), lineH), Qt::AlignRight | Qt::AlignVCenter,
                                       l.value);
                            y += lineH + 4;
                        }
                        y += 2;
                        pdfRuleLine(p, QPointF(box.left(), y + 0.5), QPointF(box.right(), y + 0.5), 1, kPdfText);
                        y += 1 + 6;
                        p.setFont(grandLabel);
                        p.setPen(kPdfText);
                        p.drawText(QRectF(box.left(), y, box.width(), grandH), Qt::AlignLeft | Qt::AlignVCenter,
                                   grand.label);
                        p.setFont(grandValue);
                        p.setPen(kPdfDarkBlue);
                        p.drawText(QRectF(box.left(), y, box.width(), grandH), Qt::AlignRight | Qt::AlignVCenter,
                                   grand.value);
                    }};
}

PdfBlock summaryTableBlock(const PdfFonts& fonts, const Styles& s, const QString& title, const QStringList& heads,
                           const QList<PdfSummaryLine>& lines)
{
    const QFont titleFont = fonts.font(9.5, true);
    const QList<double> widths{kBodyWidth - 164, 40, 80, 44};
    const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
    QList<double> heights{pdfTextHeight(titleFont, kBodyWidth, title) + 4};
    double headH = 0;
    for (int c = 0; c < 4; ++c)
        headH = std::max(headH, cellHeight(s.bodyBold, widths[c], heads[c]));
    heights.append(headH);
    QList<QStringList> cells;
    for (const PdfSummaryLine& l : lines) {
        cells.append({l.label, l.count, l.amount, l.share});
        double h = 0;
        for (int c = 0; c < 4; ++c)
            h = std::max(h, cellHeight(s.body, widths[c], cells.last()[c]));
        heights.append(h);
    }
    // The head row (part 1) heads every page a long table continues on.
    PdfBlock block{heights, [=](QPainter& p, const QRectF& r, int first, int last) {
                        double y = r.top();
                        for (int i = first; i <= last; ++i) {
                            const double h = heights[i];
                            if (i == 0) {
                                p.setFont(titleFont);
                                p.setPen(kPdfDarkBlue);
                                p.drawText(QRectF(r.left(), y, r.width(), h - 4), Qt::AlignLeft | Qt::TextWordWrap,
                                           title);
                                y += h;
                                continue;
                            }
                            const bool head = i == 1;
                            const QRectF rowRect(r.left(), y, r.width(), h);
                            if (head)
                                p.fillRect(rowRect, kPdfHeadFill);
                            pdfBoxBorder(p, rowRect, 0.25);
                            double x = r.left();
                            for (int c = 0; c < 4; ++c) {
                                if (c > 0)
                                    pdfRuleLine(p, QPointF(x, y), QPointF(x, y + h), 0.25);
                                pdfCell(p, QRectF(x, y, widths[c], h), head ? heads[c] : cells[i - 2][c],
                                        head ? s.bodyBold : s.body, kPdfText,
                                        (head ? Qt::AlignHCenter : align[c]) | Qt::AlignVCenter);
                                x += widths[c];
                            }
                            y += h;
                        }
                    }};
    block.repeatedPart = 1;
    return block;
}

struct SignatureParty {
    QString title;
    QImage image;
    QStringList lines;
};

constexpr double kSignatureWidth = 200;

QSizeF fittedSignature(const QImage& image)
{
    if (image.isNull())
        return {};
    return QSizeF(image.size()).scaled(QSizeF(kSignatureWidth, 80), Qt::KeepAspectRatio);
}

double partyHeight(const PdfFonts& fonts, const SignatureParty& party)
{
    double h = pdfTextHeight(fonts.font(7, true), kSignatureWidth, party.title) + 4;
    h += party.image.isNull() ? 60 : fittedSignature(party.image).height();
    h += 0.5 + 6;
    bool first = true;
    for (const QString& l : party.lines) {
        if (l.isEmpty()) {
            first = false;
            continue;
        }
        h += pdfTextHeight(first ? fonts.font(8, true) : fonts.font(7), kSignatureWidth, l) + 2;
        first = false;
    }
    return h;
}

void paintParty(QPainter& p, const PdfFonts& fonts, const SignatureParty& party, double x, double y)
{
    const QFont title = spaced(fonts.font(7, true), 1);
    double h = pdfTextHeight(title, kSignatureWidth, party.title);
    p.setFont(title);
    p.setPen(kPdfLabel);
    p.drawText(QRectF(x, y, kSignatureWidth, h), Qt::AlignHCenter | Qt::TextWordWrap, party.title);
    y += h + 4;
    if (party.image.isNull()) {
        y += 60;
    } else {
        const QSizeF size = fittedSignature(party.image);
        p.drawImage(QRectF(x + (kSignatureWidth - size.width()) / 2, y, size.width(), size.height()), party.image);
        y += size.height();
    }
    pdfRuleLine(p, QPointF(x + 10, y + 0.25), QPointF(x + 190, y + 0.25), 0.5, kPdfLabel);
    y += 0.5 + 6;
    bool first = true;
    for (const QString& l : party.lines) {
        if (l.isEmpty()) {
            first = false;
            continue;
        }
        const QFont f = first ? fonts.font(8, true) : fonts.font(7);
        h = pdfTextHeight(f, kSignatureWidth, l);
        p.setFont(f);
        p.setPen(first ? kPdfText : kPdfLabel);
        p.drawText(QRectF(x, y, kSignatureWidth, h), Qt::AlignHCenter | Qt::TextWordWrap, l);
        y += h + 2;
        first = false;
    }
}

QImage decodeImage(const std::optional<QByteArray>& bytes)
{
    return bytes ? QImage::fromData(*bytes) : QImage();
}

std::optional<PdfBlock> signatureBlock(const PdfFonts& fonts, const QuotePdfInput& in)
{
    const QImage clientImage = decodeImage(in.clientSignature);
    const QImage technicianImage = decodeImage(in.technicianSignature);
    const SignaturePlacement place = signaturePlacement(in.config, !clientImage.isNull(), !technicianImage.isNull());
    if (!place.client && !place.technician)
        return std::nullopt;
    const auto& t = in.translations;
    const SignatureParty client{t.tr(QStringLiteral("exportClient")), clientImage, {in.config.clientDisplayName()}};
    const SignatureParty technician{t.tr(QStringLiteral("exportTechnician")),
                                    technicianImage,
                                    {in.config.technicianFullName(), in.config.technicianTitle,
                                     in.config.technicianRccm}};
    double h = 0;
    if (place.client)
        h = std::max(h, partyHeight(fonts, client));
    if (place.technician)
        h = std::max(h, partyHeight(fonts, technician));
    return PdfBlock{{h}, [=, &fonts](QPainter& p, const QRectF& r, int, int) {
                        if (place.client)
                            paintParty(p, fonts, client, r.left(), r.top());
                        if (place.technician)
                            paintParty(p, fonts, technician,
                                       place.technicianAtRight ? r.right() - kSignatureWidth : r.left(), r.top());
                    }};
}

// ----- cover, header, footer ------------------------------------------------

double paintTitledBlock(QPainter& p, const PdfFonts& fonts, double x, double y, double width, const QString& title,
                        const QList<std::pair<QString, QString>>& lines)
{
    const QFont titleFont = spaced(fonts.font(10, true), 1.5);
    const double th = pdfTextHeight(titleFont, width - 20, title);
    p.setFont(titleFont);
    p.setPen(kPdfDarkBlue);
    p.drawText(QRectF(x + 10, y + 6, width - 20, th), Qt::AlignLeft, title);
    y += th + 12;
    p.fillRect(QRectF(x, y, width, 2), kPdfAccent);
    y += 2 + 10;
    const QFont label = fonts.font(9, true);
    const QFont value = fonts.font(9);
    for (const auto& [l, v] : lines) {
        if (v.isEmpty())
            continue;
        const double h = std::max(pdfTextHeight(label, 130, l + QLatin1Char(':')),
                                  pdfTextHeight(value, width - 140, v));
        p.setFont(label);
        p.setPen(kPdfLabel);
        p.drawText(QRectF(x + 10, y, 130, h), Qt::AlignLeft | Qt::TextWordWrap, l + QLatin1Char(':'));
        p.setFont(value);
        p.setPen(kPdfText);
        p.drawText(QRectF(x + 140, y, width - 140, h), Qt::AlignLeft | Qt::TextWordWrap, v);
        y += h + 5;
    }
    return y;
}

void paintCover(QPainter& p, const PdfFonts& fonts, const QuotePdfInput& in, const QRectF& page)
{
    const auto& t = in.translations;
    const auto& c = in.config;
    const QRectF area = page.marginsRemoved(kCoverMargins);
    double y = area.top() + 80;
    const QFont title = fonts.font(28, true);
    const QFont sub = fonts.font(13);
    const double titleH = pdfTextHeight(title, area.width() - 56, t.tr(QStringLiteral("exportDocTitle")));
    const double subH = pdfTextHeight(sub, area.width() - 56, t.tr(QStringLiteral("exportAppName")));
    const QRectF band(area.left(), y, area.width(), 28 + titleH + 10 + subH + 28);
    p.setPen(Qt::NoPen);
    p.setBrush(kPdfAccent);
    p.drawRoundedRect(band, 4, 4);
    p.setBrush(Qt::NoBrush);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(band.left() + 28, band.top() + 28, band.width() - 56, titleH),
               Qt::AlignHCenter | Qt::TextWordWrap, t.tr(QStringLiteral("exportDocTitle")));
    p.setFont(sub);
    QColor faded(Qt::white);
    faded.setAlphaF(0.75);
    p.setPen(faded);
    p.drawText(QRectF(band.left() + 28, band.top() + 28 + titleH + 10, band.width() - 56, subH),
               Qt::AlignHCenter | Qt::TextWordWrap, t.tr(QStringLiteral("exportAppName")));
    y = band.bottom() + 50;
    const QList<QuoteInfoBlock> blocks = quoteCoverBlocks(c, t);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            y += 28;
        y = paintTitledBlock(p, fonts, area.left(), y, area.width(), blocks[i].title, blocks[i].lines);
    }
    p.setFont(fonts.font(9));
    p.setPen(kPdfLabel);
    p.drawText(area, Qt::AlignRight | Qt::AlignBottom,
               t.tr(QStringLiteral("exportGenerated")) + QStringLiteral(": ") + formatDateDdMmYyyy(in.now.date()));
}

QStringList itemsHeads(const Translations& t)
{
    return {QStringLiteral("#"),
            t.tr(QStringLiteral("description")),
            t.tr(QStringLiteral("section")),
            QStringLiteral("n"),
            t.tr(QStringLiteral("dimL")),
            t.tr(QStringLiteral("dimW")),
            t.tr(QStringLiteral("dimH")),
            t.tr(QStringLiteral("qty")),
            t.tr(QStringLiteral("unitPrice")),
            t.tr(QStringLiteral("total"))};
}

QList<double> headerWidths()
{
    QList<double> w{kNumberWidth};
    w.append(innerWidths(kBodyWidth - kNumberWidth));
    return w;
}

} // namespace

// ----- pure texts ----------------------------------------------------------

QStringList splitLongText(const QString& text)
{
    QStringList pieces;
    QString rest = text;
    while (rest.size() > kSplitLength) {
        const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), qsizetype(kSplitLength));
        const qsizetype cut = blank < 0 || blank < kSplitLength / 2 ? qsizetype(kSplitLength) : blank;
        QString piece = rest.left(cut);
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        pieces.append(piece);
        qsizetype start = cut;
        while (start < rest.size() && rest[start].isSpace())
            ++start;
        rest = rest.mid(start);
    }
    if (!rest.isEmpty())
        pieces.append(rest);
    return pieces;
}

QList<PdfTotalsLine> quoteTotalsLines(const PricingTotals& totals, CurrencyType currency,
                                      const Translations& t)
{
    QList<PdfTotalsLine> lines{{t.tr(QStringLiteral("subtotal")), formatMoney(totals.base, currency)}};
    if (totals.marginPercent != 0)
        lines.append({t.tr(QStringLiteral("marginReduction")) + QStringLiteral(" (") +
                          percentText(totals.marginPercent) + QLatin1Char(')'),
                      signedMoneyText(currency, totals.base * totals.marginPercent / 100)});
    if (totals.tax2Percent != 0)
        lines.append({t.tr(QStringLiteral("tax2")) + QStringLiteral(" (") + percentText(totals.tax2Percent) +
                          QLatin1Char(')'),
                      signedMoneyText(currency, totals.tax2Amount())});
    lines.append({t.tr(QStringLiteral("grandTotal")), formatMoney(totals.grandTotal(), currency)});
    return lines;
}

QList<PdfSummaryLine> categorySummaryLines(const ExportDocument& document, CurrencyType currency,
                                           const Translations& t)
{
    QList<PdfSummaryLine> lines;
    for (const auto& s : document.categorySummaries)
        lines.append({categoryLabel(s.key, t), QString::number(s.rowCount),
                      currencyNumberFormat(currency).format(s.amount), shareText(s.share())});
    return lines;
}

QList<PdfSummaryLine> sectionSummaryLines(const ExportDocument& document, CurrencyType currency,
                                          const Translations& t)
{
    QList<PdfSummaryLine> lines;
    for (const auto& s : document.sectionSummaries) {
        QString label = t.tr(QStringLiteral("noSection"));
        if (!s.key.trimmed().isEmpty()) {
            const ItemCategory category = parseItemCategory(s.key);
            label = itemCategoryShortCode(category) + QStringLiteral(" — ") + itemCategoryTitle(category);
        }
        lines.append({label, QString::number(s.rowCount), currencyNumberFormat(currency).format(s.amount),
                      shareText(s.share())});
    }
    return lines;
}

SignaturePlacement signaturePlacement(const ProjectConfig& config, bool hasClientImage, bool hasTechnicianImage)
{
    SignaturePlacement p;
    p.client = !config.clientDisplayName().isEmpty() || hasClientImage;
    p.technician = !config.technicianFullName().isEmpty() || hasTechnicianImage;
    p.technicianAtRight = p.technician;
    return p;
}

QStringList quoteItemsHeads(const Translations& t)
{
    return itemsHeads(t);
}

QList<QuoteInfoBlock> quoteCoverBlocks(const ProjectConfig& c, const Translations& t)
{
    QList<std::pair<QString, QString>> client{
        {t.tr(storedKey(c.clientType) == QLatin1String("physical") ? QStringLiteral("exportName")
                                                                    : QStringLiteral("exportCompany")),
         c.clientDisplayName()}};
    if (c.rccmClient && !c.rccmClient->isEmpty())
        client.append({t.tr(QStringLiteral("rccm")), *c.rccmClient});
    client.append({t.tr(QStringLiteral("address")), c.clientAddress});
    return {{t.tr(QStringLiteral("exportProject")),
             {{t.tr(QStringLiteral("projectRef")), c.projectRef},
              {t.tr(QStringLiteral("country")), c.country},
              {t.tr(QStringLiteral("city")), c.city},
              {t.tr(QStringLiteral("municipality")), c.municipality},
              {t.tr(QStringLiteral("address")), c.projectAddress},
              {t.tr(QStringLiteral("currency")), currencyLabel(c.currency)}}},
            {t.tr(QStringLiteral("exportClient")), client},
            {t.tr(QStringLiteral("exportTechnician")),
             {{t.tr(QStringLiteral("exportName")), c.technicianFullName()},
              {t.tr(QStringLiteral("exportTitle")), c.technicianTitle},
              {t.tr(QStringLiteral("exportRegistration")), c.technicianRccm},
              {t.tr(QStringLiteral("address")), c.technicianAddress}}}};
}

PdfRowTexts pdfRowTexts(const ComputationRow& row, CurrencyType currency)
{
    PdfRowTexts out;
    out.descriptionPieces = splitLongText(normalizeDescription(row.description));
    if (!row.notes.isEmpty())
        out.notePieces = splitLongText(QStringLiteral("> ") + normalizeDescription(row.notes));
    const QList<MeasureLine> measures = row.displayMeasureLines();
    const bool lined = !measures.isEmpty();
    out.ownLine = {out.descriptionPieces.value(0),
                   sectionCodeOf(row.sectionName),
                   lined ? QString() : formatMultiplier(row.multiplier),
                   lined ? QString() : formatDimension(row.length),
                   lined ? QString() : formatDimension(row.width),
                   lined ? QString() : formatDimension(row.height),
                   formatAmount(computeRowQuantity(row)) + QLatin1Char(' ') + storedKey(row.rowUnitType),
                   formatCurrencyAmount(currency, row.unitPrice),
                   formatCurrencyAmount(currency, lineTotal(row))};
    for (const MeasureLine& m : measures)
        out.measureLines.append({normalizeDescription(m.label), QString(),
                                 m.count ? formatMultiplier(*m.count) : QString(), formatDimension(m.length),
                                 formatDimension(m.width), formatDimension(m.height),
                                 formatAmount(m.quantity(row.calcMode, row.calcDensity)), QString(), QString()});
    return out;
}

QString pdfSizeText(qint64 bytes)
{
    return QString::number(double(bytes) / 1024, 'f', 1);
}

// ----- the document ----------------------------------------------------------

void paintQuotePdf(QPagedPaintDevice& device, const QuotePdfInput& in, const PdfProgress& progress)
{
    const PdfFonts& fonts = loadPdfFonts();
    const Styles s = makeStyles(fonts);
    const auto& t = in.translations;
    const auto& c = in.config;
    const ExportDocument document =
        buildExportDocument(collectEstimateRows(in.rows), in.marginPercent, in.tax2Percent);

    PdfSection section;
    section.margins = kBodyMargins;

    // Header: title row, rule, then the column heads.
    const QFont headerTitle = fonts.font(9, true);
    const QString leftTitle = t.tr(QStringLiteral("exportDocTitle")) + QStringLiteral(" — ") + c.clientDisplayName();
    const QString rightTitle =
        currencyLabel(c.currency) + QStringLiteral("  |  ") + formatDateDdMmYyyy(in.now.date());
    const double titleH = pdfTextHeight(headerTitle, 1000, QStringLiteral("Ag"));
    const QStringList heads = itemsHeads(t);
    const QList<double> widths = headerWidths();
    double headsH = 0;
    for (int i = 0; i < heads.size(); ++i)
        headsH = std::max(headsH, cellHeight(s.head, widths[i], heads[i], 5));
    section.headerHeight = titleH + 8 + 1 + 8 + headsH;
    // The same on every page: elided once.
    const double rightW = pdfTextWidth(headerTitle, rightTitle) + 4;
    const QString shownTitle =
        pdfMetrics(headerTitle).elidedText(leftTitle, Qt::ElideRight, kBodyWidth - rightW - 8);
    section.header = [=](QPainter& p, const QRectF& r, int, int) {
        // One-line texts go through pdfCell, which places them without a
        // layout; its 4 pt inset is taken back around them.
        pdfCell(p, QRectF(r.left() - 4, r.top(), r.width() - rightW - 4, titleH), shownTitle, headerTitle,
                kPdfDarkBlue, Qt::AlignLeft | Qt::AlignVCenter, 0);
        pdfCell(p, QRectF(r.left(), r.top(), r.width() + 4, titleH), rightTitle, headerTitle, kPdfAccent,
                Qt::AlignRight | Qt::AlignVCenter, 0);
        const double ruleY = r.top() + titleH + 8;
        p.fillRect(QRectF(r.left(), ruleY, r.width(), 1), kPdfAccent);
        const QRectF headRow(r.left(), ruleY + 1 + 8, r.width(), headsH);
        p.fillRect(headRow, kPdfHeadFill);
        pdfBoxBorder(p, headRow, 0.25);
        double x = r.left();
        for (int i = 0; i < heads.size(); ++i) {
            if (i > 0)
                pdfRuleLine(p, QPointF(x, headRow.top()), QPointF(x, headRow.bottom()), 0.25);
            pdfCell(p, QRectF(x, headRow.top(), widths[i], headsH), heads[i], s.head, kPdfText, Qt::AlignCenter, 5);
            x += widths[i];
        }
    };

    // Footer: rule, application line, technician line, page number.
    const QString appLine = t.tr(QStringLiteral("exportAppName")) + QStringLiteral(" - ") + t.tr(QStringLiteral("appTitle"));
    QStringList who;
    for (const QString& part : {c.technicianFullName(), c.technicianTitle})
        if (!part.isEmpty())
            who.append(part);
    const QString whoLine = who.join(QStringLiteral(" — "));
    const double footLine = pdfTextHeight(s.footer, 1000, QStringLiteral("Ag"));
    section.footerHeight = 10 + 0.5 + 6 + footLine * (whoLine.isEmpty() ? 1 : 2);
    const QString pageWord = t.tr(QStringLiteral("exportPage"));
    section.footer = [=](QPainter& p, const QRectF& r, int number, int count) {
        const double ruleY = r.top() + 10;
        pdfRuleLine(p, QPointF(r.left(), ruleY + 0.25), QPointF(r.right(), ruleY + 0.25), 0.5);
        const QRectF row(r.left(), ruleY + 0.5 + 6, r.width(), r.bottom() - ruleY - 6.5);
        const QRectF left(row.left() - 4, row.top(), row.width() * 0.75 + 4, footLine);
        pdfCell(p, left, appLine, s.footer, kPdfLabel, Qt::AlignLeft | Qt::AlignTop, 0);
        pdfCell(p, left.translated(0, footLine), whoLine, s.footer, kPdfLabel, Qt::AlignLeft | Qt::AlignTop, 0);
        pdfCell(p, row.adjusted(-4, 0, 4, 0),
                pageWord + QLatin1Char(' ') + QString::number(number) + QStringLiteral(" / ") +
                    QString::number(count),
                s.footer, kPdfLabel, Qt::AlignRight | Qt::AlignVCenter, 0);
    };

    appendItemsTable(section.body, s, document, c.currency, t);
    section.body.append(pdfGap(20));
    section.body.append(totalsBlock(fonts, quoteTotalsLines(document.totals, c.currency, t)));
    section.body.append(pdfGap(20));
    const QString amountHead = t.tr(QStringLiteral("amount"));
    const QString rowsHead = t.tr(QStringLiteral("rows"));
    section.body.append(summaryTableBlock(fonts, s, t.tr(QStringLiteral("summaryByCategory")),
                                          {t.tr(QStringLiteral("workCategory")), rowsHead, amountHead, QStringLiteral("%")},
                                          categorySummaryLines(document, c.currency, t)));
    section.body.append(pdfGap(14));
    section.body.append(summaryTableBlock(fonts, s, t.tr(QStringLiteral("summaryBySection")),
                                          {t.tr(QStringLiteral("section")), rowsHead, amountHead, QStringLiteral("%")},
                                          sectionSummaryLines(document, c.currency, t)));
    if (auto signatures = signatureBlock(fonts, in)) {
        section.body.append(pdfGap(36));
        section.body.append(*signatures);
    }

    paintPdfDocument(device, {[&](QPainter& p, const QRectF& page) { paintCover(p, fonts, in, page); }}, section,
                     progress);
}

static PdfInformation quoteInformation(const QuotePdfInput& in)
{
    return PdfInformation{in.translations.tr(QStringLiteral("exportDocTitle")) + QStringLiteral(" — ") +
                              in.config.clientDisplayName(),
                          in.config.technicianFullName(), in.translations.tr(QStringLiteral("appTitle")), in.now};
}

QByteArray generateQuotePdf(const QuotePdfInput& input, const PdfProgress& progress)
{
    QByteArray bytes;
    {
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
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    try {
        loadPdfFonts();
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return future;
    }
    documentWorkers().start([promise, input] {
        try {
            QByteArray bytes = generateQuotePdf(input, [&](int done, int count) {
                promise->setProgressRange(0, count);
                promise->setProgressValue(done);
            });
            promise->addResult(std::move(bytes));
        } catch (...) {
            promise->setException(std::current_exception());
        }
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
    writeFileReplacing(saved.path, bytes);
    saved.size = bytes.size();
    return saved;
}

SavedQuotePdf saveQuotePdf(const QuotePdfInput& input, const QString& folder, const PdfProgress& progress)
{
    return writeQuotePdf(generateQuotePdf(input, progress), input, folder);
}

QString quotePdfSavedMessage(const Translations& t, const SavedQuotePdf& saved)
{
    return t.tr(QStringLiteral("pdfGenerated")).replace(QStringLiteral("{size}"), pdfSizeText(saved.size)) +
           QStringLiteral(": ") + saved.fileName;
}

namespace {

void showExportFailure(const QPointer<QWidget>& screen, const Translations& t, const QString& error)
{
    ui::SnackOptions options;
    options.background = QColor::fromRgba(ui::kErrorRed);
    ui::showSnackMessage(screen, t.tr(QStringLiteral("pdfExportFailed")).replace(QStringLiteral("{error}"), error),
                         options);
}

} // namespace

void showQuoteExportFailure(const QPointer<QWidget>& screen, const Translations& translations, const QString& error)
{
    showExportFailure(screen, translations, error);
}

QFuture<std::optional<SavedQuotePdf>> exportBillPdf(const QPointer<QWidget>& screen, const QuotePdfInput& input,
                                                    const std::function<QString()>& chooseFolder,
                                                    const PdfProgress& progress)
{
    using Outcome = std::optional<SavedQuotePdf>;
    const Translations t = input.translations;
    if (collectEstimateRows(input.rows).isEmpty()) {
        ui::showSnackMessage(screen, t.tr(QStringLiteral("noDataToExport")));
        return QtFuture::makeReadyFuture(Outcome());
    }
    QFuture<QByteArray> bytes = generateQuotePdfInBackground(input);
    // The pages done show on a card over the window while the worker runs.
    QPointer<PdfProgressCard> card;
    if (screen)
        card = new PdfProgressCard(screen->window(), t.tr(QStringLiteral("generatingFiles")));
    auto* watcher = new QFutureWatcher<QByteArray>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcher<QByteArray>::progressValueChanged, watcher,
                     [watcher, progress, card](int value) {
                         if (card)
                             card->setProgress(value, watcher->progressMaximum());
                         if (progress)
                             progress(value, watcher->progressMaximum());
                     });
    QObject::connect(watcher, &QFutureWatcher<QByteArray>::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(bytes);
    // The file is written even when the screen has gone; only the messages
    // depend on it.
    return bytes.then(QCoreApplication::instance(), [screen, input, chooseFolder, t, card](QFuture<QByteArray> done) {
        if (card)
            card->dismiss();
        try {
            const SavedQuotePdf saved = writeQuotePdf(done.result(), input, chooseFolder());
            ui::SnackOptions options;
            options.durationMs = 5000;
            options.action = ui::SnackAction{t.tr(QStringLiteral("printSave")),
                                             [path = saved.path] { openFileWithShell(path); }};
            ui::showSnackMessage(screen, quotePdfSavedMessage(t, saved), options);
            return Outcome(saved);
        } catch (const std::exception& e) {
            showExportFailure(screen, t, QString::fromUtf8(e.what()));
        } catch (...) {
            showExportFailure(screen, t, QStringLiteral("unknown error"));
        }
        return Outcome();
    });
}

} // namespace qd
