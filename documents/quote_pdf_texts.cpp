// The texts of the quote PDF, apart from any painting: long texts cut in
// pieces, the totals and summary lines, the signature placement, the cover
// blocks and a row's cells. The preview shows the same texts.

#include "documents/quote_pdf.h"

#include "boq/row_text.h"
#include "core/format.h"
#include "documents/document_texts.h"
#include "documents/quote_pdf_parts.h"
#include "pricing/money_texts.h"

#include <QFontMetricsF>

#include <cmath>
#include <numeric>

namespace qd {

namespace {

// Counted in QString's UTF-16 units. It is a double, hence the casts where a position is needed.
constexpr double kSplitLength = 900;

// The share is already a percentage: 25 means 25 %, and nothing is multiplied here.
QString shareText(double share)
{
    return fixedDecimalText(share, 1) + QStringLiteral(" %");
}

} // namespace

// Cuts a text into pieces of at most 900 characters, preferably at a blank, and drops the white
// space around each cut. A text of exactly 900 stays whole, and an empty one gives an empty list,
// which is why rowTexts reads its first piece with value(0).
QStringList splitLongText(const QString& text)
{
    QStringList pieces;
    QString rest = text;
    while (rest.size() > kSplitLength) {
        // The search starts at index 900 itself, so a blank right after the 900th character still
        // allows a full piece.
        const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), qsizetype(kSplitLength));
        // A blank in the first half is ignored, as it would leave a very short piece. With blanks
        // at 300 and 870 the cut is at 870; with only the one at 300 the word is broken at 900.
        // The cut is thus at least 450, so every round shortens the rest.
        const qsizetype cut = blank < 0 || blank < kSplitLength / 2 ? qsizetype(kSplitLength) : blank;
        QString piece = rest.left(cut);
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        pieces.append(piece);
        qsizetype start = cut;
        // The cut leaves the blank at the head of the rest; skipping it keeps the next piece from
        // starting with a space.
        while (start < rest.size() && rest[start].isSpace())
            ++start;
        rest = rest.mid(start);
    }
    // The rest can be empty here when the text ended in white space that the last cut skipped.
    if (!rest.isEmpty())
        pieces.append(rest);
    return pieces;
}

// The order is a contract with totalsBlock, which takes the last line as the grand total and sets
// it apart. The margin and tax lines appear only when their percentage is not zero.
QList<PdfTotalsLine> quoteTotalsLines(const PricingTotals& totals, CurrencyType currency,
                                      const Translations& t)
{
    QList<PdfTotalsLine> lines{{t.tr(QStringLiteral("subtotal")), formatMoney(totals.base, currency)}};
    // Tested against zero and not for being positive, so a reduction shows too: a base of 2000 at
    // -5 gives -100, passed on with its sign.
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

// One line per category summary, in the document's order. The fields match the label, count,
// amount and share columns of summaryTableBlock.
QList<PdfSummaryLine> categorySummaryLines(const ExportDocument& document, CurrencyType currency,
                                           const Translations& t)
{
    QList<PdfSummaryLine> lines;
    for (const auto& s : document.categorySummaries)
        lines.append({quote_pdf::categoryLabel(s.key, t), QString::number(s.rowCount),
                      currencyNumberFormat(currency).format(s.amount), shareText(s.share())});
    return lines;
}

QList<PdfSummaryLine> sectionSummaryLines(const ExportDocument& document, CurrencyType currency,
                                          const Translations& t)
{
    QList<PdfSummaryLine> lines;
    for (const auto& s : document.sectionSummaries) {
        QString label = t.tr(QStringLiteral("noSection"));
        // A key that is empty or only white space keeps the "no section" label and is not parsed
        // as a category.
        if (!s.key.trimmed().isEmpty()) {
            const ItemCategory category = parseItemCategory(s.key);
            label = itemCategoryShortCode(category) + QStringLiteral(" — ") + itemCategoryTitle(category);
        }
        lines.append({label, QString::number(s.rowCount), currencyNumberFormat(currency).format(s.amount),
                      shareText(s.share())});
    }
    return lines;
}

// A name or an image is enough for a party to show, so a signature without a name is still
// printed, and a name without a signature gets blank room to sign in.
SignaturePlacement signaturePlacement(const ProjectConfig& config, bool hasClientImage, bool hasTechnicianImage)
{
    SignaturePlacement p;
    p.client = !config.clientDisplayName().isEmpty() || hasClientImage;
    p.technician = !config.technicianFullName().isEmpty() || hasTechnicianImage;
    // Follows the technician alone, not the client: a technician who signs alone still stands at
    // the right, with the left side empty.
    p.technicianAtRight = p.technician;
    return p;
}

QStringList quoteItemsHeads(const Translations& t)
{
    return quote_pdf::itemsHeads(t);
}

// Gives the project, client and technician blocks in the order the cover prints them. Most values
// are passed on even when empty; paintTitledBlock is what leaves their rows out.
QList<QuoteInfoBlock> quoteCoverBlocks(const ProjectConfig& c, const Translations& t)
{
    QList<std::pair<QString, QString>> client{
        {t.tr(storedKey(c.clientType) == QLatin1String("physical") ? QStringLiteral("exportName")
                                                                    : QStringLiteral("exportCompany")),
         c.clientDisplayName()}};
    // Checks both an absent and an empty registration. The address is appended afterwards so that
    // it stays last either way.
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

namespace {

// A row's cells as the items table prints them; without `words`, only its
// figures (the description, note, section and labels left empty), which is
// all the columns are sized from.
PdfRowTexts rowTexts(const ComputationRow& row, CurrencyType currency, bool words)
{
    PdfRowTexts out;
    if (words) {
        out.descriptionPieces = splitLongText(normalizeDescription(row.description));
        // The marker is put on before the split, so only the first piece of a long note carries
        // it.
        if (!row.notes.isEmpty())
            out.notePieces = splitLongText(QStringLiteral("> ") + normalizeDescription(row.notes));
    }
    const QList<MeasureLine> measures = row.displayMeasureLines();
    // When a row has measure lines, the count and dimensions are printed on those, and the row's
    // own line keeps only its quantity, price and total.
    const bool lined = !measures.isEmpty();
    // Nine cells: description, section, count, three dimensions, quantity with unit, price and
    // total. ItemFigureTexts::addRow depends on these positions, above all on the quantity being
    // cell 6.
    out.ownLine = {out.descriptionPieces.value(0),
                   words ? sectionCodeOf(row.sectionName) : QString(),
                   lined ? QString() : formatMultiplier(row.multiplier),
                   lined ? QString() : formatDimension(row.length),
                   lined ? QString() : formatDimension(row.width),
                   lined ? QString() : formatDimension(row.height),
                   formatAmount(computeRowQuantity(row)) + QLatin1Char(' ') + storedKey(row.rowUnitType),
                   formatCurrencyAmount(currency, row.unitPrice),
                   formatCurrencyAmount(currency, lineTotal(row))};
    // The same nine positions as the own line, so that one index means one column in both. Price
    // and total stay empty, and the quantity has no unit here.
    for (const MeasureLine& m : measures)
        out.measureLines.append({words ? normalizeDescription(m.label) : QString(), QString(),
                                 m.count ? formatMultiplier(*m.count) : QString(), formatDimension(m.length),
                                 formatDimension(m.width), formatDimension(m.height),
                                 formatAmount(m.quantity(row.calcMode, row.calcDensity)), QString(), QString()});
    return out;
}

} // namespace

PdfRowTexts pdfRowTexts(const ComputationRow& row, CurrencyType currency)
{
    return rowTexts(row, currency, true);
}

namespace {

// Kept per column: a few, in case the quick estimate below ranks two texts
// of about the same width the wrong way.
constexpr qsizetype kWidestKept = 3;

// A quick width in digits: a digit 1, a mark or blank under half, other
// characters about a digit.
double estimatedWidth(const QString& text)
{
    // Used only to rank texts without shaping them; the real widths are measured later in the
    // font. "1 250.5" counts five digits and two marks: 5 + 0.9 = 5.9.
    double width = 0;
    for (const QChar c : text) {
        if (c.isDigit())
            width += 1;
        else if (c == QLatin1Char('.') || c == QLatin1Char(',') || c.isSpace())
            width += 0.45;
        else
            width += 1.1;
    }
    return width;
}

// Texts alike but for their digits are as wide as one another.
bool sameShape(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    // "1 250" and "9 875" match; "1 250" and "12 50" do not, as a blank faces a digit.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(a[i].isDigit() && b[i].isDigit()))
            return false;
    return true;
}

} // namespace

// Keeps a few texts of different shapes, widest estimate first, so that a long document leaves
// only a handful to measure in the font.
void ItemFigureTexts::Widest::add(const QString& text)
{
    if (text.isEmpty())
        return;
    const double estimate = estimatedWidth(text);
    // The cheap test comes first: once the list is full, a text narrower than its last entry is
    // dropped without comparing shapes.
    if (kept.size() == kWidestKept && estimate < kept.last().first)
        return;
    // A second text of the same shape would measure the same, since width() sets every digit to
    // the widest one, and would only push out a different candidate.
    for (const auto& [_, other] : kept)
        if (sameShape(other, text))
            return;
    auto at = kept.begin();
    // Passes over equal estimates, so the earlier text stays ahead. With 5.9, 4.9 and 3 kept, a
    // 5.45 goes in second and the 3 falls out.
    while (at != kept.end() && at->first >= estimate)
        ++at;
    kept.insert(at, {estimate, text});
    if (kept.size() > kWidestKept)
        kept.removeLast();
}

QStringList ItemFigureTexts::Widest::texts() const
{
    QStringList out;
    for (const auto& [_, text] : kept)
        out.append(text);
    return out;
}

// Starts at cell 2, because the description and section are words and do not size a figure column.
// Own and measure figures are kept apart, as itemColumns measures them in different fonts.
void ItemFigureTexts::addRow(int number, const PdfRowTexts& texts)
{
    // The highest number seen, whatever the order of the rows, since it sizes the number column.
    m_lastNumber = std::max(m_lastNumber, number);
    for (int c = 2; c < texts.ownLine.size() && c < 9; ++c) {
        QString text = texts.ownLine[c];
        // The quantity is sized without its unit: only what follows the last blank is cut, so
        // blanks that group digits remain.
        if (const qsizetype blank = text.lastIndexOf(QLatin1Char(' ')); c == 6 && blank > 0)
            text.truncate(blank);
        m_own[c].add(text);
    }
    for (const QStringList& line : texts.measureLines)
        for (int c = 2; c < line.size() && c < 9; ++c)
            m_measure[c].add(line[c]);
}

void ItemFigureTexts::addSubtotal(const QString& amount)
{
    m_subtotals.add(amount);
}

// Measures the text with every digit replaced by the font's widest, so one kept text stands for
// all those of its shape, whatever their digits.
double ItemFigureTexts::width(const QFontMetricsF& metrics, const QString& text)
{
    QChar widestDigit = QLatin1Char('0');
    double digitWidth = 0;
    for (char d = '0'; d <= '9'; ++d) {
        const double w = metrics.horizontalAdvance(QLatin1Char(d));
        if (w > digitWidth) {
            digitWidth = w;
            widestDigit = QLatin1Char(d);
        }
    }
    QString shaped = text;
    for (QChar& c : shaped)
        if (c.isDigit())
            c = widestDigit;
    return metrics.horizontalAdvance(shaped);
}

// Gives 0 for an empty list, and the column then falls back to its least width in
// fitFigureColumns.
double ItemFigureTexts::widest(const QFontMetricsF& metrics, const QStringList& texts)
{
    double w = 0;
    for (const QString& text : texts)
        w = std::max(w, width(metrics, text));
    return w;
}

// Goes through the whole document before any layout, since the columns must suit every page. Items
// that are neither rows nor subtotals are passed over, and rows are read without words to spare
// splitting long descriptions.
ItemFigureTexts itemFigureTexts(const ExportDocument& document, CurrencyType currency)
{
    ItemFigureTexts figures;
    const CurrencyNumberFormat amounts = currencyNumberFormat(currency);
    for (const ExportItem& item : document.items) {
        if (const auto* row = std::get_if<ExportRowItem>(&item))
            figures.addRow(row->number, rowTexts(row->row, currency, false));
        else if (const auto* subtotal = std::get_if<ExportSectionSubtotal>(&item))
            figures.addSubtotal(amounts.format(subtotal->amount));
    }
    return figures;
}

// Tries the full size, then the smallest, and searches between them only if the first is too wide
// and the second fits.
FigureColumnFit fitFigureColumns(double room, const QList<double>& least, const QList<double>& textWidths,
                                 double pad, double minScale)
{
    // Only the text scales; the padding and the least widths do not. A text of 61 with a pad of 11
    // takes 72 at full size and, at 0.9, 54.9 + 11 rounded up to 66.
    const auto at = [&](double scale) {
        FigureColumnFit fit{{}, scale};
        for (qsizetype c = 0; c < least.size(); ++c)
            fit.widths.append(std::max(least[c], std::ceil(textWidths.value(c) * scale + pad)));
        return fit;
    };
    const auto total = [](const FigureColumnFit& fit) {
        return std::accumulate(fit.widths.begin(), fit.widths.end(), 0.0);
    };
    FigureColumnFit full = at(1);
    if (total(full) <= room)
        return full;
    // If even this is too wide it is returned as it is, beyond `room`; itemColumns then takes the
    // excess from the description.
    FigureColumnFit smallest = at(minScale);
    if (total(smallest) > room)
        return smallest;
    // The largest type that fits, to a hundredth of the scale.
    double fits = minScale;
    // Throughout the search `fits` is a scale known to fit and `fails` one known not to; full size
    // has just failed above. From 6/7 to 1 the gap of about 0.143 falls under 0.005 after five
    // halvings.
    double fails = 1;
    while (fails - fits > 0.005) {
        const double mid = (fits + fails) / 2;
        (total(at(mid)) <= room ? fits : fails) = mid;
    }
    // Uses `fits` and not the last middle value, which may have been too wide.
    return at(fits);
}

// Kilobytes of 1024 bytes to one decimal, without a unit: 1536 bytes are 1.5.
QString pdfSizeText(qint64 bytes)
{
    return fixedDecimalText(double(bytes) / 1024, 1);
}

} // namespace qd
