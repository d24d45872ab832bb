#pragma once

// Small texts of signed money and percents shared by the totals bar, the
// preview and the documents.

#include "core/enums.h"

#include <QString>

namespace qd {

// "−" (U+2212) for an amount that rounds to a negative one in the currency,
// else "+" (zero, a positive amount, NaN): -0.0025 is "+" in eur.
QString moneySign(CurrencyType currency, double amount);

// moneySign, then a blank and the money text of the absolute amount:
// signedMoneyText(eur, -12.5) gives "− 12,50\u00A0 EUR".
QString signedMoneyText(CurrencyType currency, double amount);

// The digits of a percent: none after the point for a whole number, else
// exactly one, rounded half away from zero ("7", "7.5", "12.3", "13.0").
QString percentDigits(double value);

// percentDigits followed by "%" without a blank: "7%", "-5%", "12.3%".
QString percentText(double value);

// "+" before a value above 0, then percentDigits: "+10", "+2.5", "-5", "0".
QString formatSignedPercent(double value);

} // namespace qd
