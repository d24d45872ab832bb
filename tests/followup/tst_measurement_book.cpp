// The measurement book driven offscreen over the real rows holder: the
// header and the lines as the user reads them, and the executed rows its
// buttons record or remove, each undone in one step.

#include "boq/row_editor.h"
#include "core/format.h"
#include "followup/measurement_book_panel.h"
#include "pricing/margin_tax_bar.h"
#include "store/billing/billing_notifiers.h"
#include "projects/workspace_state.h"
#include "tests/followup/followup_rig.h"
#include "tests/followup/row_figures.h"

#include "core/ui/colors.h"
#include "core/ui/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace qd;
using namespace qd::test;

namespace {

// Cards are rebuilt when the rows change, so tests look a card up again after an edit instead of
// keeping the old pointer. Null means no card on show has this description, for example because
// the search hides it.
MeasurementBookLineCard* cardOf(MeasurementBookPanel* panel, const QString& description)
{
    for (MeasurementBookLineCard* card : panel->cards()) {
        if (card->line().description == description)
            return card;
    }
    return nullptr;
}

// The description comes before quantity and price here, unlike in makeRow. Each row belongs to
// project p1, the project the panel is tested with.
ComputationRow row(const QString& id, int order, const QString& description, double quantity, double price,
                   bool executed)
{
    return makeRow(id, QStringLiteral("p1"), order, quantity, price, executed, description);
}

// An executed row measured on that day of March 2026.
ComputationRow measured(const QString& id, int order, const QString& description, double quantity, double price,
                        int day)
{
    ComputationRow r = row(id, order, description, quantity, price, true);
    // Ten in the morning local time keeps the printed day equal to the given one, and it places
    // the row after midnight of that day, which matters where a billing period ends on the same
    // date.
    r.measurementDate = QDateTime(QDate(2026, 3, day), QTime(10, 0), Qt::LocalTime);
    return r;
}

QList<QWidget*> executedLines(const QWidget* card)
{
    // findChildren follows the object tree, not the screen, so the rows are sorted by their
    // vertical position. The layout must have settled first, or the positions say nothing.
    QList<QWidget*> lines = card->findChildren<QWidget*>(QStringLiteral("executedRow"));
    std::sort(lines.begin(), lines.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return lines;
}

// Types into the open editor's quantity field as the user does.
void typeQuantity(RowEditor* editor, const QString& text)
{
    auto* field = editor->findChild<QLineEdit*>(QStringLiteral("quantityField"));
    QVERIFY(field && field->isVisibleTo(editor));
    // Real key presses are sent instead of calling setText, which would not emit textEdited and
    // would write even into a read-only field. The billed row's test depends on the field itself
    // refusing the keys.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    settleWidgets();
}

} // namespace

// Every test has its own rig, so no rows, undo steps or messages carry over. Rows are inserted
// before rig.open(), then the panel is shown; later changes go through the rows holder or the
// buttons, and settleWidgets() lets the widgets catch up before they are read again. Widgets are
// found by object name, so renaming one breaks these tests.
class TestMeasurementBook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The header compares money over the whole project, not quantities of one line: 4 × 100
    // executed on 10 × 100 budgeted is 40.0 %. The second half pushes the same project over its
    // budget to see every coloured part turn together.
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
        // The bar takes a fraction from 0 to 1, while the text beside it shows a percent.
        QCOMPARE(rig.find<ProgressLine>("bookProgress")->share(), 0.4);
        QCOMPARE(rig.find<ProgressLine>("bookProgress")->fillColor(), QColor::fromRgba(ui::kSuccessGreen));
        QCOMPARE(rig.find<ColouredText>("bookPercent")->color(), QColor(Qt::white));

        // 1250 executed on 1000: red band, full amber bar.
        ComputationRow more = rig.rows().state().rows.at(1);
        // The change is made on a copy and handed to updateRow, so the panel learns of it the way
        // it would learn of a real edit. 12.5 × 100 is the 1250 executed.
        more.manualQuantity = 12.5;
        rig.rows().updateRow(more);
        settleWidgets();
        QCOMPARE(shownText(panel, "bookPercent"), QStringLiteral("125.0%"));
        QCOMPARE(header->fill(), QColor::fromRgba(ui::kErrorRed));
        // The bar stops at full width although the text goes on to 125.0 %.
        QCOMPARE(rig.find<ProgressLine>("bookProgress")->share(), 1.0);
        QCOMPARE(rig.find<ProgressLine>("bookProgress")->fillColor(), QColor(0xFF, 0xC1, 0x07));
        QCOMPARE(rig.find<ColouredText>("bookPercent")->color(), QColor(0xFF, 0xC1, 0x07));
    }

    // Three lines cover the three looks of a card: Walls with 12 of 10 is over budget, Roof with
    // 8.5 of 10 is nearly done, and Gate has an executed row but no estimate.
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
        // The border is an optional colour, so the expected value is wrapped in an optional as
        // well for QCOMPARE to accept it.
        QCOMPARE(walls->border(), std::optional(QColor::fromRgba(ui::kErrorRed)));
        QCOMPARE(walls->accessibleName(), QStringLiteral("Walls, 120% complete, over budget"));
        QCOMPARE(walls->findChild<ProgressLine*>("lineProgress")->fillColor(), QColor::fromRgba(ui::kErrorRed));
        QCOMPARE(walls->findChild<ColouredText*>("linePercent")->color(), QColor::fromRgba(ui::kErrorRed));
        QCOMPARE(walls->findChild<ColouredText*>("lineExecuted")->color(), QColor::fromRgba(ui::kErrorRed));
        // The badge marks a new price. Going over budget is a different matter and must not bring
        // it up.
        QVERIFY(!walls->findChild<QWidget*>("lineBadge"));
        QCOMPARE(walls->findChild<QToolButton*>("lineCopy")->toolTip(), rig.tr("importBOQ"));
        QCOMPARE(walls->findChild<QToolButton*>("lineDelete")->toolTip(), rig.tr("delete"));
        QCOMPARE(walls->findChild<QPushButton*>("lineAdd")->text(), rig.tr("addEmptyRow"));

        MeasurementBookLineCard* roof = cardOf(panel, "Roof");
        QCOMPARE(shownText(roof, "linePercent"), QStringLiteral("85%"));
        QCOMPARE(roof->findChild<ProgressLine*>("lineProgress")->fillColor(), QColor::fromRgba(ui::kDeepOrange));
        QCOMPARE(roof->findChild<ColouredText*>("linePercent")->color(), QColor::fromRgba(ui::kDeepOrange));
        // The executed quantity takes the alarm colour only when the line is over budget. Nearly
        // done colours the percent and the bar but leaves this text in the ordinary secondary
        // colour.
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
        // Key clicks add to what the field already holds, so the search text is now "OOzz", which
        // matches no line.
        QTest::keyClicks(rig.find<QLineEdit>("bookSearch"), "zz");
        settleWidgets();
        QVERIFY(panel->cards().isEmpty());
        QCOMPARE(rig.find<QLabel>("bookEmpty")->text(), rig.tr("noComputationRows"));
    }

    // Adding goes through three states that must agree: the rows in memory, the rows stored in the
    // database and the figures on the card. Each is checked after the add and after the undo, and
    // the first two again after the redo.
    void addRecordsAnExecutedRowUndoneInOneStep()
    {
        FollowupRig rig;
        rig.insert(row("a", 1, "Walls", 10, 20, false));
        rig.open();
        auto* panel = rig.show<MeasurementBookPanel>();
        // Rows inserted by the rig leave nothing to undo, so whatever can be undone later comes
        // from the button alone.
        QVERIFY(!rig.rows().state().canUndo);

        // Moving the clock on keeps the time of the click apart from the time of the setup; a date
        // stamped too early would then differ from now().
        rig.store.clock->advanceMs(5000);
        FollowupRig::click(cardOf(panel, "Walls"), "lineAdd");
        const QList<ComputationRow>& shown = rig.rows().state().rows;
        QCOMPARE(shown.size(), 2);
        // A copy is taken because undo and redo change the list it comes from, and the redone row
        // is compared with it at the end.
        const ComputationRow added = shown.last();
        QVERIFY(added.isAccounting);
        QCOMPARE(added.description, QStringLiteral("Walls"));
        QCOMPARE(added.unitPrice, 20.0);
        QCOMPARE(added.measurementDate, std::optional(rig.store.clock->now()));
        QCOMPARE(added.category, CategoryType::newConstruction);
        QCOMPARE(rig.snack(), rig.tr("added").replace("{name}", "Walls"));
        QCOMPARE(rig.snackMs(), 1000);
        QCOMPARE(rig.liveRows("is_accounting = 1"), 1);
        // Nothing has been measured yet, but a row without quantity or dimensions counts as 1 by
        // its formula, so the card already shows 1,00.
        QCOMPARE(shownText(cardOf(panel, "Walls"), "lineExecuted"), rig.tr("executed") + ": 1,00");

        // One undo takes the row away whole: no estimate row is left behind.
        rig.rows().undo();
        settleWidgets();
        QCOMPARE(rig.rows().state().rows.size(), 1);
        // Nothing is left to undo after a single step. Had the add been stored as one step and the
        // executed mark as another, this would still be true and an unmarked row would remain.
        QVERIFY(!rig.rows().state().canUndo);
        QCOMPARE(rig.liveRows(), 1);
        QCOMPARE(rig.liveRows("is_accounting = 0"), 1);
        QCOMPARE(shownText(cardOf(panel, "Walls"), "lineExecuted"), rig.tr("executed") + ": 0,00");

        rig.rows().redo();
        settleWidgets();
        // Redo brings back the very same row, with its id and measurement date, rather than
        // recording a new one.
        QCOMPARE(rig.rows().state().rows.last(), added);
        QCOMPARE(rig.liveRows("is_accounting = 1"), 1);
    }

    // The copy carries over what describes and measures the work: category, price, dimensions,
    // multiplier, section and custom note. The general notes stay behind, and the date is the
    // moment of the click, not one taken from the source.
    void copyTakesTheFirstEstimateRowsMeasurement()
    {
        FollowupRig rig;
        ComputationRow first = row("a", 1, "Walls", 0, 20, false);
        // Without a manual quantity the row is measured by its dimensions, so the copy has to
        // bring length, width and multiplier along to measure the same.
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
        // A second estimate row with another quantity and the price 99 shows which row is the
        // source: the copy must cost 20, as the first one does.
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
        // The row is read back from the database and compared whole with the one in memory, so a
        // field that is set but never stored would show up here.
        const ComputationRow stored = ComputationRowRecord::fromMap(
            rig.store.db().query("SELECT * FROM computation_rows WHERE row_id = ?", {copy.id}).front()).toRow();
        QCOMPARE(stored, copy);

        // A line without estimate rows has nothing to copy.
        const qsizetype before = rig.rows().state().rows.size();
        // Gate has only an executed row. The click must leave the row count as it was instead of
        // adding an empty row or copying the executed one.
        FollowupRig::click(cardOf(panel, "Gate"), "lineCopy");
        QCOMPARE(rig.rows().state().rows.size(), before);
    }

    // Suppose the button added a row and then marked the last row as executed. With the add
    // refused, the last row would be the Walls estimate, and it would wrongly turn into executed
    // work.
    void aRefusedAddMarksNoOtherRow()
    {
        FollowupRig rig;
        rig.insert(row("a", 1, "Walls", 10, 20, false));
        rig.open();
        auto* panel = rig.show<MeasurementBookPanel>();
        // Writes start to fail only now, after the rows are in and the panel is open, so the click
        // is the first thing to meet the failure.
        rig.store.failWritesTo("computation_rows");
        FollowupRig::click(cardOf(panel, "Walls"), "lineAdd");
        QVERIFY(rig.rows().state().error);
        QCOMPARE(rig.rows().state().rows.size(), 1);
        QVERIFY(!rig.rows().state().rows.first().isAccounting); // the last row stays an estimate row
        QVERIFY(!rig.rows().state().canUndo);
        // The message that a row was added must not appear when nothing was stored; the error in
        // the rows' state is what reports the failure.
        QVERIFY(rig.snack().isEmpty());
        QCOMPARE(rig.liveRows("is_accounting = 1"), 0);
    }

    // Walls has two estimate and three executed rows, Roof one executed row. Confirming must take
    // c, d and e alone, which leaves 6 - 3 = 3 rows and keeps both the budget of Walls and the
    // work done on Roof.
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
        // All six rows are still there, so opening the question removes nothing by itself.
        QCOMPARE(rig.rows().state().rows.size(), 6);

        FollowupRig::click(cardOf(panel, "Walls"), "lineDelete");
        FollowupRig::click(rig.dialog(), "dialogConfirm");
        QCOMPARE(rig.rows().state().rows.size(), 3);
        QCOMPARE(rig.liveRows("is_accounting = 1"), 1); // Roof's
        QCOMPARE(rig.liveRows("is_accounting = 0"), 2);
        // The number in brackets counts the rows removed, not the quantity they measured, which
        // was 1 + 2 + 3 = 6.
        QCOMPARE(rig.snack(), rig.tr("delete") + ": Walls (3)");
        QCOMPARE(rig.snackMs(), 2000);
        QCOMPARE(shownText(cardOf(panel, "Walls"), "lineExecuted"), rig.tr("executed") + ": 0,00");
    }

    // Each line's limits as the user reads them: quantities typed as a
    // user types them, judged on the figures the card prints.
    void limitsOnTheDecimalFigures_data()
    {
        QTest::addColumn<QStringList>("estimate");
        QTest::addColumn<QStringList>("executed");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("over");
        QTest::addColumn<QRgb>("colour");
        // The expected colour is that of the line's percent. The header has its own two columns
        // because it prints one decimal where the line prints none, and it is either red or blue.
        QTest::addColumn<QString>("headerPercent");
        QTest::addColumn<bool>("headerRed");
        const QRgb green = ui::kSuccessGreen;
        const QRgb orange = ui::kDeepOrange;
        const QRgb red = ui::kErrorRed;
        QTest::newRow("3,3 executed as 1,1 + 2,2 is all of it")
            << QStringList{"3,3"} << QStringList{"1,1", "2,2"} << "100%" << false << orange << "100.0%" << false;
        QTest::newRow("8 of 10 is 80 %, not above it")
            << QStringList{"10"} << QStringList{"8"} << "80%" << false << green << "80.0%" << false;
        // Limits on the decimal figures, never on their texts: 80,4 % shows
        // "80%" and is above 80; 10,004 prints as 10,00 and is over 10.
        QTest::newRow("8,04 of 10 shows 80 % and is above 80")
            << QStringList{"10"} << QStringList{"8,04"} << "80%" << false << orange << "80.4%" << false;
        // 80.5 rounds away from zero to 81 on the card, while the header keeps the 80.5.
        QTest::newRow("8,05 of 10 shows 81 %") << QStringList{"10"} << QStringList{"8,05"} << "81%" << false << orange
                                               << "80.5%" << false;
        // 10.004 of 10 is 100.04 %, so card and header both round it to a plain hundred and still
        // both turn red.
        QTest::newRow("10,004 of 10 prints as 10,00 and is over")
            << QStringList{"10"} << QStringList{"10,004"} << "100%" << true << red << "100.0%" << true;
        // The line drops the decimal and reads 100 %, while the header shows 100.1 %. Both judge
        // the same 100.1.
        QTest::newRow("10,01 of 10 is over") << QStringList{"10"} << QStringList{"10,01"} << "100%" << true << red
                                             << "100.1%" << true;
        // Here the binary noise sits on the budget's side, since 0.1 + 0.2 gives
        // 0.30000000000000004. The line must still read as fully done.
        QTest::newRow("estimate in two rows, 0,1 + 0,2 against 0,3")
            << QStringList{"0,1", "0,2"} << QStringList{"0,3"} << "100%" << false << orange << "100.0%" << false;
    }
    void limitsOnTheDecimalFigures()
    {
        QFETCH(QStringList, estimate);
        QFETCH(QStringList, executed);
        QFETCH(QString, percent);
        QFETCH(bool, over);
        QFETCH(QRgb, colour);
        QFETCH(QString, headerPercent);
        QFETCH(bool, headerRed);
        FollowupRig rig;
        // The counter runs on through both loops, so each row has its own order and the executed
        // rows come after the estimate rows.
        int order = 0;
        for (const QString& typed : estimate) {
            ++order;
            // parseNumber reads the figure with its decimal comma, as a user types it. The same
            // price of 10 on each row makes the header's share of money equal to the line's share
            // of quantity.
            rig.insert(row(QStringLiteral("e%1").arg(order), order, "Walls", *parseNumber(typed), 10, false));
        }
        for (const QString& typed : executed) {
            ++order;
            rig.insert(measured(QStringLiteral("x%1").arg(order), order, "Walls", *parseNumber(typed), 10, 2));
        }
        rig.open();
        auto* panel = rig.show<MeasurementBookPanel>();
        MeasurementBookLineCard* walls = cardOf(panel, "Walls");
        QVERIFY(walls);
        QCOMPARE(shownText(walls, "linePercent"), percent);
        QCOMPARE(walls->findChild<ColouredText*>("linePercent")->color(), QColor::fromRgba(colour));
        QCOMPARE(walls->findChild<QLabel*>("lineWarning") != nullptr, over);
        QCOMPARE(walls->accessibleName(), "Walls, " + percent + " complete" + (over ? ", over budget" : ""));
        QCOMPARE(walls->border(), std::optional(over ? QColor::fromRgba(ui::kErrorRed) : outlineColor()));
        QCOMPARE(shownText(panel, "bookPercent"), headerPercent);
        QCOMPARE(rig.find<FilledBox>("bookHeader")->fill(),
                 QColor::fromRgba(headerRed ? ui::kErrorRed : ui::kPrimaryBlue));
    }

    // Follows one executed row from the list on the card to its editor, into the store and back by
    // undo, with the card and the editor both checked on the way.
    void executedRowsAreListedAndOpenInTheRowEditor()
    {
        FollowupRig rig;
        rig.insert(row("a", 1, "Walls", 10, 20, false));
        rig.insert(measured("x1", 2, "Walls", 4, 20, 2));
        rig.insert(measured("x2", 3, "Walls", 2, 20, 9));
        rig.insert(measured("x3", 4, "Roof", 1, 50, 9));
        rig.open();
        // The sheet is checked against the window's edges further down, so the window needs a
        // known size.
        rig.window.resize(1280, 720);
        auto* panel = rig.show<MeasurementBookPanel>();
        QVERIFY(!rig.rows().state().canUndo);

        MeasurementBookLineCard* walls = cardOf(panel, "Walls");
        const QList<QWidget*> lines = executedLines(walls);
        QCOMPARE(lines.size(), 2);
        // The leading number is the row's place among the executed rows of this line, not its
        // order in the project: x1 has order 2 and is shown as 1.
        QCOMPARE(shownText(lines.at(0), "executedRowDate"), QStringLiteral("1. 02/03/2026"));
        QCOMPARE(shownText(lines.at(0), "executedRowQuantity"), QStringLiteral("4,00 m²"));
        QCOMPARE(shownText(lines.at(1), "executedRowDate"), QStringLiteral("2. 09/03/2026"));
        QCOMPARE(lines.at(1)->findChild<QToolButton*>("executedRowOpen")->toolTip(), rig.tr("openAction"));
        QCOMPARE(executedLines(cardOf(panel, "Roof")).size(), 1);

        // The second one opens in the row editor, over the window, scrolling
        // inside it.
        FollowupRig::click(lines.at(1), "executedRowOpen");
        RowEditor* editor = panel->openEditor();
        QVERIFY(editor);
        QVERIFY(rig.dialog());
        QCOMPARE(editor->rowId(), QStringLiteral("x2"));
        // The badge repeats the number from the list, 2, although the row's order in the project
        // is 3.
        QCOMPARE(shownText(editor, "rowNumberBadge"), QStringLiteral("2"));
        QCOMPARE(shownText(rig.dialog(), "executedSheetTitle"), rig.tr("executed") + " · 09/03/2026");
        auto* scroll = rig.dialog()->findChild<QScrollArea*>("executedSheetScroll");
        // The editor itself is the scroll area's content, so a long editor scrolls within the
        // sheet while the sheet stays inside the window.
        QVERIFY(scroll && scroll->widget() == editor);
        QWidget* sheet = rig.dialog()->findChild<QWidget*>("executedRowSheet");
        QVERIFY(sheet->geometry().bottom() < rig.window.height());
        QVERIFY(sheet->width() <= rig.window.width());
        QVERIFY(!editor->findChild<QPushButton*>("duplicateButton")->isVisibleTo(editor));

        // A measured quantity goes through the rows holder into the store
        // and the book, and one undo takes it back.
        typeQuantity(editor, "3,5");
        // The pointer leads into the holder's rows, so it is used up before the undo below changes
        // them.
        const ComputationRow* x2 = nullptr;
        for (const ComputationRow& r : rig.rows().state().rows)
            if (r.id == "x2")
                x2 = &r;
        QVERIFY(x2);
        QCOMPARE(x2->manualQuantity, std::optional(3.5));
        QVERIFY(x2->isAccounting);
        QCOMPARE(*rig.store.db()
                      .queryValue("SELECT manual_quantity FROM computation_rows WHERE row_id = 'x2'")
                      .real(),
                 3.5);
        // The edit has rebuilt the cards, so the earlier pointer must not be used again. The new
        // card shows 4 + 3.5 = 7,50.
        walls = cardOf(panel, "Walls");
        QCOMPARE(shownText(walls, "lineExecuted"), rig.tr("executed") + ": 7,50");
        QCOMPARE(shownText(executedLines(walls).at(1), "executedRowQuantity"), QStringLiteral("3,50 m²"));
        QCOMPARE(panel->openEditor(), editor); // the editor stays while the card list is rebuilt
        // The field gives up the focus before the undo, and afterwards it shows the restored 2,00
        // rather than the typed text.
        editor->findChild<QLineEdit*>("quantityField")->clearFocus();
        rig.rows().undo();
        settleWidgets();
        QCOMPARE(shownText(cardOf(panel, "Walls"), "lineExecuted"), rig.tr("executed") + ": 6,00");
        QCOMPARE(editor->findChild<QLineEdit*>("quantityField")->text(), QStringLiteral("2,00"));

        // Close, then a click on the line itself opens it too.
        FollowupRig::click(rig.dialog(), "executedSheetClose");
        QVERIFY(!rig.dialog());
        QVERIFY(!panel->openEditor());
        QWidget* first = executedLines(cardOf(panel, "Walls")).at(0);
        // The click lands 4 px from the left edge at half height, on the row itself and away from
        // its open button.
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(4, first->height() / 2));
        settleWidgets();
        QVERIFY(panel->openEditor());
        QCOMPARE(panel->openEditor()->rowId(), QStringLiteral("x1"));

        // Only executed rows open here.
        QVERIFY(!panel->openExecutedRow("a"));
        QVERIFY(!panel->openExecutedRow("missing"));
    }

    // Deleting inside the editor asks no further question: the sheet closes at once, the store
    // loses the row, and a single undo brings it back to the store and to the card.
    void deletingFromTheEditorClosesItWithAnUndo()
    {
        FollowupRig rig;
        rig.insert(row("a", 1, "Walls", 10, 20, false));
        rig.insert(measured("x1", 2, "Walls", 4, 20, 2));
        rig.open();
        auto* panel = rig.show<MeasurementBookPanel>();
        QVERIFY(panel->openExecutedRow("x1"));
        settleWidgets();
        FollowupRig::click(panel->openEditor(), "deleteButton");
        QVERIFY(!rig.dialog());
        QCOMPARE(rig.liveRows("is_accounting = 1"), 0);
        QCOMPARE(rig.snack(), rig.tr("delete") + " : Walls");
        QVERIFY(executedLines(cardOf(panel, "Walls")).isEmpty());
        rig.rows().undo();
        settleWidgets();
        QCOMPARE(rig.liveRows("is_accounting = 1"), 1);
        QCOMPARE(executedLines(cardOf(panel, "Walls")).size(), 1);
    }

    // After SAL 1 billed the executed 2,2 of Walls, the row opens read only
    // under a line naming SAL 1: a quantity typed there changes nothing, so
    // the book and the statement keep agreeing; the line's delete keeps
    // it, and more work is recorded as a new executed row.
    void aBilledRowStaysAsItsStatementBilledIt()
    {
        FollowupRig rig;
        rig.insert(row("a", 1, "Walls", 10, 20, false));
        rig.insert(measured("x1", 2, "Walls", 2.2, 20, 2));
        rig.open();
        rig.window.resize(1280, 720);
        auto* panel = rig.show<MeasurementBookPanel>();
        // The period ends on 2 March at midnight and the row was measured at ten that morning. It
        // is billed all the same, which the amount of 2.2 × 20 = 44 shows, so the last day counts
        // as a whole.
        const std::optional<SalStatement> sal = rig.store.container.get<SalNotifier>().closePeriod(
            {"p1", QDateTime(QDate(2026, 2, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 2), QTime(0, 0)), 0, 0, {}});
        QVERIFY(sal);
        QCOMPARE(sal->currentAmount, 44.0);
        settleWidgets();
        // Billing changes no quantity: 2.2 of 10 is 22.0 % before and after the statement.
        QCOMPARE(shownText(panel, "bookPercent"), QStringLiteral("22.0%"));

        QVERIFY(panel->openExecutedRow("x1"));
        settleWidgets();
        RowEditor* editor = panel->openEditor();
        QVERIFY(editor && editor->readOnly());
        QCOMPARE(shownText(editor, "billedLine"),
                 rig.tr("billedRowLine").replace("{name}", QStringLiteral("SAL %1").arg(sal->salNumber)));
        auto* quantity = editor->findChild<QLineEdit*>(QStringLiteral("quantityField"));
        QVERIFY(quantity->isReadOnly());
        typeQuantity(editor, "3");
        // The keys were sent to a read-only field. The store is asked directly, since an unchanged
        // field alone would not show that nothing was saved.
        QCOMPARE(*rig.store.db().queryValue("SELECT manual_quantity FROM computation_rows WHERE row_id = 'x1'").real(),
                 2.2);
        QCOMPARE(shownText(panel, "bookPercent"), QStringLiteral("22.0%"));
        QVERIFY(!editor->findChild<QPushButton*>("deleteButton")->isEnabled());
        FollowupRig::click(rig.dialog(), "executedSheetClose");

        // More work: a new executed row, unbilled and editable.
        FollowupRig::click(cardOf(panel, "Walls"), "lineAdd");
        // The billed row does not lock its line: the new row opens in an editor that accepts
        // input.
        QVERIFY(panel->openEditor() && !panel->openEditor()->readOnly());
        typeQuantity(panel->openEditor(), "0,8");
        // The billed 2.2 and the new 0.8 make 3 of 10, so both rows count towards the share
        // whether billed or not.
        QCOMPARE(shownText(panel, "bookPercent"), QStringLiteral("30.0%"));
        FollowupRig::click(rig.dialog(), "executedSheetClose");

        // The line's delete removes the unbilled row and keeps the billed one.
        FollowupRig::click(cardOf(panel, "Walls"), "lineDelete");
        FollowupRig::click(rig.dialog(), "dialogConfirm");
        // One executed row is left, and the next check shows it is the one that carries a
        // statement's id.
        QCOMPARE(rig.liveRows("is_accounting = 1"), 1);
        QCOMPARE(rig.liveRows("sal_id IS NOT NULL"), 1);
        // The message gives both counts, one row removed and one kept because it is billed, so the
        // user can see why the line still has executed work.
        QCOMPARE(rig.snack(), rig.tr("delete") + ": Walls (1) · " + rig.tr("billedRowsKept").replace("{n}", "1"));
        QCOMPARE(shownText(panel, "bookPercent"), QStringLiteral("22.0%"));
        // Keeping a billed row is an expected outcome of the delete, not a failure, so no error
        // may remain in the state.
        QCOMPARE(rig.rows().state().error, std::nullopt);
    }

    // The line over a billed row is read whole at every width, in every
    // language and theme, under the sheet's title.
    void theBilledLineFitsEveryWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("dark");
        // Three widths, three languages and two themes give 18 runs, each named after its own
        // combination so a failure points to the one that broke.
        for (int width : {1280, 800, 500})
            for (LanguageType language : {LanguageType::fr, LanguageType::it, LanguageType::en})
                for (bool dark : {false, true})
                    QTest::addRow("%d %s %s", width, qPrintable(languageCode(language)), dark ? "dark" : "light")
                        << width << int(language) << dark;
    }
    void theBilledLineFitsEveryWidth()
    {
        QFETCH(int, width);
        QFETCH(int, language);
        QFETCH(bool, dark);
        FollowupRig rig(dark);
        // The language is set before the panel is built, so each text is laid out in that language
        // from the start.
        rig.get<LanguageNotifier>().setLanguage(LanguageType(language));
        rig.insert(row("a", 1, "Walls", 10, 20, false));
        ComputationRow billed = measured("x1", 2, QStringLiteral("Maçonnerie de blocs béton, y compris chaînages et linteaux"), 2.2, 20, 2);
        // Two pieces of 1.1 make the same 2.2 as the quantity. The row thus has a measurement line
        // as well, which gives the editor more to show than a bare figure.
        billed.measureLines = {{.count = 2, .length = 1.1}};
        rig.insert(billed);
        rig.open();
        rig.window.resize(width, 720);
        auto* panel = rig.show<MeasurementBookPanel>();
        QVERIFY(rig.store.container.get<SalNotifier>().closePeriod(
            {"p1", QDateTime(QDate(2026, 2, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 2), QTime(0, 0)), 0, 0, {}}));
        settleWidgets();
        QVERIFY(panel->openExecutedRow("x1"));
        settleWidgets();
        RowEditor* editor = panel->openEditor();
        auto* line = editor->findChild<QLabel*>(QStringLiteral("billedLine"));
        QVERIFY(line && line->isVisible());
        QVERIFY(line->text().contains(QStringLiteral("SAL 1")));
        // heightForWidth tells how tall the wrapped text must be at the label's present width. A
        // label lower than that would cut off its last line.
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
        // The label's position is translated into window coordinates, because its own geometry is
        // relative to its parent and says nothing about the window's edges.
        const QRect inWindow(line->mapTo(&rig.window, QPoint(0, 0)), line->size());
        QVERIFY(rig.window.rect().contains(inWindow));
        // Pictures are saved only when this variable names a directory; they play no part in
        // whether the test passes.
        const QString dir = qEnvironmentVariable("QD_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            rig.window.grab().save(QDir(dir).filePath(QStringLiteral("billed_row_%1_%2_%3.png")
                                                          .arg(width)
                                                          .arg(languageCode(LanguageType(language)), dark ? "dark" : "light")));
    }

    void addedAndCopiedRowsOpenToBeMeasured_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("add") << "lineAdd";
        QTest::newRow("copy") << "lineCopy";
    }
    // Both buttons lead straight to the measuring: the new row opens in the editor with the
    // quantity field focused, so the user can type at once.
    void addedAndCopiedRowsOpenToBeMeasured()
    {
        QFETCH(QString, button);
        FollowupRig rig;
        // The description holds an ampersand, which Qt's labels and buttons can take for a
        // shortcut mark. The card must still be found under the full text.
        rig.insert(row("a", 1, "Maçonnerie & enduits", 10, 20, false));
        rig.open();
        auto* panel = rig.show<MeasurementBookPanel>();
        FollowupRig::click(cardOf(panel, "Maçonnerie & enduits"), button);
        const ComputationRow added = rig.rows().state().rows.last();
        QVERIFY(added.isAccounting);
        RowEditor* editor = panel->openEditor();
        QVERIFY(editor);
        QCOMPARE(editor->rowId(), added.id);
        QCOMPARE(QApplication::focusWidget(), editor->findChild<QLineEdit*>("quantityField"));
        typeQuantity(editor, "2,25");
        QCOMPARE(rig.rows().state().rows.last().manualQuantity, std::optional(2.25));
        QCOMPARE(shownText(cardOf(panel, "Maçonnerie & enduits"), "lineExecuted"), rig.tr("executed") + ": 2,25");
        // The add and the measure are two steps: the first undo keeps the row.
        rig.rows().undo();
        // The first undo takes back the typed 2,25 and the second removes the row itself.
        settleWidgets();
        QCOMPARE(rig.liveRows("is_accounting = 1"), 1);
        rig.rows().undo();
        settleWidgets();
        QCOMPARE(rig.liveRows("is_accounting = 1"), 0);
        QVERIFY(!rig.dialog()); // its row is gone
    }

    // In the workspace's module panel (about 440 px) the actions take a line
    // of their own so the description keeps its width; wide, they sit beside
    // it.
    // The module pane's content at 1 280, 1 100, 1 000 and 900 px, and the
    // page of an 800- and a 500-px window.
    void longFiguresStayWholeInTheirLine_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<LanguageType>("language");
        for (int width : {568, 518, 468, 418, 800, 500})
            for (LanguageType language : {LanguageType::fr, LanguageType::it})
                QTest::addRow("%d %s", width, qPrintable(languageCode(language))) << width << language;
    }
    // Very large quantities test the layout: no figure may be cut, and the card may not grow wider
    // than the window to make room for them.
    void longFiguresStayWholeInTheirLine()
    {
        QFETCH(int, width);
        QFETCH(LanguageType, language);
        FollowupRig rig;
        rig.get<LanguageNotifier>().setLanguage(language);
        const QString text = QStringLiteral("Béton armé pour voiles, y compris coffrage et ferraillage");
        rig.insert(row("a", 1, text, 98765432109.5, 20, false));
        rig.insert(measured("x", 2, text, 12345678901234.0, 20, 2));
        rig.open();
        rig.window.resize(width, 720);
        auto* panel = rig.show<MeasurementBookPanel>();
        MeasurementBookLineCard* card = cardOf(panel, text);
        QVERIFY(card);
        const QString budget = rig.tr("budget") + QStringLiteral(": ") + formatAmount(98765432109.5);
        const QString executed = rig.tr("executed") + QStringLiteral(": ") + formatAmount(12345678901234.0);
        // Each object name is paired with the full text expected in it, and the helper returns one
        // entry per fault. The joined list goes into the failure message, so a single run shows
        // them all.
        const QStringList faults = rowFigureFaults(
            card, {{QStringLiteral("lineBudget"), budget},
                   {QStringLiteral("lineExecuted"), executed},
                   {QStringLiteral("linePercent"), card->findChild<ColouredText*>("linePercent")->text()},
                   {QStringLiteral("executedRowQuantity"), formatAmount(12345678901234.0) + QStringLiteral(" m²")}});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // The panel needs no more than its width: nothing scrolls sideways.
        QVERIFY2(card->minimumSizeHint().width() <= width,
                 qPrintable(QStringLiteral("%1 px wanted").arg(card->minimumSizeHint().width())));
        // The card's right edge is measured in window coordinates, so a card that starts further
        // right but is narrow enough by itself would still be caught.
        QVERIFY(card->mapTo(&rig.window, QPoint(card->width(), 0)).x() <= width);
        // Whole wherever the panel can hold each figure on a line of its own.
        QCOMPARE(shownText(card, "lineExecuted"), executed);
        QCOMPARE(drawnText(card->findChild<ColouredText*>("lineExecuted")), executed);
        const QString shots = qEnvironmentVariable("QD_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            for (const bool dark : {false, true}) {
                applyAppTheme(dark);
                settleWidgets();
                rig.window.grab().save(QDir(shots).filePath(QStringLiteral("%1_%2_%3_%4.png")
                                                                .arg(QStringLiteral("book"), QString::number(width), languageCode(language))
                                                                .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
            // The theme belongs to the application, not to this rig, so it is set back to light
            // before the next data row runs.
            applyAppTheme(false);
            settleWidgets();
        }
    }

    void theDescriptionKeepsItsWidthInANarrowPanel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("module panel") << 440 << false;
        QTest::newRow("narrow window") << 500 << false;
        QTest::newRow("page") << 1000 << true;
    }
    // The card chooses between two layouts by its width: at 440 and 500 the buttons move to a line
    // of their own, and at 1000 they stay beside the description.
    void theDescriptionKeepsItsWidthInANarrowPanel()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        FollowupRig rig;
        const QString text = QStringLiteral("Enduit monocouche gratté sur façades & pignons, teinte pierre");
        rig.insert(row("a", 1, text, 10, 20, false));
        rig.open();
        rig.window.resize(width, 720);
        auto* panel = rig.show<MeasurementBookPanel>();
        MeasurementBookLineCard* card = cardOf(panel, text);
        QCOMPARE(card->actionsBesideDescription(), beside);
        auto* description = card->findChild<ElidedLabel*>("lineDescription");
        // The label may shorten what it draws but keeps the full text, so the two are checked
        // separately.
        QCOMPARE(description->fullText(), text);
        // With the buttons on their own line, the description gets nearly the whole card; 40 px
        // are allowed for what surrounds it.
        if (!beside)
            QVERIFY2(description->width() >= card->width() - 40, qPrintable(QString::number(description->width())));
        // Even where the text is shortened, at least 30 characters must remain for the user to
        // tell one line from another.
        QVERIFY(description->shownText().size() >= 30);
        QWidget* add = card->findChild<QWidget*>("lineAdd");
        QVERIFY(add->isVisible());
        QVERIFY(add->mapTo(card, QPoint(add->width(), 0)).x() <= card->width());
    }

    void opensAsAPageOnNarrowWindows()
    {
        FollowupRig rig;
        rig.open();
        // The navigator is a local object parented to the rig's window. Declared after the rig, it
        // is destroyed first and leaves the window in time; in the other order the window would
        // delete an object that lives on the stack.
        ui::Navigator navigator(&rig.window);
        rig.window.layout()->addWidget(&navigator);
        auto* home = new QLabel("home");
        // A first page is pushed so that there is something to open the book from; its label then
        // serves as the starting widget for the call.
        navigator.push(ui::fadeThroughRoute([home] { return home; }));
        rig.window.show();
        settleWidgets();
        // The page is opened through the workspace's own section builders, which also checks that
        // they are wired to the measurement book.
        QVERIFY(workspaceSectionBuilders(rig.store.container).openMeasurementBookPage(rig.store.container, home));
        settleWidgets();
        QCOMPARE(navigator.topPage()->objectName(), QStringLiteral("measurementBookPage"));
        QVERIFY(navigator.topPage()->findChild<MeasurementBookPanel*>());
        // Without a widget to start from there is no navigator to find, and the call answers false
        // instead of opening anything.
        QVERIFY(!openMeasurementBookPage(rig.store.container, nullptr));
    }
};

// Unlike the tests of the plain values, these create and show widgets, so they need the full
// application object that this macro sets up.
QTEST_MAIN(TestMeasurementBook)
#include "tst_measurement_book.moc"
