#pragma once

// The money side of a project's estimate: the row totals, the sum of the
// estimate rows, the margin and the second tax on top of it, and the
// conversion of that sum into another currency for display. Everything is
// computed in double in the order written and never rounded here; the money
// formatter rounds when it prints.

#include "core/enums.h"
#include "store/rows/computation_row.h"

#include <QList>

namespace qd {

struct ComputationRowsState;

// A row's quantity times its unit price, never rounded.
double lineTotal(const ComputationRow& row);

// The estimate rows of the state (accounting flag off), in list order.
QList<ComputationRow> collectEstimateRows(const ComputationRowsState& state);
QList<ComputationRow> collectEstimateRows(const QList<ComputationRow>& rows);

// The sum of the line totals of the estimate rows; 0 when there are none.
double sumEstimateRows(const ComputationRowsState& state);
double sumEstimateRows(const QList<ComputationRow>& rows);

// A base amount with the margin and second-tax percents on top of it
// (5 means 5 %). A negative margin is a reduction.
struct PricingTotals {
    double base = 0;
    double marginPercent = 0;
    double tax2Percent = 0;

    // base x margin / 100
    double marginAmount() const;
    // base + margin amount
    double subtotalAfterMargin() const;
    // (base + margin amount) x second tax / 100
    double tax2Amount() const;
    // subtotal after margin + second-tax amount
    double grandTotal() const;

    friend bool operator==(const PricingTotals&, const PricingTotals&) = default;
};

// Units of the currency per 1 EUR, for the display conversion only: EUR 1,
// FCFA 700, USD 1.08. Fixed; never settings, never stored.
double displayRatePerEuro(CurrencyType currency);

// The amount in the project currency as read in the display currency:
// unchanged when both are the same, else divided by the project currency's
// rate and multiplied by the display currency's.
double convertForDisplay(double amount, CurrencyType projectCurrency, CurrencyType displayCurrency);

} // namespace qd
