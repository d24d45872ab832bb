#include "pricing/money_texts.h"

#include "core/format.h"

#include <cmath>

namespace qd {

QString signedMoneyText(CurrencyType currency, double amount)
{
    const QString sign = amount < 0 ? QString(QChar(0x2212)) : QStringLiteral("+");
    return sign + QLatin1Char(' ') + formatMoney(std::fabs(amount), currency);
}

QString percentDigits(double value)
{
    if (value == 0)
        value = 0; // no "-0" for a negative zero
    if (std::fmod(value, 1.0) == 0)
        return QString::number(value, 'f', 0);
    return QString::number(roundHalfAwayFromZero(value, 1), 'f', 1);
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
