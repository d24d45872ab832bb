#pragma once

// What the totals bar under the grid shows and what its dialog reads, as
// pure functions of the rows subtotal, the two percents and the currencies.

#include "core/enums.h"
#include "pricing/pricing_totals.h"

#include <QString>

#include <optional>

namespace qd {

class Translations;

struct MarginTaxFigures {
    CurrencyType projectCurrency = CurrencyType::eur;
    CurrencyType displayCurrency = CurrencyType::eur; // the effective one
    // The rows subtotal converted for display, with the unconverted percents.
    PricingTotals totals;

    // The margin or the second tax is not 0.
    bool hasAdjustments() const { return totals.marginPercent != 0 || totals.tax2Percent != 0; }
    // The amounts are shown in another currency than the project's.
    bool isConverted() const { return displayCurrency != projectCurrency; }
};

// The display currency held (none: the project currency) made effective,
// and the subtotal converted into it.
MarginTaxFigures marginTaxFigures(double rowsSubtotal, CurrencyType projectCurrency,
                                  std::optional<CurrencyType> displayCurrency, double marginPercent,
                                  double tax2Percent);

// The state a picked chip leads to: none for the project's own currency.
std::optional<CurrencyType> displayCurrencyFor(CurrencyType picked, CurrencyType projectCurrency);

// The breakdown line: the subtotal, then the margin when it is not 0, then
// the second tax when it is not 0, joined by "   ·   ".
QString pricingAdjustmentsText(const MarginTaxFigures& figures, const Translations& t);

// "Margin +7.5 % · Tax 18 %" with adjustments, else tr("marginTax").
QString marginTaxButtonText(double marginPercent, double tax2Percent, const Translations& t);

// The grand total, with "≈ " in front when it is converted.
QString grandTotalText(const MarginTaxFigures& figures);

// tr("grandTotal") + ": " + the grand total, never with "≈ ".
QString grandTotalAccessibleName(const MarginTaxFigures& figures, const Translations& t);

// The dialog's prefill: the stored percent exactly as a shortest decimal text
// with at least one decimal ("5.0", "-2.5", "7.25"); empty for a margin of 0
// and for a second tax of 0 or less.
QString marginPrefillText(double marginPercent);
QString tax2PrefillText(double tax2Percent);

// What the dialog stores for a field's text: parseNumber, 0 when it gives no
// value, clamped to -100..100 for the margin and 0..100 for the second tax.
double readMarginInput(const QString& text);
double readTax2Input(const QString& text);

} // namespace qd
