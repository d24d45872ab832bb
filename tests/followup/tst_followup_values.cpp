// The follow-up figures as pure functions of the rows: the measurement
// book's lines, percents and colours, and the billing dialog's arithmetic.

#include "boq/grid_logic.h"
#include "core/format.h"
#include "core/ui/colors.h"
#include "followup/followup_values.h"
#include "tests/store/lists_test_fixture.h"

#include <QtTest>

using namespace qd;
using qd::test::makeRow;

namespace {

// Each row gets project p1 and order 0, as in executed() below, so where sequence matters it comes
// from the row's place in the list handed over.
ComputationRow estimate(const QString& id, const QString& description, double quantity, double price)
{
    return makeRow(id, QStringLiteral("p1"), 0, quantity, price, false, description);
}

// The price defaults to 0, so a line that took its unit price from an executed row would show it:
// Walls below must read 25, not 0.
ComputationRow executed(const QString& id, const QString& description, double quantity, double price = 0)
{
    return makeRow(id, QStringLiteral("p1"), 0, quantity, price, true, description);
}

// The pointer leads into the caller's list, which must outlive it and stay unchanged. The
// comparison is case-sensitive, so "Walls" and "walls" are two different lines; null means no line
// has that description.
const MeasurementBookLine* lineOf(const QList<MeasurementBookLine>& lines, const QString& description)
{
    for (const MeasurementBookLine& line : lines) {
        if (line.description == description)
            return &line;
    }
    return nullptr;
}

} // namespace

class TestFollowupValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two rows belong to one line when their descriptions match character for character. Estimate
    // quantities add up to the budget, executed quantities to the work done, and both kinds of row
    // may come in any order.
    void linesGroupByExactDescription()
    {
        // The extra mark sits on an executed row whose description also has an ordinary estimate
        // row, which separates the mark from the case of a line without a budget.
        ComputationRow extra = executed("x1", "Enduit", 2);
        extra.isExtra = true;
        const QList<MeasurementBookLine> lines = measurementBookLines({
            executed("e0", "Drywall", 1),
            estimate("a", "Walls", 4, 20),
            estimate("b", "walls", 1, 9),
            estimate("c", "Walls", 6, 25),
            executed("e1", "Walls", 3),
            executed("e2", "Walls", 5),
            estimate("d", "Enduit", 10, 7),
            extra,
        });
        // Character order: upper case before lower case.
        QStringList order;
        for (const MeasurementBookLine& line : lines)
            order << line.description;
        QCOMPARE(order, (QStringList{"Drywall", "Enduit", "Walls", "walls"}));

        const MeasurementBookLine* walls = lineOf(lines, "Walls");
        // Budget is 4 + 6 = 10 and executed is 3 + 5 = 8, hence 80 %. The single unit of "walls"
        // must not slip into either sum.
        QCOMPARE(walls->budgetQuantity, 10.0);
        QCOMPARE(walls->executedQuantity, 8.0);
        QCOMPARE(walls->unitPrice, 25.0); // the last estimate row's price
        QCOMPARE(walls->percent, 80.0);
        QVERIFY(!walls->isNewPrice);

        // An extra executed row marks its line even over plain estimate rows.
        QVERIFY(lineOf(lines, "Enduit")->isNewPrice);
        QCOMPARE(lineOf(lines, "Enduit")->percent, 20.0);

        // Executed only: no budget, no price, the 999 mark, not over budget.
        const MeasurementBookLine* drywall = lineOf(lines, "Drywall");
        QCOMPARE(drywall->budgetQuantity, 0.0);
        QCOMPARE(drywall->unitPrice, 0.0);
        // 999 stands in for a division by a zero budget. It is above 100, yet there is no budget
        // to exceed, so the line falls in nearlyDone rather than overBudget.
        QCOMPARE(drywall->percent, 999.0);
        QVERIFY(!drywall->isOverBudget());
        QCOMPARE(lineStatus(*drywall), LineStatus::nearlyDone);

        // The lower-case line has its own budget of 1 and no executed row; the 8 units done on
        // "Walls" leave it at 0 %.
        QCOMPARE(lineOf(lines, "walls")->percent, 0.0);
    }

    // Status travels as an int and the test casts lineStatus() the same way. Percent and label are
    // the texts a user meets, so one row ties limit, rounding and wording together.
    void lineStatusAndLabel_data()
    {
        QTest::addColumn<double>("budget");
        QTest::addColumn<double>("done");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("label");
        const int ok = int(LineStatus::onTrack), near = int(LineStatus::nearlyDone), over = int(LineStatus::overBudget);
        QTest::newRow("80 is green") << 10.0 << 8.0 << ok << "80%" << "Walls, 80% complete";
        QTest::newRow("85 is orange") << 10.0 << 8.5 << near << "85%" << "Walls, 85% complete";
        QTest::newRow("all done is orange") << 10.0 << 10.0 << near << "100%" << "Walls, 100% complete";
        QTest::newRow("120 is red") << 10.0 << 12.0 << over << "120%" << "Walls, 120% complete, over budget";
        QTest::newRow("nothing yet") << 10.0 << 0.0 << ok << "0%" << "Walls, 0% complete";
        // 1 of 200 is 0.5 %, which prints as 1 % while the status is still judged on 0.5.
        QTest::newRow("a half rounds away") << 200.0 << 1.0 << ok << "1%" << "Walls, 1% complete";
        // Limits on the decimal percent, not on its text: 80,4 % shows 80 %
        // and is above 80; 100,4 % shows 100 % and is over the budget.
        QTest::newRow("80.4 is orange") << 10.0 << 8.04 << near << "80%" << "Walls, 80% complete";
        QTest::newRow("100.4 is red") << 10.0 << 10.04 << over << "100%" << "Walls, 100% complete, over budget";
    }
    // One estimate row and at most one executed row share the description, so exactly one line
    // comes back and first() is that line.
    void lineStatusAndLabel()
    {
        QFETCH(double, budget);
        QFETCH(double, done);
        QList<ComputationRow> rows{estimate("a", "Walls", budget, 10)};
        if (done > 0) // a row of quantity 0 would measure 1 by its formula
            rows << executed("b", "Walls", done);
        const QList<MeasurementBookLine> lines = measurementBookLines(rows);
        QFETCH(int, status);
        QFETCH(QString, percent);
        QFETCH(QString, label);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(int(lineStatus(lines.first())), status);
        QCOMPARE(fixedPercentText(lines.first().percent, 0), percent);
        QCOMPARE(lineAccessibleLabel(lines.first()), label);
    }

    void statusColours()
    {
        QCOMPARE(lineStatusColor(LineStatus::overBudget), QColor::fromRgba(ui::kErrorRed));
        QCOMPARE(lineStatusColor(LineStatus::nearlyDone), QColor::fromRgba(ui::kDeepOrange));
        QCOMPARE(lineStatusColor(LineStatus::onTrack), QColor::fromRgba(ui::kSuccessGreen));
    }

    // The project's share, unlike a book line, reads 0 and not 999 when the budget is zero or
    // negative. Above that it is capped: 20000 on 1000 would be 2000 % and stops at 999.
    void executedPercentOfTheProject_data()
    {
        QTest::addColumn<double>("budget");
        QTest::addColumn<double>("done");
        QTest::addColumn<QString>("text");
        QTest::newRow("part") << 1000.0 << 425.0 << "42.5%";
        QTest::newRow("over") << 1000.0 << 1250.0 << "125.0%";
        QTest::newRow("clamped high") << 1000.0 << 20000.0 << "999.0%";
        QTest::newRow("no budget") << 0.0 << 300.0 << "0.0%";
        QTest::newRow("negative budget") << -10.0 << 300.0 << "0.0%";
    }
    void executedPercentOfTheProject()
    {
        QFETCH(double, budget);
        QFETCH(double, done);
        QFETCH(QString, text);
        QCOMPARE(fixedPercentText(executedPercent(budget, done), 1), text);
    }

    // Only b and d are executed: 2 × 100 + 1 × 250 = 450. Counting the estimate rows too would add
    // 500 + 500 and give 1450.
    void totalsSplitEstimateAndExecuted()
    {
        const QList<ComputationRow> rows{estimate("a", "A", 4, 125), executed("b", "B", 2, 100),
                                         estimate("c", "C", 1, 500), executed("d", "D", 1, 250)};
        QCOMPARE(sumLineTotals(gridExecutedRows(rows)), 450.0);
        QCOMPARE(sumLineTotals({}), 0.0);

        QList<ComputationRow> billed = rows;
        // A statement number on a row marks it as billed. With b taken by statement 7 and a and c
        // being estimate rows, d alone is left to bill.
        billed[1].salId = 7;
        const QList<ComputationRow> unbilled = collectUnbilledExecutedRows(billed);
        QCOMPARE(unbilled.size(), 1);
        QCOMPARE(unbilled.first().id, QStringLiteral("d"));
    }

    // The text may stand anywhere in the description, so "WAL" finds Drywall as well as Walls.
    // Results keep the book's own order, not the order of the input rows, and a null search text
    // lets all three through.
    void searchIgnoresLetterCase()
    {
        const QList<MeasurementBookLine> lines = measurementBookLines(
            {estimate("a", "Walls", 1, 1), estimate("b", "Drywall", 1, 1), estimate("c", "Roof", 1, 1)});
        QStringList found;
        for (const MeasurementBookLine& line : matchingLines(lines, "WAL"))
            found << line.description;
        QCOMPARE(found, (QStringList{"Drywall", "Walls"}));
        QVERIFY(matchingLines(lines, "zzz").isEmpty());
        QCOMPARE(matchingLines(lines, QString()).size(), 3);
    }

    // Comma and point both work as the decimal sign. Values are held between 0 and 100, and text
    // that is no number reads as 0 instead of being refused.
    void billingPercentInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "10" << 10.0;
        QTest::newRow("comma") << "12,5" << 12.5;
        QTest::newRow("point") << "12.5" << 12.5;
        QTest::newRow("above 100") << "150" << 100.0;
        QTest::newRow("negative") << "-5" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void billingPercentInput()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(readBillingPercent(text), value);
    }

    // Executed quantities summed from decimal figures compare as decimals:
    // 1,1 + 2,2 done against 3,3 budgeted is the budget, not over it.
    void bookLimitsOnDecimalQuantities()
    {
        // In binary doubles 1.1 + 2.2 gives 3.3000000000000003, a hair above 3.3, so a bare
        // greater-than would call this finished line over budget.
        const QList<ComputationRow> rows{estimate("a", "Walls", 3.3, 10), executed("b", "Walls", 1.1),
                                         executed("c", "Walls", 2.2)};
        const QList<MeasurementBookLine> lines = measurementBookLines(rows);
        QCOMPARE(lines.size(), 1);
        QVERIFY(!lines.first().isOverBudget());
        QCOMPARE(int(lineStatus(lines.first())), int(LineStatus::nearlyDone));
        QVERIFY(!isAboveHundred(executedPercent(sumLineTotals({rows[0]}), sumLineTotals({rows[1], rows[2]}))));
        // The tolerance for binary noise must stay far below real differences: 0.04 of a percent
        // over still counts as over.
        QVERIFY(isAboveHundred(100.04));
    }

    // The withholding applies to what the discount leaves, not to the full amount: 1500 less 10 %
    // is 1350, and 1350 less 5 % is 1282.50. A full discount therefore leaves nothing to withhold
    // from.
    void netPayableAfterDiscountThenWithholding_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("withholding");
        QTest::addColumn<double>("net");
        QTest::newRow("both") << 1500.0 << 10.0 << 5.0 << 1282.5;
        QTest::newRow("defaults") << 1000.0 << 0.0 << 0.5 << 995.0;
        QTest::newRow("spec example") << 10000.0 << 10.0 << 0.5 << 8955.0;
        QTest::newRow("full discount") << 1000.0 << 100.0 << 0.5 << 0.0;
        // 2,30 less 5 % withheld is 2,185, a cent above 2,18.
        QTest::newRow("withholding on a tie") << 2.3 << 0.0 << 5.0 << 2.185;
    }
    void netPayableAfterDiscountThenWithholding()
    {
        QFETCH(double, amount);
        QFETCH(double, discount);
        QFETCH(double, withholding);
        QFETCH(double, net);
        QCOMPARE(netPayablePreview(amount, discount, withholding), net);
        // QCOMPARE on doubles accepts tiny differences, so a result just under 2.185 would pass
        // above and still print a cent too low. Comparing the money texts catches that.
        QCOMPARE(formatMoney(netPayablePreview(amount, discount, withholding), CurrencyType::eur),
                 formatMoney(net, CurrencyType::eur));
    }

    // At least one decimal is shown, and a second one only when the value has it: 5 becomes 5.0
    // and 12.75 keeps both digits.
    void statementPercents()
    {
        QCOMPARE(statementPercentText(5), QStringLiteral("5.0%"));
        QCOMPARE(statementPercentText(0.5), QStringLiteral("0.5%"));
        QCOMPARE(statementPercentText(12.75), QStringLiteral("12.75%"));
    }
};

// These tests make no widget, and QColor values work without a GUI application, so the run needs
// no display platform.
QTEST_GUILESS_MAIN(TestFollowupValues)
#include "tst_followup_values.moc"
