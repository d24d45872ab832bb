#pragma once

// Money and quantity texts: the one place where numbers become text and
// typed text becomes numbers. Locales are always explicit, never the
// machine's, so a German or US formatting never depends on the host.

#include "core/enums.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace qd {

// The no-break space (U+00A0) that the German currency pattern leaves
// after the number.
inline constexpr QChar kNoBreakSpace{0x00A0};

// Rounds to `decimals` places (0 or more), a tie going away from zero. Ties
// are judged on the shortest decimal text of the value, i.e. the number as
// typed: 1.005 rounds to 1.01, 2.5 to 3, -0.125 to -0.13. A result of zero is
// always +0, so no "-0,00" can come out of a formatter. The one rounding
// rule for every place that does not name another.
double roundHalfAwayFromZero(double value, int decimals = 0);

// A currency's number format: the locale's currency pattern with an empty
// symbol and a fixed number of decimals.
struct CurrencyNumberFormat {
    QLocale locale;
    int decimals = 2;
    // The German pattern keeps its U+00A0 before the (empty) symbol.
    bool trailingNoBreakSpace = false;

    // The amount rounded to `decimals`, grouped in the locale's marks, with
    // "-" in front of a negative amount; never a symbol or label.
    QString format(double amount) const;
};

// eur: de_DE, 2 decimals, "1.234,25" + U+00A0; fcfa: de_DE, 0 decimals,
// "1.234" + U+00A0; usd: en_US, 2 decimals, "1,234.25".
CurrencyNumberFormat currencyNumberFormat(CurrencyType currency);

// The number format's text, a blank, then the currency's label:
// "1.234,50\u00A0 EUR", "1.234\u00A0 FCFA", "1,234.50 USD".
QString formatMoney(double amount, CurrencyType currency);

// "#,##0.00" with German marks: 1234.5 gives "1.234,50".
QString formatAmount(double amount);

// Tolerant number input: blanks and no-break spaces removed; with both "."
// and ",", the first one to occur groups thousands and is dropped; a lone ","
// is the decimal mark. Absent for empty or unreadable text; never throws.
std::optional<double> parseDecimal(const QString& text);

// parseDecimal of the trimmed text; absent when nothing is left.
std::optional<double> parseNumber(const QString& text);

// Money input: except for usd, "1.234" and "1.234.567,8" (dot-grouped,
// optional comma decimals) read as grouped amounts; anything else goes to
// parseNumber.
std::optional<double> parseAmount(const QString& text, CurrencyType currency);

} // namespace qd
