// The figures of the contract changes as plain functions: the variants'
// comparison and its limit, the revisions' compensation around the alea, the
// economic summary's totals, and the dialogs' texts read back as values.

#include "core/ui/colors.h"
#include "core/format.h"
#include "followup/contract_values.h"

#include <QtTest>

#include <limits>

using namespace qd;

// Checks the pure figures and texts of contract changes in three groups: variants, price revisions
// and the economic summary. A test builds its input from plain numbers, passes it to the functions
// under test and compares both the doubles and the printed euro text, because a value can be right
// while its rounding or sign is not. Much of the input is chosen to sit on a boundary: exactly at
// a limit, exactly half a cent, or a decimal sum that binary doubles miss by a hair. The metatype
// declarations let such items travel through the data tables that feed the repeated tests. No
// state is shared between tests, so they can run in any order.
Q_DECLARE_METATYPE(qd::PriceRevisionItem)
Q_DECLARE_METATYPE(qd::EconomicSummary)
Q_DECLARE_METATYPE(QList<qd::VariantItem>)

namespace {

// Written as a code point because in a literal it would look just like an ordinary space, and a
// mismatch would be hard to see.
const QString kNbsp(QChar(0x00A0));

// Builds the expected money text around digits already written in Italian style, such as "5,00".
// It does no formatting of its own, so a mistake in the formatter cannot hide in the expected
// value. A plus sign has to be put in front by the caller, while a minus is part of the digits.
QString eur(const QString& digits)
{
    return digits + kNbsp + QStringLiteral(" EUR");
}

// Gives each line the same id and project, so that lines differ in their figures alone. The
// amounts follow from quantity times price: line(10, 12, 5) stands for 50 at the baseline and 60
// approved.
VariantItem line(double baseline, double approved, double price, bool newPrice = false)
{
    VariantItem item;
    item.id = QStringLiteral("v");
    item.projectId = QStringLiteral("p1");
    item.baselineQuantity = baseline;
    item.approvedQuantity = approved;
    item.unitPrice = price;
    item.isNewPrice = newPrice;
    return item;
}

// The four doubles go positionally into the item in the order contract price, actual price,
// quantity, alea. Swapping two of them still compiles, so keep the order when adding rows. The
// alea is a percentage: 5 means 5 %, not 0.05.
PriceRevisionItem revision(double contract, double actual, double quantity, double alea)
{
    return {QStringLiteral("Steel"), contract, actual, quantity, alea};
}

} // namespace

// Slots whose name ends in _data fill the table for the slot of the same name without the suffix,
// which then runs once per row. A column name must match its QFETCH exactly in name and type, or
// the test aborts at run time rather than at compile time.
class TestContractValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void comparisonOfTheWorkedExample()
    {
        // The three lines change by +10, -20 and +15. Rises and falls are summed apart, giving
        // overruns of 25 and economies of 20, both as positive figures, and the balance is 25 - 20
        // = 5. The new price has no baseline quantity, so it adds 15 to the approved side and
        // nothing to the baseline of 50 + 80 = 130.
        const VariantComparison c = compareVariants(
            {line(10, 12, 5), line(4, 3, 20), line(0, 2, 7.5, true)});
        QCOMPARE(c.baselineAmount, 130.0);
        QCOMPARE(c.approvedAmount, 135.0);
        QCOMPARE(c.overruns, 25.0);
        QCOMPARE(c.economies, 20.0);
        QCOMPARE(c.balance, 5.0);
        // 5 on a baseline of 130 is 3.846 %, shown with one decimal. The percent text has a
        // decimal point and no plus sign, whereas the money text below has a comma and a plus.
        QCOMPARE(variantBalancePercentText(c, CurrencyType::eur), QStringLiteral("3.8%"));
        QCOMPARE(variantBalanceText(c.balance, CurrencyType::eur), "+" + eur("5,00"));
        QVERIFY(c.isWithinLimit(CurrencyType::eur));
        QVERIFY(!c.isEmpty());
        // With no lines there is no baseline to divide by; the comparison must count as empty and
        // still be within the limit.
        QVERIFY(compareVariants({}).isEmpty());
        QVERIFY(compareVariants({}).isWithinLimit(CurrencyType::eur));
    }

    // Quantities typed as decimals compare as decimals: a baseline summed
    // from 1,1 and 2,2 approved at 3,3 has changed nothing.
    void comparisonOnDecimalQuantities()
    {
        const VariantComparison c = compareVariants({line(1.1 + 2.2, 3.3, 10), line(0.7 + 0.1, 0.8, 3)});
        // QCOMPARE on doubles is relative, so against 0.0 it accepts nothing but an exact zero. In
        // binary 1.1 + 2.2 is 3.3000000000000003, and a plain subtraction from 3.3 would leave a
        // tiny economy and fail here.
        QCOMPARE(c.economies, 0.0);
        QCOMPARE(c.overruns, 0.0);
        QCOMPARE(c.balance, 0.0);
        QCOMPARE(variantBalanceText(c.balance, CurrencyType::eur), "+" + eur("0,00"));
        QCOMPARE(variantBalancePercentText(c, CurrencyType::eur), QStringLiteral("0.0%"));
        // Exactly 10 % of a baseline built from decimal figures is within.
        const VariantComparison ten = compareVariants({line(1.1 + 2.2, 3.63, 10)});
        // The baseline is 3.3 x 10 = 33 and the approved amount 36.3, so the balance of 3.3 is
        // exactly a tenth. The limit includes its own boundary. One thousandth more in quantity
        // makes the balance 3.31, or 10.03 %, which is outside.
        QCOMPARE(ten.balance, 3.3);
        QVERIFY(ten.isWithinLimit(CurrencyType::eur));
        QVERIFY(!compareVariants({line(1.1 + 2.2, 3.631, 10)}).isWithinLimit(CurrencyType::eur));
    }

    void limitAroundTenPercent_data()
    {
        QTest::addColumn<QList<VariantItem>>("lines");
        QTest::addColumn<bool>("within");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("balance");
        // A baseline amount of 200 each time.
        QTest::newRow("unchanged") << QList{line(20, 20, 10)} << true << "0.0%" << "+" + eur("0,00");
        // 20 on 200 is the limit itself, which still holds; the next row but one exceeds it by two
        // cents.
        QTest::newRow("+20 is 10.0 % and holds") << QList{line(20, 22, 10)} << true << "10.0%" << "+" + eur("20,00");
        QTest::newRow("-20 holds") << QList{line(20, 18, 10)} << true << "-10.0%" << eur("-20,00");
        // 20.02 on 200 is 10.01 %, which prints as 10.0% and yet is over. The verdict must
        // therefore come from the amounts and not from the rounded text. The excess is added as a
        // new price so that the baseline stays at 200.
        QTest::newRow("+20.02 is 10.01 %") << QList{line(20, 20, 10), line(0, 1, 20.02, true)} << false << "10.0%"
                                           << "+" + eur("20,02");
        QTest::newRow("-20.02") << QList{line(20, 17.998, 10)} << false << "-10.0%"
                                << eur("-20,02");
        // Without a baseline amount a percentage has no meaning, so the text falls back to 0.0%
        // and the limit holds however large the balance is.
        QTest::newRow("new prices only: no baseline, no limit")
            << QList{line(0, 2, 7.5, true)} << true << "0.0%" << "+" + eur("15,00");
        // Infinity minus infinity is not a number, and the verdict for such a balance must be that
        // the limit is not held.
        QTest::newRow("infinite price: the percent is not a number")
            << QList{line(1, 1, std::numeric_limits<double>::infinity())} << false << "nan%" << QString();
    }
    void limitAroundTenPercent()
    {
        QFETCH(QList<VariantItem>, lines);
        QFETCH(bool, within);
        QFETCH(QString, percent);
        QFETCH(QString, balance);
        const VariantComparison c = compareVariants(lines);
        QCOMPARE(c.isWithinLimit(CurrencyType::eur), within);
        // A row without a balance text is compared on the limit alone, since both text comparisons
        // sit inside this branch.
        if (!balance.isEmpty()) {
            QCOMPARE(variantBalancePercentText(c, CurrencyType::eur), percent);
            QCOMPARE(variantBalanceText(c.balance, CurrencyType::eur), balance);
        }
    }

    void lineDifferenceTexts_data()
    {
        QTest::addColumn<double>("baseline");
        QTest::addColumn<double>("approved");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QRgb>("colour");
        // A colour of 0 marks the rows that expect the neutral secondary text colour, which is
        // obtained by a call when the test runs. Zero differences carry a plus sign in both texts.
        QTest::newRow("new price of quantity 0") << 0.0 << 0.0 << 12.0 << "+0,00" << "+" + eur("0,00") << QRgb(0);
        QTest::newRow("below the baseline") << 10.0 << 8.0 << 12.5 << "-2,00" << eur("-25,00") << ui::kSuccessGreen;
        QTest::newRow("above the baseline") << 10.0 << 12.5 << 2.0 << "+2,50" << "+" + eur("5,00") << ui::kErrorRed;
        // The colour follows the quantity and not the money: one unit more at -3 gives an amount
        // of -3,00, yet the line is still red because the quantity rose.
        QTest::newRow("above at a negative price") << 1.0 << 2.0 << -3.0 << "+1,00" << eur("-3,00") << ui::kErrorRed;
    }
    void lineDifferenceTexts()
    {
        QFETCH(double, baseline);
        QFETCH(double, approved);
        QFETCH(double, price);
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        QFETCH(QRgb, colour);
        const double d = approved - baseline;
        QCOMPARE(variantDifferenceText(d), quantity);
        QCOMPARE(variantDifferenceAmountText(d * price, CurrencyType::eur), amount);
        // Zero is translated here into the neutral colour; other values are taken as the packed
        // colour constants of the palette.
        QCOMPARE(variantDifferenceColor(d), colour ? QColor::fromRgba(colour) : ui::secondaryTextColor());
    }

    // The economies and overruns boxes: a sign only before what shows as
    // more than zero, so no "-0,00" for a saving of nothing or of less than
    // half a cent.
    void comparisonBoxTexts_data()
    {
        QTest::addColumn<QList<VariantItem>>("lines");
        QTest::addColumn<QString>("economies");
        QTest::addColumn<QString>("overruns");
        QTest::newRow("unchanged") << QList{line(20, 20, 10)} << eur("0,00") << eur("0,00");
        QTest::newRow("decimal quantities, unchanged") << QList{line(1.1 + 2.2, 3.3, 10)} << eur("0,00")
                                                       << eur("0,00");
        // The first line saves 0.001 x 4 = 0.004 and the second overruns by 0.001 x 3 = 0.003.
        // Both print as 0,00, so neither may carry a sign although neither is zero.
        QTest::newRow("less than half a cent each way")
            << QList{line(1, 0.999, 4), line(1, 1.001, 3)} << eur("0,00") << eur("0,00");
        // The economies arrive as a positive 20 and the text function adds the minus. The lines
        // overrun by 2 x 5 = 10 and save 1 x 20 = 20, and the two are not netted against each
        // other.
        QTest::newRow("both") << QList{line(10, 12, 5), line(4, 3, 20)} << "-" + eur("20,00") << "+" + eur("10,00");
    }
    void comparisonBoxTexts()
    {
        QFETCH(QList<VariantItem>, lines);
        QFETCH(QString, economies);
        QFETCH(QString, overruns);
        const VariantComparison c = compareVariants(lines);
        QCOMPARE(variantEconomiesText(c.economies, CurrencyType::eur), economies);
        QCOMPARE(variantOverrunsText(c.overruns, CurrencyType::eur), overruns);
    }

    // The approved quantity's field shows the decimal value, not the binary
    // one's digits.
    void approvedQuantityPrefills_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12.0";
        QTest::newRow("decimal") << 2.75 << "2.75";
        QTest::newRow("negative") << -0.5 << "-0.5";
        // Printed in full this sum would read 3.3000000000000003, which the user would then find
        // in the input field.
        QTest::newRow("sum of decimals") << 1.1 + 2.2 << "3.3";
        QTest::newRow("product of decimals") << 3 * 1.005 << "3.015";
        // Negative zero equals zero but formats with a minus, so the sign has to be dropped
        // explicitly.
        QTest::newRow("negative zero") << -0.0 << "0.0";
    }
    void approvedQuantityPrefills()
    {
        QFETCH(double, quantity);
        QFETCH(QString, text);
        QCOMPARE(qd::approvedQuantityPrefill(quantity), text);
    }

    void dialogTextsOfTheVariants()
    {
        QCOMPARE(approvedQuantityPrefill(12), QStringLiteral("12.0"));
        QCOMPARE(approvedQuantityPrefill(2.75), QStringLiteral("2.75"));
        QCOMPARE(approvedQuantityPrefill(-0.5), QStringLiteral("-0.5"));

        // A description of blanks counts as missing, and the reader then returns no value even
        // though the quantity and price are readable.
        QVERIFY(!readNewPrice(QStringLiteral("   "), "2", "10", "", "", CurrencyType::eur));
        const std::optional<NewPriceInput> input = readNewPrice(
            QStringLiteral("  Extra drain  "), QStringLiteral("abc"), QStringLiteral("1.500"),
            QStringLiteral(" because \n"), QStringLiteral(" DEI 2025 - A.01.10 "), CurrencyType::eur);
        QVERIFY(input);
        // The texts come back trimmed at both ends, the unreadable quantity becomes 0 instead of
        // refusing the input, and "1.500" in euro is fifteen hundred because the point groups
        // thousands.
        QCOMPARE(*input, (NewPriceInput{"Extra drain", 0, 1500, "because", "DEI 2025 - A.01.10"}));
        // The currency decides how a price is read: the same "1.500" is one and a half in dollars.
        // The quantity does not follow that rule, and "2,5" remains 2.5 with a dollar price.
        QCOMPARE(readNewPrice("Drain", "2,5", "1.500", "", "", CurrencyType::usd)->unitPrice, 1.5);
        QCOMPARE(readNewPrice("Drain", "2,5", "", "", "", CurrencyType::usd)->quantity, 2.5);
    }

    void revisionCompensation_data()
    {
        QTest::addColumn<PriceRevisionItem>("item");
        QTest::addColumn<QString>("variation");
        QTest::addColumn<bool>("over");
        QTest::addColumn<double>("compensation");
        // The price rose by 12 %, of which 5 % is borne without compensation. The remaining 7 % of
        // 100 is 7 per unit, times 10 units gives 70. A fall mirrors this with a negative result.
        QTest::newRow("rise beyond the alea") << revision(100, 112, 10, 5) << "+12.0%" << true << 70.0;
        QTest::newRow("rise within the alea") << revision(100, 104, 10, 5) << "+4.0%" << false << 0.0;
        QTest::newRow("fall beyond the alea") << revision(100, 88, 10, 5) << "-12.0%" << true << -70.0;
        // Reaching the alea is not exceeding it: the comparison is strict in both directions. The
        // variants of this row at 80, 30 and 8.7 repeat the tie with prices whose quotients may
        // not be exact in binary.
        QTest::newRow("exactly the alea") << revision(100, 105, 10, 5) << "+5.0%" << false << 0.0;
        QTest::newRow("exactly the alea, falling") << revision(100, 95, 10, 5) << "-5.0%" << false << 0.0;
        QTest::newRow("exactly the alea at 80") << revision(80, 84, 3, 5) << "+5.0%" << false << 0.0;
        QTest::newRow("exactly 10 % at 30") << revision(30, 33, 3, 10) << "+10.0%" << false << 0.0;
        QTest::newRow("just above the alea") << revision(100, 105.5, 10, 5) << "+5.5%" << true << 5.0;
        // A fall of 0.04 % rounds to zero but keeps its minus in the text, unlike the balance
        // texts of the variants.
        QTest::newRow("small fall") << revision(100, 99.96, 10, 5) << "-0.0%" << false << 0.0;
        QTest::newRow("no contract price") << revision(0, 50, 10, 5) << "+0.0%" << false << 0.0;
        // With a contract price of 0 the variation is taken as 0 % so that nothing is divided by
        // zero. That still exceeds an alea of -2, and as 2 % of 0 is nothing, the whole rise of 50
        // x 10 = 500 is paid.
        QTest::newRow("no contract price, negative alea") << revision(0, 50, 10, -2) << "+0.0%" << true << 500.0;
        // Equal prices are handled on the falling side. An alea of -2 widens the difference
        // instead of reducing it, by 2 % of 100 x 10 = 1000, which gives -20.
        QTest::newRow("equal prices, negative alea") << revision(100, 100, 10, -2) << "+0.0%" << true << -20.0;
        // On the real variation, never on its one-decimal text.
        QTest::newRow("+5,04 % pays what it exceeds by") << revision(1000, 1050.4, 1000, 5) << "+5.0%" << true << 400.0;
        QTest::newRow("a cent over on a small price") << revision(100, 105.01, 10, 5) << "+5.0%" << true << 0.1;
        QTest::newRow("exactly 5 % in decimal") << revision(8.7, 9.135, 1, 5) << "+5.0%" << false << 0.0;
        // The excess is 0.065 - 0.06 = 0.005, returned as such and not rounded up to a cent;
        // rounding is left to the money text. In the row with 1.0649 the excess of 0.0049 is under
        // half a cent, and there exactly 0.0 is expected although the threshold is passed.
        QTest::newRow("half a cent over") << revision(1, 1.065, 1, 6) << "+6.5%" << true << 0.005;
        QTest::newRow("half a cent over, falling") << revision(1, 0.935, 1, 6) << "-6.5%" << true << -0.005;
        QTest::newRow("under half a cent over") << revision(1, 1.0649, 1, 6) << "+6.5%" << true << 0.0;
        // 0.075 - 0.07 is 0.0049999999999999906 in binary: a tie all the same.
        QTest::newRow("half a cent over, under it in binary") << revision(1, 1.075, 1, 7) << "+7.5%" << true << 0.005;
    }
    void revisionCompensation()
    {
        QFETCH(PriceRevisionItem, item);
        QFETCH(QString, variation);
        QFETCH(bool, over);
        QFETCH(double, compensation);
        // The text, the threshold verdict and the amount are checked separately, because a row can
        // be over the threshold while its text shows the alea itself or its compensation is zero.
        QCOMPARE(variationText(variationPercent(item)), variation);
        QCOMPARE(isOverThreshold(item), over);
        QCOMPARE(qd::compensation(item, CurrencyType::eur), compensation);
    }

    void revisionTotalsAndTexts()
    {
        QCOMPARE(totalCompensation({}, CurrencyType::eur), 0.0);
        // +70 and -70 cancel, so compensation owed in one direction is set off against the other.
        QCOMPARE(totalCompensation({revision(100, 170, 1, 0), revision(100, 30, 1, 0)}, CurrencyType::eur), 0.0);
        // The items give 70, 0 and -10. The last fell by 20 % with an alea of 10 %, leaving 10 %
        // of 50 = 5 per unit on 2 units. The item within its alea adds nothing.
        QCOMPARE(totalCompensation({revision(100, 112, 10, 5), revision(100, 104, 10, 5), revision(50, 40, 2, 10)},
                                   CurrencyType::eur),
                 70.0 - 10.0);
        // Half a cent is a cent, in either direction, alone or in a total.
        QCOMPARE(formatMoney(compensation(revision(1, 1.065, 1, 6), CurrencyType::eur), CurrencyType::eur),
                 eur("0,01"));
        QCOMPARE(formatMoney(totalCompensation({revision(1, 0.935, 1, 6)}, CurrencyType::eur), CurrencyType::eur),
                 eur("-0,01"));
        QCOMPARE(formatMoney(compensation(revision(1, 1.075, 1, 7), CurrencyType::eur), CurrencyType::eur),
                 eur("0,01"));
        // The alea is printed with one decimal and, unlike the variation, without a plus sign.
        QCOMPARE(aleaText(5), QStringLiteral("5.0%"));
        QCOMPARE(aleaText(2.5), QStringLiteral("2.5%"));
        QCOMPARE(aleaText(-2), QStringLiteral("-2.0%"));
    }

    void revisionDialogReading_data()
    {
        QTest::addColumn<QStringList>("fields"); // description, contract, actual, quantity, alea
        // The currency is carried as an int and cast back at the call, which keeps the enumeration
        // out of the table's types.
        QTest::addColumn<int>("currency");
        QTest::addColumn<bool>("read");
        QTest::addColumn<PriceRevisionItem>("item");
        // In euro "1.234" is 1234 and "1.300,5" is 1300.5, while the alea "7.5" keeps its point as
        // the decimal mark.
        QTest::newRow("typed") << QStringList{"  Steel  ", "1.234", "1.300,5", "2,5", "7.5"} << int(CurrencyType::eur)
                               << true << PriceRevisionItem{"Steel", 1234, 1300.5, 2.5, 7.5};
        QTest::newRow("dollar prices keep their point") << QStringList{"Steel", "1.234", "1,300.5", "", ""}
                                                        << int(CurrencyType::usd) << true
                                                        << PriceRevisionItem{"Steel", 1.234, 1300.5, 0, 5};
        // Unreadable or empty prices and quantities become 0, but an unreadable alea becomes 5,
        // its default. An alea of 0 would pay from the first cent, which is a different contract.
        QTest::newRow("unreadable numbers") << QStringList{"Steel", "abc", "", "x", "?"} << int(CurrencyType::eur)
                                            << true << PriceRevisionItem{"Steel", 0, 0, 0, 5};
        QTest::newRow("negative alea accepted") << QStringList{"Steel", "10", "10", "1", "-2"}
                                                << int(CurrencyType::fcfa) << true
                                                << PriceRevisionItem{"Steel", 10, 10, 1, -2};
        QTest::newRow("blank description") << QStringList{"   ", "10", "12", "1", "5"} << int(CurrencyType::eur)
                                           << false << PriceRevisionItem{};
    }
    void revisionDialogReading()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, currency);
        QFETCH(bool, read);
        QFETCH(PriceRevisionItem, item);
        const std::optional<PriceRevisionItem> got =
            readRevision(fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4), CurrencyType(currency));
        QCOMPARE(got.has_value(), read);
        // The item is compared only when a value is expected; dereferencing an empty optional
        // would be undefined.
        if (read)
            QCOMPARE(*got, item);
    }

    void economicSummaryTotals_data()
    {
        QTest::addColumn<EconomicSummary>("summary");
        QTest::addColumn<QList<double>>("expected"); // A, fees, contingency, VAT, B, grand, executed %, remaining
        EconomicSummary defaults;
        defaults.worksTotal = 100000;
        // Fees and contingency are 10 % and 5 % of A. VAT is 10 % of A plus those two, so 10 % of
        // 115000 = 11500, and B is 10000 + 5000 + 11500 = 26500.
        QTest::newRow("defaults") << defaults
                                  << QList<double>{100000, 10000, 5000, 11500, 26500, 126500, 0, 0};
        EconomicSummary discount = defaults;
        discount.discountPercent = 5;
        QTest::newRow("discount 5") << discount
                                    << QList<double>{95000, 9500, 4750, 10925, 25175, 120175, 0, 0};
        EconomicSummary safety = defaults;
        safety.safetyCosts = 2000;
        safety.variantBalance = -3000;
        // Safety costs and the variant balance enter A before the percentages are taken: 100000 +
        // 2000 - 3000 = 99000, and the fees are then 9900.
        QTest::newRow("safety costs and variants")
            << safety << QList<double>{99000, 9900, 4950, 11385, 26235, 125235, 0, 0};
        EconomicSummary overpaid = defaults;
        overpaid.executedAmount = 50000;
        overpaid.paidAmount = 60000;
        QTest::newRow("overpayment keeps its sign")
            << overpaid << QList<double>{100000, 10000, 5000, 11500, 26500, 126500, 50, -10000};
        EconomicSummary beyond = defaults;
        beyond.executedAmount = 120000;
        // The executed share is not capped at 100 here; 120000 on 100000 is reported as 120.
        QTest::newRow("executed beyond A") << beyond
                                           << QList<double>{100000, 10000, 5000, 11500, 26500, 126500, 120, 120000};
        EconomicSummary negative;
        negative.variantBalance = -500;
        negative.executedAmount = 100;
        negative.technicalFeesPercent = 0;
        negative.vatPercent = 0;
        negative.contingencyPercent = 0;
        // A share of a negative total would be meaningless, so it is given as 0. What remains to
        // pay does not depend on A and stays 100.
        QTest::newRow("A not positive: no executed percent")
            << negative << QList<double>{-500, 0, 0, 0, 0, -500, 0, 100};
    }
    void economicSummaryTotals()
    {
        QFETCH(EconomicSummary, summary);
        QFETCH(QList<double>, expected);
        const EconomicSummaryFigures f = economicSummaryFigures(summary, CurrencyType::eur);
        const QList<double> got{f.totalWorks, f.technicalFees, f.contingency, f.vat, f.totalDisposition,
                                f.grandTotal, f.executedPercent, f.remainingToPay};
        QCOMPARE(got, expected);
        // The discount applies to the works alone, before safety costs and variants are added.
        QCOMPARE(f.afterDiscount, summary.worksTotal * (1 - summary.discountPercent / 100));
    }

    // Works of 19,00 with the default fees (10 %), contingency (5 %) and VAT
    // (10 %): VAT on 21,85 is 2,185 and A + B 24,035.
    void economicSummaryOnTies()
    {
        EconomicSummary s;
        s.worksTotal = 19;
        const EconomicSummaryFigures f = economicSummaryFigures(s, CurrencyType::eur);
        // The base is 19 + 1.90 + 0.95 = 21.85. Its tenth is a tie that must round up even if the
        // binary product falls just below 2.185.
        QCOMPARE(formatMoney(f.vat, CurrencyType::eur), eur("2,19"));
        QCOMPARE(formatMoney(f.totalDisposition, CurrencyType::eur), eur("5,04"));
        QCOMPARE(formatMoney(f.grandTotal, CurrencyType::eur), eur("24,04"));
        // Paid 2,185 against 2,30 executed: 0,115 remains, a cent and more.
        s.executedAmount = 2.3;
        s.paidAmount = 2.185;
        QCOMPARE(formatMoney(economicSummaryFigures(s, CurrencyType::eur).remainingToPay, CurrencyType::eur),
                 eur("0,12"));
    }

    void settingsPrefillReadsBackUnchanged_data()
    {
        QTest::addColumn<int>("currency");
        QTest::addColumn<double>("safety");
        QTest::addColumn<QString>("text");
        // Three decimals after a point would be read back in euro as thousands, turning 2.125 into
        // 2125, so the prefill uses a comma. One decimal, as in "1234.5", is not mistaken for a
        // group and keeps the point.
        QTest::newRow("eur thousandths") << int(CurrencyType::eur) << 2.125 << "2,125";
        QTest::newRow("fcfa thousandths") << int(CurrencyType::fcfa) << 2.125 << "2,125";
        QTest::newRow("usd thousandths") << int(CurrencyType::usd) << 2.125 << "2.125";
        QTest::newRow("eur whole") << int(CurrencyType::eur) << 2000.0 << "2000.0";
        QTest::newRow("eur cents") << int(CurrencyType::eur) << 1234.5 << "1234.5";
        // Zero safety costs leave the field blank, which reads back as zero.
        QTest::newRow("none") << int(CurrencyType::eur) << 0.0 << "";
    }
    void settingsPrefillReadsBackUnchanged()
    {
        QFETCH(int, currency);
        QFETCH(double, safety);
        QFETCH(QString, text);
        EconomicSummary settings;
        settings.safetyCosts = safety;
        settings.discountPercent = 2.5;
        settings.technicalFeesPercent = 12.75;
        settings.vatPercent = 22;
        settings.contingencyPercent = 0;
        const EconomicSummaryFields fields = economicSummaryPrefill(settings, CurrencyType(currency));
        QCOMPARE(fields.safetyCosts, text);
        QCOMPARE(fields.discount, QStringLiteral("2.5"));
        QCOMPARE(fields.technicalFees, QStringLiteral("12.75"));
        QCOMPARE(fields.vat, QStringLiteral("22.0"));
        // An explicit zero has to be shown, because a blank contingency field would read back as
        // the default of 5.
        QCOMPARE(fields.contingency, QStringLiteral("0.0"));
        // An unchanged confirm stores what was there.
        QCOMPARE(readEconomicSummaryFields(fields, CurrencyType(currency)), settings);
    }

    void settingsFieldsFallBackToTheirDefaults()
    {
        const EconomicSummary defaults;
        QCOMPARE(readEconomicSummaryFields({}, CurrencyType::eur), defaults);
        // Blank and unreadable fields are treated alike: each takes its own default, which is 0
        // for the safety costs and discount but 10, 10 and 5 for the fees, VAT and contingency.
        QCOMPARE(readEconomicSummaryFields({"abc", " ", "x", "?", "-"}, CurrencyType::eur), defaults);
        EconomicSummary zeros;
        zeros.technicalFeesPercent = 0;
        zeros.vatPercent = 0;
        zeros.contingencyPercent = 0;
        // A typed zero must stay distinct from an empty field, or these three percentages could
        // never be switched off.
        QCOMPARE(readEconomicSummaryFields({"0", "0", "0", "0", "0"}, CurrencyType::eur), zeros);
        // No range: what is typed is taken.
        const EconomicSummary typed = readEconomicSummaryFields({"1.500,5", "150", "-3", "2,5", "12.5"}, CurrencyType::eur);
        QCOMPARE(typed.safetyCosts, 1500.5);
        QCOMPARE(typed.discountPercent, 150.0);
        QCOMPARE(typed.technicalFeesPercent, -3.0);
        QCOMPARE(typed.vatPercent, 2.5);
        QCOMPARE(typed.contingencyPercent, 12.5);
        EconomicSummary empty;
        // A zero discount is left blank since blank also means zero, while the percentages with a
        // non-zero default are written out.
        QCOMPARE(economicSummaryPrefill(empty, CurrencyType::eur).discount, QString());
        QCOMPARE(economicSummaryPrefill(empty, CurrencyType::eur).technicalFees, QStringLiteral("10.0"));
        QCOMPARE(economicSummaryPrefill(empty, CurrencyType::eur).contingency, QStringLiteral("5.0"));
    }
};

// Generates the main function that runs the test slots. The generated source included after it
// supplies the meta-object code for a Q_OBJECT class defined in a .cpp file; without it the
// program does not link.
QTEST_MAIN(TestContractValues)
#include "tst_contract_values.moc"
