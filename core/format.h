#pragma once

// Money and quantity texts: the one place where numbers become text and
// typed text becomes numbers. Locales are always explicit, never the
// machine's, so a German or US formatting never depends on the host.

#include "core/enums.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <optional>

namespace qd {

// The no-break space (U+00A0) that the German currency pattern leaves
// after the number.
inline constexpr QChar kNoBreakSpace{0x00A0};

// Money figures and limits are decided on decimal values: the value a
// person computes from the typed figures, not the binary double the
// arithmetic leaves (3 x 1.005 is 3.0149999999999997 in binary, 3.015 in
// decimal). A double holds 15 significant decimal digits exactly, and
// products and quotients of typed figures stay within that, so the value
// read at 15 significant digits is the decimal one. A difference or a sum
// of figures of opposite signs is decided at the precision of its largest
// operand instead (1.065 - 1.06 is 0.005, not 0.00499999999999989).

// The value read at 15 significant digits: 3.0149999999999997 gives 3.015,
// 0.1 + 0.2 gives 0.3. Zero is always +0; NaN and infinities are returned.
double decimalValue(double value);

// a - b, read at 15 significant digits of the larger of |a| and |b|:
// 3.3 - (1.1 + 2.2) is 0, 1.065 - 1.06 is 0.005.
double decimalDifference(double a, double b);

// A running sum whose error stays within a unit of its last digit however
// many terms it adds (compensated summation), so that the total of 50 000
// line totals reads at 15 significant digits as the decimal total does.
class DecimalSum {
public:
    void add(double term);
    DecimalSum& operator+=(double term)
    {
        add(term);
        return *this;
    }
    // An infinite sum has no compensation (it would be NaN).
    double value() const { return std::isfinite(m_sum) ? m_sum + m_compensation : m_sum; }

private:
    double m_sum = 0;
    double m_compensation = 0;
};

// Rounds to `decimals` places (0 or more), a tie going away from zero, on
// the decimal value (decimalValue): 1.005 rounds to 1.01, 3 x 1.005 to 3.02,
// 2.5 to 3, -0.125 to -0.13. A result of zero is always +0, so no "-0,00"
// can come out of a formatter. The one rounding rule for every place that
// does not name another.
double roundHalfAwayFromZero(double value, int decimals = 0);

// The value rounded by roundHalfAwayFromZero to exactly `decimals` places,
// "." as decimal mark, no grouping: (30, 1) gives "30.0", (3.75, 1) "3.8",
// (1.005, 2) "1.01". A value that rounds to zero prints "0.00", never
// "-0.00". Every fixed-decimal text of a figure goes through it.
QString fixedDecimalText(double value, int decimals);

// The decimal value (decimalValue) in the shortest text that reads back as
// it, "." as decimal mark and at least one decimal: 1.1 + 2.2 gives "3.3",
// 12 gives "12.0", -0.0 gives "0.0".
QString shortestDecimalText(double value);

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
