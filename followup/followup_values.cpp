/*
 * Computes the follow-up figures from lists of rows and turns them into statuses, colours and
 * texts. Rows are first grouped into measurement book lines, whose quantities and percent then
 * decide the status, its colour and the spoken label. The functions keep no state between calls,
 * and comparisons against a limit go through decimalValue so that binary noise does not tip them.
 */
#include "followup/followup_values.h"

#include "core/format.h"
#include "core/json_writer.h"
#include "core/ui/colors.h"
#include "pricing/pricing_totals.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace qd {

double shownQuantity(double quantity)
{
    return roundHalfAwayFromZero(quantity, 2);
}

double shownMoney(double amount, CurrencyType currency)
{
    return roundHalfAwayFromZero(amount, currencyNumberFormat(currency).decimals);
}

bool isAboveHundred(double percent)
{
    return decimalValue(percent) > 100;
}

// Budget 0 is never over budget, whatever was executed; such a line shows in its percent of 999
// instead.
bool MeasurementBookLine::isOverBudget() const
{
    return decimalValue(executedQuantity) > decimalValue(budgetQuantity) && budgetQuantity > 0;
}

double sumLineTotals(const QList<ComputationRow>& rows)
{
    DecimalSum sum;
    for (const ComputationRow& row : rows)
        sum += lineTotal(row);
    return sum.value();
}

double executedPercent(double budgetTotal, double executedTotal)
{
    // Written as a negation so that a NaN budget also ends here, together with zero and negative
    // ones.
    if (!(budgetTotal > 0))
        return 0;
    // 1500 executed against 100 gives 1500 percent, returned as 999; a negative executed total
    // gives 0.
    return std::clamp(executedTotal / budgetTotal * 100, 0.0, 999.0);
}

QList<MeasurementBookLine> measurementBookLines(const QList<ComputationRow>& rows)
{
    QList<MeasurementBookLine> lines;
    // Holds positions and not pointers, as appending to the list may move its lines. The reference
    // lineFor returns is likewise good only until the next call.
    QHash<QString, qsizetype> lineOf;
    const auto lineFor = [&](const QString& description) -> MeasurementBookLine& {
        auto found = lineOf.constFind(description);
        if (found == lineOf.constEnd()) {
            found = lineOf.insert(description, lines.size());
            lines.append(MeasurementBookLine{description});
        }
        return lines[*found];
    };
    // The estimate first, so that its descriptions come before the ones only
    // executed (the order before sorting).
    for (const ComputationRow& row : rows) {
        if (row.isAccounting)
            continue;
        MeasurementBookLine& line = lineFor(row.description);
        line.budgetQuantity += computeRowQuantity(row);
        // Only estimate rows set the price, so a description found only among executed rows keeps
        // 0.
        line.unitPrice = row.unitPrice;
        line.isNewPrice = line.isNewPrice || row.isExtra;
    }
    for (const ComputationRow& row : rows) {
        if (!row.isAccounting)
            continue;
        MeasurementBookLine& line = lineFor(row.description);
        line.executedQuantity += computeRowQuantity(row);
        line.isNewPrice = line.isNewPrice || row.isExtra;
    }
    // Needs both passes finished. Budget 8 with 10 executed gives 125; with neither quantity above
    // 0 the percent stays 0.
    for (MeasurementBookLine& line : lines) {
        if (line.budgetQuantity > 0)
            line.percent = line.executedQuantity / line.budgetQuantity * 100;
        else if (line.executedQuantity > 0)
            line.percent = 999;
    }
    std::stable_sort(lines.begin(), lines.end(), [](const MeasurementBookLine& a, const MeasurementBookLine& b) {
        return QString::compare(a.description, b.description, Qt::CaseSensitive) < 0;
    });
    return lines;
}

QList<MeasurementBookLine> matchingLines(const QList<MeasurementBookLine>& lines, const QString& search)
{
    if (search.isEmpty())
        return lines;
    const QString needle = search.toLower();
    QList<MeasurementBookLine> matching;
    for (const MeasurementBookLine& line : lines) {
        if (line.description.toLower().contains(needle))
            matching.append(line);
    }
    return matching;
}

LineStatus lineStatus(const MeasurementBookLine& line)
{
    // Must come first: an overrun is also above 80 percent and would otherwise pass as nearly
    // done. Executed work without a budget, at 999, does end up as nearly done.
    if (line.isOverBudget())
        return LineStatus::overBudget;
    if (decimalValue(line.percent) > 80)
        return LineStatus::nearlyDone;
    return LineStatus::onTrack;
}

QColor lineStatusColor(LineStatus status)
{
    switch (status) {
    case LineStatus::overBudget:
        return QColor::fromRgba(ui::kErrorRed);
    case LineStatus::nearlyDone:
        return QColor::fromRgba(ui::kDeepOrange);
    case LineStatus::onTrack:
        break;
    }
    return QColor::fromRgba(ui::kSuccessGreen);
}

QString lineAccessibleLabel(const MeasurementBookLine& line)
{
    QString label = line.description + QStringLiteral(", ") + fixedPercentText(line.percent, 0)
        + QStringLiteral(" complete");
    if (line.isOverBudget())
        label += QStringLiteral(", over budget");
    return label;
}

QString fixedPercentText(double value, int decimals)
{
    return fixedDecimalText(value, decimals) + QLatin1Char('%');
}

QList<ComputationRow> collectUnbilledExecutedRows(const QList<ComputationRow>& rows)
{
    QList<ComputationRow> unbilled;
    for (const ComputationRow& row : rows) {
        if (row.isAccounting && !row.salId)
            unbilled.append(row);
    }
    return unbilled;
}

double readBillingPercent(const QString& text)
{
    // Unreadable text counts as 0, and so does an infinite value, which is not clamped to 100. 150
    // becomes 100 and -5 becomes 0.
    const double value = parseNumber(text).value_or(0);
    return std::isfinite(value) ? std::clamp(value, 0.0, 100.0) : 0.0;
}

double netPayablePreview(double amount, double discountPercent, double withholdingPercent)
{
    // The withholding applies to the discounted amount: 1000 with 10 and 5 percent gives a base of
    // 900, less 45, so 855.
    const double base = amount * (1 - discountPercent / 100);
    return decimalDifference(base, withholdingPercent * base / 100);
}

QString statementPercentText(double percent)
{
    return jsonRealText(percent) + QLatin1Char('%');
}

} // namespace qd
