// The price revisions panel driven offscreen: the add dialog and what it
// reads, the cards with their variation and compensation, the total bar, and
// the deletion behind its fixed-text confirmation. The list is the run's
// own and follows no project.

#include "followup/price_revisions_panel.h"
#include "tests/followup/followup_rig.h"

#include <QLineEdit>
#include <QPushButton>

using namespace qd;
using namespace qd::test;

namespace {

// Adds to the base rig what these tests repeat: showing the panel, finding a card by its place on
// screen, filling in the add dialog and reading a text's colour. start() has to run before the
// other helpers, since card() and add() both work through the panel pointer it sets.
struct RevisionsRig : FollowupRig {
    // Null until start() has shown the panel.
    PriceRevisionsPanel* panel = nullptr;

    void start()
    {
        open();
        panel = show<PriceRevisionsPanel>();
    }
    // Returns the card at a position counted from the top of the panel, or null when there are
    // fewer cards, because QList::value() gives a default value out of range. Call it again after
    // anything that may change the list rather than keeping an old pointer.
    PriceRevisionCard* card(int index) const
    {
        QList<PriceRevisionCard*> cards = panel->cards();
        // Sorting by y makes the index mean what the user sees, whatever order cards() returns. It
        // works on a local copy of the list.
        std::sort(cards.begin(), cards.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return cards.value(index);
    }
    // Goes through the real dialog, so each figure is parsed from text just as typed, decimal
    // comma included. The alea is typed over even when it is left at 5, which is how an empty
    // string can clear the prefilled value. It returns void because QVERIFY leaves the function
    // with a plain return.
    void add(const QString& description, const QString& contract, const QString& actual, const QString& quantity,
             const QString& alea = QStringLiteral("5"))
    {
        click(panel, QStringLiteral("revisionsAdd"));
        QVERIFY(dialog());
        typeInto(dialog(), QStringLiteral("revisionDescription"), description);
        typeInto(dialog(), QStringLiteral("revisionContractPrice"), contract);
        typeInto(dialog(), QStringLiteral("revisionActualPrice"), actual);
        typeInto(dialog(), QStringLiteral("revisionQuantity"), quantity);
        typeInto(dialog(), QStringLiteral("revisionAlea"), alea);
        click(dialog(), QStringLiteral("dialogConfirm"));
    }
    // The named child must exist and be a ColouredText: the result of findChild is used without a
    // check.
    QColor colourOf(const QWidget* parent, const char* name) const
    {
        return parent->findChild<ColouredText*>(QString::fromLatin1(name))->color();
    }
};

const QColor kOrange = QColor::fromRgba(ui::kDeepOrange);
const QColor kGreen = QColor::fromRgba(ui::kSuccessGreen);
const QColor kRed = QColor::fromRgba(ui::kErrorRed);

} // namespace

class TestPriceRevisionsPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A description of blanks only counts as missing, even with a price filled in: confirming
    // keeps the dialog open and stores nothing.
    void theDialogNeedsADescription()
    {
        RevisionsRig rig;
        rig.start();
        QCOMPARE(shownText(rig.panel, "revisionsEmpty"), rig.tr("noRevisions"));
        // The bar is already there while the list is empty, only hidden; the first card makes it
        // visible.
        QVERIFY(!rig.find("revisionsTotal")->isVisible());
        QCOMPARE(rig.find<QPushButton>("revisionsAdd")->text(), rig.tr("addRevision"));

        rig.click(rig.panel, "revisionsAdd");
        QVERIFY(rig.dialog());
        QCOMPARE(shownText(rig.dialog(), "dialogTitle"), rig.tr("addRevision"));
        QCOMPARE(rig.dialog()->findChild<QLineEdit*>("revisionAlea")->text(), QStringLiteral("5"));
        QCOMPARE(rig.dialog()->findChild<QLineEdit*>("revisionContractPrice")->text(), QString());
        // The description has the focus on opening, so the user can type at once.
        QCOMPARE(QApplication::focusWidget(), rig.dialog()->findChild<QLineEdit*>("revisionDescription"));
        typeInto(rig.dialog(), "revisionDescription", "   ");
        typeInto(rig.dialog(), "revisionContractPrice", "100");
        rig.click(rig.dialog(), "dialogConfirm");
        QVERIFY(rig.dialog()); // still open
        QVERIFY(rig.get<PriceRevisionsNotifier>().state().isEmpty());
        rig.click(rig.dialog(), "dialogCancel");
        QVERIFY(!rig.dialog());
        QVERIFY(rig.get<PriceRevisionsNotifier>().state().isEmpty());
    }

    // Works through four cards in one panel, so the total is also checked as they add up. The
    // compensation is the part of the variation beyond the alea, applied to the contract price and
    // the quantity.
    void cardsShowTheCompensationBeyondTheAlea()
    {
        RevisionsRig rig;
        rig.start();
        rig.add("  Steel  ", "100", "112", "10");
        // The blanks around the name are gone in the stored item. Its four figures all differ, so
        // two swapped fields would show up here.
        QCOMPARE(rig.get<PriceRevisionsNotifier>().state(),
                 (QList<PriceRevisionItem>{{"Steel", 100, 112, 10, 5}}));
        PriceRevisionCard* steel = rig.card(0);
        QCOMPARE(shownText(steel, "revisionDescription"), QStringLiteral("Steel"));
        // Two lines may cut the name: it is read whole on hover.
        QCOMPARE(steel->findChild<QWidget*>("revisionDescription")->toolTip(), QStringLiteral("Steel"));
        QCOMPARE(shownText(steel, "revisionContract"), eur("100,00"));
        QCOMPARE(shownText(steel, "revisionActual"), eur("112,00"));
        QCOMPARE(shownText(steel, "revisionVariation"), QStringLiteral("+12.0%"));
        QCOMPARE(rig.colourOf(steel, "revisionVariation"), kRed);
        QCOMPARE(shownText(steel, "revisionQuantity"), QStringLiteral("Q: 10,00"));
        QCOMPARE(shownText(steel, "revisionAlea"), rig.tr("alea") + ": 5.0%");
        // The variation is 12 % and the alea 5 %, which leaves 7 % of 100, or 7,00 a unit, and
        // 70,00 on 10 units.
        QCOMPARE(shownText(steel, "revisionCompensation"), rig.tr("compensation") + ": " + eur("70,00"));
        QCOMPARE(rig.colourOf(steel, "revisionCompensation"), kOrange);
        // findChild also finds hidden widgets, so this proves that the text was not created at
        // all.
        QVERIFY(!steel->findChild<QWidget*>("revisionWithinAlea"));
        // rgb() leaves the alpha out, so the hue is compared here and the transparency on the next
        // line. The tolerance there absorbs rounding: a quarter held in 8 bits is 64/255, about
        // 0.251.
        QCOMPARE(steel->border()->rgb(), kOrange.rgb());
        QVERIFY(qAbs(steel->border()->alphaF() - 0.25) < 0.01);
        QVERIFY(rig.find("revisionsTotal")->isVisible());
        QCOMPARE(shownText(rig.panel, "revisionsTotalAmount"), eur("70,00"));
        QCOMPARE(rig.colourOf(rig.panel, "revisionsTotalAmount"), kOrange);

        // Exactly at the alea: within it, no chip.
        rig.add("Sand", "100", "105", "10");
        PriceRevisionCard* sand = rig.card(1);
        QCOMPARE(shownText(sand, "revisionVariation"), QStringLiteral("+5.0%"));
        QCOMPARE(shownText(sand, "revisionWithinAlea"), rig.tr("withinAlea"));
        QVERIFY(!sand->findChild<QWidget*>("revisionCompensation"));
        // A card within the alea has an opaque border, unlike the quarter-strength orange of a
        // card with compensation due.
        QVERIFY(sand->border()->alphaF() > 0.99);

        // A fall of the same size: a negative compensation, green, and a
        // total of 0 on the green bar.
        rig.add("Copper", "100", "88", "10");
        PriceRevisionCard* copper = rig.card(2);
        QCOMPARE(shownText(copper, "revisionVariation"), QStringLiteral("-12.0%"));
        QCOMPARE(rig.colourOf(copper, "revisionVariation"), kGreen);
        QCOMPARE(shownText(copper, "revisionCompensation"), rig.tr("compensation") + ": " + eur("-70,00"));
        QCOMPARE(rig.colourOf(copper, "revisionCompensation"), kGreen);
        // 70,00 for the steel, nothing for the sand and -70,00 for the copper cancel out. Orange
        // is kept for a total above zero.
        QCOMPARE(shownText(rig.panel, "revisionsTotalAmount"), eur("0,00"));
        QCOMPARE(rig.colourOf(rig.panel, "revisionsTotalAmount"), kGreen);

        // A small fall keeps its minus; unreadable numbers fall back.
        rig.add("Glass", "100", "99,96", "x", "");
        PriceRevisionCard* glass = rig.card(3);
        QCOMPARE(shownText(glass, "revisionVariation"), QStringLiteral("-0.0%"));
        QCOMPARE(shownText(glass, "revisionQuantity"), QStringLiteral("Q: 0,00"));
        QCOMPARE(shownText(glass, "revisionAlea"), rig.tr("alea") + ": 5.0%");
    }

    // Deletes the middle of three cards, so that removing the first or the last one instead would
    // be noticed.
    void deleteAsksWithFixedButtonsAndRemovesThatPosition()
    {
        RevisionsRig rig;
        rig.start();
        rig.add("Steel", "100", "112", "10");
        rig.add("Sand", "100", "105", "10");
        rig.add("Copper", "100", "88", "10");
        // With the interface in Italian, the title and the question follow the translation while
        // the two buttons stay in English.
        rig.get<LanguageNotifier>().setLanguage(LanguageType::it);
        settleWidgets();

        rig.click(rig.card(1), "revisionDelete");
        QCOMPARE(shownText(rig.dialog(), "dialogTitle"), rig.tr("delete"));
        QCOMPARE(shownText(rig.dialog(), "dialogText"), rig.tr("deleteConfirm"));
        QCOMPARE(rig.dialog()->findChild<QPushButton*>("dialogCancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(rig.dialog()->findChild<QPushButton*>("dialogConfirm")->text(), QStringLiteral("Confirm"));
        rig.click(rig.dialog(), "dialogCancel");
        QCOMPARE(rig.get<PriceRevisionsNotifier>().state().size(), 3);

        rig.click(rig.card(1), "revisionDelete");
        rig.click(rig.dialog(), "dialogConfirm");
        const QList<PriceRevisionItem>& left = rig.get<PriceRevisionsNotifier>().state();
        QCOMPARE(left.size(), 2);
        QCOMPARE(left.at(0).description, QStringLiteral("Steel"));
        QCOMPARE(left.at(1).description, QStringLiteral("Copper"));
        QCOMPARE(rig.panel->cards().size(), 2);
    }

    // Saving another project with another currency leaves the list alone and only changes how
    // amounts are written: 1.000,00 in euro becomes 1.000 FCFA, without conversion or decimals.
    void theListStaysAcrossProjectsInTheOpenProjectsCurrency()
    {
        RevisionsRig rig;
        rig.start();
        // The dot separates thousands: 1.000 is read as one thousand. The rise is 20 %, so 15 % of
        // 1.000 is due on one unit, the 150 checked at the end.
        rig.add("Steel", "1.000", "1.200", "1");
        QCOMPARE(shownText(rig.card(0), "revisionContract"), eur("1.000,00"));
        rig.get<ProjectConfigNotifier>().save(project(QStringLiteral("p2"), CurrencyType::fcfa));
        settleWidgets();
        QCOMPARE(rig.panel->cards().size(), 1);
        QCOMPARE(shownText(rig.card(0), "revisionContract"), "1.000" + kNbsp + " FCFA");
        QCOMPARE(shownText(rig.panel, "revisionsTotalAmount"), "150" + kNbsp + " FCFA");
    }

    // The alea and the compensation as the user reads them, each case typed
    // in the dialog as a user types it and sitting on a limit.
    void limitsOnTheDecimalFigures_data()
    {
        // The names and types here must match the QFETCH calls in the test, and each row gives its
        // values in this column order.
        QTest::addColumn<QStringList>("typed"); // contract, actual, quantity, alea
        QTest::addColumn<QString>("variation");
        // An empty text and a zero amount are different cases: "0,00" means the variation is
        // beyond the alea and the compensation is shown, though it rounds to nothing.
        QTest::addColumn<QString>("compensation"); // empty: within the alea
        QTest::addColumn<bool>("chipOrange");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("totalOrange");
        // 5 % of 8,70 is 0,435, exactly the rise. Neither 8,70 nor 9,135 has an exact binary form,
        // so a plain floating-point comparison could land on the wrong side of the limit.
        QTest::newRow("8,70 to 9,135 is +5.0 %: within an alea of 5")
            << QStringList{"8,70", "9,135", "100", "5"} << "+5.0%" << QString() << false << eur("0,00") << false;
        QTest::newRow("8,70 to 8,265 is -5.0 %: within")
            << QStringList{"8,70", "8,265", "100", "5"} << "-5.0%" << QString() << false << eur("0,00") << false;
        QTest::newRow("100 to 105 is the alea itself")
            << QStringList{"100", "105", "10", "5"} << "+5.0%" << QString() << false << eur("0,00") << false;
        // The rise of 0,44 passes the allowed 0,435 by 0,005 a unit, which makes 0,50 on 100
        // units.
        QTest::newRow("8,70 to 9,14 is +5.1 %: 0,50 due")
            << QStringList{"8,70", "9,14", "100", "5"} << "+5.1%" << eur("0,50") << true << eur("0,50") << true;
        // The excess is 0,001 on one unit. The colour follows the rounded amount, so a
        // compensation shown as 0,00 is green.
        QTest::newRow("1 to 1,051: beyond the alea by less than half a cent")
            << QStringList{"1", "1,051", "1", "5"} << "+5.1%" << eur("0,00") << false << eur("0,00") << false;
        QTest::newRow("1 to 1,051 on 10 units: a cent is due")
            << QStringList{"1", "1,051", "10", "5"} << "+5.1%" << eur("0,01") << true << eur("0,01") << true;
        // The real variation, not its one-decimal text, meets the alea.
        QTest::newRow("1 000 to 1 050,40 is +5,04 %: 400,00 due")
            << QStringList{"1000", "1050,40", "1000", "5"} << "+5.0%" << eur("400,00") << true << eur("400,00")
            << true;
        QTest::newRow("100 to 105,01 on 10 units: 0,10 due")
            << QStringList{"100", "105,01", "10", "5"} << "+5.0%" << eur("0,10") << true << eur("0,10") << true;
        QTest::newRow("1 to 1,065 at 6: half a cent is a cent")
            << QStringList{"1", "1,065", "1", "6"} << "+6.5%" << eur("0,01") << true << eur("0,01") << true;
        // The fall of 0,065 passes the allowed 0,06 by 0,005, and the half cent rounds away from
        // zero to -0,01. The total goes negative too: it is not held at zero.
        QTest::newRow("1 to 0,935 at 6: half a cent back")
            << QStringList{"1", "0,935", "1", "6"} << "-6.5%" << eur("-0,01") << false << eur("-0,01") << false;
    }
    // Runs once for each row above. A new rig each time means the total comes from this one card.
    void limitsOnTheDecimalFigures()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, variation);
        QFETCH(QString, compensation);
        QFETCH(bool, chipOrange);
        QFETCH(QString, total);
        QFETCH(bool, totalOrange);
        RevisionsRig rig;
        rig.start();
        rig.add("Steel rebars B500", typed.at(0), typed.at(1), typed.at(2), typed.at(3));
        PriceRevisionCard* card = rig.card(0);
        // Without a card, for instance if the dialog refused the input, the test stops here
        // instead of reading through a null pointer.
        QVERIFY(card);
        QCOMPARE(shownText(card, "revisionVariation"), variation);
        if (compensation.isEmpty()) {
            QCOMPARE(shownText(card, "revisionWithinAlea"), rig.tr("withinAlea"));
            QVERIFY(!card->findChild<QWidget*>("revisionCompensationChip"));
            QVERIFY(card->border()->alphaF() > 0.99);
        } else {
            QCOMPARE(shownText(card, "revisionCompensation"), rig.tr("compensation") + ": " + compensation);
            QCOMPARE(rig.colourOf(card, "revisionCompensation"), chipOrange ? kOrange : kGreen);
        }
        QCOMPARE(shownText(rig.panel, "revisionsTotalAmount"), total);
        QCOMPARE(rig.colourOf(rig.panel, "revisionsTotalAmount"), totalOrange ? kOrange : kGreen);
    }
};

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPriceRevisionsPanel)
#include "tst_price_revisions_panel.moc"
