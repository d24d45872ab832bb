/*
 * Builds signed money and percent texts by choosing the sign apart from the digits, so that the
 * sign fits what is displayed.
 */
#include "pricing/money_texts.h"

#include "core/format.h"

#include <cmath>

namespace qd {

QString moneySign(CurrencyType currency, double amount)
{
    const double shown = roundHalfAwayFromZero(amount, currencyNumberFormat(currency).decimals);
    return shown < 0 ? QString(QChar(0x2212)) : QStringLiteral("+");
}

QString signedMoneyText(CurrencyType currency, double amount)
{
    // The absolute amount keeps formatMoney from adding a second minus after the one from
    // moneySign.
    return moneySign(currency, amount) + QLatin1Char(' ') + formatMoney(std::fabs(amount), currency);
}

QString percentDigits(double value)
{
    value = decimalValue(value); // no "-0" for a negative zero; 7.000000000000001 is 7
    if (std::fmod(value, 1.0) == 0)
        return fixedDecimalText(value, 0);
    // 12.96 is not whole, so it keeps its decimal and gives "13.0".
    return fixedDecimalText(value, 1);
}

QString percentText(double value)
{
    return percentDigits(value) + QLatin1Char('%');
}

QString formatSignedPercent(double value)
{
    return (value > 0 ? QStringLiteral("+") : QString()) + percentDigits(value);
}

} // namespace qd
