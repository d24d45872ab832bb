/*
 * Adds up the rows that are not accounting rows, then stacks the margin and the second tax, each
 * amount computed from the step before. A base of 1000 with 10 and 20 percent gives 100, 1100, 220
 * and 1320.
 */
#include "pricing/pricing_totals.h"

#include "core/format.h"
#include "store/rows/computation_rows_notifier.h"

namespace qd {

double lineTotal(const ComputationRow& row)
{
    return computeRowQuantity(row) * row.unitPrice;
}

QList<ComputationRow> collectEstimateRows(const QList<ComputationRow>& rows)
{
    QList<ComputationRow> estimate;
    estimate.reserve(rows.size());
    for (const auto& row : rows)
        if (!row.isAccounting)
            estimate.append(row);
    return estimate;
}

QList<ComputationRow> collectEstimateRows(const ComputationRowsState& state)
{
    return collectEstimateRows(state.rows);
}

double sumEstimateRows(const QList<ComputationRow>& rows)
{
    DecimalSum sum;
    // The same filter as collectEstimateRows, applied without copying rows. Both must stay alike,
    // or the row count and the sum would cover different rows.
    for (const auto& row : rows)
        if (!row.isAccounting)
            sum += lineTotal(row);
    return sum.value();
}

double sumEstimateRows(const ComputationRowsState& state)
{
    return sumEstimateRows(state.rows);
}

double PricingTotals::marginAmount() const
{
    return base * marginPercent / 100;
}

double PricingTotals::subtotalAfterMargin() const
{
    return base + marginAmount();
}

double PricingTotals::tax2Amount() const
{
    return subtotalAfterMargin() * tax2Percent / 100;
}

double PricingTotals::grandTotal() const
{
    return subtotalAfterMargin() + tax2Amount();
}

double displayRatePerEuro(CurrencyType currency)
{
    switch (currency) {
    case CurrencyType::fcfa: return 700;
    case CurrencyType::usd: return 1.08;
    // Leaves the switch for the shared 1 below, which also answers a value outside the enum.
    case CurrencyType::eur: break;
    }
    return 1;
}

double convertForDisplay(double amount, CurrencyType projectCurrency, CurrencyType displayCurrency)
{
    if (projectCurrency == displayCurrency)
        return amount;
    // Goes through euros: 1400 FCFA in USD is 1400 / 700 * 1.08 = 2.16.
    return amount / displayRatePerEuro(projectCurrency) * displayRatePerEuro(displayCurrency);
}

} // namespace qd
