// The economic summary panel driven offscreen over the real rows, billing
// and variants holders: the table as the user reads it, the settings dialog
// and what an unchanged or emptied confirm stores, an overpayment, and the
// open project's own statements and variants across a project switch.

#include "core/format.h"
#include "followup/contract_dialogs.h"
#include "followup/economic_summary_panel.h"
#include "store/billing/billing_repositories.h"
#include "tests/followup/followup_rig.h"

#include <QLineEdit>
#include <QToolButton>

using namespace qd;
using namespace qd::test;

namespace {

// Drives the panel as a user would, over stored rows, statements and variants, and reads the
// result back from its widgets by object name. A test first stores its data, then opens the
// project and shows the panel through start, and after a later change lets the widgets settle
// before reading again. Settings are changed through the dialog or directly on their notifier, and
// the tests compare both what is stored and what is displayed. The panel pointer is null until
// start has run or a test assigns it, so the reading helpers must not be used earlier.
struct SummaryRig : FollowupRig {
    EconomicSummaryPanel* panel = nullptr;

    // The project is opened before the panel is created, so the panel finds an open project when
    // it is built.
    void start(const QString& projectId = QStringLiteral("p1"))
    {
        open(projectId);
        panel = show<EconomicSummaryPanel>();
    }
    // A table row is known by a base name such as "qeVat"; its amount and label widgets carry that
    // name with a suffix. Renaming a row in the panel breaks these lookups at run time, not at
    // compile time.
    QString amount(const QString& row) const { return shownText(panel, row + QStringLiteral("Amount")); }
    QString label(const QString& row) const { return shownText(panel, row + QStringLiteral("Label")); }
    // The widget found is used without a null check, so the row must be on display; test an
    // optional row with shows first.
    QColor amountColour(const QString& row) const
    {
        return panel->findChild<ColouredText*>(row + QStringLiteral("Amount"))->color();
    }
    // Tests that the widget exists, not that it is visible. An optional row that was merely hidden
    // would still count as shown.
    bool shows(const QString& row) const { return panel->findChild<QWidget*>(row) != nullptr; }
    // Stores the statement directly through the repository. The current amount and the net payable
    // are set to the same figure, and the tests expect their sum as the amount paid.
    void statement(const QString& projectId, qint64 number, double netPayable)
    {
        SalStatement s;
        s.projectId = projectId;
        s.salNumber = number;
        s.currentAmount = netPayable;
        s.netPayable = netPayable;
        s.closedAt = store.clock->now();
        get<SalRepository>().insert(s);
    }
    // Uses the id as the description too. The balance it causes is (approved - baseline) x price.
    void variant(const QString& projectId, const QString& id, double baseline, double approved, double price)
    {
        VariantItem item;
        item.id = id;
        item.projectId = projectId;
        item.description = id;
        item.baselineQuantity = baseline;
        item.approvedQuantity = approved;
        item.unitPrice = price;
        get<VariantsRepository>().save(item);
    }
    // Returns the dialog found under the window, or null if the click opened none. Fetch it again
    // after each confirm or cancel instead of keeping the earlier pointer.
    EconomicSummarySettingsDialog* openSettings()
    {
        click(panel, QStringLiteral("qeSettings"));
        return window.findChild<EconomicSummarySettingsDialog*>();
    }
    const EconomicSummary& settings() { return get<EconomicSummarySettingsNotifier>().state(); }
};

// Takes the project before the id, the reverse of makeRow, and fixes that function's third
// argument to 1. Both are strings, so a swapped pair compiles without complaint.
ComputationRow row(const QString& projectId, const QString& id, double quantity, double price, bool executed = false)
{
    return makeRow(id, projectId, 1, quantity, price, executed);
}

} // namespace

class TestEconomicSummary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theTableWithTheDefaultSettings()
    {
        SummaryRig rig;
        // 1000 x 100 gives works of 100.000,00, a base from which the percentages can be checked
        // by eye.
        rig.insert(row("p1", "a", 1000, 100));
        rig.start();
        QCOMPARE(rig.panel->findChild<QToolButton*>("qeSettings")->toolTip(), rig.tr("editConfig"));
        QCOMPARE(rig.label("qeSectionWorks"), "A. " + rig.tr("categoryWorks"));
        QCOMPARE(rig.label("qeContractAmount"), rig.tr("contractAmount"));
        QCOMPARE(rig.amount("qeContractAmount"), eur("100.000,00"));
        // Discount, safety costs and variant balance are zero here, and their rows must be absent
        // rather than show 0,00. The amount after discount is displayed even without a discount.
        QVERIFY(!rig.shows("qeDiscount"));
        QCOMPARE(rig.amount("qeAfterDiscount"), eur("100.000,00"));
        QVERIFY(!rig.shows("qeSafetyCosts"));
        QVERIFY(!rig.shows("qeVariantBalance"));
        QCOMPARE(rig.label("qeTotalWorks"), rig.tr("totalWorks") + " (A)");
        QCOMPARE(rig.amount("qeTotalWorks"), eur("100.000,00"));
        QCOMPARE(rig.label("qeSectionDisposition"), "B. " + rig.tr("categoryDisposition"));
        QCOMPARE(rig.label("qeTechnicalFees"), rig.tr("technicalFees") + " (10.0%)");
        QCOMPARE(rig.amount("qeTechnicalFees"), eur("10.000,00"));
        QCOMPARE(rig.label("qeContingency"), rig.tr("contingency") + " (5.0%)");
        QCOMPARE(rig.amount("qeContingency"), eur("5.000,00"));
        QCOMPARE(rig.label("qeVat"), rig.tr("vat") + " (10.0%)");
        // VAT is taken on the works plus fees and contingency: 10 % of 115.000 and not of 100.000.
        QCOMPARE(rig.amount("qeVat"), eur("11.500,00"));
        QCOMPARE(rig.label("qeTotalDisposition"), rig.tr("totalDisposition") + " (B)");
        QCOMPARE(rig.amount("qeTotalDisposition"), eur("26.500,00"));
        QCOMPARE(rig.label("qeGrandTotal"), rig.tr("grandTotal") + " (A + B)");
        QCOMPARE(rig.amount("qeGrandTotal"), eur("126.500,00"));
        QCOMPARE(rig.label("qeSectionExecution"), rig.tr("executionStatus"));
        QCOMPARE(rig.amount("qeExecuted"), eur("0,00"));
        QCOMPARE(rig.amount("qePaid"), eur("0,00"));
        QCOMPARE(rig.label("qeRemaining"), rig.tr("remainingToPay"));
        QCOMPARE(rig.amount("qeRemaining"), eur("0,00"));
        QCOMPARE(shownText(rig.panel, "qeExecutedPercent"), "0.0% " + rig.tr("executed"));
        QCOMPARE(rig.panel->findChild<ProgressLine*>("qeProgress")->share(), 0.0);
        QVERIFY(rig.panel->findChild<QWidget*>("qeBody")->maximumWidth() <= 700);
    }

    void settingsDialogReadsBackWhatItShows()
    {
        SummaryRig rig;
        rig.insert(row("p1", "a", 1000, 100));
        rig.start();

        EconomicSummarySettingsDialog* d = rig.openSettings();
        QVERIFY(d);
        QCOMPARE(shownText(d, "dialogTitle"), rig.tr("qeSettings"));
        QCOMPARE(shownText(d, "qeDiscountFieldLabel"), rig.tr("discount") + " %");
        QCOMPARE(d->fields().safetyCosts, QString());
        QCOMPARE(d->fields().discount, QString());
        QCOMPARE(d->fields().technicalFees, QStringLiteral("10.0"));
        QCOMPARE(d->fields().vat, QStringLiteral("10.0"));
        QCOMPARE(d->fields().contingency, QStringLiteral("5.0"));
        // In euro the comma is the decimal mark, so this is two and an eighth. Three decimals are
        // chosen because the same digits with a point would mean two thousand.
        typeInto(d, "qeSafetyCostsField", "2,125");
        typeInto(d, "qeDiscountField", "5");
        rig.click(d, "dialogConfirm");
        // The stored value keeps its third decimal, although the table rounds it to 2,13 further
        // down.
        QCOMPARE(rig.settings().safetyCosts, 2.125);
        QCOMPARE(rig.settings().discountPercent, 5.0);
        QCOMPARE(rig.label("qeDiscount"), rig.tr("discount") + " (5.0%)");
        QCOMPARE(rig.amount("qeDiscount"), eur("5.000,00")); // red, without a sign
        QCOMPARE(rig.amountColour("qeDiscount"), QColor::fromRgba(ui::kErrorRed));
        QCOMPARE(rig.amount("qeAfterDiscount"), eur("95.000,00"));
        QCOMPARE(rig.amount("qeSafetyCosts"), eur("2,13"));
        // 100.000 less 5 % is 95.000, and the safety costs are added after the discount, which
        // does not reduce them.
        QCOMPARE(rig.amount("qeTotalWorks"), eur("95.002,13"));

        // Confirmed unchanged, the safety costs stay 2.125 (not 2125).
        d = rig.openSettings();
        QCOMPARE(d->fields().safetyCosts, QStringLiteral("2,125"));
        QCOMPARE(d->fields().discount, QStringLiteral("5.0"));
        rig.click(d, "dialogConfirm");
        QCOMPARE(rig.settings().safetyCosts, 2.125);
        QCOMPARE(rig.settings().discountPercent, 5.0);

        // Cancelled or dismissed: nothing changes.
        d = rig.openSettings();
        typeInto(d, "qeVatField", "22");
        rig.click(d, "dialogCancel");
        d = rig.openSettings();
        typeInto(d, "qeVatField", "22");
        // Escape is the second way out besides the cancel button. The single check after both
        // attempts shows that neither stored the typed 22.
        QTest::keyClick(rig.dialog(), Qt::Key_Escape);
        settleWidgets();
        QCOMPARE(rig.settings().vatPercent, 10.0);

        // Every field emptied: back to the defaults, fees included.
        d = rig.openSettings();
        for (const char* name : {"qeSafetyCostsField", "qeDiscountField", "qeTechnicalFeesField", "qeVatField",
                                 "qeContingencyField"})
            typeInto(d, QString::fromLatin1(name), QString());
        // A lone blank must count as empty; read as zero it would remove the fees instead of
        // restoring their 10 %.
        typeInto(d, "qeTechnicalFeesField", " ");
        rig.click(d, "dialogConfirm");
        QCOMPARE(rig.settings(), EconomicSummary{});
        QVERIFY(!rig.shows("qeDiscount"));
        QVERIFY(!rig.shows("qeSafetyCosts"));
        QCOMPARE(rig.amount("qeGrandTotal"), eur("126.500,00"));
    }

    void anOverpaymentKeepsItsSign()
    {
        SummaryRig rig;
        rig.insert(row("p1", "a", 1000, 100));
        // The executed row adds 500 x 100 = 50.000 to the execution status and leaves the contract
        // amount alone.
        rig.insert(makeRow("x", "p1", 2, 500, 100, true));
        rig.statement("p1", 1, 35000);
        rig.statement("p1", 2, 25000);
        rig.start();
        QCOMPARE(rig.amount("qeExecuted"), eur("50.000,00"));
        QCOMPARE(rig.amount("qePaid"), eur("60.000,00"));
        // 50.000 executed less 35.000 + 25.000 paid. The minus is kept and coloured red rather
        // than cut off at zero.
        QCOMPARE(rig.amount("qeRemaining"), eur("-10.000,00"));
        QCOMPARE(rig.amountColour("qeRemaining"), QColor::fromRgba(ui::kErrorRed));
        QCOMPARE(shownText(rig.panel, "qeExecutedPercent"), "50.0% " + rig.tr("executed"));
        auto* bar = rig.panel->findChild<ProgressLine*>("qeProgress");
        QCOMPARE(bar->share(), 0.5);
        QCOMPARE(bar->fillColor(), QColor::fromRgba(ui::kTealAccent));

        // Executed beyond A: a full red bar.
        rig.rows().addExecutedRow({.basic = {.description = "More", .unitPrice = 70000}}, rig.store.clock->now());
        // The added row is worth 70.000, which brings the executed amount to 120.000 against works
        // of 100.000. Reading before the widgets settle could still find the old figures.
        settleWidgets();
        QCOMPARE(rig.amount("qeExecuted"), eur("120.000,00"));
        QCOMPARE(rig.amount("qeRemaining"), eur("60.000,00"));
        QCOMPARE(rig.amountColour("qeRemaining"), ui::primaryTextColor());
        QCOMPARE(shownText(rig.panel, "qeExecutedPercent"), "120.0% " + rig.tr("executed"));
        // The bar is looked up again because the update may have replaced the widget found before.
        bar = rig.panel->findChild<ProgressLine*>("qeProgress");
        // The bar is capped at its full length while the text beside it goes on to 120.0%, so the
        // excess is told by the text and the colour.
        QCOMPARE(bar->share(), 1.0);
        QCOMPARE(bar->fillColor(), QColor::fromRgba(ui::kErrorRed));
    }

    void countsOnlyTheOpenProjectsStatementsAndVariants()
    {
        SummaryRig rig;
        rig.insert(row("p1", "a", 1000, 100));
        rig.statement("p1", 1, 1000);
        rig.variant("p1", "walls", 10, 7, 1000); // a balance of -3 000
        // The second project has figures of its own and no variant, so anything carried over from
        // the first would show up in its amounts.
        rig.insert(row("p2", "b", 20, 100));
        rig.statement("p2", 1, 500);

        // Opened first in the run: the holders never loaded p1, the panel does.
        rig.start();
        QCOMPARE(rig.amount("qePaid"), eur("1.000,00"));
        // The balance of -3.000 is printed without its minus and marked by the red colour, yet it
        // is subtracted from the total: 100.000 - 3.000 = 97.000.
        QCOMPARE(rig.amount("qeVariantBalance"), eur("3.000,00"));
        QCOMPARE(rig.amountColour("qeVariantBalance"), QColor::fromRgba(ui::kErrorRed));
        QCOMPARE(rig.amount("qeTotalWorks"), eur("97.000,00"));
        // Set on the notifier directly, without the dialog. The discount belongs to the settings
        // and not to the project, which is why it is expected again after the switch.
        rig.get<EconomicSummarySettingsNotifier>().setDiscountPercent(10);
        settleWidgets();

        // Another project: its own statements, no variants, the same settings.
        rig.get<ProjectConfigNotifier>().save(project(QStringLiteral("p2")));
        settleWidgets();
        QCOMPARE(rig.amount("qeContractAmount"), eur("2.000,00"));
        QCOMPARE(rig.amount("qePaid"), eur("500,00"));
        QVERIFY(!rig.shows("qeVariantBalance"));
        QCOMPARE(rig.label("qeDiscount"), rig.tr("discount") + " (10.0%)");
        // 2.000 less 10 % is 1.800, with no trace of the other project's variant balance.
        QCOMPARE(rig.amount("qeTotalWorks"), eur("1.800,00"));

        // And back.
        rig.get<ProjectConfigNotifier>().save(project(QStringLiteral("p1")));
        settleWidgets();
        QCOMPARE(rig.amount("qePaid"), eur("1.000,00"));
        QCOMPARE(rig.amount("qeVariantBalance"), eur("3.000,00"));
        // 10 % off the works alone gives 90.000, and the variants then take 3.000. Discounting
        // after the variants would give 87.300.
        QCOMPARE(rig.amount("qeTotalWorks"), eur("87.000,00"));
    }

    void aPanelBuiltForAnotherProjectIgnoresWhatTheHoldersKept()
    {
        SummaryRig rig;
        rig.insert(row("p1", "a", 1000, 100));
        rig.statement("p1", 1, 1000);
        rig.variant("p1", "walls", 10, 7, 1000);
        rig.insert(row("p2", "b", 20, 100));
        // Opens the project without showing a panel, so that the holders can be filled first.
        rig.open();
        // The statements and variants modules showed p1.
        rig.get<SalNotifier>().load(QStringLiteral("p1"));
        rig.get<VariantsNotifier>().load(QStringLiteral("p1"));
        // Switches the project while the statements and variants holders were last loaded for p1,
        // which is the stale state this test needs.
        rig.get<ProjectConfigNotifier>().save(project(QStringLiteral("p2")));
        settleWidgets();
        // Before its own load has run the panel already counts none of p1's.
        auto* panel = new EconomicSummaryPanel(rig.store.container, &rig.window);
        // Assigned by hand since start is not used here; the reading helpers work through this
        // pointer. The window is the panel's parent and owns it.
        rig.panel = panel;
        // Read before the event loop has run. The panel has to compare the project of what the
        // holders keep with the open one, or p1's 1.000,00 would appear for a moment.
        QCOMPARE(rig.amount("qePaid"), eur("0,00"));
        QVERIFY(!rig.shows("qeVariantBalance"));
        rig.window.layout()->addWidget(panel);
        rig.window.show();
        settleWidgets();
        QCOMPARE(rig.amount("qePaid"), eur("0,00"));
        // Works of 2.000 with fees of 200, contingency of 100 and VAT of 230 on 2.300; a leftover
        // variant balance from p1 would change this sum.
        QCOMPARE(rig.amount("qeGrandTotal"), eur("2.530,00"));
    }

    // Totals and limits as the user reads them, from rows typed as a user
    // types them: each total is the sum of the amounts printed above it, a
    // variant balance that prints as zero is none, and an executed share
    // that prints as 100.0 % is not beyond A.
    // VAT on 157,55 is 15,755, on 21,85 2,185 and on 37,95 3,795: each is
    // printed at its decimal cent, and B and A + B add up what is printed.
    void totalsAndLimitsOnTheShownFigures_data()
    {
        QTest::addColumn<QStringList>("estimate"); // quantity, price
        QTest::addColumn<QStringList>("executed"); // quantities at the estimate's price
        QTest::addColumn<QStringList>("amounts");  // A, fees, contingency, VAT, B, A + B
        QTest::addColumn<QString>("executedPercent");
        QTest::addColumn<bool>("red");
        // Fees of 13,70 and contingency of 6,85 bring the VAT base to 157,55. B is 13,70 + 6,85 +
        // 15,76 = 36,31, and with the works 173,31.
        QTest::newRow("137: B and A + B") << QStringList{"1", "137"} << QStringList{}
                                          << QStringList{"137,00", "13,70", "6,85", "15,76", "36,31", "173,31"}
                                          << "0.0%" << false;
        QTest::newRow("2 x 9,50: A + B") << QStringList{"2", "9,50"} << QStringList{}
                                         << QStringList{"19,00", "1,90", "0,95", "2,19", "5,04", "24,04"}
                                                << "0.0%" << false;
        // In binary 1.1 + 2.2 is slightly more than 3.3, so an exact comparison would call the
        // works exceeded and turn the bar red at 100.0%.
        QTest::newRow("3,3 executed as 1,1 + 2,2; B is its three amounts") << QStringList{"3,3", "10"} << QStringList{"1,1", "2,2"}
                                                   << QStringList{"33,00", "3,30", "1,65", "3,80", "8,75", "41,75"}
                                                   << "100.0%" << false;
        // 3.31 on 3.3 is 100.3 %, the smallest excess in this table that is also visible in the
        // text.
        QTest::newRow("3,3 executed as 3,31") << QStringList{"3,3", "10"} << QStringList{"3,31"}
                                              << QStringList{"33,00", "3,30", "1,65", "3,80", "8,75", "41,75"}
                                              << "100.3%" << true;
    }
    void totalsAndLimitsOnTheShownFigures()
    {
        QFETCH(QStringList, estimate);
        QFETCH(QStringList, executed);
        QFETCH(QStringList, amounts);
        QFETCH(QString, executedPercent);
        QFETCH(bool, red);
        SummaryRig rig;
        // Figures go through the same parsers as typed input. The price needs the currency to tell
        // the decimal mark from the grouping mark; the quantity does not.
        const double price = *parseAmount(estimate.at(1), CurrencyType::eur);
        rig.insert(row("p1", "e", *parseNumber(estimate.at(0)), price));
        // Numbers the executed rows x1, x2 and so on, so that each has an id of its own.
        int n = 0;
        for (const QString& typed : executed)
            rig.insert(row("p1", QStringLiteral("x%1").arg(++n), *parseNumber(typed), price, true));
        // Variants unchanged after a baseline of 1,1 + 2,2 approved as 3,3.
        rig.variant("p1", "v", *parseNumber("1,1") + *parseNumber("2,2"), *parseNumber("3,3"), 10);
        rig.start();

        // The order must match the amounts column, because the sums below address the figures by
        // position: 0 is A, 1 to 3 are fees, contingency and VAT, 4 is B and 5 is A + B.
        const QStringList rows{"qeTotalWorks", "qeTechnicalFees", "qeContingency", "qeVat", "qeTotalDisposition",
                               "qeGrandTotal"};
        QList<double> shown;
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rig.amount(rows.at(i)), eur(amounts.at(i)));
            shown << *parseAmount(amounts.at(i), CurrencyType::eur);
        }
        // The sums are compared in whole cents, as adding the parsed doubles may leave a binary
        // remainder. For works of 19,00 this is 190 + 95 + 219 = 504.
        QCOMPARE(qRound64((shown[1] + shown[2] + shown[3]) * 100), qRound64(shown[4] * 100));
        QCOMPARE(qRound64((shown[0] + shown[4]) * 100), qRound64(shown[5] * 100));
        // The variant's quantities differ by a binary remainder alone, so a test for exactly zero
        // would show a row reading 0,00.
        QVERIFY(!rig.shows("qeVariantBalance"));
        QCOMPARE(shownText(rig.panel, "qeExecutedPercent"), executedPercent + " " + rig.tr("executed"));
        QCOMPARE(rig.panel->findChild<ProgressLine*>("qeProgress")->fillColor(),
                 QColor::fromRgba(red ? ui::kErrorRed : ui::kTealAccent));
    }
};

// The generated main also creates the application object, which must exist before a test builds
// its first widget.
QTEST_MAIN(TestEconomicSummary)
#include "tst_economic_summary.moc"
