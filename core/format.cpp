#include "core/format.h"

#include "core/json_writer.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace qd {

namespace {

const QLocale& germanLocale()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

const QLocale& usLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(kNoBreakSpace);
    return text;
}

// A number in plain dot notation (optional sign, digits with at most one
// point, optional exponent). Rejects what QLocale would also take, such as
// "inf" and "nan", and any result that is not finite.
std::optional<double> readDotNotation(const QString& text)
{
    static const QRegularExpression shape(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

namespace {

// The 15 significant digits and the decimal exponent of |value| (finite,
// not zero): |value| reads d0.d1...d14 x 10^exponent.
struct SignificantDigits {
    char digits[15];
    int exponent;
};

SignificantDigits significantDigits(double value)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    SignificantDigits d{};
    // "d.dddddddddddddde[+-]xx"
    d.digits[0] = buf[0];
    std::copy(buf + 2, buf + 16, d.digits + 1);
    std::from_chars(buf + 17 + (buf[17] == '+' ? 1 : 0), res.ptr, d.exponent);
    return d;
}

// digits x 10^exponent, read as the nearest double.
double readScaled(std::string_view digits, int exponent)
{
    char buf[64];
    char* end = std::copy(digits.begin(), digits.end(), buf);
    *end++ = 'e';
    end = std::to_chars(end, buf + sizeof buf, exponent).ptr;
    double magnitude = 0;
    std::from_chars(buf, end, magnitude);
    return magnitude;
}

double withSign(double magnitude, double value)
{
    if (magnitude == 0)
        return 0.0;
    return value < 0 ? -magnitude : magnitude;
}

} // namespace

double decimalValue(double value)
{
    if (!std::isfinite(value) || value == 0)
        return value == 0 ? 0.0 : value;
    const SignificantDigits d = significantDigits(value);
    return withSign(readScaled({d.digits, 15}, d.exponent - 14), value);
}

double decimalDifference(double a, double b)
{
    const double difference = a - b;
    const double scale = std::max(std::fabs(a), std::fabs(b));
    if (!std::isfinite(difference) || scale == 0)
        return difference == 0 ? 0.0 : difference;
    // The last of the 15 digits the larger operand holds.
    const int last = significantDigits(scale).exponent - 14;
    const double unit = std::pow(10.0, last);
    if (!(unit > 0) || !std::isfinite(unit))
        return decimalValue(difference);
    const double units = std::round(difference / unit); // whole units: at most 10^15, exact
    return decimalValue(readScaled(std::to_string(static_cast<long long>(std::fabs(units))), last) *
                        (units < 0 ? -1 : 1));
}

void DecimalSum::add(double term)
{
    // Neumaier's compensated summation: what each addition drops is kept
    // aside and added back at the end.
    const double sum = m_sum + term;
    if (std::fabs(m_sum) >= std::fabs(term))
        m_compensation += (m_sum - sum) + term;
    else
        m_compensation += (term - sum) + m_sum;
    m_sum = sum;
}

double roundHalfAwayFromZero(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0)
        return value == 0 ? 0.0 : value;
    decimals = std::max(decimals, 0);
    const SignificantDigits d = significantDigits(value);
    // Digits kept: those before the point (exponent + 1) and `decimals` after.
    const int kept = d.exponent + 1 + decimals;
    if (kept >= 15)
        return withSign(readScaled({d.digits, 15}, d.exponent - 14), value); // exact at this precision
    if (kept < 0)
        return 0.0;
    // The kept digits as a whole number, one more when the next digit is 5
    // or above; a leading 0 leaves room for the carry.
    std::string digits = "0" + std::string(d.digits, std::size_t(kept));
    if (d.digits[kept] >= '5') {
        std::size_t i = digits.size() - 1;
        while (digits[i] == '9')
            digits[i--] = '0';
        ++digits[i];
    }
    return withSign(readScaled(digits, -decimals), value);
}

QString fixedDecimalText(double value, int decimals)
{
    decimals = std::max(decimals, 0);
    return QString::number(roundHalfAwayFromZero(value, decimals), 'f', decimals);
}

QString shortestDecimalText(double value)
{
    return jsonRealText(decimalValue(value));
}

QString CurrencyNumberFormat::format(double amount) const
{
    QString text = locale.toString(roundHalfAwayFromZero(amount, decimals), 'f', decimals);
    if (trailingNoBreakSpace)
        text += kNoBreakSpace;
    return text;
}

CurrencyNumberFormat currencyNumberFormat(CurrencyType currency)
{
    switch (currency) {
    case CurrencyType::fcfa: return {germanLocale(), 0, true};
    case CurrencyType::usd: return {usLocale(), 2, false};
    case CurrencyType::eur: break;
    }
    return {germanLocale(), 2, true};
}

QString formatMoney(double amount, CurrencyType currency)
{
    return currencyNumberFormat(currency).format(amount) + QLatin1Char(' ') + currencyLabel(currency);
}

QString formatAmount(double amount)
{
    return germanLocale().toString(roundHalfAwayFromZero(amount, 2), 'f', 2);
}

std::optional<double> parseDecimal(const QString& text)
{
    QString t = withoutBlanks(text);
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (dot >= 0 && comma >= 0) {
        if (dot < comma) {
            t.remove(QLatin1Char('.'));
            t.replace(QLatin1Char(','), QLatin1Char('.'));
        } else {
            t.remove(QLatin1Char(','));
        }
    } else if (comma >= 0) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return readDotNotation(t);
}

std::optional<double> parseNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return parseDecimal(t);
}

std::optional<double> parseAmount(const QString& text, CurrencyType currency)
{
    static const QRegularExpression dotGrouped(
        QStringLiteral("^-?[0-9]{1,3}(\\.[0-9]{3})+(,[0-9]*)?$"));
    QString t = withoutBlanks(text.trimmed());
    if (currency != CurrencyType::usd && dotGrouped.match(t).hasMatch()) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return readDotNotation(t);
    }
    return parseNumber(t);
}

} // namespace qd
