// The variants panel driven offscreen over the real rows and variants
// holders: the baseline taken from the estimate, the approved quantities and
// new prices typed in its dialogs, the comparison the user reads, and the
// deletions behind their confirmations.

#include "core/format.h"
#include "followup/contract_dialogs.h"
#include "followup/variants_panel.h"
#include "store/billing/billing_repositories.h"
#include "tests/followup/followup_rig.h"
#include "tests/followup/row_figures.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace qd;
using namespace qd::test;

namespace {

// Tests write their estimate rows or ready-made lines first and then call start(). From there they
// act through clicks and typed text, and compare three views of the same lines: the store, the
// holder and the widgets.
struct VariantsRig : FollowupRig {
    VariantsPanel* panel = nullptr;

    void start()
    {
        open();
        panel = show<VariantsPanel>();
    }
    // Reads the repository on each call. The order is by description, not by time of saving, so
    // Roof comes at 0 and Walls at 1 whichever was saved first.
    QList<VariantItem> stored() { return get<VariantsRepository>().listByProject(QStringLiteral("p1")); }
    const QList<VariantItem>& held() { return get<VariantsNotifier>().state().items; }
    // The match is exact, so "Walls" and "Walls " are different lines. The result is null when no
    // line fits. Lines are rebuilt after a change, so look the row up again instead of keeping the
    // pointer across an edit.
    NewPriceRow* row(const QString& description) const
    {
        for (NewPriceRow* r : panel->rows()) {
            if (r->variant().description == description)
                return r;
        }
        return nullptr;
    }
    QStringList shownDescriptions() const
    {
        QList<NewPriceRow*> rows = panel->rows();
        // Sorting by vertical position gives the order the user reads, whatever order the panel
        // returns its rows in. It needs a finished layout, since rows not yet placed could share
        // the same y().
        std::sort(rows.begin(), rows.end(), [](NewPriceRow* a, NewPriceRow* b) { return a->y() < b->y(); });
        QStringList names;
        for (NewPriceRow* r : rows)
            names << r->variant().description;
        return names;
    }
    // Null while there are no lines, since the comparison card exists only when there is something
    // to compare.
    VariantComparisonCard* card() const { return panel->findChild<VariantComparisonCard*>(); }
    // Writes straight to the store, past the dialogs and their checks. The new-price flag and the
    // approval date keep their defaults, so even a line with a baseline of 0 is not marked as a
    // new price here.
    void save(const QString& id, const QString& description, double baseline, double approved, double price)
    {
        VariantItem item;
        item.id = id;
        item.projectId = QStringLiteral("p1");
        item.description = description;
        item.baselineQuantity = baseline;
        item.approvedQuantity = approved;
        item.unitPrice = price;
        get<VariantsRepository>().save(item);
    }
    // Goes through the confirmation as a user does, and ends with the click on confirm. The
    // outcome, success or failure, is left for the caller to read from the message and the store.
    void snapshot()
    {
        click(panel, QStringLiteral("variantsSnapshot"));
        click(dialog(), QStringLiteral("dialogConfirm"));
    }
};

// The flag passed as false marks the row as estimated, not executed. Only such rows feed the
// baseline.
ComputationRow estimate(const QString& id, int order, const QString& description, double quantity, double price)
{
    return makeRow(id, QStringLiteral("p1"), order, quantity, price, false, description);
}

} // namespace

// Each slot is run by Qt Test with a rig of its own. The two slots ending in _data only supply the
// cases for the tests named like them, which then run once for each case.
class TestVariantsPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void snapshotGroupsTheEstimateByExactDescription()
    {
        VariantsRig rig;
        rig.insert(estimate("a", 1, "Walls", 10, 10));
        rig.insert(estimate("b", 2, "Walls", 5, 12)); // the first row's price stands
        // This row and the next differ from "Walls" only by case and by a trailing space. Both
        // must stay lines of their own, so the descriptions may be neither trimmed nor folded
        // before they are grouped.
        rig.insert(estimate("c", 3, "walls", 1, 3));
        rig.insert(estimate("d", 4, "Walls ", 2, 4));
        rig.insert(makeRow("x", "p1", 5, 100, 100, true, "Walls")); // executed work plays no part
        rig.start();

        // Nothing yet: no card, no clear button, the empty texts.
        QVERIFY(!rig.card());
        // The clear button exists from the start and is only hidden, while the card is not there
        // at all. That is why one is checked for visibility and the other for null.
        QVERIFY(!rig.find("variantsClear")->isVisible());
        QVERIFY(rig.find("variantsEmpty")->isVisible());
        QCOMPARE(shownText(rig.panel, "variantsEmptyText"), rig.tr("noVariantsYet"));
        QCOMPARE(shownText(rig.panel, "variantsEmptyHint"), rig.tr("snapshotBaselineHint"));

        // Cancel takes nothing.
        rig.click(rig.panel, "variantsSnapshot");
        QVERIFY(rig.dialog());
        QCOMPARE(shownText(rig.dialog(), "dialogTitle"), rig.tr("snapshotBaseline"));
        QCOMPARE(shownText(rig.dialog(), "dialogText"), rig.tr("snapshotBaselineConfirm"));
        QCOMPARE(rig.dialog()->findChild<QPushButton*>("dialogConfirm")->text(), rig.tr("confirm"));
        rig.click(rig.dialog(), "dialogCancel");
        QVERIFY(rig.stored().isEmpty());
        QVERIFY(rig.snack().isEmpty());

        rig.snapshot();
        QCOMPARE(rig.snack(), rig.tr("baselineCreated"));
        const QList<VariantItem> stored = rig.stored();
        QCOMPARE(stored.size(), 3);
        // The order compares the characters as they are: "Walls" comes before the longer "Walls ",
        // and capital W before small w.
        QCOMPARE(rig.shownDescriptions(), (QStringList{"Walls", "Walls ", "walls"}));
        const VariantItem walls = rig.row("Walls")->variant();
        // The quantities of the two rows add up, 10 + 5 = 15, and the approved quantity starts out
        // equal to the baseline. The price is the first row's 10, so the line is worth 150,00 and
        // not the 160,00 of the rows taken one by one.
        QCOMPARE(walls.baselineQuantity, 15.0);
        QCOMPARE(walls.approvedQuantity, 15.0);
        QCOMPARE(walls.unitPrice, 10.0);
        QVERIFY(!walls.isNewPrice);
        // A snapshot approves nothing by itself: the date stays empty until someone enters an
        // approved quantity.
        QVERIFY(!walls.approvedAt);

        // Right after the snapshot nothing differs.
        NewPriceRow* line = rig.row("Walls");
        QCOMPARE(shownText(line, "variantBaselineQuantity"), QStringLiteral("15,00"));
        QCOMPARE(shownText(line, "variantBaselineAmount"), eur("150,00"));
        QCOMPARE(shownText(line, "variantApprovedAmount"), eur("150,00"));
        // A difference of zero takes a plus sign, in the quantity and in the amount alike.
        QCOMPARE(shownText(line, "variantDifferenceQuantity"), QStringLiteral("+0,00"));
        QCOMPARE(shownText(line, "variantDifferenceAmount"), "+" + eur("0,00"));
        QVERIFY(!line->findChild<QWidget*>("variantBadge"));
        QVERIFY(!line->findChild<QWidget*>("variantNote"));
        QVERIFY(rig.card());
        // 150,00 for "Walls", 2 x 4 = 8,00 for "Walls " and 1 x 3 = 3,00 for "walls" make 161,00.
        // The executed row would have added 1.000 or more.
        QCOMPARE(shownText(rig.card(), "comparisonBaseline"), eur("161,00"));
        QCOMPARE(shownText(rig.card(), "comparisonApproved"), eur("161,00"));
        // A zero of economies or overruns carries no sign.
        QCOMPARE(shownText(rig.card(), "comparisonEconomies"), eur("0,00"));
        QCOMPARE(shownText(rig.card(), "comparisonOverruns"), eur("0,00"));
        QCOMPARE(shownText(rig.card(), "comparisonBalance"), "+" + eur("0,00"));
        QCOMPARE(shownText(rig.card(), "comparisonPercent"), QStringLiteral("0.0%"));
        QVERIFY(!rig.card()->findChild<QWidget*>("comparisonWarning"));
        QVERIFY(rig.find("variantsClear")->isVisible());
        // Once there are lines the empty notice is gone from the panel, not just hidden, so the
        // search returns null.
        QVERIFY(!rig.find("variantsEmpty"));
    }

    void aSecondSnapshotReplacesApprovalsAndNewPrices()
    {
        VariantsRig rig;
        rig.insert(estimate("a", 1, "Walls", 10, 10));
        // An approval of 14 on a line the estimate still has, and below it a line the estimate
        // does not know. The snapshot has to drop both, leaving one line at the estimate's 10.
        rig.save("old", "Walls", 10, 14, 10);
        rig.save("np", "Drain", 0, 3, 5);
        rig.start();
        QCOMPARE(rig.held().size(), 2);
        rig.snapshot();
        const QList<VariantItem> stored = rig.stored();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().description, QStringLiteral("Walls"));
        QCOMPARE(stored.first().approvedQuantity, 10.0);
        // A new id shows that the old line was replaced by a fresh one and not updated in place.
        QVERIFY(stored.first().id != QStringLiteral("old"));
    }

    void editingTheApprovedQuantityMovesTheDifference()
    {
        VariantsRig rig;
        rig.save("a", "Walls", 10, 10, 5);
        rig.save("b", "Roof", 4, 4, 20);
        rig.start();
        QCOMPARE(rig.panel->rows().size(), 2);

        rig.click(rig.row("Walls"), "variantEdit");
        QVERIFY(rig.dialog());
        QCOMPARE(shownText(rig.dialog(), "dialogTitle"), rig.tr("editVariant"));
        QCOMPARE(shownText(rig.dialog(), "approvedDescription"), QStringLiteral("Walls"));
        QCOMPARE(shownText(rig.dialog(), "approvedBaseline"), rig.tr("budget") + ": 10,00");
        auto* field = rig.dialog()->findChild<QLineEdit*>("approvedQuantityField");
        // The field is filled with a decimal point while the label above it shows 10,00 with a
        // comma. The tests below type commas into the same field, so it has to read both forms.
        QCOMPARE(field->text(), QStringLiteral("10.0"));
        // The field has the focus at once, so the user can type without clicking into it first.
        QCOMPARE(QApplication::focusWidget(), field);

        // Below the baseline: an economy, shown green.
        typeInto(rig.dialog(), "approvedQuantityField", "8");
        rig.click(rig.dialog(), "dialogConfirm");
        // Only Walls has moved. Confirming stores the quantity together with the time of approval,
        // taken from the rig's clock so that it can be compared exactly.
        QCOMPARE(rig.stored().at(1).approvedQuantity, 8.0); // by description: Roof, Walls
        QCOMPARE(rig.stored().at(1).approvedAt, rig.store.clock->now());
        NewPriceRow* walls = rig.row("Walls");
        QCOMPARE(shownText(walls, "variantDifferenceQuantity"), QStringLiteral("-2,00"));
        // 8 - 10 = -2 at a price of 5 gives -10,00.
        QCOMPARE(shownText(walls, "variantDifferenceAmount"), eur("-10,00"));
        QCOMPARE(walls->findChild<ColouredText*>("variantDifferenceQuantity")->color(),
                 QColor::fromRgba(ui::kSuccessGreen));
        // Economies are shown as a positive amount with a minus put in front, while the balance is
        // formatted as a negative amount. The two are therefore written differently in these
        // checks.
        QCOMPARE(shownText(rig.card(), "comparisonEconomies"), "-" + eur("10,00"));
        QCOMPARE(shownText(rig.card(), "comparisonOverruns"), eur("0,00"));
        QCOMPARE(shownText(rig.card(), "comparisonBalance"), eur("-10,00"));
        // The baseline is 10 x 5 + 4 x 20 = 130,00. The balance of -10,00 is -7,69 % of it, shown
        // as -7.7%.
        QCOMPARE(shownText(rig.card(), "comparisonPercent"), QStringLiteral("-7.7%"));
        QVERIFY(!rig.card()->findChild<QWidget*>("comparisonWarning"));

        // Unreadable, empty, cancelled or dismissed: no change.
        for (const QString& text : {QStringLiteral("abc"), QString()}) {
            // Confirm closes the dialog for these texts too, so each round opens a new one. An
            // empty field must not be read as 0, which would wipe out the approved quantity.
            rig.click(rig.row("Roof"), "variantEdit");
            typeInto(rig.dialog(), "approvedQuantityField", text);
            rig.click(rig.dialog(), "dialogConfirm");
        }
        rig.click(rig.row("Roof"), "variantEdit");
        typeInto(rig.dialog(), "approvedQuantityField", "9");
        rig.click(rig.dialog(), "dialogCancel");
        rig.click(rig.row("Roof"), "variantEdit");
        typeInto(rig.dialog(), "approvedQuantityField", "9");
        QTest::keyClick(rig.dialog(), Qt::Key_Escape);
        settleWidgets();
        QCOMPARE(rig.stored().at(0).approvedQuantity, 4.0);
        // The missing date shows that nothing was saved at all, not merely that the same quantity
        // was written again.
        QVERIFY(!rig.stored().at(0).approvedAt);

        // Above the baseline by more than 10 %: an overrun, red, and the warning.
        rig.click(rig.row("Roof"), "variantEdit");
        typeInto(rig.dialog(), "approvedQuantityField", "5,5");
        // Return in the field has to work like the confirm button.
        QTest::keyClick(rig.dialog()->findChild<QLineEdit*>("approvedQuantityField"), Qt::Key_Return);
        settleWidgets();
        QCOMPARE(rig.stored().at(0).approvedQuantity, 5.5);
        QCOMPARE(shownText(rig.row("Roof"), "variantDifferenceQuantity"), QStringLiteral("+1,50"));
        QCOMPARE(rig.row("Roof")->findChild<ColouredText*>("variantDifferenceQuantity")->color(),
                 QColor::fromRgba(ui::kErrorRed));
        // Roof is over by 1,5 x 20 = 30,00. With the 10,00 saved on Walls the balance is 20,00,
        // which is 15,38 % of 130,00 and so past the limit. The saving and the overrun are listed
        // apart and only the balance sets one against the other.
        QCOMPARE(shownText(rig.card(), "comparisonOverruns"), "+" + eur("30,00"));
        QCOMPARE(shownText(rig.card(), "comparisonBalance"), "+" + eur("20,00"));
        QCOMPARE(shownText(rig.card(), "comparisonPercent"), QStringLiteral("15.4%"));
        QVERIFY(rig.card()->findChild<QWidget*>("comparisonWarning"));
        QCOMPARE(shownText(rig.card(), "comparisonWarningText"), rig.tr("overLimitWarning"));

        // 0 is a quantity like any other.
        rig.click(rig.row("Walls"), "variantEdit");
        typeInto(rig.dialog(), "approvedQuantityField", "0");
        rig.click(rig.dialog(), "dialogConfirm");
        // Unlike an empty field, a typed 0 is stored: it means that none of the work is approved.
        QCOMPARE(rig.stored().at(1).approvedQuantity, 0.0);
    }

    // A long list scrolled down keeps its place through an edit and a
    // deletion: the lines are rebuilt under the user, not from the top.
    void listKeepsItsPlaceAfterAnEdit()
    {
        VariantsRig rig;
        for (int i = 0; i < 30; ++i)
            rig.save(QStringLiteral("v%1").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("Line %1").arg(i, 2, 10, QLatin1Char('0')), 10, 10, 5);
        rig.start();
        auto* list = rig.panel->findChild<QScrollArea*>(QStringLiteral("variantsList"));
        QVERIFY(list);
        QScrollBar* bar = list->verticalScrollBar();
        // The list must be clearly longer than its viewport, or the checks on the scroll position
        // would pass without anything having scrolled.
        QVERIFY(bar->maximum() > 400);
        bar->setValue(bar->maximum() / 2);
        settleWidgets();
        const int place = bar->value();
        // The first line shown whole.
        NewPriceRow* picked = nullptr;
        // Positions are taken relative to the viewport, as a row's own y() does not change with
        // scrolling. Of the rows that fit in whole, the one highest up is kept.
        for (NewPriceRow* r : rig.panel->rows()) {
            const QRect at(r->mapTo(list->viewport(), QPoint(0, 0)), r->size());
            if (at.top() >= 0 && list->viewport()->rect().contains(at) && (!picked || r->y() < picked->y()))
                picked = r;
        }
        QVERIFY(picked);
        const QString description = picked->variant().description;
        // Noted before the edit, because the row itself may be replaced by it. Description, scroll
        // value and this offset are enough to find the line again and compare.
        const int top = picked->mapTo(list->viewport(), QPoint(0, 0)).y();

        rig.click(picked, "variantEdit");
        typeInto(rig.dialog(), "approvedQuantityField", "12");
        rig.click(rig.dialog(), "dialogConfirm");
        QCOMPARE(rig.held().size(), 30);
        QCOMPARE(bar->value(), place);
        NewPriceRow* edited = rig.row(description);
        QVERIFY(edited);
        QCOMPARE(edited->variant().approvedQuantity, 12.0);
        // The scroll value alone would not show a shift of the lines above. The edited line has to
        // stand at the same height in the viewport as before.
        QCOMPARE(edited->mapTo(list->viewport(), QPoint(0, 0)).y(), top);

        rig.click(edited, "variantDelete");
        rig.click(rig.dialog(), "dialogConfirm");
        QCOMPARE(rig.held().size(), 29);
        QVERIFY(!rig.row(description));
        // With one line fewer there is still enough below the middle of the list, so the position
        // need not be cut back to a smaller maximum.
        QCOMPARE(bar->value(), place);
    }

    void newPricesAreAppendedWithTheirJustification()
    {
        VariantsRig rig;
        rig.save("a", "Walls", 10, 10, 5);
        rig.start();

        // An empty description adds nothing.
        rig.click(rig.panel, "variantsNewPrice");
        QVERIFY(rig.dialog());
        QCOMPARE(QApplication::focusWidget(), rig.dialog()->findChild<QLineEdit*>("newPriceDescription"));
        QCOMPARE(shownText(rig.dialog(), "newPriceTitle"), rig.tr("newPrice"));
        QVERIFY(rig.dialog()->findChild<QWidget*>("newPriceBadge"));
        QCOMPARE(rig.dialog()->findChild<QLineEdit*>("newPriceReference")->placeholderText(),
                 QStringLiteral("DEI 2025 - A.01.10"));
        // Blanks alone count as an empty description. The dialog still closes on confirm, but
        // nothing is stored and no message appears, even with a valid quantity typed.
        typeInto(rig.dialog(), "newPriceDescription", "   ");
        typeInto(rig.dialog(), "newPriceQuantity", "2");
        rig.click(rig.dialog(), "dialogConfirm");
        QVERIFY(!rig.dialog());
        QCOMPARE(rig.stored().size(), 1);
        QVERIFY(rig.snack().isEmpty());

        // Appended after "Walls" although it sorts first; quantity 0 shows
        // a difference of +0,00.
        rig.click(rig.panel, "variantsNewPrice");
        typeInto(rig.dialog(), "newPriceDescription", "  Drain  ");
        // A quantity that cannot be read counts as 0 for a new price, and the line is still added.
        // This differs from editing an approved quantity, where such text changes nothing.
        typeInto(rig.dialog(), "newPriceQuantity", "abc");
        // The point is read as a thousands separator in an amount, so this is 1500 and not 1,5.
        typeInto(rig.dialog(), "newPriceUnitPrice", "1.500");
        QTest::keyClicks(rig.dialog()->findChild<QPlainTextEdit*>("newPriceJustification"), "Client request ");
        typeInto(rig.dialog(), "newPriceReference", " DEI 2025 - B.02 ");
        rig.click(rig.dialog(), "dialogConfirm");
        QCOMPARE(rig.shownDescriptions(), (QStringList{"Walls", "Drain"}));
        const VariantItem drain = rig.row("Drain")->variant();
        QVERIFY(drain.isNewPrice);
        QCOMPARE(drain.baselineQuantity, 0.0);
        QCOMPARE(drain.approvedQuantity, 0.0);
        QCOMPARE(drain.unitPrice, 1500.0);
        // Justification, reference and description are all stored without the blanks typed around
        // them.
        QCOMPARE(drain.justificationNote, QStringLiteral("Client request"));
        QCOMPARE(drain.priceReference, QStringLiteral("DEI 2025 - B.02"));
        // A new price counts as approved from the moment it is entered, so it carries the date at
        // once, unlike a line that comes from a snapshot.
        QCOMPARE(drain.approvedAt, std::optional<QDateTime>(rig.store.clock->now()));
        QCOMPARE(rig.stored().size(), 2);
        NewPriceRow* line = rig.row("Drain");
        QVERIFY(line->findChild<QWidget*>("variantBadge"));
        // New prices are told apart from baseline lines by a badge and an orange border.
        QCOMPARE(line->border(), std::optional<QColor>(QColor::fromRgba(ui::kDeepOrange)));
        QCOMPARE(shownText(line, "variantDifferenceQuantity"), QStringLiteral("+0,00"));
        QCOMPARE(shownText(line, "variantNote"), QStringLiteral("Client request"));

        // A new price of 2 at 7,5 moves the approved amount only.
        rig.click(rig.panel, "variantsNewPrice");
        typeInto(rig.dialog(), "newPriceDescription", "Gutter");
        typeInto(rig.dialog(), "newPriceQuantity", "2");
        typeInto(rig.dialog(), "newPriceUnitPrice", "7,5");
        rig.click(rig.dialog(), "dialogConfirm");
        // Walls gives 50,00 on both sides. Drain adds nothing, as its quantity is 0, and Gutter
        // adds 2 x 7,50 = 15,00 to the approved side alone: 65,00, or 30 % over the baseline.
        QCOMPARE(shownText(rig.card(), "comparisonBaseline"), eur("50,00"));
        QCOMPARE(shownText(rig.card(), "comparisonApproved"), eur("65,00"));
        QCOMPARE(shownText(rig.card(), "comparisonPercent"), QStringLiteral("30.0%"));
    }

    void deleteAsksWithTheSameTwoButtonsInEveryLanguage()
    {
        VariantsRig rig;
        rig.save("a", "Walls", 10, 10, 5);
        rig.save("b", "Roof", 4, 4, 20);
        rig.start();
        // French is set so that the two fixed button labels checked below differ from what a
        // translation would give. The title and the question do follow the language.
        rig.get<LanguageNotifier>().setLanguage(LanguageType::fr);
        settleWidgets();

        rig.click(rig.row("Walls"), "variantDelete");
        QVERIFY(rig.dialog());
        QCOMPARE(shownText(rig.dialog(), "dialogTitle"), rig.tr("delete"));
        QCOMPARE(shownText(rig.dialog(), "dialogText"), rig.tr("deleteConfirm"));
        QCOMPARE(rig.dialog()->findChild<QPushButton*>("dialogCancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(rig.dialog()->findChild<QPushButton*>("dialogConfirm")->text(), QStringLiteral("Confirm"));
        // The property marks the button as one that destroys something. The same mark is expected
        // when all lines are cleared.
        QCOMPARE(rig.dialog()->findChild<QPushButton*>("dialogConfirm")->property("danger"), QVariant(true));
        rig.click(rig.dialog(), "dialogCancel");
        rig.click(rig.row("Walls"), "variantDelete");
        // Escape has to count as cancel: after both ways out the two lines are still stored.
        QTest::keyClick(rig.dialog(), Qt::Key_Escape);
        settleWidgets();
        QCOMPARE(rig.stored().size(), 2);

        rig.click(rig.row("Walls"), "variantDelete");
        rig.click(rig.dialog(), "dialogConfirm");
        QCOMPARE(rig.stored().size(), 1);
        QCOMPARE(rig.shownDescriptions(), QStringList{"Roof"});
    }

    void clearAllRemovesTheListedLines()
    {
        VariantsRig rig;
        rig.save("a", "Walls", 10, 12, 5);
        rig.start();
        rig.click(rig.panel, "variantsClear");
        QCOMPARE(shownText(rig.dialog(), "dialogTitle"), rig.tr("clearAll"));
        QCOMPARE(shownText(rig.dialog(), "dialogText"), rig.tr("resetBaselineConfirm"));
        QCOMPARE(rig.dialog()->findChild<QPushButton*>("dialogConfirm")->property("danger"), QVariant(true));
        rig.click(rig.dialog(), "dialogCancel");
        // Cancelling must leave the line in the store, so the second round starts from the same
        // state.
        QCOMPARE(rig.stored().size(), 1);

        rig.click(rig.panel, "variantsClear");
        rig.click(rig.dialog(), "dialogConfirm");
        QVERIFY(rig.stored().isEmpty());
        // The store, the rows, the card and the clear button are checked one by one, as the panel
        // has to return to the state it shows before the first snapshot.
        QVERIFY(rig.panel->rows().isEmpty());
        QVERIFY(!rig.card());
        QVERIFY(!rig.find("variantsClear")->isVisible());
        QVERIFY(rig.find("variantsEmpty"));
    }

    void aFailedSnapshotKeepsTheLinesAndSaysSo()
    {
        VariantsRig rig;
        rig.insert(estimate("a", 1, "Walls", 10, 10));
        rig.save("old", "Walls", 10, 14, 10);
        rig.save("np", "Drain", 0, 3, 5);
        rig.start();
        // Set only after the two lines are saved and the panel is up, because from here on writes
        // to this table fail, including those the rig itself would make.
        rig.store.failWritesTo("variant_records");
        rig.snapshot();
        QCOMPARE(rig.snack(), rig.tr("errorOccurred"));
        // A snapshot removes the old lines and writes new ones. When the writing fails the removal
        // must not stand either, so both old lines are still stored, with the approval of 14
        // intact.
        QCOMPARE(rig.stored().size(), 2);
        QCOMPARE(rig.panel->rows().size(), 2);
        QCOMPARE(rig.row("Walls")->variant().approvedQuantity, 14.0);

        // A new price that cannot be stored is not shown either.
        rig.click(rig.panel, "variantsNewPrice");
        typeInto(rig.dialog(), "newPriceDescription", "Gutter");
        rig.click(rig.dialog(), "dialogConfirm");
        QCOMPARE(rig.snack(), rig.tr("errorOccurred"));
        // The panel may not show a line the store did not take, or it would vanish at the next
        // load.
        QCOMPARE(rig.panel->rows().size(), 2);
    }

    // The limit and the signs as the user reads them: the estimate typed
    // row by row, snapshotted, then the approved quantity typed in its
    // dialog; each case sits exactly on a limit in the user's own figures.
    // 14-digit amounts in the module pane at 1 280, 1 100, 1 000 and 900 px,
    // on the page of an 800- and a 500-px window, and in a row narrower
    // still: the line's figures side by side when they fit, one a line or
    // one under the other when not, and never wider than the panel.
    void longFiguresStayWholeInTheirLine_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<LanguageType>("language");
        // Seven widths, two languages and two currencies make 28 cases. The widths go down to 300,
        // where the figures can no longer be expected side by side.
        for (int width : {568, 518, 468, 418, 800, 500, 300}) {
            for (LanguageType language : {LanguageType::fr, LanguageType::it}) {
                // addRow formats like printf, so it needs a plain C string. The byte array is kept
                // in a variable so that the pointer stays valid while both names are built.
                const QByteArray code = languageCode(language).toLatin1();
                QTest::addRow("%d EUR %s", width, code.constData()) << width << CurrencyType::eur << language;
                QTest::addRow("%d FCFA %s", width, code.constData()) << width << CurrencyType::fcfa << language;
            }
        }
    }
    void longFiguresStayWholeInTheirLine()
    {
        QFETCH(int, width);
        QFETCH(CurrencyType, currency);
        QFETCH(LanguageType, language);
        VariantsRig rig;
        rig.get<LanguageNotifier>().setLanguage(language);
        const double price = currency == CurrencyType::fcfa ? 98765432 : 987654.32;
        rig.insert(estimate("a", 1, "Voiles béton armé", 1000000, price));
        rig.open(QStringLiteral("p1"), currency);
        // The window gets its width before the panel is shown, so the lines are laid out for it
        // from the beginning.
        rig.window.resize(width, 720);
        rig.panel = rig.show<VariantsPanel>();
        rig.snapshot();
        rig.click(rig.row("Voiles béton armé"), "variantEdit");
        typeInto(rig.dialog(), "approvedQuantityField", QStringLiteral("1200000"));
        rig.click(rig.dialog(), "dialogConfirm");
        settleWidgets();

        NewPriceRow* line = rig.row("Voiles béton armé");
        QVERIFY(line);
        // The expected texts come from the same formatting functions as the rest of the program,
        // so separators and currency need not be spelled out. The difference is 1.200.000 -
        // 1.000.000 = 200.000, with the plus sign added by hand.
        const QList<std::pair<QString, QString>> figures{
            {QStringLiteral("variantBaselineQuantity"), formatAmount(1000000)},
            {QStringLiteral("variantBaselineAmount"), formatMoney(1000000 * price, currency)},
            {QStringLiteral("variantApprovedQuantity"), formatAmount(1200000)},
            {QStringLiteral("variantApprovedAmount"), formatMoney(1200000 * price, currency)},
            {QStringLiteral("variantDifferenceQuantity"), QStringLiteral("+") + formatAmount(200000)}};
        // In the panel, and alone at the width (the panel's other parts may
        // want more: the workspace's layout check measures those).
        NewPriceRow alone(line->variant(), currency, rig.get<TranslationsProvider>().state(), {}, {});
        // A width of 24 less than the case's, with ample height for now, so that only the width
        // decides how the figures are arranged.
        alone.resize(width - 24, 400);
        alone.show();
        settleWidgets();
        // Narrowed and widened again, it follows.
        const auto* grid = alone.findChild<FigureGrid*>(QStringLiteral("variantFigures"));
        // Whatever arrangement the width gives is taken as the reference. At 200 px the figures
        // must be stacked, and back at the old width the first arrangement must return, so it may
        // depend on the present width only and not on what went before.
        const FigureGrid::Arrangement first = grid->arrangement();
        alone.resize(200, 400);
        settleWidgets();
        QCOMPARE(grid->arrangement(), FigureGrid::Arrangement::Stacked);
        alone.resize(width - 24, 400);
        settleWidgets();
        QCOMPARE(grid->arrangement(), first);
        // The height is set last, because the size hint depends on the arrangement chosen for this
        // width.
        alone.resize(width - 24, alone.sizeHint().height());
        settleWidgets();
        // The same demands apply to the line inside the panel and to the one standing alone.
        for (NewPriceRow* row : {line, &alone}) {
            const QStringList faults = rowFigureFaults(row, figures);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
            // The line needs no more than the panel's width.
            QVERIFY2(row->minimumSizeHint().width() <= width,
                     qPrintable(QStringLiteral("%1 px wanted").arg(row->minimumSizeHint().width())));
            // Each amount whole: the panel holds it on a line of its own.
            for (const char* name : {"variantBaselineAmount", "variantApprovedAmount", "variantDifferenceAmount"}) {
                auto* amount = row->findChild<ColouredText*>(QString::fromLatin1(name));
                // Compares what is drawn with the full text, so an amount that was shortened to
                // fit would fail here even though its text() is still complete.
                QCOMPARE(drawnText(amount), amount->text());
            }
        }
        // Pictures are saved only when this variable names a directory. An ordinary run skips the
        // block, and no check depends on it.
        const QString shots = qEnvironmentVariable("QD_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            for (const bool dark : {false, true}) {
                applyAppTheme(dark);
                settleWidgets();
                alone.grab().save(QDir(shots).filePath(QStringLiteral("variant_row_%1_%2_%3.png")
                                                           .arg(width)
                                                           .arg(languageCode(language))
                                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
                rig.window.grab().save(QDir(shots).filePath(QStringLiteral("%1_%2_%3_%4.png")
                                                                .arg(QStringLiteral("variants"), QStringLiteral("%1_%2").arg(width).arg(currency == CurrencyType::eur ? "eur" : "fcfa"), languageCode(language))
                                                                .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
            // The theme applies to the whole application, so it is set back to light before the
            // next case or test builds its widgets.
            applyAppTheme(false);
            settleWidgets();
        }
    }

    void limitsOnTheShownFigures_data()
    {
        QTest::addColumn<QStringList>("quantities"); // estimate rows of one description
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("approved");
        QTest::addColumn<QString>("difference");
        QTest::addColumn<QRgb>("colour"); // 0: the plain text colour
        QTest::addColumn<QString>("balance");
        QTest::addColumn<bool>("balanceRed");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("warning");
        // 11 - 10 = 1 at 19,99 is 19,99 on a baseline of 199,90, exactly 10 %. The limit has to be
        // passed and not just reached, so there is no warning, and a tiny binary error in the
        // product must not tip it over.
        QTest::newRow("10 at 19,99 approved 11 is exactly +10 %")
            << QStringList{"10"} << "19,99" << "11" << "+1,00" << ui::kErrorRed << "+" + eur("19,99") << true
            << "10.0%" << false;
        // The same distance below the baseline: a saving, shown green, with no warning.
        QTest::newRow("10 at 19,99 approved 9 is exactly -10 %")
            << QStringList{"10"} << "19,99" << "9" << "-1,00" << ui::kSuccessGreen << eur("-19,99") << false
            << "-10.0%" << false;
        // In binary 1,1 + 2,2 comes to slightly more than 3,3. Compared as raw doubles, the
        // approved 3,3 would look like a small saving and be coloured green, although the user
        // sees equal figures.
        QTest::newRow("1,1 + 2,2 approved 3,3 is unchanged")
            << QStringList{"1,1", "2,2"} << "10" << "3,3" << "+0,00" << QRgb(0) << "+" + eur("0,00") << false
            << "0.0%" << false;
        // The same trap with 0,1 + 0,2, at a price of 1000 that makes the leftover of the sum a
        // thousand times larger in the amount.
        QTest::newRow("0,1 + 0,2 approved 0,3 at 1.000 is unchanged")
            << QStringList{"0,1", "0,2"} << "1.000" << "0,3" << "+0,00" << QRgb(0) << "+" + eur("0,00") << false
            << "0.0%" << false;
        // 22,002 x 10 = 220,02 against 200,00 is 10,01 %. It is printed as 10.0%, yet the warning
        // must appear, so the limit is tested on the figure before it is rounded for display. The
        // quantity difference of 2,002 likewise shows as +2,00.
        QTest::newRow("20 at 10 approved 22,002 is 10.01 %: over")
            << QStringList{"20"} << "10" << "22,002" << "+2,00" << ui::kErrorRed << "+" + eur("20,02") << true
            << "10.0%" << true;
    }
    void limitsOnTheShownFigures()
    {
        QFETCH(QStringList, quantities);
        QFETCH(QString, price);
        QFETCH(QString, approved);
        QFETCH(QString, difference);
        QFETCH(QRgb, colour);
        QFETCH(QString, balance);
        QFETCH(bool, balanceRed);
        QFETCH(QString, percent);
        QFETCH(bool, warning);
        VariantsRig rig;
        int order = 0;
        // The rows share one description, so the snapshot merges them and their quantities are
        // added up by the code under test. The texts pass through the program's own parsers, as if
        // typed.
        for (const QString& typed : quantities) {
            ++order;
            rig.insert(estimate(QStringLiteral("r%1").arg(order), order, "Enduit gratté",
                                *parseNumber(typed), *parseAmount(price, CurrencyType::eur)));
        }
        rig.start();
        rig.snapshot();
        rig.click(rig.row("Enduit gratté"), "variantEdit");
        typeInto(rig.dialog(), "approvedQuantityField", approved);
        rig.click(rig.dialog(), "dialogConfirm");

        NewPriceRow* line = rig.row("Enduit gratté");
        QCOMPARE(shownText(line, "variantDifferenceQuantity"), difference);
        QCOMPARE(line->findChild<ColouredText*>("variantDifferenceQuantity")->color(),
                 colour ? QColor::fromRgba(colour) : ui::primaryTextColor()); // neither saving nor overrun
        QCOMPARE(shownText(rig.card(), "comparisonBalance"), balance);
        // The box is red only for a balance above zero. A balance of exactly zero takes the green
        // fill, although the line's own difference is then shown in the plain text colour.
        QCOMPARE(rig.card()->findChild<FilledBox*>("comparisonBalanceBox")->fill(),
                 ui::tintedSurfaceColor(balanceRed ? ui::kRedSwatch : ui::kGreenSwatch));
        QCOMPARE(shownText(rig.card(), "comparisonPercent"), percent);
        // The warning is created only when it applies, so its presence is the check.
        QCOMPARE(rig.card()->findChild<QWidget*>("comparisonWarning") != nullptr, warning);
    }
};

// Supplies main() with the application object the widgets need. The class is declared in this
// .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestVariantsPanel)
#include "tst_variants_panel.moc"
