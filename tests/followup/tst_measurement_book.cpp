// The measurement book driven offscreen over the real rows holder: the
// header and the lines as the user reads them, and the executed rows its
// buttons record or remove, each undone in one step.

#include "followup/measurement_book_panel.h"
#include "pricing/margin_tax_bar.h"
#include "projects/workspace_state.h"
#include "tests/followup/followup_rig.h"

#include "core/ui/colors.h"
#include "core/ui/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace qd;
using namespace qd::test;

namespace {

MeasurementBookLineCard* cardOf(MeasurementBookPanel* panel, const QString& description)
{
    for (MeasurementBookLineCard* card : panel->cards()) {
        if (card->line().description == description)
            return card;
    }
    return nullptr;
}

ComputationRow row(const QString& id, int order, const QString& description, double quantity, double price,
                   bool executed)
{
    return makeRow(id, QStringLiteral("p1"), order, quantity, price, executed, description);
}

} // namespace

class TestMeasurementBook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerFollowsTheExecutedShare()
    {
        FollowupRig rig;
        rig.insert(row("a", 1, "Walls", 10, 100, false));
        rig.insert(row("b", 2, "Walls", 4, 100, true));
        rig.open();
        auto* panel = rig.show<MeasurementBookPanel>();
        auto* header = rig.find<FilledBox>("bookHeader");
        QCOMPARE(shownText(panel, "bookTitle"), rig.tr("libretto"));
        QCOMPARE(shownText(panel, "bookPercent"), QStringLiteral("40.0%"));
        QCOMPARE(shownText(panel, "bookBudget"), rig.tr("budget") + ": " + eur("1.000,00"));
        QCOMPARE(shownText(panel, "bookExecuted"), rig.tr("executed") + ": " + eur("400,00"));
        QCOMPARE(header->fill(), QColor::fromRgba(ui::kPrimaryBlue));
        QCOMPARE(rig.find<ProgressLine>("bookProgress")->share(), 0.4);
        QCOMPARE(rig.find<ProgressLine>("bookProgress")->fillColor(), QColor::fromRgba(ui::kSuccessGreen));
        QCOMPARE(rig.find<ColouredText>("bookPercent")->color(), QColor(Qt::white));

        // 1250 executed on 1000: red band, full amber bar.
        ComputationRow more = rig.rows().state().rows.at(1);
        more.manualQuantity = 12.5;
        rig.rows().updateRow(more);
        settleWidgets();
        QCOMPARE(shownText(panel, "bookPercent"), QStringLiteral("125.0%"));
        QCOMPARE(header->fill(), QColor::fromRgba(ui::kErrorRed));
        QCOMPARE(rig.find<ProgressLine>("bookProgress")->share(), 1.0);
        QCOMPARE(rig.find<ProgressLine>("bookProgress")->fillColor(), QColor(0xFF, 0xC1, 0x07));
        QCOMPARE(rig.find<ColouredText>("bookPercent")->color(), QColor(0xFF, 0xC1, 0x07));
    }

    void linesShowTheirQuantitiesAndStatus()
    {
        FollowupRig rig;
        rig.insert(row("a", 1, "Walls", 10, 20, false));
        rig.insert(row("b", 2, "Walls", 12, 20, true));
        rig.insert(row("c", 3, "Roof", 10, 50, false));
        rig.insert(row("d", 4, "Roof", 8.5, 50, true));
        ComputationRow extra = row("e", 5, "Gate", 1, 300, true);
        extra.isExtra = true;
        rig.insert(extra);
        rig.open();
        auto* panel = rig.show<MeasurementBookPanel>();
        QCOMPARE(panel->cards().size(), 3);

        MeasurementBookLineCard* walls = cardOf(panel, "Walls");
        QCOMPARE(shownText(walls, "lineBudget"), rig.tr("budget") + ": 10,00");
        QCOMPARE(shownText(walls, "lineExecuted"), rig.tr("executed") + ": 12,00");
        QCOMPARE(shownText(walls, "linePercent"), QStringLiteral("120%"));
        QVERIFY(walls->findChild<QLabel*>("lineWarning"));
        QCOMPARE(walls->border(), std::optional(QColor::fromRgba(ui::kErrorRed)));
        QCOMPARE(walls->accessibleName(), QStringLiteral("Walls, 120% complete, over budget"));
        QCOMPARE(walls->findChild<ProgressLine*>("lineProgress")->fillColor(), QColor::fromRgba(ui::kErrorRed));
        QCOMPARE(walls->findChild<ColouredText*>("linePercent")->color(), QColor::fromRgba(ui::kErrorRed));
        QCOMPARE(walls->findChild<ColouredText*>("lineExecuted")->color(), QColor::fromRgba(ui::kErrorRed));
        QVERIFY(!walls->findChild<QWidget*>("lineBadge"));
        QCOMPARE(walls->findChild<QToolButton*>("lineCopy")->toolTip(), rig.tr("importBOQ"));
        QCOMPARE(walls->findChild<QToolButton*>("lineDelete")->toolTip(), rig.tr("delete"));
        QCOMPARE(walls->findChild<QPushButton*>("lineAdd")->text(), rig.tr("addEmptyRow"));

        MeasurementBookLineCard* roof = cardOf(panel, "Roof");
        QCOMPARE(shownText(roof, "linePercent"), QStringLiteral("85%"));
        QCOMPARE(roof->findChild<ProgressLine*>("lineProgress")->fillColor(), QColor::fromRgba(ui::kDeepOrange));
        QCOMPARE(roof->findChild<ColouredText*>("linePercent")->color(), QColor::fromRgba(ui::kDeepOrange));
        QCOMPARE(roof->findChild<ColouredText*>("lineExecuted")->color(), ui::secondaryTextColor());
        QCOMPARE(roof->border(), std::optional(outlineColor()));
        QVERIFY(!roof->findChild<QLabel*>("lineWarning"));
        QCOMPARE(roof->accessibleName(), QStringLiteral("Roof, 85% complete"));

        // Executed only: 999 %, orange, a new price, not over budget.
        MeasurementBookLineCard* gate = cardOf(panel, "Gate");
        QCOMPARE(shownText(gate, "linePercent"), QStringLiteral("999%"));
        QVERIFY(gate->findChild<QWidget*>("lineBadge"));
        QCOMPARE(gate->findChild<ProgressLine*>("lineProgress")->fillColor(), QColor::fromRgba(ui::kDeepOrange));
        QVERIFY(!gate->findChild<QLabel*>("lineWarning"));

        // The search keeps the lines whose description holds the text.
        QTest::keyClicks(rig.find<QLineEdit>("bookSearch"), "OO");
        settleWidgets();
        QCOMPARE(panel->cards().size(), 1);
        QVERIFY(cardOf(panel, "Roof"));
        QTest::keyClicks(rig.find<QLineEdit>("bookSearch"), "zz");
        settleWidgets();
        QVERIFY(panel->cards().isEmpty());
        QCOMPARE(rig.find<QLabel>("bookEmpty")->text(), rig.tr("noComputationRows"));
    }

    void addRecordsAnExecutedRowUndoneInOneStep()
    {
        FollowupRig rig;
        rig.insert(row("a", 1, "Walls", 10, 20, false));
        rig.open();
        auto* panel = rig.show<MeasurementBookPanel>();
        QVERIFY(!rig.rows().state().canUndo);

        rig.store.clock->advanceMs(5000);
        FollowupRig::click(cardOf(panel, "Walls"), "lineAdd");
        const QList<ComputationRow>& shown = rig.rows().state().rows;
        QCOMPARE(shown.size(), 2);
        const ComputationRow added = shown.last();
        QVERIFY(added.isAccounting);
        QCOMPARE(added.description, QStringLiteral("Walls"));
        QCOMPARE(added.unitPrice, 20.0);
        QCOMPARE(added.measurementDate, std::optional(rig.store.clock->now()));
        QCOMPARE(added.category, CategoryType::newConstruction);
        QCOMPARE(rig.snack(), rig.tr("added").replace("{name}", "Walls"));
        QCOMPARE(rig.snackMs(), 1000);
        QCOMPARE(rig.liveRows("is_accounting = 1"), 1);
        QCOMPARE(shownText(cardOf(panel, "Walls"), "lineExecuted"), rig.tr("executed") + ": 1,00");

        // One undo takes the row away whole: no estimate row is left behind.
        rig.rows().undo();
        settleWidgets();
        QCOMPARE(rig.rows().state().rows.size(), 1);
        QVERIFY(!rig.rows().state().canUndo);
        QCOMPARE(rig.liveRows(), 1);
        QCOMPARE(rig.liveRows("is_accounting = 0"), 1);
        QCOMPARE(shownText(cardOf(panel, "Walls"), "lineExecuted"), rig.tr("executed") + ": 0,00");

        rig.rows().redo();
        settleWidgets();
        QCOMPARE(rig.rows().state().rows.last(), added);
        QCOMPARE(rig.liveRows("is_accounting = 1"), 1);
    }

    void copyTakesTheFirstEstimateRowsMeasurement()
    {
        FollowupRig rig;
        ComputationRow first = row("a", 1, "Walls", 0, 20, false);
        first.manualQuantity.reset();
        first.category = CategoryType::renovation;
        first.length = 4;
        first.width = 2.5;
        first.multiplier = 3;
        first.sectionName = QStringLiteral("Façades");
        first.customNote = QStringLiteral("north side");
        first.rowUnitType = UnitType::m2;
        first.notes = QStringLiteral("not copied");
        rig.insert(first);
        rig.insert(row("b", 2, "Walls", 7, 99, false));
        rig.insert(row("c", 3, "Gate", 1, 300, true));
        rig.open();
        auto* panel = rig.show<MeasurementBookPanel>();

        FollowupRig::click(cardOf(panel, "Walls"), "lineCopy");
        const ComputationRow copy = rig.rows().state().rows.last();
        QVERIFY(copy.isAccounting);
        QCOMPARE(copy.category, CategoryType::renovation);
        QCOMPARE(copy.unitPrice, 20.0);
        QCOMPARE(copy.length, std::optional(4.0));
        QCOMPARE(copy.width, std::optional(2.5));
        QCOMPARE(copy.multiplier, 3.0);
        QCOMPARE(copy.sectionName, QStringLiteral("Façades"));
        QCOMPARE(copy.customNote, std::optional<QString>("north side"));
        QCOMPARE(copy.notes, QString());
        QCOMPARE(copy.measurementDate, std::optional(rig.store.clock->now()));
        const ComputationRow stored = ComputationRowRecord::fromMap(
            rig.store.db().query("SELECT * FROM computation_rows WHERE row_id = ?", {copy.id}).front()).toRow();
        QCOMPARE(stored, copy);

        // A line without estimate rows has nothing to copy.
        const qsizetype before = rig.rows().state().rows.size();
        FollowupRig::click(cardOf(panel, "Gate"), "lineCopy");
        QCOMPARE(rig.rows().state().rows.size(), before);
    }

    void aRefusedAddMarksNoOtherRow()
    {
        FollowupRig rig;
        rig.insert(row("a", 1, "Walls", 10, 20, false));
        rig.open();
        auto* panel = rig.show<MeasurementBookPanel>();
        rig.store.failWritesTo("computation_rows");
        FollowupRig::click(cardOf(panel, "Walls"), "lineAdd");
        QVERIFY(rig.rows().state().error);
        QCOMPARE(rig.rows().state().rows.size(), 1);
        QVERIFY(!rig.rows().state().rows.first().isAccounting); // the last row stays an estimate row
        QVERIFY(!rig.rows().state().canUndo);
        QVERIFY(rig.snack().isEmpty());
        QCOMPARE(rig.liveRows("is_accounting = 1"), 0);
    }

    void deleteRemovesOnlyTheExecutedRowsAfterConfirming()
    {
        FollowupRig rig;
        rig.insert(row("a", 1, "Walls", 5, 20, false));
        rig.insert(row("b", 2, "Walls", 5, 20, false));
        rig.insert(row("c", 3, "Walls", 1, 20, true));
        rig.insert(row("d", 4, "Walls", 2, 20, true));
        rig.insert(row("e", 5, "Walls", 3, 20, true));
        rig.insert(row("f", 6, "Roof", 3, 20, true));
        rig.open();
        auto* panel = rig.show<MeasurementBookPanel>();

        // Cancel keeps everything.
        FollowupRig::click(cardOf(panel, "Walls"), "lineDelete");
        QVERIFY(rig.dialog());
        QCOMPARE(shownText(rig.dialog(), "dialogTitle"), rig.tr("deleteItem"));
        QCOMPARE(shownText(rig.dialog(), "dialogText"), rig.tr("deleteItemConfirm").replace("{name}", "Walls"));
        FollowupRig::click(rig.dialog(), "dialogCancel");
        QCOMPARE(rig.rows().state().rows.size(), 6);

        FollowupRig::click(cardOf(panel, "Walls"), "lineDelete");
        FollowupRig::click(rig.dialog(), "dialogConfirm");
        QCOMPARE(rig.rows().state().rows.size(), 3);
        QCOMPARE(rig.liveRows("is_accounting = 1"), 1); // Roof's
        QCOMPARE(rig.liveRows("is_accounting = 0"), 2);
        QCOMPARE(rig.snack(), rig.tr("delete") + ": Walls (3)");
        QCOMPARE(rig.snackMs(), 2000);
        QCOMPARE(shownText(cardOf(panel, "Walls"), "lineExecuted"), rig.tr("executed") + ": 0,00");
    }

    void opensAsAPageOnNarrowWindows()
    {
        FollowupRig rig;
        rig.open();
        ui::Navigator navigator(&rig.window);
        rig.window.layout()->addWidget(&navigator);
        auto* home = new QLabel("home");
        navigator.push(ui::fadeThroughRoute([home] { return home; }));
        rig.window.show();
        settleWidgets();
        QVERIFY(workspaceSectionBuilders(rig.store.container).openMeasurementBookPage(rig.store.container, home));
        settleWidgets();
        QCOMPARE(navigator.topPage()->objectName(), QStringLiteral("measurementBookPage"));
        QVERIFY(navigator.topPage()->findChild<MeasurementBookPanel*>());
        QVERIFY(!openMeasurementBookPage(rig.store.container, nullptr));
    }
};

QTEST_MAIN(TestMeasurementBook)
#include "tst_measurement_book.moc"
