// The money arithmetic of the estimate and the texts of the totals bar. The
// expected figures are worked out by hand in decimal, to the cent, and are
// compared through the money formatter, so a tie that the arithmetic or the
// rounding gets wrong shows.

#include "core/format.h"
#include "core/translations.h"
#include "pricing/margin_tax_texts.h"
#include "pricing/money_texts.h"
#include "pricing/pricing_totals.h"
#include "store/rows/computation_rows_notifier.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace qd;

// Registers both types with the meta-type system so that the data tables can carry them in
// addColumn and QFETCH. The macro has to stand outside every namespace, which is why the names are
// written with qd:: in full.
Q_DECLARE_METATYPE(qd::CurrencyType)
Q_DECLARE_METATYPE(std::optional<qd::CurrencyType>)

namespace {

// No-break space. The EUR and FCFA texts carry it between the digits and the plain space before
// the code, while the USD text has the plain space alone.
const QString nb(QChar(0x00A0));
// The true minus sign, U+2212, which the signed money texts write. Percents and plain amounts
// below zero use the ASCII hyphen, so the two must not be swapped in an expected text.
const QString minus(QChar(0x2212));

QString eur(const QString& digits) { return digits + nb + QStringLiteral(" EUR"); }
QString fcfa(const QString& digits) { return digits + nb + QStringLiteral(" FCFA"); }
QString usd(const QString& digits) { return digits + QStringLiteral(" USD"); }

// The formatter leaves one character after the digits of a EUR amount. It is cut here so that the
// tables can list bare digits such as 1.320,00.
QString eurDigits(double v) { return currencyNumberFormat(CurrencyType::eur).format(v).chopped(1); }

// The id is made of quantity and price, 3 and 2.5 giving r3x2.5, and leaves the accounting flag
// out. Two rows with the same figures would share an id, so keep the figures distinct wherever ids
// are compared.
ComputationRow pricedRow(double quantity, double unitPrice, bool accounting = false)
{
    ComputationRow row;
    row.id = QStringLiteral("r%1x%2").arg(quantity).arg(unitPrice);
    row.manualQuantity = quantity;
    row.unitPrice = unitPrice;
    row.isAccounting = accounting;
    return row;
}

// Built on the first call and then shared, so the data functions and the tests read the same
// English table.
const Translations& english()
{
    static const Translations t(LanguageType::en);
    return t;
}
// Expected texts look their words up by key, so a reworded translation breaks nothing here. What
// is checked is how the words, signs and figures are put together.
QString en(const char* key) { return english().tr(QString::fromLatin1(key)); }

} // namespace

// Qt Test pairs each slot with the _data slot of the same name, runs it once per table row and
// matches the values by column name. Most tables hold plain inputs and finished texts, so a new
// case is usually one more row. The rows are independent of each other and share no state beyond
// the constant translations.
class TestPricingTotals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The margin is taken on the base and the tax on the base plus margin: 1000 with 10 % and 20 %
    // gives 100, then 1100, then 220 on the 1100, and 1320 in the end. The texts are EUR digits,
    // with a dot for thousands and a comma for decimals.
    void totalsToTheCent_data()
    {
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("tax2");
        QTest::addColumn<QString>("marginAmount");
        QTest::addColumn<QString>("afterMargin");
        QTest::addColumn<QString>("tax2Amount");
        QTest::addColumn<QString>("grandTotal");

        QTest::newRow("margin and tax") << 1000.0 << 10.0 << 20.0 << "100,00" << "1.100,00" << "220,00" << "1.320,00";
        // A negative margin is a reduction. Its amount keeps the plain hyphen here, because the
        // bare formatter is used and not the signed money text.
        QTest::newRow("reduction, no tax") << 1000.0 << -5.0 << 0.0 << "-50,00" << "950,00" << "0,00" << "950,00";
        QTest::newRow("nothing on top") << 1234.5 << 0.0 << 0.0 << "0,00" << "1.234,50" << "0,00" << "1.234,50";
        QTest::newRow("empty estimate") << 0.0 << 10.0 << 20.0 << "0,00" << "0,00" << "0,00" << "0,00";
        // 1.25 x 10 % = 0.125 exactly: the tie goes up.
        QTest::newRow("margin on a tie") << 1.25 << 10.0 << 0.0 << "0,13" << "1,38" << "0,00" << "1,38";
        // 10.05 x 10 % = 1.005: a tie as typed, up as well.
        QTest::newRow("tax on a tie") << 10.05 << 0.0 << 10.0 << "0,00" << "10,05" << "1,01" << "11,06";
        // 0.10 x 5 % = 0.005, a tie that goes up to 0.01. The total of 0.105 is a tie as well and
        // reads 0.11, so the shown parts still add up.
        QTest::newRow("half a cent of tax") << 0.1 << 0.0 << 5.0 << "0,00" << "0,10" << "0,01" << "0,11";
        QTest::newRow("tie on a reduction") << 2.5 << -10.0 << 0.0 << "-0,25" << "2,25" << "0,00" << "2,25";
        // 99.99 x 7.5 % = 7.49925, shown as 7.50. The subtotal 107.48925 reads 107.49, its 18 % is
        // about 19.348, and the total of about 126.837 reads 126.84.
        QTest::newRow("both with decimals") << 99.99 << 7.5 << 18.0 << "7,50" << "107,49" << "19,35" << "126,84";
        // The tax falls on 8.05 and not on 7.00: 10 % is 0.805, a tie shown as 0.81. The total
        // 8.855 is a tie too and reads 8.86.
        QTest::newRow("tax on the margin") << 7.0 << 15.0 << 10.0 << "1,05" << "8,05" << "0,81" << "8,86";
        // 0.5 % of 100.50 is 0.5025, so the part below the cent disappears from both the tax and
        // the total of 101.0025.
        QTest::newRow("half percents") << 100.0 << 0.5 << 0.5 << "0,50" << "100,50" << "0,50" << "101,00";
        // A reduction of 100 % leaves nothing to tax, and the zeros must come out without a minus
        // sign.
        QTest::newRow("full reduction") << 1000.0 << -100.0 << 20.0 << "-1.000,00" << "0,00" << "0,00" << "0,00";
        // Margin and tax follow the sign of the base, so a credit grows with them: -200 - 20 =
        // -220, then -44 more makes -264.
        QTest::newRow("negative base") << -200.0 << 10.0 << 20.0 << "-20,00" << "-220,00" << "-44,00" << "-264,00";
    }
    void totalsToTheCent()
    {
        QFETCH(double, base);
        QFETCH(double, margin);
        QFETCH(double, tax2);
        // Initialised by position: base, margin percent, tax percent. Swapping the two percents
        // would still compile.
        const PricingTotals totals{base, margin, tax2};
        QTEST(eurDigits(totals.marginAmount()), "marginAmount");
        QTEST(eurDigits(totals.subtotalAfterMargin()), "afterMargin");
        QTEST(eurDigits(totals.tax2Amount()), "tax2Amount");
        QTEST(eurDigits(totals.grandTotal()), "grandTotal");
    }

    void exactFiguresOfTheTotals()
    {
        // Whole figures are exact in double: no drift is tolerated.
        const PricingTotals t{1000, 10, 20};
        QCOMPARE(t.subtotalAfterMargin(), 1100.0);
        QCOMPARE(t.tax2Amount(), 220.0);
        QCOMPARE(t.grandTotal(), 1320.0);
        // With no tax the grand total has to equal the subtotal after the reduction.
        const PricingTotals r{1000, -5, 0};
        QCOMPARE(r.subtotalAfterMargin(), 950.0);
        QCOMPARE(r.grandTotal(), 950.0);
    }

    // A row flagged as accounting counts as executed and stays out of the estimate. The others
    // give 3 x 2.5 = 7.5, 0.5 x 7 = 3.5 and 2 x -4 = -8, a sum of 3; the executed row would have
    // added 990.
    void estimateRowsAndTheirSum()
    {
        const QList<ComputationRow> rows{pricedRow(3, 2.5), pricedRow(10, 99, true), pricedRow(0.5, 7),
                                         pricedRow(2, -4)};
        QCOMPARE(lineTotal(rows[0]), 7.5);
        QCOMPARE(lineTotal(rows[3]), -8.0);
        const QList<ComputationRow> estimate = collectEstimateRows(rows);
        QCOMPARE(estimate.size(), 3);
        QCOMPARE(estimate[0].id, rows[0].id);
        QCOMPARE(estimate[1].id, rows[2].id); // the executed row left out, order kept
        QCOMPARE(sumEstimateRows(rows), 7.5 + 3.5 - 8.0);

        // The same functions also take the whole rows state. Without rows the sum is 0.
        ComputationRowsState state;
        QCOMPARE(sumEstimateRows(state), 0.0);
        // The list is not empty here, but nothing in it belongs to the estimate, so the result
        // must match that of no rows at all.
        state.rows = {pricedRow(1, 5, true)};
        QCOMPARE(sumEstimateRows(state), 0.0); // only executed rows
        QVERIFY(collectEstimateRows(state).isEmpty());
    }

    // The expected figures follow from 1 EUR = 700 FCFA = 1.08 USD. Between USD and FCFA both
    // rates apply: 108 USD / 1.08 = 100 EUR, x 700 = 70000 FCFA. A changed rate changes most rows
    // of this table.
    void displayConversion_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<CurrencyType>("project");
        QTest::addColumn<CurrencyType>("display");
        QTest::addColumn<QString>("shown");

        QTest::newRow("FCFA as USD") << 700000.0 << CurrencyType::fcfa << CurrencyType::usd << usd("1,080.00");
        QTest::newRow("FCFA as EUR") << 700000.0 << CurrencyType::fcfa << CurrencyType::eur << eur("1.000,00");
        QTest::newRow("USD as FCFA") << 108.0 << CurrencyType::usd << CurrencyType::fcfa << fcfa("70.000");
        QTest::newRow("EUR as USD") << 1000.0 << CurrencyType::eur << CurrencyType::usd << usd("1,080.00");
        // The cents have to survive until after the conversion: 1.25 x 700 = 875, whereas rounding
        // to a whole euro first would give 700.
        QTest::newRow("EUR as FCFA, cents") << 1.25 << CurrencyType::eur << CurrencyType::fcfa << fcfa("875");
        // 1 / 1.08 x 700 = 648.148..., and FCFA amounts are shown without decimals.
        QTest::newRow("USD as FCFA, no decimals") << 1.0 << CurrencyType::usd << CurrencyType::fcfa << fcfa("648");
        QTest::newRow("EUR as USD, rounded") << 123.45 << CurrencyType::eur << CurrencyType::usd << usd("133.33");
        QTest::newRow("USD as EUR, negative") << -54.0 << CurrencyType::usd << CurrencyType::eur << eur("-50,00");
        QTest::newRow("FCFA as USD, small") << 350.0 << CurrencyType::fcfa << CurrencyType::usd << usd("0.54");
        // The conversion leaves 0.125 alone; it is the formatter that rounds it to 0.13.
        QTest::newRow("same currency untouched") << 0.125 << CurrencyType::usd << CurrencyType::usd << usd("0.13");
        QTest::newRow("zero") << 0.0 << CurrencyType::eur << CurrencyType::usd << usd("0.00");
    }
    void displayConversion()
    {
        QFETCH(double, amount);
        QFETCH(CurrencyType, project);
        QFETCH(CurrencyType, display);
        // The amount is formatted in the currency it was converted to, which decides the
        // separators, the number of decimals and the code.
        QTEST(formatMoney(convertForDisplay(amount, project, display), display), "shown");
    }

    void sameCurrencyKeepsTheAmountBitForBit()
    {
        // 1e-9 would turn into 0 if a conversion into the same currency rounded to cents, so it
        // shows that no rounding takes place.
        for (const double v : {0.1, 1234.5678, -3.3, 1e-9})
            for (const CurrencyType c : kCurrencyTypes)
                QCOMPARE(convertForDisplay(v, c, c), v);
        QCOMPARE(convertForDisplay(700000, CurrencyType::fcfa, CurrencyType::eur), 1000.0);
        QCOMPARE(convertForDisplay(108, CurrencyType::usd, CurrencyType::fcfa), 70000.0);
    }

    // The first text ends in a percent sign; the second has no percent sign but puts a plus before
    // values above zero. Whole values are written without a decimal, others with one.
    void percentTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("signedPercent");

        QTest::newRow("whole") << 10.0 << "10%" << "+10";
        QTest::newRow("one decimal") << 2.5 << "2.5%" << "+2.5";
        QTest::newRow("negative whole") << -5.0 << "-5%" << "-5";
        QTest::newRow("zero") << 0.0 << "0%" << "0";
        // Negative zero compares equal to zero but carries a sign bit that number formatting can
        // print, so it gets a row of its own.
        QTest::newRow("negative zero") << -0.0 << "0%" << "0";
        QTest::newRow("two decimals cut") << 12.34 << "12.3%" << "+12.3";
        // The decimal is decided by the value before rounding: 12.96 is not whole, so it reads
        // 13.0 and not 13.
        QTest::newRow("rounds up into a whole") << 12.96 << "13.0%" << "+13.0";
        // 12.25 is exact in binary, so this is a true tie. Rounding half to even would give 12.2.
        QTest::newRow("tie away from zero") << 12.25 << "12.3%" << "+12.3";
        // The double nearest to 0.15 lies slightly below it, so rounding the stored value as it is
        // would give 0.1. The tie is judged on the decimal number that was typed.
        QTest::newRow("tie as typed") << 0.15 << "0.2%" << "+0.2";
        QTest::newRow("negative tie") << -7.25 << "-7.3%" << "-7.3";
        QTest::newRow("seven and a half") << 7.5 << "7.5%" << "+7.5";
        QTest::newRow("hundred") << 100.0 << "100%" << "+100";
    }
    void percentTexts()
    {
        QFETCH(double, value);
        QTEST(percentText(value), "percent");
        QTEST(formatSignedPercent(value), "signedPercent");
    }

    // The sign stands apart, followed by a space, and the amount after it is written without a
    // sign of its own. Zero counts as positive.
    void signedMoney_data()
    {
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");

        QTest::newRow("zero") << CurrencyType::eur << 0.0 << QStringLiteral("+ ") + eur("0,00");
        QTest::newRow("negative eur") << CurrencyType::eur << -12.5 << minus + QLatin1Char(' ') + eur("12,50");
        // The sign of what is shown: a fall that rounds to nothing is none.
        QTest::newRow("negative, rounding to zero") << CurrencyType::eur << -0.004 << QStringLiteral("+ ") + eur("0,00");
        QTest::newRow("positive usd") << CurrencyType::usd << 1234.565 << QStringLiteral("+ ") + usd("1,234.57");
        // FCFA has no decimals, so 1500.5 is a tie. It is rounded away from zero to 1501 and the
        // minus goes in front.
        QTest::newRow("negative fcfa") << CurrencyType::fcfa << -1500.5 << minus + QLatin1Char(' ') + fcfa("1.501");
        // NaN is neither above nor below zero and takes the plus. The text for the amount comes
        // from the formatter itself, so this row fixes the sign alone.
        QTest::newRow("not a number") << CurrencyType::eur << std::numeric_limits<double>::quiet_NaN()
                                      << QStringLiteral("+ ") + formatMoney(std::nan(""), CurrencyType::eur);
    }
    void signedMoney()
    {
        QFETCH(CurrencyType, currency);
        QFETCH(double, amount);
        QTEST(signedMoneyText(currency, amount), "text");
    }

    // The subtotal is given in the project currency, and an empty display currency means that the
    // bar stays in it. The button text depends on the percents, the breakdown and total on the
    // converted figures.
    void barTexts_data()
    {
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<CurrencyType>("project");
        QTest::addColumn<std::optional<CurrencyType>>("display");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("tax2");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("breakdown");
        QTest::addColumn<QString>("total");

        // The breakdown sets three spaces on either side of the dot. The button is tighter, with
        // one space on either side.
        const QString sep = QStringLiteral("   \u00B7   ");
        const QString plus = QStringLiteral("+ ");
        // A typed empty value is needed: std::nullopt streamed straight into a row would have its
        // own type and not match the column.
        const std::optional<CurrencyType> none;

        // With both percents at zero the button falls back to its general label and there is no
        // breakdown to show.
        QTest::newRow("no adjustments") << 1000.0 << CurrencyType::eur << none << 0.0 << 0.0 << en("marginTax")
                                        << QString() << eur("1.000,00");
        QTest::newRow("margin and tax")
            << 1000.0 << CurrencyType::eur << none << 10.0 << 20.0
            << en("marginShort") + " +10 %" + " \u00B7 " + en("tax2") + " 20 %"
            << en("subtotalBeforeMargin") + " " + eur("1.000,00") + sep + en("marginShort") + " +10 % " + plus
                   + eur("100,00") + sep + en("tax2") + " 20 % " + plus + eur("220,00")
            << eur("1.320,00");
        // 7.5 % of 200 is 15, and 18 % of 215 is 38.70, which makes 253.70.
        QTest::newRow("7.5 and 18")
            << 200.0 << CurrencyType::eur << none << 7.5 << 18.0
            << en("marginShort") + " +7.5 %" + " \u00B7 " + en("tax2") + " 18 %"
            << en("subtotalBeforeMargin") + " " + eur("200,00") + sep + en("marginShort") + " +7.5 % " + plus
                   + eur("15,00") + sep + en("tax2") + " 18 % " + plus + eur("38,70")
            << eur("253,70");
        // A percent of zero leaves its part out of both texts. The percent is written with a
        // hyphen, the amount behind it with the true minus.
        QTest::newRow("reduction only")
            << 1000.0 << CurrencyType::eur << none << -5.0 << 0.0 << en("marginShort") + " -5 %"
            << en("subtotalBeforeMargin") + " " + eur("1.000,00") + sep + en("marginShort") + " -5 % " + minus
                   + " " + eur("50,00")
            << eur("950,00");
        // The tax percent has no plus sign, unlike the margin percent, though its amount does
        // carry one.
        QTest::newRow("tax only, one decimal")
            << 100.0 << CurrencyType::usd << none << 0.0 << 5.5 << en("tax2") + " 5.5 %"
            << en("subtotalBeforeMargin") + " " + usd("100.00") + sep + en("tax2") + " 5.5 % " + plus + usd("5.50")
            << usd("105.50");
        // 700000 FCFA is 1080 USD; 10 % adds 108, and 20 % of 1188 adds 237.60. The almost-equal
        // sign marks the converted grand total, while the parts of the breakdown go without it.
        QTest::newRow("FCFA shown in USD")
            << 700000.0 << CurrencyType::fcfa << std::optional(CurrencyType::usd) << 10.0 << 20.0
            << en("marginShort") + " +10 %" + " \u00B7 " + en("tax2") + " 20 %"
            << en("subtotalBeforeMargin") + " " + usd("1,080.00") + sep + en("marginShort") + " +10 % " + plus
                   + usd("108.00") + sep + en("tax2") + " 20 % " + plus + usd("237.60")
            << QStringLiteral("\u2248 ") + usd("1,425.60");
        // The almost-equal sign depends on the conversion, not on the percents: it appears here
        // with no adjustment at all.
        QTest::newRow("EUR shown in FCFA")
            << 1.25 << CurrencyType::eur << std::optional(CurrencyType::fcfa) << 0.0 << 0.0 << en("marginTax")
            << QString() << QStringLiteral("\u2248 ") + fcfa("875");
        // A display currency equal to that of the project converts nothing, so the total is exact
        // and has no almost-equal sign.
        QTest::newRow("display equal to the project")
            << 5.0 << CurrencyType::usd << std::optional(CurrencyType::usd) << 0.0 << 0.0 << en("marginTax")
            << QString() << usd("5.00");
        QTest::newRow("empty project") << 0.0 << CurrencyType::eur << none << 0.0 << 0.0 << en("marginTax")
                                       << QString() << eur("0,00");
    }
    void barTexts()
    {
        QFETCH(double, subtotal);
        QFETCH(CurrencyType, project);
        QFETCH(std::optional<CurrencyType>, display);
        QFETCH(double, margin);
        QFETCH(double, tax2);
        const MarginTaxFigures f = marginTaxFigures(subtotal, project, display, margin, tax2);
        QTEST(marginTaxButtonText(margin, tax2, english()), "button");
        QTEST(f.hasAdjustments() ? pricingAdjustmentsText(f, english()) : QString(), "breakdown");
        QTEST(grandTotalText(f), "total");
        // Fetched again into a local copy, because the accessible name reads the same amount
        // without the almost-equal sign.
        QFETCH(QString, total);
        total.remove(QStringLiteral("\u2248 "));
        QCOMPARE(grandTotalAccessibleName(f, english()), en("grandTotal") + ": " + total);
    }

    // The first argument is the picked currency, the second that of the project. Picking the
    // project's own currency clears the choice instead of storing it, so the bar goes back to
    // exact amounts.
    void pickedChipBecomesTheDisplayCurrency()
    {
        QCOMPARE(displayCurrencyFor(CurrencyType::usd, CurrencyType::eur), std::optional(CurrencyType::usd));
        QCOMPARE(displayCurrencyFor(CurrencyType::eur, CurrencyType::eur), std::nullopt);
        QCOMPARE(displayCurrencyFor(CurrencyType::eur, CurrencyType::fcfa), std::optional(CurrencyType::eur));
    }

    // Zero leaves the field empty, whole values get one decimal, and a negative value gives no tax
    // text because the tax cannot go below 0.
    void dialogPrefill_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QString>("tax2");

        QTest::newRow("zero") << 0.0 << "" << "";
        QTest::newRow("whole") << 5.0 << "5.0" << "5.0";
        QTest::newRow("one decimal") << 18.5 << "18.5" << "18.5";
        // Kept exactly: a confirmation of the unchanged dialog stores 7.25 again.
        QTest::newRow("two decimals") << 7.25 << "7.25" << "7.25";
        QTest::newRow("negative") << -2.5 << "-2.5" << "";
        QTest::newRow("negative whole") << -100.0 << "-100.0" << "";
    }
    void dialogPrefill()
    {
        QFETCH(double, value);
        QTEST(marginPrefillText(value), "margin");
        QTEST(tax2PrefillText(value), "tax2");
        // What the prefill shows reads back as the stored value.
        if (!marginPrefillText(value).isEmpty())
            QCOMPARE(readMarginInput(marginPrefillText(value)), std::clamp(value, -100.0, 100.0));
        // An empty tax text is skipped: it reads back as 0, which is not the stored value when
        // that is negative.
        if (!tax2PrefillText(value).isEmpty())
            QCOMPARE(readTax2Input(tax2PrefillText(value)), value);
    }

    // The margin is held to -100..100 and the tax to 0..100. A text that gives no number counts as
    // 0, so a typing error never reaches the totals as an odd figure.
    void dialogInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("tax2");

        QTest::newRow("plain") << "12.5" << 12.5 << 12.5;
        QTest::newRow("decimal comma") << "12,5" << 12.5 << 12.5;
        QTest::newRow("blanks") << "  7.25 " << 7.25 << 7.25;
        QTest::newRow("above the range") << "150" << 100.0 << 100.0;
        QTest::newRow("far below") << "-250" << -100.0 << 0.0;
        QTest::newRow("negative tax") << "-3" << -3.0 << 0.0;
        QTest::newRow("120") << "120" << 100.0 << 100.0;
        QTest::newRow("unreadable") << "abc" << 0.0 << 0.0;
        QTest::newRow("empty") << "" << 0.0 << 0.0;
        QTest::newRow("limits kept") << "-100" << -100.0 << 0.0;
        // Qt's number parsing accepts this word as a NaN, and clamping would let NaN through since
        // all its comparisons are false. It has to be turned into 0 separately.
        QTest::newRow("not a number word") << "nan" << 0.0 << 0.0;
    }
    void dialogInput()
    {
        QFETCH(QString, text);
        QTEST(readMarginInput(text), "margin");
        QTEST(readTax2Input(text), "tax2");
    }
};

// Runs on a QCoreApplication, so no widget may be created in these tests. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPricingTotals)
#include "tst_pricing_totals.moc"
