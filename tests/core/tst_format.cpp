#include "core/format.h"

#include <QtTest>

#include <cmath>

using namespace qd;

Q_DECLARE_METATYPE(qd::CurrencyType)

namespace {

constexpr auto eur = CurrencyType::eur;
constexpr auto fcfa = CurrencyType::fcfa;
constexpr auto usd = CurrencyType::usd;

// Builds expected texts with the no-break space spelled out, e.g. "1.234,50~ EUR".
QString nb(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('~'), kNoBreakSpace);
}

// An optional number as its shortest exact text, so a table compares presence
// and the exact double in one go, and a failure shows both.
QString shown(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', QLocale::FloatingPointShortest) : QStringLiteral("absent");
}

} // namespace

class TestFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A default locale with other marks, so any use of it shows in the texts.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }

    void roundHalfAwayFromZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("expected");
        QTest::newRow("tie up") << 0.125 << 2 << 0.13;
        QTest::newRow("negative tie away from zero") << -0.125 << 2 << -0.13;
        QTest::newRow("whole tie") << 2.5 << 0 << 3.0;
        QTest::newRow("negative whole tie") << -2.5 << 0 << -3.0;
        QTest::newRow("even whole tie") << 0.5 << 0 << 1.0;
        // 1.005 is stored just below 1.005; it is rounded as typed.
        QTest::newRow("tie as typed") << 1.005 << 2 << 1.01;
        QTest::newRow("below tie") << 1.0049999 << 2 << 1.0;
        QTest::newRow("carry through nines") << 9.995 << 2 << 10.0;
        QTest::newRow("carry into new digit") << 999.5 << 0 << 1000.0;
        QTest::newRow("sum noise") << 0.1 + 0.2 << 2 << 0.3;
        QTest::newRow("already short") << 12.5 << 2 << 12.5;
        QTest::newRow("large") << 1e20 << 2 << 1e20;
        QTest::newRow("one decimal") << 123.45 << 1 << 123.5;
    }
    void roundHalfAwayFromZero()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, expected);
        QCOMPARE(qd::roundHalfAwayFromZero(value, decimals), expected);
    }

    void roundingToZeroDropsTheSign()
    {
        QVERIFY(!std::signbit(qd::roundHalfAwayFromZero(-0.001, 2)));
        QVERIFY(!std::signbit(qd::roundHalfAwayFromZero(-0.0, 2)));
        QVERIFY(std::isnan(qd::roundHalfAwayFromZero(std::nan(""), 2)));
    }

    void currencyNumberFormats_data()
    {
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("eur") << eur << 1234.25 << nb("1.234,25~");
        QTest::newRow("fcfa") << fcfa << 1234.25 << nb("1.234~");
        QTest::newRow("usd") << usd << 1234.25 << QStringLiteral("1,234.25");
    }
    void currencyNumberFormats()
    {
        QFETCH(CurrencyType, currency);
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(currencyNumberFormat(currency).format(amount), expected);
    }

    void formatMoney_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<QString>("expected");
        QTest::newRow("eur") << 1234.5 << eur << nb("1.234,50~ EUR");
        QTest::newRow("fcfa") << 1234.0 << fcfa << nb("1.234~ FCFA");
        QTest::newRow("usd has no no-break space") << 1234.5 << usd << QStringLiteral("1,234.50 USD");
        QTest::newRow("fcfa zero") << 0.0 << fcfa << nb("0~ FCFA");
        QTest::newRow("eur zero") << 0.0 << eur << nb("0,00~ EUR");
        QTest::newRow("eur negative") << -1234.5 << eur << nb("-1.234,50~ EUR");
        QTest::newRow("usd negative") << -0.5 << usd << QStringLiteral("-0.50 USD");
        QTest::newRow("eur small") << 7.0 << eur << nb("7,00~ EUR");
        QTest::newRow("eur millions") << 1234567.891 << eur << nb("1.234.567,89~ EUR");
        QTest::newRow("usd millions") << 1234567.891 << usd << QStringLiteral("1,234,567.89 USD");
        QTest::newRow("fcfa billions") << 1e9 << fcfa << nb("1.000.000.000~ FCFA");
        QTest::newRow("eur tie") << 0.125 << eur << nb("0,13~ EUR");
        QTest::newRow("eur tie as typed") << 1.005 << eur << nb("1,01~ EUR");
        QTest::newRow("eur carry") << 999.995 << eur << nb("1.000,00~ EUR");
        QTest::newRow("fcfa tie") << 2.5 << fcfa << nb("3~ FCFA");
        QTest::newRow("fcfa negative tie") << -2.5 << fcfa << nb("-3~ FCFA");
        QTest::newRow("fcfa rounds decimals away") << 1234.56 << fcfa << nb("1.235~ FCFA");
        QTest::newRow("no minus zero") << -0.001 << eur << nb("0,00~ EUR");
        QTest::newRow("no minus zero fcfa") << -0.4 << fcfa << nb("0~ FCFA");
    }
    void formatMoney()
    {
        QFETCH(double, amount);
        QFETCH(CurrencyType, currency);
        QFETCH(QString, expected);
        QCOMPARE(qd::formatMoney(amount, currency), expected);
    }

    void formatAmount_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouped") << 1234.5 << QStringLiteral("1.234,50");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0,00");
        QTest::newRow("below a thousand") << 999.0 << QStringLiteral("999,00");
        QTest::newRow("millions") << 1234567.0 << QStringLiteral("1.234.567,00");
        QTest::newRow("negative") << -1234.5 << QStringLiteral("-1.234,50");
        QTest::newRow("tie") << 0.005 << QStringLiteral("0,01");
        QTest::newRow("third decimal") << 2.675 << QStringLiteral("2,68");
        QTest::newRow("no minus zero") << -0.004 << QStringLiteral("0,00");
    }
    void formatAmount()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        const QString text = qd::formatAmount(amount);
        QCOMPARE(text, expected);
        QVERIFY(!text.contains(kNoBreakSpace));
    }

    void parseDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dot groups, comma decimals") << "1.234,56" << "1234.56";
        QTest::newRow("comma groups, dot decimals") << "1,234.56" << "1234.56";
        QTest::newRow("lone comma is decimal") << "12,5" << "12.5";
        QTest::newRow("blank groups") << "1 234,5" << "1234.5";
        QTest::newRow("no-break space groups") << nb("1~234,5") << "1234.5";
        QTest::newRow("several dot groups") << "1.234.567,89" << "1234567.89";
        QTest::newRow("several comma groups") << "1,234,567.89" << "1234567.89";
        QTest::newRow("lone dot is decimal") << "1.234" << "1.234";
        QTest::newRow("half") << "0.5" << "0.5";
        QTest::newRow("negative") << "-12,5" << "-12.5";
        QTest::newRow("commas only become dots") << "1,234,567" << "absent";
        QTest::newRow("two dots") << "1.234.567" << "absent";
        QTest::newRow("empty") << "" << "absent";
        QTest::newRow("blanks only") << "  " << "absent";
        QTest::newRow("letters") << "abc" << "absent";
        QTest::newRow("trailing unit") << "12,5m" << "absent";
        QTest::newRow("infinity") << "inf" << "absent";
        QTest::newRow("not a number") << "nan" << "absent";
        QTest::newRow("overflow") << "1e400" << "absent";
        QTest::newRow("sign only") << "-" << "absent";
    }
    void parseDecimal()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(shown(qd::parseDecimal(text)), expected);
    }

    void parseNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks only") << "   " << "absent";
        QTest::newRow("tab and line feed around") << "\t12,5\n" << "12.5";
        QTest::newRow("half") << " 0.5 " << "0.5";
        QTest::newRow("grouped") << " 1.234,5 " << "1234.5";
        QTest::newRow("letters") << "x" << "absent";
    }
    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(shown(qd::parseNumber(text)), expected);
    }

    void parseAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<QString>("expected");
        // A dot before exactly three digits groups thousands, except in usd.
        QTest::newRow("1.234 eur") << "1.234" << eur << "1234";
        QTest::newRow("1.234 fcfa") << "1.234" << fcfa << "1234";
        QTest::newRow("1.234 usd") << "1.234" << usd << "1.234";
        QTest::newRow("1.5 eur") << "1.5" << eur << "1.5";
        QTest::newRow("1.5 fcfa") << "1.5" << fcfa << "1.5";
        QTest::newRow("1.5 usd") << "1.5" << usd << "1.5";
        QTest::newRow("1.23 eur") << "1.23" << eur << "1.23";
        QTest::newRow("1.2345 eur") << "1.2345" << eur << "1.2345";
        QTest::newRow("negative grouped fcfa") << "-1.234.567,8" << fcfa << "-1234567.8";
        QTest::newRow("negative grouped eur") << "-1.234.567,8" << eur << "-1234567.8";
        QTest::newRow("grouped with trailing comma") << "1.234," << eur << "1234";
        QTest::newRow("many groups fcfa") << "12.345.678" << fcfa << "12345678";
        QTest::newRow("shown eur amount") << nb(" 1.234,50~ ") << eur << "1234.5";
        QTest::newRow("blank grouped fcfa") << nb("1~234") << fcfa << "1234";
        QTest::newRow("usd comma grouped") << "1,234.56" << usd << "1234.56";
        QTest::newRow("usd dot grouped, comma decimals") << "1.234,5" << usd << "1234.5";
        // A lone comma is a decimal mark in every currency, usd included.
        QTest::newRow("usd lone comma") << "2,500" << usd << "2.5";
        QTest::newRow("eur lone comma") << "2,500" << eur << "2.5";
        QTest::newRow("plain") << "1234.5" << usd << "1234.5";
        QTest::newRow("empty") << "" << eur << "absent";
        QTest::newRow("blanks") << "  " << fcfa << "absent";
        QTest::newRow("letters") << "abc" << eur << "absent";
        QTest::newRow("misgrouped") << "1.23.456" << eur << "absent";
    }
    void parseAmount()
    {
        QFETCH(QString, text);
        QFETCH(CurrencyType, currency);
        QFETCH(QString, expected);
        QCOMPARE(shown(qd::parseAmount(text, currency)), expected);
    }

    // What formatMoney writes reads back as the rounded amount.
    void formattedAmountsReadBack_data()
    {
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<double>("amount");
        QTest::newRow("eur") << eur << 1234567.89;
        QTest::newRow("eur small") << eur << 12.5;
        QTest::newRow("fcfa") << fcfa << 1234.0;
        QTest::newRow("fcfa millions") << fcfa << 7654321.0;
        QTest::newRow("usd") << usd << 1234.5;
        QTest::newRow("usd negative") << usd << -98765.43;
    }
    void formattedAmountsReadBack()
    {
        QFETCH(CurrencyType, currency);
        QFETCH(double, amount);
        const auto back = qd::parseAmount(currencyNumberFormat(currency).format(amount), currency);
        QCOMPARE(shown(back), shown(amount));
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
