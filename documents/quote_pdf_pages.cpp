// The quote PDF's pages around the items table: the cover, and the totals,
// summaries and signatures that close the body.

#include "documents/quote_pdf_parts.h"

#include "core/format.h"
#include "core/translations.h"
#include "documents/document_texts.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace qd::quote_pdf {

// The last entry of `all` is the grand total, set larger under a rule; those before it are the
// plain lines. The list must not be empty, since last() is taken without a check; quoteTotalsLines
// gives at least a subtotal and a grand total. The block is one part, so its whole height is
// worked out before anything is painted.
PdfBlock totalsBlock(const PdfFonts& fonts, const QList<PdfTotalsLine>& all)
{
    const QFont line = fonts.font(8);
    const QFont grandLabel = fonts.font(9.5, true);
    const QFont grandValue = fonts.font(12, true);
    // At a width of 1000 the sample stays on one line, so this is the height of a single row of
    // type.
    const double lineH = pdfTextHeight(line, 1000, QStringLiteral("Ag"));
    // The grand total's label and amount differ in size; the row takes the taller and both are
    // centred in it.
    const double grandH = std::max(pdfTextHeight(grandLabel, 1000, QStringLiteral("Ag")),
                                   pdfTextHeight(grandValue, 1000, QStringLiteral("Ag")));
    const QList<PdfTotalsLine> lines = all.mid(0, all.size() - 1);
    const PdfTotalsLine grand = all.last();
    // The box widens for a label and its amount side by side, up to the
    // body's width; an amount that still leaves its label no room has the
    // label on a line of its own above it. An amount is never cut.
    constexpr double kGap = 12;
    const auto sideBySide = [](const QFont& labelFont, const QFont& valueFont, const PdfTotalsLine& l) {
        return pdfTextWidth(labelFont, l.label) + kGap + pdfTextWidth(valueFont, l.value);
    };
    double boxW = 260;
    for (const PdfTotalsLine& l : lines)
        boxW = std::max(boxW, sideBySide(line, line, l));
    // Rounded up, so the widest line still counts as fitting: lines of 240 and a grand total of
    // 310.4 give a box of 311. The cap comes after all the lines are compared.
    boxW = std::ceil(std::min(kBodyWidth, std::max(boxW, sideBySide(grandLabel, grandValue, grand))));
    // True only for a line too wide for a box already capped at the body's width; otherwise the
    // box was widened to hold it.
    const auto apart = [boxW, sideBySide](const QFont& labelFont, const QFont& valueFont, const PdfTotalsLine& l) {
        return sideBySide(labelFont, valueFont, l) > boxW;
    };
    const auto labelHeight = [boxW](const QFont& font, const PdfTotalsLine& l) {
        return pdfTextHeight(font, boxW, l.label);
    };
    // These terms mirror the painter's steps below and must change with them. With two plain lines
    // of 10, a grand row of 15 and no label apart, h is 44 + 28 = 72; the painter sets the lines
    // at 10 and 24, the rule at 40 and the grand total from 47 to 62, which leaves 10 at the foot.
    double h = 10 + 2 + 1 + 6 + grandH + 10;
    for (const PdfTotalsLine& l : lines)
        h += lineH + 4 + (apart(line, line, l) ? labelHeight(line, l) : 0);
    if (apart(grandLabel, grandValue, grand))
        h += labelHeight(grandLabel, grand);
    // The painter runs after this function has returned, so the fonts, lines and measuring lambdas
    // are captured by copy.
    return PdfBlock{{h}, [=](QPainter& p, const QRectF& r, int, int) {
                        const QRectF box(r.right() - boxW, r.top(), boxW, r.height());
                        pdfRuleLine(p, box.topLeft(), box.topRight(), 0.5);
                        // The label, above when apart; answers the top of the amount's line.
                        const auto label = [&](double y, const QFont& font, double rowH, bool above,
                                               const QString& text) {
                            p.setFont(font);
                            // Side by side, the label shares the amount's row, so y comes back
                            // unchanged and only the caller moves down.
                            if (!above) {
                                p.drawText(QRectF(box.left(), y, box.width(), rowH), Qt::AlignLeft | Qt::AlignVCenter,
                                           text);
                                return y;
                            }
                            // Measured with the same font and width as labelHeight, so the
                            // painting moves down by what h counted.
                            const double labelH = pdfTextHeight(font, boxW, text);
                            p.drawText(QRectF(box.left(), y, box.width(), labelH), Qt::AlignLeft | Qt::TextWordWrap,
                                       text);
                            return y + labelH;
                        };
                        double y = box.top() + 10;
                        for (const PdfTotalsLine& l : lines) {
                            p.setPen(kPdfLabel);
                            y = label(y, line, lineH, apart(line, line, l), l.label);
                            p.drawText(QRectF(box.left(), y, box.width(), lineH), Qt::AlignRight | Qt::AlignVCenter,
                                       l.value);
                            y += lineH + 4;
                        }
                        y += 2;
                        // The half point centres the 1 pt rule in the point that the next step
                        // adds to y.
                        pdfRuleLine(p, QPointF(box.left(), y + 0.5), QPointF(box.right(), y + 0.5), 1, kPdfText);
                        y += 1 + 6;
                        p.setPen(kPdfText);
                        y = label(y, grandLabel, grandH, apart(grandLabel, grandValue, grand), grand.label);
                        p.setFont(grandValue);
                        p.setPen(kPdfDarkBlue);
                        p.drawText(QRectF(box.left(), y, box.width(), grandH), Qt::AlignRight | Qt::AlignVCenter,
                                   grand.value);
                    }};
}

// The parts are the title (0), the head row (1), then one part per summary line from 2 on. Column
// widths and part heights are settled here and copied into the painter, which measures nothing
// again. `heads` must hold four texts, as it is read by column index.
PdfBlock summaryTableBlock(const PdfFonts& fonts, const Styles& s, const QString& title, const QStringList& heads,
                           const QList<PdfSummaryLine>& lines)
{
    const QFont titleFont = fonts.font(9.5, true);
    // Count, amount and share as wide as their widest figure; the label
    // wraps in the rest.
    QList<double> widths{0, 40, 80, 44};
    // The starting widths are minimums. The 11 covers the cell's 4 pt insets and the margin
    // measureCell wants before it calls a text one line: an amount 71.2 wide gets 83, of which 83
    // - 8 - 2 = 73 counts as usable, so it does not wrap.
    for (const PdfSummaryLine& l : lines) {
        const QStringList figures{l.count, l.amount, l.share};
        for (int c = 1; c < 4; ++c)
            widths[c] = std::max(widths[c], std::ceil(pdfTextWidth(s.body, figures[c - 1]) + 11));
    }
    // Taken last, once the three figure columns are final, so the four widths add up to the body's
    // width.
    widths[0] = kBodyWidth - widths[1] - widths[2] - widths[3];
    const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
    // The 4 is the gap under the title; the painter takes it off again when it places the text.
    QList<double> heights{pdfTextHeight(titleFont, kBodyWidth, title) + 4};
    double headH = 0;
    for (int c = 0; c < 4; ++c)
        headH = std::max(headH, cellHeight(s.bodyBold, widths[c], heads[c]));
    heights.append(headH);
    QList<QStringList> cells;
    // Cells are stored in column order, the order of `widths` and `align`; a row is as high as its
    // tallest cell, in practice often a wrapped label.
    for (const PdfSummaryLine& l : lines) {
        cells.append({l.label, l.count, l.amount, l.share});
        double h = 0;
        for (int c = 0; c < 4; ++c)
            h = std::max(h, cellHeight(s.body, widths[c], cells.last()[c]));
        heights.append(h);
    }
    // The head row (part 1) heads every page a long table continues on.
    PdfBlock block{heights, [=](QPainter& p, const QRectF& r, int first, int last) {
                        // Parts first to last are stacked from the top of r, so a range that
                        // begins at a later row starts at the top of its own rectangle and not at
                        // its offset in the whole table.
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
                            // Line rows start at part 2, hence the i - 2 below: part 5 shows
                            // cells[3].
                            const bool head = i == 1;
                            const QRectF rowRect(r.left(), y, r.width(), h);
                            if (head)
                                p.fillRect(rowRect, kPdfHeadFill);
                            // Drawn after the fill, which would otherwise cover the border's inner
                            // half.
                            pdfBoxBorder(p, rowRect, 0.25);
                            double x = r.left();
                            for (int c = 0; c < 4; ++c) {
                                // Only the inner column edges are ruled here; the row's border
                                // already gives the outer ones.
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

namespace {

// One signer's column. A null image leaves blank room above the line instead of a picture.
struct SignatureParty {
    QString title;
    QImage image;
    // The order matters: the first entry is the name, set larger and bold, and empty entries are
    // skipped.
    QStringList lines;
};

constexpr double kSignatureWidth = 200;

// Scales the image into 200 by 80 without distortion, enlarging small ones too: 400 by 100 becomes
// 200 by 50, and 100 by 100 becomes 80 by 80. A null image gives an invalid size, so both callers
// test for null first.
QSizeF fittedSignature(const QImage& image)
{
    if (image.isNull())
        return {};
    return QSizeF(image.size()).scaled(QSizeF(kSignatureWidth, 80), Qt::KeepAspectRatio);
}

// Goes through the same stages as paintParty: title, image or blank room, rule, lines. A gap
// changed in one must be changed in the other, because signatureBlock reserves its height from
// here.
double partyHeight(const PdfFonts& fonts, const SignatureParty& party)
{
    double h = pdfTextHeight(fonts.font(7, true), kSignatureWidth, party.title) + 4;
    h += party.image.isNull() ? 60 : fittedSignature(party.image).height();
    h += 0.5 + 6;
    bool first = true;
    for (const QString& l : party.lines) {
        // An empty line takes no height but still uses up the first place. Without a name, the
        // technician's title therefore stays in the small regular type and is not set as a name.
        if (l.isEmpty()) {
            first = false;
            continue;
        }
        h += pdfTextHeight(first ? fonts.font(8, true) : fonts.font(7), kSignatureWidth, l) + 2;
        first = false;
    }
    return h;
}

// x and y are the top left corner of a column kSignatureWidth wide, in which everything is
// centred.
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
        // Centred in the column: an image 80 wide starts 60 in from the left.
        p.drawImage(QRectF(x + (kSignatureWidth - size.width()) / 2, y, size.width(), size.height()), party.image);
        y += size.height();
    }
    // The rule stops 10 short of each side of the 200 wide column, so the 190 depends on
    // kSignatureWidth. The quarter point centres its 0.5 pt thickness in the step that follows.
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

// Absent bytes and bytes that do not decode both give a null image, so the rest of the code has
// one test for "no signature".
QImage decodeImage(const std::optional<QByteArray>& bytes)
{
    return bytes ? QImage::fromData(*bytes) : QImage();
}

} // namespace

std::optional<PdfBlock> signatureBlock(const PdfFonts& fonts, const QuotePdfInput& in)
{
    const QImage clientImage = decodeImage(in.clientSignature);
    const QImage technicianImage = decodeImage(in.technicianSignature);
    // Placement is asked after decoding, so stored bytes that are not a readable image do not make
    // a party appear.
    const SignaturePlacement place = signaturePlacement(in.config, !clientImage.isNull(), !technicianImage.isNull());
    if (!place.client && !place.technician)
        return std::nullopt;
    const auto& t = in.translations;
    const SignatureParty client{t.tr(QStringLiteral("exportClient")), clientImage, {in.config.clientDisplayName()}};
    const SignatureParty technician{t.tr(QStringLiteral("exportTechnician")),
                                    technicianImage,
                                    {in.config.technicianFullName(), in.config.technicianTitle,
                                     in.config.technicianRccm}};
    // The parties stand side by side, so the block is as high as the taller one, not their sum.
    double h = 0;
    if (place.client)
        h = std::max(h, partyHeight(fonts, client));
    if (place.technician)
        h = std::max(h, partyHeight(fonts, technician));
    // Everything but `fonts` is copied. The fonts are held by reference, so they must outlive the
    // returned block.
    return PdfBlock{{h}, [=, &fonts](QPainter& p, const QRectF& r, int, int) {
                        if (place.client)
                            paintParty(p, fonts, client, r.left(), r.top());
                        if (place.technician)
                            paintParty(p, fonts, technician,
                                       place.technicianAtRight ? r.right() - kSignatureWidth : r.left(), r.top());
                    }};
}

namespace {

// Paints the heading, an accent bar and the label and value rows, and returns the y below the last
// row's gap, from which paintCover goes on.
double paintTitledBlock(QPainter& p, const PdfFonts& fonts, double x, double y, double width, const QString& title,
                        const QList<std::pair<QString, QString>>& lines)
{
    const QFont titleFont = spaced(fonts.font(10, true), 1.5);
    const double th = pdfTextHeight(titleFont, width - 20, title);
    p.setFont(titleFont);
    p.setPen(kPdfDarkBlue);
    p.drawText(QRectF(x + 10, y + 6, width - 20, th), Qt::AlignLeft, title);
    // 6 above the title, already used when it was drawn, and 6 between it and the bar.
    y += th + 12;
    p.fillRect(QRectF(x, y, width, 2), kPdfAccent);
    y += 2 + 10;
    const QFont label = fonts.font(9, true);
    const QFont value = fonts.font(9);
    for (const auto& [l, v] : lines) {
        // An empty value leaves neither a row nor a gap. The heading is painted even when no row
        // follows.
        if (v.isEmpty())
            continue;
        // Label and value wrap separately, in 130 and in the width less 140, and the taller sets
        // the row. The colon is measured too, since it can push a label onto a second line.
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

} // namespace

// Works down the page: the title band, the information blocks, each starting where the one before
// ended, then the date at the foot.
void paintCover(QPainter& p, const PdfFonts& fonts, const QuotePdfInput& in, const QRectF& page)
{
    const auto& t = in.translations;
    const auto& c = in.config;
    const QRectF area = page.marginsRemoved(kCoverMargins);
    double y = area.top() + 80;
    const QFont title = fonts.font(28, true);
    const QFont sub = fonts.font(13);
    // Both heights are needed before the band is drawn, since it lies under its texts. The 56 is
    // the 28 inset on each side.
    const double titleH = pdfTextHeight(title, area.width() - 56, t.tr(QStringLiteral("exportDocTitle")));
    const double subH = pdfTextHeight(sub, area.width() - 56, t.tr(QStringLiteral("exportAppName")));
    // Inset, title, gap, subtitle, inset: a title of 34 and a subtitle of 16 make a band of 116.
    const QRectF band(area.left(), y, area.width(), 28 + titleH + 10 + subH + 28);
    p.setPen(Qt::NoPen);
    p.setBrush(kPdfAccent);
    p.drawRoundedRect(band, 4, 4);
    // Cleared so that the accent fill does not carry over to shapes painted later.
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
        // The space goes between blocks only; the first already has the 50 under the band.
        if (i > 0)
            y += 28;
        y = paintTitledBlock(p, fonts, area.left(), y, area.width(), blocks[i].title, blocks[i].lines);
    }
    p.setFont(fonts.font(9));
    p.setPen(kPdfLabel);
    // Aligned in the whole area and not at y, so the date stays in the bottom right corner however
    // far the blocks reach.
    p.drawText(area, Qt::AlignRight | Qt::AlignBottom,
               t.tr(QStringLiteral("exportGenerated")) + QStringLiteral(": ") + formatDateDdMmYyyy(in.now.date()));
}

} // namespace qd::quote_pdf
