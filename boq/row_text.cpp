// The small texts through which quantities, dimensions, money, section
// codes and descriptions are printed.

#include "boq/row_text.h"

#include "core/format.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace qd {

namespace {

// Replaces each dot, so the text must carry no grouping: "1234.50" gives "1234,50", but "1.234.50"
// would give "1,234,50".
QString withDecimalComma(QString text)
{
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

// A short label, a colon, then white space: optional marker (">", "•", "-"),
// a letter, then up to 30 letters, blanks, slashes, apostrophes or dots.
bool startsLikeLabel(const QString& line)
{
    static const QRegularExpression label(
        QStringLiteral("^\\s*[>\u2022\\-]?\\s*[\\p{L}][\\p{L}\\s/'\u2019.]{0,30}:\\s"),
        QRegularExpression::UseUnicodePropertiesOption);
    return label.match(line).hasMatch();
}

} // namespace

QString formatCurrencyAmount(CurrencyType currency, double amount)
{
    return currencyNumberFormat(currency).format(amount);
}

QString formatPriceInput(CurrencyType currency, double amount)
{
    if (amount == 0)
        return QString();
    return formatCurrencyAmount(currency, amount).trimmed();
}

QString categoryPrefixedLabel(const ComputationRow& row)
{
    QString tag;
    switch (row.category) {
    case CategoryType::demolition: tag = QStringLiteral("[DEMOLIZIONE]"); break;
    case CategoryType::renovation: tag = QStringLiteral("[RISTRUTTURAZIONE]"); break;
    case CategoryType::newConstruction: tag = QStringLiteral("[NUOVA COSTRUZIONE]"); break;
    }
    return tag + QLatin1Char(' ') + row.description;
}

QString formatDimension(std::optional<double> value)
{
    // The test for 0 comes before any rounding, so 0.001 is not "-" but "0,00".
    if (!value || *value == 0)
        return QStringLiteral("-");
    return withDecimalComma(fixedDecimalText(*value, 2));
}

QString formatMultiplier(double value)
{
    if (value == 1)
        return QString();
    // The number of decimals depends on the value before it is rounded: 1.001 is not whole, so it
    // prints as "1,00" and not as "1".
    const int decimals = std::fmod(decimalValue(value), 1.0) == 0 ? 0 : 2;
    return withDecimalComma(fixedDecimalText(value, decimals));
}

QString sectionCodeOf(const QString& sectionKey)
{
    // Needs to come first: a blank key names no category, and parsing it would print the fallback
    // code "EP" for a row without a section.
    if (sectionKey.trimmed().isEmpty())
        return QString();
    return itemCategoryShortCode(parseItemCategory(sectionKey));
}

QString normalizeDescription(const QString& text)
{
    QString source = text;
    // Windows line ends leave a carriage return before each line feed; without them both kinds of
    // text split alike.
    source.remove(QLatin1Char('\r'));
    const QStringList lines = source.split(QLatin1Char('\n'));

    QString out;
    QString previous;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString cur = lines.at(i).trimmed();
        if (i > 0) {
            // Joins only two non-empty lines of which the second is no label. "Muro in",
            // "mattoni", "", "Dim: 2", "intonaco" become "Muro in mattoni", two line feeds, then
            // "Dim: 2 intonaco": text after a label line is joined to it.
            const bool join = !cur.isEmpty() && !previous.isEmpty() && !startsLikeLabel(cur);
            out += join ? QLatin1Char(' ') : QLatin1Char('\n');
        }
        out += cur;
        previous = cur;
    }

    // An empty line yields two line feeds in the loop, one before it and one after it. This
    // reduces each such run to one.
    static const QRegularExpression lineFeeds(QStringLiteral("\n{2,}"));
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    out.replace(lineFeeds, QStringLiteral("\n"));
    out.replace(blanks, QStringLiteral(" "));
    return out.trimmed();
}

} // namespace qd
