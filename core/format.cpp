#include "core/format.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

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

double roundHalfAwayFromZero(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    decimals = std::max(decimals, 0);

    // The shortest fixed text that reads back as the same double; the widest
    // (smallest subnormal) needs about 330 characters.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (res.ec != std::errc())
        return value;
    std::string digits(buf, res.ptr);

    const auto point = digits.find('.');
    if (point == std::string::npos || digits.size() - point - 1 <= std::size_t(decimals))
        return value == 0 ? 0.0 : value; // already exact at this precision

    const bool up = digits[point + 1 + std::size_t(decimals)] >= '5';
    std::string kept = digits.substr(0, point) + digits.substr(point + 1, std::size_t(decimals));
    if (up) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[std::size_t(i)] == '9')
            kept[std::size_t(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[std::size_t(i)];
    }
    if (decimals > 0)
        kept.insert(kept.size() - std::size_t(decimals), 1, '.');

    double magnitude = 0;
    std::from_chars(kept.data(), kept.data() + kept.size(), magnitude);
    if (magnitude == 0)
        return 0.0;
    return value < 0 ? -magnitude : magnitude;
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
