// The texts of the quote PDF, apart from any painting: long texts cut in
// pieces, the totals and summary lines, the signature placement, the cover
// blocks and a row's cells. The preview shows the same texts.

#include "documents/quote_pdf.h"

#include "boq/row_text.h"
#include "core/format.h"
#include "documents/document_texts.h"
#include "documents/quote_pdf_parts.h"
#include "pricing/money_texts.h"

namespace qd {

namespace {

constexpr double kSplitLength = 900;

QString shareText(double share)
{
    return fixedDecimalText(share, 1) + QStringLiteral(" %");
}

} // namespace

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
    return quote_pdf::itemsHeads(t);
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
    return fixedDecimalText(double(bytes) / 1024, 1);
}

} // namespace qd
