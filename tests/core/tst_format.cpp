/*
 * Checks how amounts are rounded, summed, written and read back, with decimal results expected
 * where binary doubles would drift. Most tests are pairs: a slot ending in _data fills a table,
 * and the slot of the same name runs once per row. Rounding is tested first on chosen ties, then
 * against exact whole-number arithmetic on many generated cases. The parsing tests turn their
 * optional result into text, so a missing number and a wrong one are told apart by the same
 * comparison. The last pair joins both directions by parsing what the currency format wrote.
 */
#include "core/format.h"

#include <QtTest>

#include <cmath>
#include <random>

using namespace qd;

// Lets the enum be a column type in the test tables. The macro specialises a Qt template, so it
// has to stand at global scope, outside the unnamed namespace below.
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
    // The shortest form still identifies one double exactly. Infinity and NaN would print as "inf"
    // and "nan", so a parser that let them through could not pass for "absent".
    return v ? QString::number(*v, 'g', QLocale::FloatingPointShortest) : QStringLiteral("absent");
}

// The pricing totals in the order the product computes them: base x margin
// / 100, base + margin, (base + margin) x tax / 100, subtotal + tax.
struct PricingLikeTotals {
    // Nothing is rounded between the steps. With base 100, margin 10 and tax 20 the results are
    // 10, 110, 22 and 132. Regrouping the operations could change the last binary digits, and with
    // them the noise that the rounding has to cope with.
    double base, marginPercent, taxPercent;
    double margin() const { return base * marginPercent / 100; }
    double subtotal() const { return base + margin(); }
    double tax() const { return subtotal() * taxPercent / 100; }
    double grand() const { return subtotal() + tax(); }
};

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
        // 0.125 has an exact binary form, so this is a true tie and not one made by storage error.
        QTest::newRow("tie up") << 0.125 << 2 << 0.13;
        QTest::newRow("negative tie away from zero") << -0.125 << 2 << -0.13;
        QTest::newRow("whole tie") << 2.5 << 0 << 3.0;
        QTest::newRow("negative whole tie") << -2.5 << 0 << -3.0;
        // Rounding half to even would give 0 here, and 2 for 2.5 above, so these rows tell the two
        // rules apart.
        QTest::newRow("even whole tie") << 0.5 << 0 << 1.0;
        // 1.005 is stored just below 1.005; it is rounded as typed.
        QTest::newRow("tie as typed") << 1.005 << 2 << 1.01;
        // The counterpart of the row above: a value typed visibly below the tie must not be lifted
        // to 1.01.
        QTest::newRow("below tie") << 1.0049999 << 2 << 1.0;
        QTest::newRow("carry through nines") << 9.995 << 2 << 10.0;
        QTest::newRow("carry into new digit") << 999.5 << 0 << 1000.0;
        QTest::newRow("sum noise") << 0.1 + 0.2 << 2 << 0.3;
        QTest::newRow("already short") << 12.5 << 2 << 12.5;
        // Scaled by 100 this is 1e22, beyond a 64-bit integer, so a rounding that goes through
        // whole cents in such a type would overflow.
        QTest::newRow("large") << 1e20 << 2 << 1e20;
        QTest::newRow("one decimal") << 123.45 << 1 << 123.5;
        // Computed figures are decided on their decimal value, not on the
        // shortest text of the binary result.
        QTest::newRow("product on a tie") << 3 * 1.005 << 2 << 3.02;
        // In decimal, 12.35 + 1.235 = 13.585, a tie that goes up to 13.59. The next two rows both
        // come to 2.185 by different operations, and both must give 2.19.
        QTest::newRow("margin on a tie") << 12.35 + 12.35 * 10 / 100 << 2 << 13.59;
        QTest::newRow("withholding on a tie") << 2.3 - 5 * 2.3 / 100 << 2 << 2.19;
        QTest::newRow("vat on a tie") << 21.85 * 10 / 100 << 2 << 2.19;
        QTest::newRow("negative product on a tie") << -3 * 1.005 << 2 << -3.02;
        // Limits how much may be taken for noise: a gap of 0.0000001 below the tie is a real
        // difference and rounds down.
        QTest::newRow("just below a tie") << 3.0149999 << 2 << 3.01;
        QTest::newRow("big amount on a tie") << 15547523563.145 << 2 << 15547523563.15;
        QTest::newRow("tiny") << 1e-300 << 2 << 0.0;
        QTest::newRow("half a cent") << 0.005 << 2 << 0.01;
        QTest::newRow("under half a cent") << 0.0049 << 2 << 0.0;
    }
    void roundHalfAwayFromZero()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, expected);
        QCOMPARE(qd::roundHalfAwayFromZero(value, decimals), expected);
    }

    // The fixed-decimal text of a figure is the decimal rounding's, never
    // the binary value's (which gives 1.00 for 1.005 and keeps "-0.00").
    void fixedDecimalTexts_data()
    {
        // The same ties as in the table above, now as text, where the number of decimals shown and
        // the sign of zero matter too.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole number") << 30.0 << 1 << "30.0";
        QTest::newRow("tie as typed") << 1.005 << 2 << "1.01";
        QTest::newRow("product on a tie") << 3 * 1.005 << 2 << "3.02";
        QTest::newRow("negative product on a tie") << -3 * 1.005 << 2 << "-3.02";
        QTest::newRow("exact tie up") << 0.125 << 2 << "0.13";
        QTest::newRow("exact whole tie up") << 2.5 << 0 << "3";
        QTest::newRow("margin on a tie") << 12.35 + 12.35 * 10 / 100 << 2 << "13.59";
        // Zeros fill the text up to the asked number of decimals, and the binary noise of 0.1 +
        // 0.2 does not appear.
        QTest::newRow("sum noise") << 0.1 + 0.2 << 4 << "0.3000";
        // The sign has to be decided after rounding. -0.001 is negative, but its rounded text is
        // plain zero.
        QTest::newRow("rounds to zero from below") << -0.001 << 2 << "0.00";
        QTest::newRow("negative zero") << -0.0 << 1 << "0.0";
        QTest::newRow("carry through nines") << 9.995 << 2 << "10.00";
        // A negative count of decimals acts as zero, so 62.5 gives "63" and is not rounded to
        // tens.
        QTest::newRow("no decimals asked below zero") << 62.5 << -1 << "63";
    }
    void fixedDecimalTexts()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(qd::fixedDecimalText(value, decimals), expected);
    }

    // decimalValue brings a computed double back to the decimal figure it stands for, so 3 * 1.005
    // becomes 3.015 and a typed value stays as it is.
    void decimalValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("product") << 3 * 1.005 << 3.015;
        QTest::newRow("sum") << 1.1 + 2.2 << 3.3;
        QTest::newRow("typed") << 1.005 << 1.005;
        QTest::newRow("negative") << -(0.1 + 0.2) << -0.3;
        // The expected figure has 15 significant digits, about what a double can hold reliably for
        // any decimal number.
        QTest::newRow("large") << 1e20 / 3 << 3.33333333333333e19;
        QTest::newRow("zero") << -0.0 << 0.0;
    }
    void decimalValues()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(qd::decimalValue(value), expected);
        // These two checks use no column and simply repeat with each row. Minus zero loses its
        // sign, which an equality test could not see, and NaN stays NaN.
        QVERIFY(!std::signbit(qd::decimalValue(-0.0)));
        QVERIFY(std::isnan(qd::decimalValue(std::nan(""))));
    }

    // Subtracting close numbers cancels their leading digits and leaves the binary noise as a
    // larger share of the result. These rows expect the difference of the decimal figures instead.
    void decimalDifferences_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("expected");
        QTest::newRow("cancelling") << 1.065 << 1.06 << 0.005;
        // 1.1 + 2.2 is not the same double as 3.3, so a plain subtraction would leave a tiny
        // remainder where zero is expected.
        QTest::newRow("sum against its parts") << 3.3 << 1.1 + 2.2 << 0.0;
        QTest::newRow("price rise") << 1050.4 << 1000.0 << 50.4;
        QTest::newRow("fall") << 0.935 << 1.0 << -0.065;
        QTest::newRow("small operands") << 0.065 << 0.06 << 0.005;
        // Doubles of this size lie about 0.000000015 apart, so a plain subtraction misses 0.005 by
        // a visible amount.
        QTest::newRow("large operands") << 123456789.015 << 123456789.01 << 0.005;
        QTest::newRow("equal") << 2.2 << 2.2 << 0.0;
        QTest::newRow("from zero") << 0.0 << 2.5 << -2.5;
    }
    void decimalDifferences()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, expected);
        QCOMPARE(qd::decimalDifference(a, b), expected);
    }

    // 50 000 line totals of 0,1 add up to 5 000 exactly in decimal; a plain
    // running sum drifts by far more than a unit of its 15th digit.
    void decimalSumKeepsItsDigits()
    {
        DecimalSum sum;
        double plain = 0;
        for (int i = 0; i < 50000; ++i) {
            sum += 0.1;
            plain += 0.1;
        }
        // Shows that the example is hard enough: if the plain sum also came to 5000, the next
        // check would prove nothing about DecimalSum.
        QVERIFY(qd::decimalValue(plain) != 5000.0); // the drift the sum must avoid
        QCOMPARE(qd::decimalValue(sum.value()), 5000.0);
        // A tie kept through a long sum: 10 000 x 0,001 + 0,005.
        DecimalSum tie;
        for (int i = 0; i < 10000; ++i)
            tie += 0.001;
        // The exact total is 10.005, a tie. A sum that had drifted even slightly below it could
        // round to 10.00 instead of 10.01.
        tie += 0.005;
        QCOMPARE(qd::roundHalfAwayFromZero(tie.value(), 2), 10.01);
    }

    // Typed quantities (3 decimals) times typed prices (2 decimals), a margin
    // (1 decimal) and a second tax on top, in the product's order of
    // operations, against the same figures in whole numbers. Half the cases
    // are built to land on a half cent.
    void roundingMatchesIntegerArithmetic()
    {
        // A fixed seed makes the generator repeat its numbers from run to run. The distribution
        // below may still map them differently with another standard library.
        std::mt19937_64 random(20261218);
        const auto pick = [&](qint64 low, qint64 high) {
            return std::uniform_int_distribution<qint64>(low, high)(random);
        };
        // Half away from zero of n / d in whole numbers (d > 0).
        const auto roundedQuotient = [](qint64 n, qint64 d) {
            // Adding half the divisor before a truncating division rounds halves up, and the
            // absolute value makes that away from zero. For n = 1500 and d = 1000, (3000 + 1000) /
            // 2000 = 2, and for n = -1500 the result is -2. For n = 1499 it is 1.
            const qint64 q = (std::llabs(n) * 2 + d) / (2 * d);
            return n < 0 ? -q : q;
        };
        // An amount with two decimals times 100 may fall just beside a whole number, so it is
        // rounded to the nearest one and not cut off.
        const auto centsOf = [](double amount) { return std::llround(amount * 100); };
        int ties = 0;
        for (int i = 0; i < 300000; ++i) {
            const qint64 q = pick(1, 99999);     // quantity in thousandths
            qint64 p = pick(1, 999999);          // price in cents
            // Thousandths times cents gives units of 10^-5, so a cent is 1000 units and a
            // remainder of 500 is half a cent. With q = 500 and p = 3 the product is 1500, which
            // is 0.015.
            if (i % 2 == 0 && (q * p) % 1000 != 500) {
                // Move the price to the nearest one that makes a half cent.
                for (qint64 d = 0; d < 1000; ++d) {
                    // The remainder repeats after 1000 prices, so this upward search meets each
                    // possible one. Some quantities have no solution: q = 1000 always leaves 0,
                    // and the price then stays as picked.
                    if (((q * (p + d)) % 1000) == 500) {
                        p += d;
                        break;
                    }
                }
            }
            // The comparison adds 0 or 1. Odd cases that land on a half cent by chance are counted
            // as well.
            ties += (q * p) % 1000 == 500;
            const qint64 m = pick(-300, 300); // margin in tenths of a percent
            const qint64 t = pick(0, 250);    // second tax in tenths of a percent
            const double quantity = double(q) / 1000;
            const double price = double(p) / 100;
            const double marginPercent = double(m) / 10;
            const double taxPercent = double(t) / 10;

            // Exact values in units of 10^-5 (row), 10^-8 (margin, subtotal)
            // and 10^-11 (tax, grand total).
            const qint64 row = q * p;
            // A tenth of a percent is a thousandth, so multiplying by m moves from 10^-5 to 10^-8.
            // The row is multiplied by 1000 in the subtotal to reach the same unit before adding,
            // and the tax step repeats the pattern.
            const qint64 margin = row * m;
            const qint64 subtotal = row * 1000 + margin;
            const qint64 tax = subtotal * t;
            // Worked case: q = 1500, p = 200, m = 100, t = 200 gives row 300000 (3.00), margin
            // 30000000 (0.30), subtotal 330000000 (3.30), tax 66000000000 (0.66) and grand
            // 396000000000 (3.96). With the ranges picked above the largest total is below 2 x
            // 10^17, so qint64 has room even when roundedQuotient doubles it. Widening the ranges
            // means checking this again.
            const qint64 grand = subtotal * 1000 + tax;

            const double rowTotal = quantity * price;
            // The unrounded row goes in, so each figure is rounded once, at its own comparison,
            // and not on top of an earlier rounding.
            const PricingLikeTotals totals{rowTotal, marginPercent, taxPercent};
            // Names the four picked numbers in the failure message, enough to rebuild the failing
            // case alone.
            const QString at = QStringLiteral("q=%1 p=%2 m=%3 t=%4").arg(q).arg(p).arg(m).arg(t);
            // The divisor is the number of units in one cent: 1000 for the row, 1000000 for margin
            // and subtotal, 1000000000 for tax and grand total.
            QVERIFY2(centsOf(qd::roundHalfAwayFromZero(rowTotal, 2)) == roundedQuotient(row, 1000), qPrintable(at));
            QVERIFY2(centsOf(qd::roundHalfAwayFromZero(totals.margin(), 2)) == roundedQuotient(margin, 1000000),
                     qPrintable(at));
            QVERIFY2(centsOf(qd::roundHalfAwayFromZero(totals.subtotal(), 2)) == roundedQuotient(subtotal, 1000000),
                     qPrintable(at));
            QVERIFY2(centsOf(qd::roundHalfAwayFromZero(totals.tax(), 2)) == roundedQuotient(tax, 1000000000),
                     qPrintable(at));
            QVERIFY2(centsOf(qd::roundHalfAwayFromZero(totals.grand(), 2)) == roundedQuotient(grand, 1000000000),
                     qPrintable(at));
        }
        // Guards the generator itself. 150000 cases aim for a tie, but some quantities cannot
        // reach one, so the bound is set lower. Without it the test could pass while hardly
        // touching half cents.
        QVERIFY(ties > 100000);
    }

    void roundingToZeroDropsTheSign()
    {
        // Minus zero compares equal to zero, so the tables above cannot tell them apart and the
        // sign bit is read directly.
        QVERIFY(!std::signbit(qd::roundHalfAwayFromZero(-0.001, 2)));
        QVERIFY(!std::signbit(qd::roundHalfAwayFromZero(-0.0, 2)));
        QVERIFY(std::isnan(qd::roundHalfAwayFromZero(std::nan(""), 2)));
    }

    void currencyNumberFormats_data()
    {
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        // The eur and fcfa formats end in a no-break space even without a currency code, while usd
        // ends at its last digit. fcfa also shows no decimals.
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
        // The code follows after a plain blank, so eur and fcfa have two blanks in a row, the
        // no-break one from the number format and then the ordinary one.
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
        // Rounding has to come before grouping: 999.995 has no thousands until the carry makes it
        // 1000.
        QTest::newRow("eur carry") << 999.995 << eur << nb("1.000,00~ EUR");
        QTest::newRow("fcfa tie") << 2.5 << fcfa << nb("3~ FCFA");
        QTest::newRow("fcfa negative tie") << -2.5 << fcfa << nb("-3~ FCFA");
        QTest::newRow("fcfa rounds decimals away") << 1234.56 << fcfa << nb("1.235~ FCFA");
        // A negative amount that rounds to zero must lose its minus. For fcfa this already holds
        // at -0.4, since it rounds to whole units.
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

    // The marks are those of eur, but there is neither a currency code nor a trailing no-break
    // space, and two decimals are always written.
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
        // When both marks occur, the later one is the decimal mark and the earlier one only
        // groups, whichever way round they are.
        QTest::newRow("dot groups, comma decimals") << "1.234,56" << "1234.56";
        QTest::newRow("comma groups, dot decimals") << "1,234.56" << "1234.56";
        QTest::newRow("lone comma is decimal") << "12,5" << "12.5";
        QTest::newRow("blank groups") << "1 234,5" << "1234.5";
        QTest::newRow("no-break space groups") << nb("1~234,5") << "1234.5";
        QTest::newRow("several dot groups") << "1.234.567,89" << "1234567.89";
        QTest::newRow("several comma groups") << "1,234,567.89" << "1234567.89";
        // No currency is known here, so a lone dot is read as decimal even before three digits.
        // parseAmount reads the same text as 1234 for eur and fcfa.
        QTest::newRow("lone dot is decimal") << "1.234" << "1.234";
        QTest::newRow("half") << "0.5" << "0.5";
        QTest::newRow("negative") << "-12,5" << "-12.5";
        // Without a dot, each comma becomes a dot, and a text with two dots is not a number. It is
        // refused instead of being read as grouped millions.
        QTest::newRow("commas only become dots") << "1,234,567" << "absent";
        QTest::newRow("two dots") << "1.234.567" << "absent";
        QTest::newRow("empty") << "" << "absent";
        QTest::newRow("blanks only") << "  " << "absent";
        QTest::newRow("letters") << "abc" << "absent";
        QTest::newRow("trailing unit") << "12,5m" << "absent";
        // Qt's own text-to-double conversion accepts "inf" and "nan", so these rows make sure that
        // neither comes through as an amount.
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
        // Blanks of any kind around the number are ignored, while the marks inside follow the same
        // reading as in parseDecimal.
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
        // Four digits after the dot cannot be a group of thousands, so the dot stays decimal, as
        // it does with one or two digits.
        QTest::newRow("1.2345 eur") << "1.2345" << eur << "1.2345";
        QTest::newRow("negative grouped fcfa") << "-1.234.567,8" << fcfa << "-1234567.8";
        QTest::newRow("negative grouped eur") << "-1.234.567,8" << eur << "-1234567.8";
        // The comma settles that the dot is grouping, and having no digits after it does not spoil
        // the number.
        QTest::newRow("grouped with trailing comma") << "1.234," << eur << "1234";
        QTest::newRow("many groups fcfa") << "12.345.678" << fcfa << "12345678";
        QTest::newRow("shown eur amount") << nb(" 1.234,50~ ") << eur << "1234.5";
        QTest::newRow("blank grouped fcfa") << nb("1~234") << fcfa << "1234";
        QTest::newRow("usd comma grouped") << "1,234.56" << usd << "1234.56";
        // With both marks present their order decides, even in usd, so the currency only matters
        // for dots without a comma.
        QTest::newRow("usd dot grouped, comma decimals") << "1.234,5" << usd << "1234.5";
        // A lone comma is a decimal mark in every currency, usd included.
        QTest::newRow("usd lone comma") << "2,500" << usd << "2.5";
        QTest::newRow("eur lone comma") << "2,500" << eur << "2.5";
        QTest::newRow("plain") << "1234.5" << usd << "1234.5";
        QTest::newRow("empty") << "" << eur << "absent";
        QTest::newRow("blanks") << "  " << fcfa << "absent";
        QTest::newRow("letters") << "abc" << eur << "absent";
        // The middle group has two digits, so the dots are not valid grouping, and two dots cannot
        // be decimal marks either.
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
        // The amounts have no more decimals than their currency shows, so formatting loses nothing
        // and the text can be compared with the original amount.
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
        // Only the number part is parsed, without the currency code. The currency has to be passed
        // back in: fcfa writes 1234 as "1.234", which would be read as 1.234 under the usd rule.
        const auto back = qd::parseAmount(currencyNumberFormat(currency).format(amount), currency);
        QCOMPARE(shown(back), shown(amount));
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
