// The billing statements panel driven offscreen over the real rows and
// billing holders: the unbilled work, the period dialog's preview, the
// statements it closes (arithmetic, numbering, previous amount) and the
// generate that finds nothing left to bill.

#include "followup/sal_panel.h"
#include "store/billing/billing_repositories.h"
#include "pricing/margin_tax_bar.h"
#include "tests/followup/followup_rig.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace qd;
using namespace qd::test;

namespace {

// Selecting everything and pressing Backspace first matters because the dialog's fields open with
// a default: typing 10 into a field that holds 0 would otherwise mix the two. The value goes in as
// key events, as a user would enter it, so the preview is exercised on typed input.
void type(QLineEdit* field, const QString& value)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, value);
}

// Every row made here belongs to project p1 and is marked executed, which is what makes it
// billable. The amount a test should expect is quantity times price: executedRow("a", 2, 10, 100)
// adds 1.000,00 to the unbilled work.
ComputationRow executedRow(const QString& id, int order, double quantity, double price)
{
    return makeRow(id, QStringLiteral("p1"), order, quantity, price, true, QStringLiteral("Pose ") + id);
}

// Tests put their starting rows in with insert() before start(), or start empty and add rows
// through rows(). The panel pointer stays null until start() has run.
struct SalRig : FollowupRig {
    SalPanel* panel = nullptr;

    explicit SalRig(bool dark = false) : FollowupRig(dark) {}

    void start()
    {
        open();
        panel = show<SalPanel>();
    }
    // The search is made anew on each call, so cards added by a later statement are found. The
    // list follows the object tree and promises nothing about the screen, so a test about order
    // has to compare y().
    QList<SalStatementCard*> cards() const { return window.findChildren<SalStatementCard*>(); }
    // Clicks generate and waits for the dialog.
    SalGenerateDialog* openDialog()
    {
        // A click on a hidden or disabled button opens nothing, and the search below then returns
        // null. Callers therefore check the pointer before they use it.
        QTest::mouseClick(find<QPushButton>("salGenerate"), Qt::LeftButton);
        settleWidgets();
        return window.findChild<SalGenerateDialog*>();
    }
    // Once the press has closed the dialog, d is not to be used again. The tests read the outcome
    // from the repository, the message and the cards instead.
    void press(SalGenerateDialog* d, const char* name)
    {
        QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
        settleWidgets();
    }
    // Generates with these percents through the dialog.
    void generate(const QString& discount, const QString& withholding, const QString& notes = {})
    {
        // A failed QVERIFY returns from this helper only, not from the test that called it. The
        // failure is still recorded, and callers go on to check how many statements were stored.
        SalGenerateDialog* d = openDialog();
        QVERIFY(d);
        type(d->findChild<QLineEdit*>("salDiscountField"), discount);
        type(d->findChild<QLineEdit*>("salWithholdingField"), withholding);
        QTest::keyClicks(d->findChild<QPlainTextEdit*>("salNotesField"), notes);
        press(d, "salConfirm");
    }
    // Reads the repository on each call, so checks see what was written and not what the panel
    // holds. The tests count on ascending numbers: at(0) is SAL 1 and at(1) is SAL 2.
    QList<SalStatement> stored() { return get<SalRepository>().listByProject("p1"); }
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only fills the
// table for the slot of the same name. Each test builds its own rig, so none depends on what
// another stored.
class TestSalPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closesAPeriodOverTheUnbilledWork()
    {
        SalRig rig;
        // The estimate row must stay out of every figure. Only a and b count: 10 x 100 + 5 x 100 =
        // 1.500,00 over 2 rows; with the estimate it would be 2.500,00 over 3.
        rig.insert(makeRow("est", "p1", 1, 10, 100, false, "Estimate"));
        rig.insert(executedRow("a", 2, 10, 100));
        rig.insert(executedRow("b", 3, 5, 100));
        rig.start();
        QVERIFY(rig.find<QPushButton>("salGenerate")->isVisible());
        QCOMPARE(rig.find<QPushButton>("salGenerate")->text(), rig.tr("generateSAL"));
        QVERIFY(rig.find<QWidget>("salPending")->isVisible());
        QCOMPARE(shownText(rig.panel, "salPendingText"), "2 " + rig.tr("rows") + " " + rig.tr("executed"));
        QCOMPARE(shownText(rig.panel, "salPendingAmount"), eur("1.500,00"));
        QCOMPARE(shownText(rig.panel, "salEmptyText"), rig.tr("noSalYet"));

        SalGenerateDialog* d = rig.openDialog();
        QVERIFY(d);
        QCOMPARE(shownText(d, "salDialogSummary"), "2 " + rig.tr("rows"));
        QCOMPARE(shownText(d, "salDialogAmount"), eur("1.500,00"));
        QVERIFY(d->findChild<QWidget*>("salDialogRows")->maximumHeight() <= 120);
        // Defaults: no discount, 0.5 % withheld; the period is the last 30 days.
        QCOMPARE(d->findChild<QLineEdit*>("salDiscountField")->text(), QStringLiteral("0"));
        QCOMPARE(d->findChild<QLineEdit*>("salWithholdingField")->text(), QStringLiteral("0.5"));
        // 0,5 % of 1.500,00 is 7,50, which leaves 1.492,50.
        QCOMPARE(shownText(d, "salPreview"), eur("1.492,50"));
        // Thirty days before 2 March 2026 is 31 January, as February has 28 days that year. The
        // start may not lie after 2 March, while the end may run thirty days past it, to 1 April.
        QCOMPARE(d->findChild<QDateEdit*>("salPeriodStart")->date(), QDate(2026, 1, 31));
        QCOMPARE(d->findChild<QDateEdit*>("salPeriodStart")->maximumDate(), QDate(2026, 3, 2));
        QCOMPARE(d->findChild<QDateEdit*>("salPeriodEnd")->date(), QDate(2026, 3, 2));
        QCOMPARE(d->findChild<QDateEdit*>("salPeriodEnd")->maximumDate(), QDate(2026, 4, 1));
        QCOMPARE(d->findChild<QDateEdit*>("salPeriodEnd")->minimumDate(), QDate(2020, 1, 1));
        // 150 % off 1.500,00 would come to -750,00. The preview has to stop at zero and never show
        // a negative amount to pay.
        type(d->findChild<QLineEdit*>("salDiscountField"), "150");
        QCOMPARE(shownText(d, "salPreview"), eur("0,00"));
        // The order of the two percentages shows here. The discount goes first, 1.500,00 - 150,00
        // = 1.350,00, then 5 % of that, 67,50, is withheld, leaving 1.282,50. Withholding on the
        // full amount would take 75,00 and leave 1.275,00.
        type(d->findChild<QLineEdit*>("salDiscountField"), "10");
        type(d->findChild<QLineEdit*>("salWithholdingField"), "5");
        QCOMPARE(shownText(d, "salPreview"), eur("1.282,50"));
        // The blanks around the text are there to be trimmed: the stored note has to be "Lot 1".
        QTest::keyClicks(d->findChild<QPlainTextEdit*>("salNotesField"), "  Lot 1  ");
        rig.press(d, "salConfirm");

        const QList<SalStatement> stored = rig.stored();
        QCOMPARE(stored.size(), 1);
        const SalStatement& s = stored.first();
        QCOMPARE(s.salNumber, 1);
        QCOMPARE(s.previousAmount, 0.0);
        // The current and total amounts are stored before discount and withholding, which lower
        // only the net to pay. The next statement's previous amount builds on these gross figures.
        QCOMPARE(s.currentAmount, 1500.0);
        QCOMPARE(s.totalAmount, 1500.0);
        QCOMPARE(s.discountPercent, 10.0);
        QCOMPARE(s.withholdingPercent, 5.0);
        QCOMPARE(s.withholdingAmount, 67.5);
        QCOMPARE(s.netPayable, 1282.5);
        QCOMPARE(s.rowCount, 2);
        QCOMPARE(s.notes, QStringLiteral("Lot 1"));
        // The dialog's field holds a date only, but the stored start also carries a time of day,
        // 09:00 local time.
        QCOMPARE(s.periodStart, QDateTime(QDate(2026, 1, 31), QTime(9, 0), Qt::LocalTime));
        QCOMPARE(rig.snack(), "SAL 1 \u2014 " + eur("1.282,50"));

        // Everything is billed: no button, no band, the one card.
        QVERIFY(!rig.find<QPushButton>("salGenerate")->isVisible());
        QVERIFY(!rig.find<QWidget>("salPending")->isVisible());
        QCOMPARE(rig.cards().size(), 1);
        SalStatementCard* card = rig.cards().first();
        QCOMPARE(shownText(card, "salBadge"), QStringLiteral("SAL 1"));
        QCOMPARE(shownText(card, "salPeriod"), QStringLiteral("31/01/2026 \u2014 02/03/2026"));
        QCOMPARE(shownText(card, "salPrevious"), eur("0,00"));
        QCOMPARE(shownText(card, "salCurrent"), eur("1.500,00"));
        QCOMPARE(shownText(card, "salTotal"), eur("1.500,00"));
        // Percentages are printed with a point and one decimal, unlike the amounts beside them,
        // which use a decimal comma.
        QCOMPARE(shownText(card, "salDiscount"), rig.tr("discount") + ": 10.0%");
        QCOMPARE(shownText(card, "salWithholding"), rig.tr("withholding") + ": 5.0%");
        QCOMPARE(shownText(card, "salNetPayable"), eur("1.282,50"));
        QCOMPARE(shownText(card, "salRowCount"), "2 " + rig.tr("rows"));
        QCOMPARE(shownText(card, "salClosedAt"), QStringLiteral("02/03/2026"));
        // A statement that has just been closed has no signed mark. The search would find a hidden
        // widget too, so this checks that none was created.
        QVERIFY(!card->findChild<QWidget*>("salSigned"));
    }

    // 2,30 of executed work with 5 % withheld: 0,115 withheld and 2,185 to
    // pay, each printed at its decimal cent in the preview, the message and
    // the card; 1,005 x 3 more with 10 % off is 3,015 and 2,7135.
    void statementFiguresOnHalfCents_data()
    {
        // The discount column is text because it is typed into the field. The withholding is 5 %
        // in every case, so it has no column.
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("net");
        QTest::newRow("withholding") << 2.3 << 1.0 << "0" << "2,30" << "2,19";
        // 3 x 1,005 is 3,015, shown as 3,02. After 10 % off, 2,7135 is left, and 5 % withheld from
        // that leaves 2,577825, shown as 2,58. A double holds 3,015 only nearly, so rounding the
        // raw binary value could give 3,01.
        QTest::newRow("current and discount") << 3.0 << 1.005 << "10" << "3,02" << "2,58";
    }
    void statementFiguresOnHalfCents()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(QString, discount);
        QFETCH(QString, current);
        QFETCH(QString, net);
        SalRig rig;
        rig.insert(executedRow("a", 1, quantity, price));
        rig.start();
        // The same figure has to come out alike wherever it is printed: the current amount in the
        // band and on the card, the net in the preview, the message and the card.
        QCOMPARE(shownText(rig.panel, "salPendingAmount"), eur(current));
        SalGenerateDialog* d = rig.openDialog();
        QVERIFY(d);
        type(d->findChild<QLineEdit*>("salDiscountField"), discount);
        type(d->findChild<QLineEdit*>("salWithholdingField"), "5");
        QCOMPARE(shownText(d, "salPreview"), eur(net));
        rig.press(d, "salConfirm");
        QCOMPARE(rig.snack(), "SAL 1 \u2014 " + eur(net));
        QCOMPARE(rig.cards().size(), 1);
        QCOMPARE(shownText(rig.cards().first(), "salCurrent"), eur(current));
        QCOMPARE(shownText(rig.cards().first(), "salNetPayable"), eur(net));
    }

    void numbersFollowAndCardsShowNewestFirst()
    {
        SalRig rig;
        rig.insert(executedRow("a", 1, 10, 100));
        rig.start();
        rig.generate("0", "0");
        QCOMPARE(rig.cards().size(), 1);
        // A percentage of zero gets no line at all on the card, so the search must return null,
        // not a hidden widget.
        QVERIFY(!rig.cards().first()->findChild<QWidget*>("salDiscount"));
        QVERIFY(!rig.cards().first()->findChild<QWidget*>("salWithholding"));

        // A new executed row brings the button back; the next statement
        // counts the first one's amount as billed before.
        rig.rows().addExecutedRow({.basic = {.description = "Pose b", .unitPrice = 500}}, rig.store.clock->now());
        // The row was added with a price and no quantity and still counts as 500,00. Its arrival
        // has to bring the button back without the panel being shown again.
        settleWidgets();
        QVERIFY(rig.find<QPushButton>("salGenerate")->isVisible());
        QCOMPARE(shownText(rig.panel, "salPendingAmount"), eur("500,00"));
        rig.generate("5", "0");
        const QList<SalStatement> stored = rig.stored();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).salNumber, 2);
        // The previous amount is the first statement's 1.000,00, and the total adds the new 500,00
        // to it. The 5 % discount touches the current amount only: 500,00 - 25,00 = 475,00.
        QCOMPARE(stored.at(1).previousAmount, 1000.0);
        QCOMPARE(stored.at(1).currentAmount, 500.0);
        QCOMPARE(stored.at(1).totalAmount, 1500.0);
        QCOMPARE(stored.at(1).netPayable, 475.0);

        const QList<SalStatementCard*> cards = rig.cards();
        QCOMPARE(cards.size(), 2);
        // In layout order: the newest first.
        QVERIFY(cards.at(0)->y() != cards.at(1)->y());
        // The comparison of y() above comes first because equal positions would mean the cards are
        // not laid out, and this choice of the top one would then mean nothing.
        SalStatementCard* top = cards.at(0)->y() < cards.at(1)->y() ? cards.at(0) : cards.at(1);
        QCOMPARE(shownText(top, "salBadge"), QStringLiteral("SAL 2"));
        QCOMPARE(shownText(top, "salPrevious"), eur("1.000,00"));
        QCOMPARE(shownText(top, "salDiscount"), rig.tr("discount") + ": 5.0%");
        QVERIFY(!top->findChild<QWidget*>("salWithholding"));
    }

    void aSecondGenerateFindsNothing()
    {
        SalRig rig;
        rig.insert(executedRow("a", 1, 2, 50));
        rig.start();

        // While the first one's dialog is open, another generate does nothing.
        SalGenerateDialog* d = rig.openDialog();
        QVERIFY(d);
        QVERIFY(rig.panel->isGenerating());
        QVERIFY(!rig.find<QPushButton>("salGenerate")->isEnabled());
        // Called directly, because the disabled button would swallow a click and the panel's own
        // guard would never be reached.
        runGuarded(rig.panel->generateSal());
        settleWidgets();
        QCOMPARE(rig.window.findChildren<SalGenerateDialog*>().size(), 1);
        rig.press(d, "salConfirm");
        QCOMPARE(rig.stored().size(), 1);
        QVERIFY(!rig.panel->isGenerating());

        // Nothing left to bill: a message, nothing written.
        runGuarded(rig.panel->generateSal());
        settleWidgets();
        QVERIFY(!rig.window.findChild<SalGenerateDialog*>());
        QCOMPARE(rig.snack(), rig.tr("noDataToExport"));
        QCOMPARE(rig.stored().size(), 1);
        // The holder is asked directly, past the panel and its dialog. It has to refuse an empty
        // period by itself and leave the one stored statement alone.
        QVERIFY(!rig.get<SalNotifier>().closePeriod({"p1", QDateTime(), QDateTime(), 0, 0, QString()}));
        QCOMPARE(rig.stored().size(), 1);
    }

    void cancellingWritesNothing()
    {
        SalRig rig;
        rig.insert(executedRow("a", 1, 2, 50));
        rig.start();
        SalGenerateDialog* d = rig.openDialog();
        rig.press(d, "salCancel");
        QVERIFY(rig.stored().isEmpty());
        QVERIFY(rig.snack().isEmpty());
        QVERIFY(rig.find<QPushButton>("salGenerate")->isVisible());
        QVERIFY(rig.find<QPushButton>("salGenerate")->isEnabled());
        // The row carries no statement id, so it is still unbilled and the next generate can take
        // it.
        QVERIFY(!rig.rows().state().rows.first().salId);
    }

    void undoAndRedoShowTheStampsTheStoreHolds()
    {
        SalRig rig;
        rig.start();
        const QDateTime now = rig.store.clock->now();
        // The rows go in through the holder and not through insert(), because undo and redo work
        // on the steps the holder has recorded.
        for (const char* description : {"Pose a", "Pose b", "Pose c"})
            rig.rows().addExecutedRow({.basic = {.description = description, .unitPrice = 100}}, now);
        rig.rows().undo(); // c goes; the redo list holds a, b, c unbilled
        settleWidgets();
        rig.generate("0", "0");
        QCOMPARE(rig.stored().size(), 1);
        const qint64 key = rig.stored().first().id;
        QCOMPARE(rig.stored().first().rowCount, 2);
        // QCOMPARE wants both sides of the same type, and a row's salId is an optional, so the key
        // is wrapped once here.
        const std::optional<qint64> billed(key);

        // Back to before b was added: a and b are billed, as stored, so
        // both stay as billed (the statement bills b) and nothing shows as
        // unbilled.
        rig.rows().undo();
        settleWidgets();
        QCOMPARE(rig.rows().state().rows.size(), 2);
        QCOMPARE(rig.rows().state().rows.at(0).salId, billed);
        QCOMPARE(rig.rows().state().rows.at(1).salId, billed);
        // The store must keep both rows as well. Undoing the addition of b must not remove a row
        // that a statement already bills.
        QCOMPARE(rig.liveRows(), 2);
        QVERIFY(rig.get<UnbilledExecutedRowsProvider>().value().isEmpty());
        QVERIFY(!rig.find<QPushButton>("salGenerate")->isVisible());

        // Forward to a list taken before the close: a and b billed, c not.
        rig.rows().redo();
        rig.rows().redo();
        settleWidgets();
        const QList<ComputationRow>& rows = rig.rows().state().rows;
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).salId, billed);
        QCOMPARE(rows.at(1).salId, billed);
        QCOMPARE(rows.at(2).salId, std::nullopt);
        QCOMPARE(shownText(rig.panel, "salPendingText"), "1 " + rig.tr("rows") + " " + rig.tr("executed"));
        QCOMPARE(shownText(rig.panel, "salPendingAmount"), eur("100,00"));

        // The next statement bills c alone.
        rig.generate("0", "0");
        QCOMPARE(rig.stored().size(), 2);
        QCOMPARE(rig.stored().at(1).rowCount, 1);
        // The first statement billed a and b at 100,00 each, so 200,00 counts as billed before and
        // c alone is new.
        QCOMPARE(rig.stored().at(1).previousAmount, 200.0);
    }
};

// The test class is declared in this .cpp, so its moc output has to be included at the end of the
// file. Without it the code behind Q_OBJECT would be missing when linking.
QTEST_MAIN(TestSalPanel)
#include "tst_sal_panel.moc"
