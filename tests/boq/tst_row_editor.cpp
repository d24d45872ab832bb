// The row card driven offscreen over a real rows holder and database: what
// the user types is stored at once, focus reformatting, the measure-line
// table, the folds, the pickers, the breakdown and the locks.

#include "boq/measure_line_table.h"
#include "boq/panel_fold_header.h"
#include "boq/row_classification.h"
#include "boq/row_editor.h"
#include "boq/row_text.h"
#include "core/app/app_theme.h"
#include "core/format.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/page_route.h"
#include "store/project/project_config_notifier.h"
#include "store/project/project_config_repository.h"
#include "store/rows/computation_rows_notifier.h"
#include "tests/store/rows_test_fixture.h"
#include "tests/support/style_faults.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <QtTest>

#include <stdexcept>

#include "tests/support/test_support.h"

using namespace qd;
using namespace qd::test;

namespace {

// One id shared by the row, the selected project and the saved ProjectConfig. Rig needs all three
// to agree for the stored row to be the one the card opens on.
const QString kProject = QStringLiteral("p1");

// What a button or a menu entry shows: "&&" is drawn as "&", a lone "&"
// marks the shortcut letter and is not drawn.
QString shownText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Traced: "A && B" gives "A & B" and "&File" gives "File". An "&" at the very end has no
        // letter to mark and is copied as it stands.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            // i already points past the marker. A second "&" falls through to the append at the
            // end of the loop, so a pair yields exactly one.
            if (text[i] != QLatin1Char('&')) {
                out += text[i];
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

ComputationRow baseRow(const QString& id = QStringLiteral("r1"))
{
    ComputationRow row = makeRow(id, kProject, 1);
    row.description = QStringLiteral("Concrete slab");
    // The unit shows up in expected texts such as "10,00 m³" and "Σ  -12,00 m³", so changing it
    // here breaks tests that do not set it themselves.
    row.rowUnitType = UnitType::m3;
    return row;
}

// A project with one stored row, its holder, the preferences and one card.
struct Rig {
    // The order matters both ways. The preferences path, the repository and the configuration are
    // built from rows, so it comes first. window is the last object because it owns the card: it
    // is destroyed first, while the folds, translations and configuration that the card was given
    // still exist.
    RowsFixture rows;
    QString prefsPath = rows.dir.filePath(QStringLiteral("prefs.json"));
    PreferencesFile prefs{[this] { return prefsPath; }};
    std::unique_ptr<PanelFoldNotifiers> folds = std::make_unique<PanelFoldNotifiers>(prefs);
    LanguageNotifier language;
    TranslationsProvider translations{language};
    SqliteProjectConfigRepository configRepository{rows.container.get<AppDatabase>(), *rows.clock};
    LoadProjectConfig loadConfig{configRepository, [] { return QString(); }};
    SaveProjectConfig saveConfig{configRepository, *rows.clock};
    ProjectConfigNotifier config{loadConfig, saveConfig, *rows.clock};
    QWidget window;
    RowEditor* editor = nullptr;

    explicit Rig(const ComputationRow& row, double hourlyRate = 0, CurrencyType currency = CurrencyType::eur)
    {
        // With the animation factor at 0 a fold needs no waiting time: the tests look at
        // visibility right after settle().
        ui::setAnimationSpeedFactor(0.0);
        // Texts such as "Labour hours" and "Fold" are compared in English, so the language is
        // fixed before the card is built and does not depend on the machine.
        language.setLanguage(LanguageType::en);
        settle();
        ProjectConfig c;
        c.projectId = kProject;
        c.hourlyRate = hourlyRate;
        c.currency = currency;
        // The rate and the currency are saved before the card exists, so it opens with them.
        // labourTimeFollowsTheProjectRate covers a rate that changes later.
        config.save(c);
        rows.store(row);
        // The row is stored before the project is selected and its rows are loaded. The card below
        // takes rows.value(0), which would be a default-built row if the holder had nothing
        // loaded.
        rows.project().update(kProject);
        holder().loadRows();
        settle();
        window.resize(760, 1400);
        editor = new RowEditor(holder().state().rows.value(0), 1, currency,
                               RowEditorServices{translations, *folds, &config}, &window);
        editor->setGeometry(0, 0, 760, 1400);
        // This connects the card to the store: typed changes go to the holder, and the holder's
        // rows come back to the card. A card left unbound, as in
        // priceTypingUpdatesFiguresBeforeStore, updates its own figures but writes nothing.
        bindRowEditor(*editor, holder());
        window.show();
        // Keyboard focus reaches a widget only in the active window, and many of these tests
        // depend on what gaining or losing the focus does.
        QApplication::setActiveWindow(&window);
        settle();
    }

    ComputationRowsNotifier& holder() { return rows.container.get<ComputationRowsNotifier>(); }
    // Reads the row back through the fixture by the card's row id, not from the holder's state, so
    // a comparison with it proves that the edit was written.
    ComputationRow stored() { return rows.storedRow(editor->rowId()); }

    template <typename T = QWidget>
    T* find(const char* name) const
    {
        // A wrong object name gives null. Callers that use the result directly then crash, and
        // this warning is what tells which name was missing.
        T* w = editor->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qWarning("no child named %s", name);
        return w;
    }
    QString text(const char* name) const
    {
        auto* l = find<QLabel>(name);
        return l ? l->text() : QStringLiteral("<missing>");
    }
    bool shown(const char* name) const
    {
        auto* w = find(name);
        // isVisibleTo() asks whether the widget would show if the card did, so a widget inside a
        // folded part counts as hidden even when it was not hidden itself.
        return w && w->isVisibleTo(editor);
    }
    MeasureLineTable* table() const { return find<MeasureLineTable>("measureTable"); }
    QModelIndex cell(int row, int column) const { return table()->model()->index(row, column); }
    QString cellShown(int row, int column) const { return cell(row, column).data(Qt::DisplayRole).toString(); }

    // Enters a cell of the table as a click would, answering its editor.
    QLineEdit* enterCell(int row, int column)
    {
        table()->setFocus();
        table()->setCurrentIndex(cell(row, column));
        // Making the cell current may already open its editor, so edit() is called only when it
        // did not. A cell that takes no editing ends up without an index widget, and the function
        // returns null.
        if (!table()->indexWidget(cell(row, column)))
            table()->edit(cell(row, column));
        settle();
        auto* edit = qobject_cast<QLineEdit*>(table()->indexWidget(cell(row, column)));
        if (edit)
            edit->setFocus();
        return edit;
    }
    void typeInCell(int row, int column, const QString& text)
    {
        QLineEdit* edit = enterCell(row, column);
        QVERIFY(edit);
        // Clearing first and then sending single keys makes the card see each intermediate text,
        // as with a real user. An empty text leaves the cell cleared, which
        // densityPresetsAndClearing uses. A failed QVERIFY ends this helper, but by default not
        // the test that called it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Moves the focus out of the table (the cell editor closes).
    void leaveTable()
    {
        find<QPlainTextEdit>("descriptionField")->setFocus();
        settle();
    }
    void typeInto(const char* name, const QString& text)
    {
        auto* edit = find<QLineEdit>(name);
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    void pickAddLine(CalcMode mode)
    {
        auto* menu = find<QMenu>("addLineMenu");
        QVERIFY(menu);
        for (QAction* a : menu->actions()) {
            // The menu entries carry their CalcMode as an int, so the entry is found without
            // depending on its translated text or its position.
            if (a->data().toInt() == int(mode)) {
                a->trigger();
                settle();
                return;
            }
        }
        QFAIL("no such formula in the add menu");
    }
    QMenu* openMenu(const char* name)
    {
        auto* menu = editor->findChild<QMenu*>(QString::fromLatin1(name));
        // Emitting the signal runs whatever is connected to the opening of the menu, without
        // putting a popup on screen that would take the focus.
        if (menu)
            Q_EMIT menu->aboutToShow();
        return menu;
    }
    static void pick(QMenu* menu, const QString& value)
    {
        for (QAction* a : menu->actions()) {
            // Disabled entries are passed over. An empty value matches the first enabled entry
            // without data, which the tests use for "no phase filter" and "no category".
            if (a->isEnabled() && a->data().toString() == value) {
                a->trigger();
                settle();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no entry ") + value));
    }
    // The popup menu the table opened last (formula or density).
    static QMenu* popup(const char* name)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The visibility test matters because a menu closed earlier may still exist under the
            // same object name.
            if (auto* m = qobject_cast<QMenu*>(w); m && m->objectName() == QLatin1String(name) && m->isVisible())
                return m;
        }
        return nullptr;
    }
    void clickCell(int row, int column, QPoint offset = {})
    {
        const QRect r = table()->visualRect(cell(row, column));
        // A null offset, including an explicit (0, 0), means the middle of the cell; other offsets
        // count from its top left corner. The click goes to the viewport because that is the
        // widget in which a table shows its cells.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
                          offset.isNull() ? r.center() : r.topLeft() + offset);
        settle();
    }
};

} // namespace

class TestRowEditor : public QObject {
    Q_OBJECT

private slots:
    // The table narrows to its card: every column, each line's quantity
    // whole and its delete button without a sideways scroll; where even
    // narrowed columns do not hold a line, its quantity and delete button
    // go on a second row under it.
    void measureTableFitsTheCard_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("weighed");
        QTest::addColumn<bool>("twoLine");
        // Of these six, the weighed rows at 500 and 470 need the second row: they have the density
        // column to fit in as well, and their figures are much longer.
        QTest::newRow("760, by volume") << 760 << false << false;
        QTest::newRow("760, weighed") << 760 << true << false;
        QTest::newRow("side panel at 1280, by volume") << 500 << false << false;
        QTest::newRow("side panel at 1280, weighed") << 500 << true << true;
        QTest::newRow("sheet at 500, by volume") << 470 << false << false;
        QTest::newRow("sheet at 500, weighed") << 470 << true << true;
    }
    void measureTableFitsTheCard()
    {
        QFETCH(int, width);
        QFETCH(bool, weighed);
        QFETCH(bool, twoLine);
        ComputationRow row = baseRow();
        const CalcMode mode = weighed ? CalcMode::weight : CalcMode::volume;
        row.calcMode = mode;
        row.calcDensity = weighed ? std::optional<double>(7850) : std::nullopt;
        // The heights grow with i, so each line has its own figure. Weighed, the third one gives 3
        // × 12.45 × 0.25 × 8.25 × 7850, about 604720, against about 77 by volume, which is what
        // makes the weighed table hard to fit.
        for (int i = 1; i <= 3; ++i)
            row.measureLines << MeasureLine{.count = double(i), .length = 12.45, .width = 0.25, .height = 2.75 * i,
                                            .calcMode = mode, .density = row.calcDensity};
        Rig rig(row);
        // The card is narrowed after it was built, so the table has to react to a resize and not
        // just choose its layout once.
        rig.editor->resize(width, rig.editor->height());
        settle();
        auto* scroll = rig.find<QScrollArea>("measureScroll");
        MeasureLineTable* table = rig.table();
        const auto* model = table->lineModel();
        QCOMPARE(model->isTwoLine(), twoLine);
        // There are four lines: the row's own measure comes first, then the three stored ones. In
        // the two-line layout each of them takes two model rows, giving 8.
        QCOMPARE(model->rowCount(), 4 * (twoLine ? 2 : 1));
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY2(table->width() <= scroll->viewport()->width(),
                 qPrintable(QStringLiteral("%1 in %2").arg(table->width()).arg(scroll->viewport()->width())));
        for (int c : {MeasureLineModel::label, MeasureLineModel::formula, MeasureLineModel::count,
                      MeasureLineModel::length, MeasureLineModel::width, MeasureLineModel::height,
                      MeasureLineModel::remove})
            QVERIFY(!table->isColumnHidden(c));
        QCOMPARE(table->isColumnHidden(MeasureLineModel::density), !weighed);
        // In the two-line layout the quantity has moved to the second row, so its column is hidden
        // to make room. The density column depends on the formula instead and not on the width.
        QCOMPARE(table->isColumnHidden(MeasureLineModel::quantity), twoLine);

        // Each line's quantity whole, and a delete button for each stored line.
        QFont bold = table->font();
        // This has to match the face in which the table draws its quantities. If that face
        // changes, change it here too, or the width checks below measure the wrong text.
        bold.setPointSize(10);
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        int deletes = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex at = model->index(r, c);
                const QString text = at.data().toString();
                // Finding the figures by their "= " prefix covers both layouts, whether the text
                // sits in the quantity column or on the second row. lineOf() turns a model row
                // into its line, and 6 pixels of the cell are kept free beside the text.
                if (text.startsWith(QLatin1String("= "))) {
                    QCOMPARE(text, model->quantityText(model->lineOf(r)));
                    QVERIFY2(metrics.horizontalAdvance(text) <= table->visualRect(at).width() - 6, qPrintable(text));
                }
                // A tooltip on the remove cell marks a real delete button. The own line has none,
                // since it is part of the row itself, so four lines give three buttons.
                if (c == MeasureLineModel::remove && at.data(Qt::ToolTipRole).isValid()) {
                    ++deletes;
                    QVERIFY(table->visualRect(at).right() < scroll->viewport()->width());
                }
            }
        }
        QCOMPARE(deletes, 3);

        // The delete button and the cells answer for their line.
        const QModelIndex lastDelete = model->index(twoLine ? 7 : 3, MeasureLineModel::remove);
        // In the two-line layout line n takes the model rows 2n and 2n + 1, with the delete button
        // on the second. The last line is n = 3, so its button is on row 7 there and on row 3
        // otherwise. Deleting it leaves the counts 1 and 2.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(lastDelete).center());
        settle();
        QCOMPARE(rig.stored().measureLines.size(), 2);
        QCOMPARE(rig.stored().measureLines.last().count, 2.0);
        rig.typeInCell(twoLine ? 4 : 2, MeasureLineModel::count, QStringLiteral("5"));
        settle();
        QCOMPARE(rig.stored().measureLines.at(1).count, 5.0);
        // A figure growing while it is typed keeps the cell being typed in.
        QLineEdit* cell = rig.enterCell(twoLine ? 4 : 2, MeasureLineModel::length);
        QVERIFY(cell);
        cell->selectAll();
        QTest::keyClicks(cell, QStringLiteral("123456789"));
        settle();
        QVERIFY(cell->hasFocus());
        QCOMPARE(cell->text(), QStringLiteral("123456789"));
        QCOMPARE(rig.stored().measureLines.at(1).length, 123456789.0);
        // The layout is held while a cell is being edited, because a switch would move the rows
        // under the open editor. It changes after the focus has left, although the volume alone is
        // by now 5 × 123456789 × 0.25 × 5.5, about 848.8 million.
        QCOMPARE(model->isTwoLine(), twoLine);
        rig.leaveTable();
        settle();
        // Then a narrow card gives that figure a row of its own.
        QCOMPARE(model->isTwoLine(), width < 760);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        for (int line = 0; line < model->lineCount(); ++line) {
            // The second row of a line carries its figure in the label column, while the one-row
            // layout uses the quantity column.
            const QModelIndex at = model->isTwoLine() ? model->index(line * 2 + 1, MeasureLineModel::label)
                                                      : model->index(line, MeasureLineModel::quantity);
            QVERIFY(metrics.horizontalAdvance(at.data().toString()) <= table->visualRect(at).width() - 6);
        }
    }

    void numberTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Cell text has a decimal comma, no thousands separator and at most four decimals, so
        // 1234.56789 becomes "1234,5679". Both 0 and a missing value become empty text.
        QTest::newRow("cell 2.5") << "cell" << "2.5" << "2,5";
        QTest::newRow("cell 7850") << "cell" << "7850" << "7850";
        QTest::newRow("cell 0") << "cell" << "0" << "";
        QTest::newRow("cell 1234.56789") << "cell" << "1234.56789" << "1234,5679";
        QTest::newRow("quantity 0") << "quantity" << "0" << "";
        // Quantities have grouped thousands and two decimals, whereas the plain kind below keeps a
        // decimal point and no more digits than the number needs.
        QTest::newRow("quantity 1234.5") << "quantity" << "1234.5" << "1.234,50";
        QTest::newRow("plain 3") << "plain" << "3" << "3";
        QTest::newRow("plain 2.5") << "plain" << "2.5" << "2.5";
        QTest::newRow("plain 0.1") << "plain" << "0.1" << "0.1";
        // In typed text the dot groups and the comma is the decimal sign, so "1.234,5" reads as
        // 1234.5. The opposite order is refused rather than misread. Blanks are dropped, and text
        // without a number gives no value instead of 0.
        QTest::newRow("user 1.234,5") << "user" << "1.234,5" << "1234.5";
        QTest::newRow("user 1,234.5 is none") << "user" << "1,234.5" << "none";
        QTest::newRow("user 2,5") << "user" << "2,5" << "2.5";
        QTest::newRow("user blanks") << "user" << " 1 234,5 " << "1234.5";
        QTest::newRow("user letters") << "user" << "abc" << "none";
        QTest::newRow("user empty") << "user" << "  " << "none";
    }
    void numberTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString got;
        if (kind == QLatin1String("cell"))
            got = formatCellNumber(input.toDouble());
        else if (kind == QLatin1String("quantity"))
            got = formatQuantityInput(input.toDouble());
        else if (kind == QLatin1String("plain"))
            got = plainNumberText(input.toDouble());
        else {
            const auto v = parseUserNumber(input);
            got = v ? plainNumberText(*v) : QStringLiteral("none");
        }
        QCOMPARE(got, expected);
        QCOMPARE(formatCellNumber(std::nullopt), QString());
    }

    void stateBuildsTheEditedRow()
    {
        ComputationRow row = baseRow();
        row.unitPrice = 1234.6;
        row.measureLines = {MeasureLine{.count = 2, .length = 1.5, .label = QStringLiteral("a")}};
        row.calcMode = CalcMode::area;
        RowEditorState state(row, CurrencyType::fcfa);
        // fcfa shows no decimals: an untouched price keeps the stored one.
        QCOMPARE(state.price, QStringLiteral("1.235"));
        // Reading the price back from its rounded text would turn 1234.6 into 1235 on an unrelated
        // edit. The text counts only after setPriceText(), even when it is the same text as
        // before.
        QCOMPARE(state.buildEditedRow().unitPrice, 1234.6);
        state.setPriceText(state.price);
        QCOMPARE(state.buildEditedRow().unitPrice, 1235.0);

        // An empty count reads as 1, the neutral factor, and not as 0, which would wipe out the
        // quantity.
        state.count = QString();
        state.manualQuantity = QStringLiteral("9");
        state.lines[0].label = QStringLiteral("  b ");
        state.lines[0].density = QStringLiteral(" ");
        const ComputationRow edited = state.buildEditedRow();
        QCOMPARE(edited.multiplier, 1.0);
        // Lines exist: the manual quantity is not kept.
        QCOMPARE(edited.manualQuantity, std::nullopt);
        QCOMPARE(edited.measureLines[0].label, QStringLiteral("b"));
        QCOMPARE(edited.measureLines[0].density, std::nullopt);
        // The line had no formula of its own, so it is written back with the row's area. From then
        // on a change of the row's formula leaves the line alone, as
        // inheritedLineFormulaBecomesExplicit checks.
        QCOMPARE(edited.measureLines[0].calcMode, std::optional(CalcMode::area));
        // The neutral own line shows 0 beside lines; a count of 2 counts.
        QCOMPARE(state.editorQuantity(), 0.0);
        state.count = QStringLiteral("2");
        // editorQuantity() covers the own line alone: the other line would measure 2 × 1.5 = 3 and
        // is not added.
        QCOMPARE(state.editorQuantity(), 2.0);
        state.removeLine(0);
        // The typed "9" was held back, not erased, while a line existed. With the last line gone
        // it counts again, goes before the own count of 2 and dims the own line.
        QCOMPARE(state.buildEditedRow().manualQuantity, std::optional<double>(9));
        QVERIFY(state.ownLineDimmed());
    }

    void stateSyncsWhatChangedAndIsNotEdited()
    {
        ComputationRow row = baseRow();
        row.calcDensity = 7850;
        row.description = QStringLiteral("Slab");
        row.measureLines = {MeasureLine{.count = 1, .length = 2, .calcMode = CalcMode::area}};
        RowEditorState state(row, CurrencyType::eur);
        state.density = QStringLiteral("7850,0");
        state.description = QStringLiteral("Slab ");
        state.lines[0].length = QStringLiteral("2,0");

        ComputationRow next = row;
        // Typed text is compared with the row by value. "7850,0" is 7850 and differs from
        // 7850.0000001, so the text is rewritten as "7850"; further down "7850,00" equals 7850 and
        // is left as typed.
        next.calcDensity = 7850.0000001;
        next.description = QStringLiteral("Slab");
        next.length = 3;
        next.width = 4;
        next.notes = QStringLiteral("n");
        next.measureLines = {MeasureLine{.count = 1, .length = 2, .calcMode = CalcMode::area}};
        // The predicate names the field in use, which must not be overwritten, so width stays
        // empty although the new row has 4. The return value tells whether the line list was
        // rebuilt.
        const bool rebuilt = state.syncFrom(next, [](EditorField f) { return f == EditorField::width; });
        QCOMPARE(state.density, QStringLiteral("7850"));
        // Same description once trimmed: the typed text stays.
        QCOMPARE(state.description, QStringLiteral("Slab "));
        QCOMPARE(state.length, QStringLiteral("3"));
        QCOMPARE(state.width, QString()); // being edited
        QCOMPARE(state.notes, QStringLiteral("n"));
        // The new lines equal the old ones in value, so the list is kept and with it the typed
        // "2,0". A rebuild would lose such half-finished text.
        QVERIFY(!rebuilt);
        QCOMPARE(state.lines[0].length, QStringLiteral("2,0"));

        // Density equal in value: the text stays as typed.
        state.density = QStringLiteral("7850,00");
        ComputationRow again = next;
        again.calcDensity = 7850;
        state.syncFrom(again, {});
        QCOMPARE(state.density, QStringLiteral("7850,00"));

        // Other lines: rebuilt from the row, inherited formula made explicit.
        ComputationRow other = again;
        other.calcMode = CalcMode::weight;
        // Two lines instead of one force a rebuild. Neither has a formula of its own, so they fall
        // back on the row's weight, which in turn calls for the density column.
        other.measureLines = {MeasureLine{.count = -2}, MeasureLine{.label = QStringLiteral("x")}};
        QVERIFY(state.syncFrom(other, {}));
        QCOMPARE(state.lines.size(), 2);
        QCOMPARE(state.lines[0].count, QStringLiteral("-2"));
        QCOMPARE(state.lines[1].mode, CalcMode::weight);
        QVERIFY(state.densityColumnShown());
    }

    void initialTexts()
    {
        ComputationRow row = baseRow();
        row.multiplier = 2.5;
        row.length = 1234.5;
        row.unitPrice = 1234.5;
        row.manualQuantity = 7;
        row.calcDensity = 7850;
        row.calcMode = CalcMode::weight;
        Rig rig(row);
        // The own count keeps a decimal point, while the length beside it shows a comma. The two
        // cells use different number forms, so neither expected text is a slip.
        QCOMPARE(rig.cellShown(0, MeasureLineModel::count), QStringLiteral("2.5"));
        QCOMPARE(rig.cellShown(0, MeasureLineModel::length), QStringLiteral("1234,5"));
        QCOMPARE(rig.cellShown(0, MeasureLineModel::density), QStringLiteral("7850"));
        QCOMPARE(rig.find<QLineEdit>("priceField")->text(), QStringLiteral("1.234,50"));
        QCOMPARE(rig.find<QLineEdit>("quantityField")->text(), QStringLiteral("7,00"));
        // The weight formula brings in the density column. It is hidden for a table measured by
        // volume, as measureTableFitsTheCard shows.
        QVERIFY(!rig.table()->isColumnHidden(MeasureLineModel::density));
        QCOMPARE(rig.table()->model()->headerData(MeasureLineModel::quantity, Qt::Horizontal).toString(),
                 QStringLiteral("QTY"));
        QCOMPARE(rig.text("rowNumberBadge"), QStringLiteral("1"));
    }

    void typingCommitsEveryField()
    {
        Rig rig(baseRow());
        auto* description = rig.find<QPlainTextEdit>("descriptionField");
        description->setFocus();
        description->moveCursor(QTextCursor::End);
        QTest::keyClicks(description, " C25");
        // The stored row is read without settle(), so the write has to happen while the key press
        // is handled and not later from the event loop.
        QCOMPARE(rig.stored().description, QStringLiteral("Concrete slab C25"));

        rig.typeInto("priceField", QStringLiteral("12,5"));
        QCOMPARE(rig.stored().unitPrice, 12.5);
        rig.typeInto("quantityField", QStringLiteral("3"));
        QCOMPARE(rig.stored().manualQuantity, std::optional<double>(3));
        // 3 × 12.5 = 37.5, taken from the two fields typed just above.
        QCOMPARE(rig.text("lineTotal"), formatMoney(37.5, CurrencyType::eur));

        auto* notes = rig.find<QPlainTextEdit>("notesField");
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("check on site "));
        // Notes are trimmed on the way to the store, so the blank typed last is not kept there.
        QCOMPARE(rig.stored().notes, QStringLiteral("check on site"));

        auto* unit = rig.find<QComboBox>("unitPicker");
        QCOMPARE(unit->itemText(0), unitLabel(UnitType::ml));
        QCOMPARE(unit->count(), 18);
        unit->setCurrentIndex(int(UnitType::kg));
        // setCurrentIndex() called from code does not emit activated(), the signal of a user's
        // choice, so the test sends it. The index equals the UnitType value, so the list has to
        // keep the order of the enum.
        Q_EMIT unit->activated(int(UnitType::kg));
        QCOMPARE(rig.stored().rowUnitType, UnitType::kg);

        // Re-picking the current unit neither changes nor stores.
        QSignalSpy commits(rig.editor, &RowEditor::changed);
        Q_EMIT unit->activated(int(UnitType::kg));
        QCOMPARE(commits.count(), 0);

        rig.typeInCell(0, MeasureLineModel::count, QStringLiteral("2,5"));
        QCOMPARE(rig.stored().multiplier, 2.5);
        // The own count now counts: the manual quantity was emptied.
        QCOMPARE(rig.stored().manualQuantity, std::nullopt);
        QCOMPARE(rig.find<QLineEdit>("quantityField")->text(), QString());
        QCOMPARE(rig.editor->editedRow().multiplier, 2.5);
    }

    void priceTypingUpdatesFiguresBeforeStore()
    {
        ComputationRow row = baseRow();
        row.manualQuantity = 10;
        row.laborPercent = 40;
        Rig rig(row, 25);
        // The fold is toggled before the second card is built. Both cards share the fold state, so
        // the new one opens folded and its header shows the summary checked below.
        rig.folds->of(PanelFold::measures).toggle();
        settle();
        // Not bound to the holder: what shows must come from the typing.
        RowEditor card(rig.holder().state().rows.value(0), 1, CurrencyType::eur,
                       RowEditorServices{rig.translations, *rig.folds, &rig.config});
        card.show();
        auto* price = card.findChild<QLineEdit*>(QStringLiteral("priceField"));
        price->setFocus();
        QTest::keyClicks(price, QStringLiteral("50"));
        // 10 × 50 = 500, and labour at 40 % makes 200. The unbound card gets no row back from the
        // holder, so these figures have to come from its own state; the stored price is still 0 at
        // the end.
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("lineTotal"))->text(), formatMoney(500, CurrencyType::eur));
        QCOMPARE(card.findChild<PanelFoldHeader*>(QStringLiteral("foldHeader_measures"))->summary(),
                 QStringLiteral("10,00 m³  ·  ") + formatMoney(500, CurrencyType::eur));
        auto* labour = card.findChild<QFrame*>(QStringLiteral("costChip_labor"));
        QCOMPARE(labour->findChild<QLabel*>(QStringLiteral("chipAmount"))->text(),
                 formatCurrencyAmount(CurrencyType::eur, 200));
        QCOMPARE(rig.stored().unitPrice, 0.0);
    }

    void focusReformatting()
    {
        Rig rig(baseRow());
        rig.typeInCell(0, MeasureLineModel::length, QStringLiteral("1.234,5"));
        QCOMPARE(rig.stored().length, std::optional<double>(1234.5));
        rig.leaveTable();
        QCOMPARE(rig.cellShown(0, MeasureLineModel::length), QStringLiteral("1234,5"));
        QLineEdit* edit = rig.enterCell(0, MeasureLineModel::length);
        QVERIFY(edit);
        // On entry the shown "1234,5" turns into the plain "1234.5" for editing, with the cursor
        // after its sixth and last character.
        QCOMPARE(edit->text(), QStringLiteral("1234.5"));
        QCOMPARE(edit->cursorPosition(), 6);

        // Letters are emptied on leaving; the row has no length.
        rig.typeInCell(0, MeasureLineModel::length, QStringLiteral("ab"));
        rig.leaveTable();
        QCOMPARE(rig.cellShown(0, MeasureLineModel::length), QString());
        // Text that is not a number is stored as no length at all, not as 0. A typed 0 is a
        // different case and is looked at next.
        QCOMPARE(rig.stored().length, std::nullopt);

        // A dimension typed as 0 is emptied on leaving, stored as 0 until
        // the next change, which clears it.
        rig.typeInCell(0, MeasureLineModel::width, QStringLiteral("0"));
        rig.leaveTable();
        QCOMPARE(rig.cellShown(0, MeasureLineModel::width), QString());
        QCOMPARE(rig.stored().width, std::optional<double>(0));

        // The price reads money input and shows its money form.
        rig.typeInto("priceField", QStringLiteral("1234,5"));
        rig.find<QPlainTextEdit>("notesField")->setFocus();
        settle();
        QCOMPARE(rig.find<QLineEdit>("priceField")->text(), QStringLiteral("1.234,50"));
        rig.find<QLineEdit>("priceField")->setFocus();
        settle();
        QCOMPARE(rig.find<QLineEdit>("priceField")->text(), QStringLiteral("1234.5"));
        // Reformatting on entering and leaving changes the text only: the stored price is the same
        // 1234.5 in both forms.
        QCOMPARE(rig.stored().unitPrice, 1234.5);

        rig.typeInto("quantityField", QStringLiteral("1234,5"));
        rig.find<QPlainTextEdit>("notesField")->setFocus();
        settle();
        QCOMPARE(rig.find<QLineEdit>("quantityField")->text(), QStringLiteral("1.234,50"));
    }

    void focusedFieldKeptDuringRebuild()
    {
        ComputationRow row = baseRow();
        row.unitPrice = 10;
        Rig rig(row);
        rig.typeInto("priceField", QStringLiteral("20"));
        auto* description = rig.find<QPlainTextEdit>("descriptionField");
        description->setFocus();
        description->moveCursor(QTextCursor::End);
        QTest::keyClicks(description, QStringLiteral(" X"));
        QCOMPARE(rig.stored().description, QStringLiteral("Concrete slab X"));
        const int cursor = description->textCursor().position();

        // undo() takes the price back from 20 to 10. priceField no longer has the focus and
        // follows the row, while the focused description keeps its text and cursor. Setting its
        // text again would send the cursor to the start.
        rig.holder().undo();
        settle();
        QCOMPARE(rig.stored().unitPrice, 10.0);
        QCOMPARE(rig.find<QLineEdit>("priceField")->text(), QStringLiteral("10,00"));
        QCOMPARE(description->toPlainText(), QStringLiteral("Concrete slab X"));
        QCOMPARE(description->textCursor().position(), cursor);
        QVERIFY(description->hasFocus());

        // A line cell being typed in is not overwritten by the round trip.
        rig.pickAddLine(CalcMode::area);
        QLineEdit* edit = rig.enterCell(1, MeasureLineModel::length);
        QVERIFY(edit);
        QTest::keyClicks(edit, QStringLiteral("3,"));
        // "3," already reads as 3 and is stored as such. If that value were written back into the
        // cell, the comma would vanish and no decimals could be typed.
        QCOMPARE(edit->text(), QStringLiteral("3,"));
        QCOMPARE(rig.stored().measureLines.value(0).length, std::optional<double>(3));
    }

    // The card refreshes at each keystroke in any of its fields; the measure
    // table repaints only when one of its cells would show something else,
    // and then always, whatever changed it.
    void measureTableRepaintsWhenItsCellsChange()
    {
        ComputationRow row = baseRow();
        row.calcMode = CalcMode::area;
        row.length = 2;
        row.width = 3;
        Rig rig(row);
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                // The comparison adds 1 for a paint event and 0 otherwise. Returning false lets
                // the event through, so the table still paints while it is being counted.
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        rig.table()->viewport()->installEventFilter(&counter);
        QSignalSpy changed(rig.table()->model(), &QAbstractItemModel::dataChanged);

        auto* description = rig.find<QPlainTextEdit>("descriptionField");
        description->setFocus();
        description->moveCursor(QTextCursor::End);
        QTest::keyClicks(description, " C25");
        rig.typeInto("priceField", QStringLiteral("12"));
        settle();
        QCOMPARE(rig.stored().description, QStringLiteral("Concrete slab C25"));
        // These are two separate measures: the model must announce no change and the viewport must
        // not paint. A repaint requested directly would not show in the signal count.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(counter.paints, 0);

        // The own line's length changed from elsewhere (an undo).
        ComputationRow undone = rig.stored();
        undone.length = 4;
        // The row is handed to the card directly, without typing or focus in the table, so its
        // cells have to follow. Length 4 × width 3 gives the 12,00 expected below.
        rig.editor->setRow(undone);
        settle();
        QCOMPARE(rig.cellShown(0, MeasureLineModel::length), QStringLiteral("4"));
        QCOMPARE(rig.cellShown(0, MeasureLineModel::quantity), QStringLiteral("= 12,00"));
        QVERIFY(changed.count() > 0);
        QVERIFY(counter.paints > 0);

        // Its formula's abbreviation in another language.
        const QString english = rig.cellShown(0, MeasureLineModel::formula);
        changed.clear();
        // Both counters are reset so that the repaint caused by the length above cannot satisfy
        // the language check.
        counter.paints = 0;
        rig.language.setLanguage(LanguageType::it);
        settle();
        QVERIFY(rig.cellShown(0, MeasureLineModel::formula) != english);
        QVERIFY(changed.count() > 0);
        QVERIFY(counter.paints > 0);
    }

    void measureLines()
    {
        ComputationRow row = baseRow();
        row.calcMode = CalcMode::area;
        Rig rig(row);
        rig.typeInto("quantityField", QStringLiteral("5"));
        QCOMPARE(rig.stored().manualQuantity, std::optional<double>(5));

        // Adding a line empties the manual quantity and shows the sum box.
        rig.pickAddLine(CalcMode::area);
        QCOMPARE(rig.stored().measureLines.size(), 1);
        QCOMPARE(rig.stored().measureLines[0].calcMode, std::optional(CalcMode::area));
        QCOMPARE(rig.stored().manualQuantity, std::nullopt);
        QVERIFY(!rig.shown("quantityField"));
        QVERIFY(rig.shown("quantitySumBox"));

        // A negative count subtracts.
        rig.typeInCell(1, MeasureLineModel::count, QStringLiteral("-2"));
        rig.typeInCell(1, MeasureLineModel::length, QStringLiteral("3"));
        rig.typeInCell(1, MeasureLineModel::width, QStringLiteral("2"));
        rig.leaveTable();
        QCOMPARE(rig.cellShown(1, MeasureLineModel::quantity), QStringLiteral("= -12,00"));
        // The neutral own line shows 0 and adds nothing.
        QCOMPARE(rig.cellShown(0, MeasureLineModel::quantity), QStringLiteral("= 0,00"));
        // -2 × 3 × 2 = -12. The own line has no measures, and its neutral count of 1 must not be
        // added, which would give -11.
        QCOMPARE(computeRowQuantity(rig.stored()), -12.0);
        QCOMPARE(rig.text("measureTotal"), QStringLiteral("Σ  -12,00 m³"));
        QCOMPARE(rig.text("quantitySum"), QStringLiteral("-12,00"));

        // Cells only for the dimensions the formula reads.
        QCOMPARE(rig.cellShown(1, MeasureLineModel::height), QStringLiteral("—"));
        // Area reads length and width, so the height cell shows a dash and takes no editor. After
        // the switch to the circular formula below, the width is closed to editing as well.
        QVERIFY(!(rig.cell(1, MeasureLineModel::height).flags() & Qt::ItemIsEditable));

        // Formula picker of the line.
        rig.clickCell(1, MeasureLineModel::formula);
        QMenu* formulas = Rig::popup("formulaMenu");
        QVERIFY(formulas);
        QCOMPARE(formulas->actions().size(), 9);
        // The entries stand in the order of the CalcMode values, so the enum value serves as the
        // index. A formula added to one has to be added at the same place in the other.
        QVERIFY(formulas->actions()[int(CalcMode::area)]->isChecked());
        formulas->actions()[int(CalcMode::circular)]->trigger();
        // trigger() does not close a popup that is open on screen. Left visible, this menu could
        // be found again by a later popup() call.
        formulas->close();
        settle();
        QCOMPARE(rig.stored().measureLines[0].calcMode, std::optional(CalcMode::circular));
        QCOMPARE(rig.cell(1, MeasureLineModel::formula).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Formula : ") + rig.translations.state().tr(QStringLiteral("calc_circular")));
        QVERIFY(!(rig.cell(1, MeasureLineModel::width).flags() & Qt::ItemIsEditable));

        // Label through the dialog: confirm gives the trimmed text.
        rig.clickCell(1, MeasureLineModel::label);
        auto* field = rig.window.findChild<QPlainTextEdit*>(QStringLiteral("lineLabelField"));
        QVERIFY(field);
        field->setPlainText(QStringLiteral("  north wall "));
        QTest::mouseClick(rig.window.findChild<QPushButton*>(QStringLiteral("lineLabelConfirm")), Qt::LeftButton);
        // QTRY_COMPARE keeps trying for a while, so the label may reach the store after the click
        // has returned.
        QTRY_COMPARE(rig.stored().measureLines[0].label, QStringLiteral("north wall"));
        QCOMPARE(rig.cell(1, MeasureLineModel::label).data(Qt::ToolTipRole).toString(), QStringLiteral("north wall"));
        // The next dialog uses the same object names, so the closing one has to be gone before
        // findChild() runs again, or the test would type into the old field.
        settle();
        // Cancel keeps the label.
        rig.clickCell(1, MeasureLineModel::label);
        field = rig.window.findChild<QPlainTextEdit*>(QStringLiteral("lineLabelField"));
        QVERIFY(field);
        field->setPlainText(QStringLiteral("other"));
        QTest::mouseClick(rig.window.findChild<QPushButton*>(QStringLiteral("lineLabelCancel")), Qt::LeftButton);
        settle();
        QCOMPARE(rig.stored().measureLines[0].label, QStringLiteral("north wall"));

        // The own line's label.
        rig.clickCell(0, MeasureLineModel::label);
        field = rig.window.findChild<QPlainTextEdit*>(QStringLiteral("lineLabelField"));
        QVERIFY(field);
        field->setPlainText(QStringLiteral("ground floor"));
        QTest::mouseClick(rig.window.findChild<QPushButton*>(QStringLiteral("lineLabelConfirm")), Qt::LeftButton);
        // The own line is not an entry of measureLines, so its label is kept in the row's
        // lineNote.
        QTRY_COMPARE(rig.stored().lineNote, QStringLiteral("ground floor"));

        // Remove the line: the manual quantity field comes back.
        rig.clickCell(1, MeasureLineModel::remove);
        QCOMPARE(rig.stored().measureLines.size(), 0);
        // The own line is what remains, so the table has one row even when no lines are stored.
        QCOMPARE(rig.table()->model()->rowCount(), 1);
        QVERIFY(rig.shown("quantityField"));
        QVERIFY(!rig.shown("measureTotal"));
    }

    void ownLineDimmedWhileManualQuantity()
    {
        Rig rig(baseRow());
        rig.typeInto("quantityField", QStringLiteral("4"));
        QVERIFY(rig.table()->property("ownLineDimmed").toBool());
        // The pointer does nothing on it.
        rig.clickCell(0, MeasureLineModel::length);
        // A click on an editable cell would leave an editor here, and a click on the label would
        // open a dialog. Both are tried because they lead to different places.
        QVERIFY(!rig.table()->indexWidget(rig.cell(0, MeasureLineModel::length)));
        rig.clickCell(0, MeasureLineModel::label);
        QVERIFY(!rig.window.findChild<ui::OverlayDialog*>());
        // The keyboard still reaches it, and then the own measure counts.
        rig.typeInCell(0, MeasureLineModel::length, QStringLiteral("2"));
        // A row takes its quantity from the manual figure or from its measures. Typing a length
        // decides for the measures, so the manual 4 is cleared and the own line is no longer
        // dimmed.
        QCOMPARE(rig.stored().manualQuantity, std::nullopt);
        QCOMPARE(rig.stored().length, std::optional<double>(2));
        QVERIFY(!rig.table()->property("ownLineDimmed").toBool());
    }

    void densityPresetsAndClearing()
    {
        ComputationRow row = baseRow();
        row.calcMode = CalcMode::weight;
        row.length = 1;
        row.width = 1;
        row.height = 2;
        Rig rig(row);
        const QRect r = rig.table()->visualRect(rig.cell(0, MeasureLineModel::density));
        // The click lands 14 pixels from the right edge of the density cell, at half its height,
        // and this spot opens the list of presets. A click through the default centre would not
        // aim at it.
        rig.clickCell(0, MeasureLineModel::density, QPoint(r.width() - 14, r.height() / 2));
        QMenu* presets = Rig::popup("densityMenu");
        QVERIFY(presets);
        QCOMPARE(presets->actions().size(), 6);
        QCOMPARE(presets->actions()[0]->text(), QStringLiteral("Acier — 7850 kg/m³"));
        QCOMPARE(presets->actions()[1]->text(), QStringLiteral("Béton armé — 2500 kg/m³"));
        presets->actions()[0]->trigger();
        presets->close();
        settle();
        QCOMPARE(rig.stored().calcDensity, std::optional<double>(7850));
        QCOMPARE(computeRowQuantity(rig.stored()), 2 * 7850.0);

        rig.typeInCell(0, MeasureLineModel::density, QString());
        QCOMPARE(rig.stored().calcDensity, std::nullopt);
        // Without a density the weight formula gives the bare volume, 1 × 1 × 2 = 2, and not 0.
        // With the 7850 chosen before it gave 15700.
        QCOMPARE(computeRowQuantity(rig.stored()), 2.0);
    }

    void inheritedLineFormulaBecomesExplicit()
    {
        ComputationRow row = baseRow();
        row.calcMode = CalcMode::area;
        row.measureLines = {MeasureLine{.count = 1, .length = 2, .width = 3}};
        Rig rig(row);
        auto* description = rig.find<QPlainTextEdit>("descriptionField");
        description->setFocus();
        // One key in an unrelated field is enough, because the card stores the whole row it holds,
        // and there the line's formula has already been filled in.
        QTest::keyClicks(description, QStringLiteral("!"));
        QCOMPARE(rig.stored().measureLines[0].calcMode, std::optional(CalcMode::area));

        rig.clickCell(0, MeasureLineModel::formula);
        QMenu* formulas = Rig::popup("formulaMenu");
        QVERIFY(formulas);
        formulas->actions()[int(CalcMode::volume)]->trigger();
        formulas->close();
        settle();
        QCOMPARE(rig.stored().calcMode, CalcMode::volume);
        // Had the line stayed without a formula, it would have switched to volume along with the
        // row.
        QCOMPARE(rig.stored().measureLines[0].calcMode, std::optional(CalcMode::area));
    }

    void negativePriceSurvivesOtherEdits()
    {
        ComputationRow row = baseRow();
        row.unitPrice = -5;
        Rig rig(row);
        // A negative price is shown as an empty field, so an empty field does not mean a price of
        // 0. The stored -5 stays until the price itself is typed.
        QCOMPARE(rig.find<QLineEdit>("priceField")->text(), QString());
        auto* notes = rig.find<QPlainTextEdit>("notesField");
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("n"));
        QCOMPARE(rig.stored().notes, QStringLiteral("n"));
        QCOMPARE(rig.stored().unitPrice, -5.0);
        // Entering and leaving the price does not touch it either.
        rig.find<QLineEdit>("priceField")->setFocus();
        // Entering and leaving a field reformats its text. That must not count as typing, or the
        // empty text would replace the stored -5.
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("o"));
        QCOMPARE(rig.stored().unitPrice, -5.0);
        // Typing in it does.
        rig.typeInto("priceField", QStringLiteral("7"));
        QCOMPARE(rig.stored().unitPrice, 7.0);
    }

    void foldsShareAndPersist()
    {
        ComputationRow row = baseRow();
        row.calcMode = CalcMode::perimeter; // measures 0 without dimensions
        Rig rig(row);
        auto* header = rig.find<PanelFoldHeader>("foldHeader_measures");
        QVERIFY(rig.shown("measureTable"));
        QCOMPARE(header->toolTip(), QStringLiteral("Fold"));
        QTest::mouseClick(header, Qt::LeftButton);
        settle();
        QVERIFY(!rig.shown("measureTable"));
        QCOMPARE(header->toolTip(), QStringLiteral("Unfold"));
        // Quantity 0: no number, so the text starts with a blank.
        QCOMPARE(header->summary(), QStringLiteral(" m³  ·  ") + formatMoney(0, CurrencyType::eur));

        // A second card follows the shared flag.
        RowEditor other(rig.holder().state().rows.value(0), 2, CurrencyType::eur,
                        RowEditorServices{rig.translations, *rig.folds, &rig.config});
        other.show();
        settle();
        // Both cards were given the same PanelFoldNotifiers, so this one opens with the measures
        // folded. The notes, folded further down, have to follow in it while it is already open.
        QVERIFY(!other.findChild<QWidget*>(QStringLiteral("measureTable"))->isVisibleTo(&other));

        // Notes: the summary is the first line of the trimmed notes.
        auto* notes = rig.find<QPlainTextEdit>("notesField");
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("  first"));
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, QStringLiteral("second"));
        QTest::mouseClick(rig.find<PanelFoldHeader>("foldHeader_notes"), Qt::LeftButton);
        settle();
        QVERIFY(!rig.shown("notesField"));
        // The two leading blanks go with the trimming, and the cut at the line break leaves
        // "first".
        QCOMPARE(rig.find<PanelFoldHeader>("foldHeader_notes")->summary(), QStringLiteral("first"));
        QVERIFY(!other.findChild<QWidget*>(QStringLiteral("notesField"))->isVisibleTo(&other));

        QTest::mouseClick(rig.find<PanelFoldHeader>("foldHeader_photos"), Qt::LeftButton);
        settle();
        QVERIFY(!rig.shown("photosPlaceholder"));

        // Written to the preferences, and read back at the next start.
        QFile file(rig.prefsPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(saved.value(QStringLiteral("foldPanelMeasures")).toBool(false), true);
        QCOMPARE(saved.value(QStringLiteral("foldPanelNotes")).toBool(false), true);
        QCOMPARE(saved.value(QStringLiteral("foldPanelPhotos")).toBool(false), true);
        PanelFoldNotifiers restarted(rig.prefs);
        // Reading the preferences is deferred: right after construction the flag is still false,
        // and the saved value arrives with the event loop. Code that reads a fold at once sees the
        // default.
        QCOMPARE(restarted.of(PanelFold::notes).state(), false);
        settle();
        QCOMPARE(restarted.of(PanelFold::notes).state(), true);
        // The panel flag was not toggled in this test, so it must not pick up the saved value of a
        // neighbour.
        QCOMPARE(restarted.of(PanelFold::panel).state(), false);
    }

    void costBreakdown_data()
    {
        QTest::addColumn<double>("labour");
        QTest::addColumn<double>("material");
        QTest::addColumn<double>("equipment");
        QTest::addColumn<double>("overhead");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("days");
        // Overhead by itself does not open the breakdown. It gets a chip once another share is
        // set, as labour is in the next row.
        QTest::newRow("overhead alone shows nothing") << 0.0 << 0.0 << 0.0 << 15.0 << 25.0 << QStringList() << "" << "";
        // The row comes to 10 × 50 = 500. Labour at 8 % is 40, which at 25 an hour makes 1.6
        // hours, and at 8 hours a day 0.2 days.
        QTest::newRow("labour and overhead")
            << 8.0 << 0.0 << 0.0 << 15.0 << 25.0 << QStringList{"Labour 8%|40,00", "Overhead 15%|75,00"}
            << "Labour hours: 1.6h" << "0.2d";
        QTest::newRow("example of the labour time")
            << 40.0 << 0.0 << 0.0 << 0.0 << 25.0 << QStringList{"Labour 40%|200,00"} << "Labour hours: 8.0h" << "1.0d";
        // With a rate of 0 the hours would be 200 / 0, so the labour time is hidden while the chip
        // with its amount stays.
        QTest::newRow("no rate, no labour time")
            << 40.0 << 0.0 << 0.0 << 0.0 << 0.0 << QStringList{"Labour 40%|200,00"} << "" << "";
        // The chip rounds the share for display, 12.5 becoming "13%", but the amount comes from
        // the exact share: 500 × 0.125 = 62.50, where 13 % would give 65.
        QTest::newRow("all four, percent rounded")
            << 12.5 << 30.0 << 10.0 << 5.0 << 0.0
            << QStringList{"Labour 13%|62,50", "Material 30%|150,00", "Equipment 10%|50,00", "Overhead 5%|25,00"}
            << "" << "";
        QTest::newRow("material only, no labour time")
            << 0.0 << 20.0 << 0.0 << 0.0 << 25.0 << QStringList{"Material 20%|100,00"} << "" << "";
    }
    void costBreakdown()
    {
        QFETCH(double, labour);
        QFETCH(double, material);
        QFETCH(double, equipment);
        QFETCH(double, overhead);
        QFETCH(double, rate);
        QFETCH(QStringList, chips);
        QFETCH(QString, hours);
        QFETCH(QString, days);
        ComputationRow row = baseRow();
        row.manualQuantity = 10;
        row.unitPrice = 50;
        row.laborPercent = labour;
        row.materialPercent = material;
        row.equipmentPercent = equipment;
        row.overheadPercent = overhead;
        Rig rig(row, rate);
        QCOMPARE(rig.shown("costBreakdown"), !chips.isEmpty());
        QStringList got;
        for (const char* name : {"costChip_labor", "costChip_material", "costChip_equipment", "costChip_overhead"}) {
            auto* chip = rig.find<QFrame>(name);
            // Hidden chips still exist as widgets, so they are left out by their visibility. The
            // texts are gathered in the order of the names above, which has to match the expected
            // lists.
            if (chip->isVisibleTo(rig.editor) && rig.shown("costBreakdown"))
                got << chip->findChild<QLabel*>(QStringLiteral("chipText"))->text() + QLatin1Char('|')
                           + chip->findChild<QLabel*>(QStringLiteral("chipAmount"))->text().trimmed();
        }
        QCOMPARE(got, chips);
        QCOMPARE(rig.shown("labourTime"), !hours.isEmpty());
        if (!hours.isEmpty()) {
            QCOMPARE(rig.text("labourHours"), hours);
            QCOMPARE(rig.text("labourDays"), days);
        }
    }

    void labourTimeFollowsTheProjectRate()
    {
        ComputationRow row = baseRow();
        row.manualQuantity = 10;
        row.unitPrice = 50;
        row.laborPercent = 40;
        Rig rig(row, 0);
        QVERIFY(!rig.shown("labourTime"));
        // Starting from the current configuration keeps the project id and the currency, so just
        // the rate changes. Labour is 40 % of 500 = 200, at 50 an hour 4 hours, or half a day. The
        // open card has to pick this up by itself.
        ProjectConfig c = rig.config.state().config;
        c.hourlyRate = 50;
        rig.config.save(c);
        settle();
        QVERIFY(rig.shown("labourTime"));
        QCOMPARE(rig.text("labourHours"), QStringLiteral("Labour hours: 4.0h"));
        QCOMPARE(rig.text("labourDays"), QStringLiteral("0.5d"));
    }

    void locks_data()
    {
        QTest::addColumn<bool>("fromListing");
        QTest::addColumn<bool>("categoryLocked");
        QTest::newRow("from the price list") << true << false;
        QTest::newRow("category-locked") << false << true;
        QTest::newRow("free") << false << false;
    }
    void locks()
    {
        QFETCH(bool, fromListing);
        QFETCH(bool, categoryLocked);
        ComputationRow row = baseRow();
        row.fromListing = fromListing;
        row.categoryLocked = categoryLocked;
        row.unitPrice = 10;
        Rig rig(row);
        QCOMPARE(rig.shown("lockIcon"), fromListing);
        QVERIFY(!rig.shown("billedLine"));
        QCOMPARE(rig.find<QLabel>("lockIcon")->toolTip(), rig.translations.state().tr(QStringLiteral("lockedFromListing")));

        auto* description = rig.find<QPlainTextEdit>("descriptionField");
        description->setFocus();
        description->moveCursor(QTextCursor::End);
        QTest::keyClicks(description, QStringLiteral("Z"));
        // This compares two conditions, so it passes when a free row stored the letter and equally
        // when a locked row refused it.
        QCOMPARE(rig.stored().description == QStringLiteral("Concrete slabZ"), !fromListing && !categoryLocked);

        rig.typeInto("priceField", QStringLiteral("3"));
        // The two locks cover different fields. A row from the price list keeps its description,
        // price, unit and notes; a category-locked one keeps its description and work type, while
        // price, unit and notes can still be changed.
        QCOMPARE(rig.stored().unitPrice, fromListing ? 10.0 : 3.0);
        QCOMPARE(rig.find<QComboBox>("unitPicker")->isEnabled(), !fromListing);
        auto* notes = rig.find<QPlainTextEdit>("notesField");
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("n"));
        QCOMPARE(rig.stored().notes, fromListing ? QString() : QStringLiteral("n"));

        // The work type chip takes no click on a category-locked row.
        auto* chip = rig.find<CategoryChip>("categoryChip");
        // A locked chip is not hidden: it stops taking mouse events and carries a graphics effect,
        // and both have to be absent again on the other rows.
        QCOMPARE(chip->testAttribute(Qt::WA_TransparentForMouseEvents), categoryLocked);
        QCOMPARE(chip->graphicsEffect() != nullptr, categoryLocked);
        // The phase and category pickers still work.
        Rig::pick(rig.openMenu("sectionMenu"), QStringLiteral("masonry"));
        QCOMPARE(rig.stored().sectionName, QStringLiteral("masonry"));
    }

    // An executed row a statement billed opens read only under a line that
    // names the statement; nothing typed, picked or clicked reaches the
    // store.
    void billedRowOpensReadOnly()
    {
        ComputationRow row = baseRow();
        row.isAccounting = true;
        // The row is read only through its billing alone. fromListing is not set here, so the lock
        // icon checked below has a second cause besides the price list.
        row.salId = 7;
        row.unitPrice = 10;
        row.measureLines = {{.count = 2, .length = 1.1}};
        Rig rig(row);
        // A copy of the whole row before the attempts. Comparing against it afterwards also
        // catches a change in a field that no single check names.
        const ComputationRow stored = rig.stored();
        const Translations& t = rig.translations.state();
        QVERIFY(rig.editor->readOnly());
        QVERIFY(rig.shown("billedLine"));
        QCOMPARE(rig.text("billedLine"), t.tr(QStringLiteral("billedRowLineAny")));
        QVERIFY(rig.shown("lockIcon"));

        auto* description = rig.find<QPlainTextEdit>("descriptionField");
        description->setFocus();
        QTest::keyClicks(description, QStringLiteral("Z"));
        rig.typeInto("priceField", QStringLiteral("3"));
        auto* notes = rig.find<QPlainTextEdit>("notesField");
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("n"));
        QVERIFY(!(rig.cell(1, MeasureLineModel::count).flags() & Qt::ItemIsEditable));
        QVERIFY(!(rig.cell(0, MeasureLineModel::length).flags() & Qt::ItemIsEditable));
        rig.clickCell(1, MeasureLineModel::remove);
        // addLine() and removeLine() are called directly, past the hidden or disabled buttons, so
        // the refusal has to sit in the card's methods too. The line count below shows that the
        // card's own state was left alone as well as the store.
        rig.editor->addLine(CalcMode::area);
        rig.editor->removeLine(0);
        QCOMPARE(rig.stored(), stored);
        QCOMPARE(rig.editor->state().lines.size(), 1);
        // There is no error either, so the holder was not left with a rejected change to report.
        QCOMPARE(rig.holder().state().error, std::nullopt);

        QVERIFY(!rig.shown("addLineButton"));
        QVERIFY(!rig.find<QPushButton>("deleteButton")->isEnabled());
        QCOMPARE(rig.find<QPushButton>("deleteButton")->toolTip(), t.tr(QStringLiteral("billedRowLocked")));
        // It looks disabled in both themes: no red left in its label, border
        // or icon, which would offer a delete that does nothing.
        for (const bool dark : {false, true}) {
            applyAppTheme(dark);
            auto* remove = rig.find<QPushButton>("deleteButton");
            remove->ensurePolished();
            // The button is polished and brought to its preferred size first, so the picture has
            // the styles of the current theme and room for the whole label.
            remove->resize(remove->sizeHint());
            const QImage look = remove->grab().toImage();
            int red = 0;
            for (int y = 0; y < look.height(); ++y)
                for (int x = 0; x < look.width(); ++x) {
                    const QColor c = look.pixelColor(x, y);
                    // A pixel counts as red when its red part is above 150 and more than twice
                    // both green and blue: (200, 60, 60) counts, while a grey (180, 180, 180) or a
                    // pale (240, 160, 160) does not.
                    red += c.red() > 150 && c.red() > 2 * c.green() && c.red() > 2 * c.blue() ? 1 : 0;
                }
            QVERIFY2(red == 0, qPrintable(QStringLiteral("%1 red pixels (%2)").arg(red).arg(dark ? "dark" : "light")));
        }
        // The theme belongs to the application and not to the card, so it is put back to light for
        // the tests that follow.
        applyAppTheme(false);
        QVERIFY(!rig.find<QComboBox>("unitPicker")->isEnabled());
        QVERIFY(!rig.editor->findChild<RowClassification*>()->isEnabled());

        // A host that knows the statement names it.
        RowEditorServices services{rig.translations, *rig.folds, &rig.config};
        // An id the host does not know gives an empty name. The card above was built without this
        // function and shows the general text instead.
        services.statementName = [](qint64 id) { return id == 7 ? QStringLiteral("SAL 3") : QString(); };
        RowEditor named(stored, 1, CurrencyType::eur, services);
        auto* line = named.findChild<QLabel*>(QStringLiteral("billedLine"));
        QVERIFY(line);
        QCOMPARE(line->text(), t.tr(QStringLiteral("billedRowLine")).replace(QStringLiteral("{name}"), QStringLiteral("SAL 3")));
        QVERIFY(line->text().startsWith(QStringLiteral("Billed by SAL 3")));
    }

    void classificationPickers()
    {
        Rig rig(baseRow());
        auto* phase = rig.find<QToolButton>("phasePicker");
        auto* section = rig.find<QToolButton>("sectionPicker");
        QVERIFY(shownText(phase->text()).startsWith(QStringLiteral("Phase")));
        QVERIFY(section->text().startsWith(QStringLiteral("Works")));

        // No section, no filter: all seven phases with their categories.
        QMenu* menu = rig.openMenu("sectionMenu");
        int headers = 0;
        int categories = 0;
        for (QAction* a : menu->actions()) {
            // Phase headings are told apart by their object name, and entries without a category
            // by their empty data. What is left are the categories on offer.
            if (a->objectName() == QLatin1String("phaseHeader"))
                ++headers;
            else if (!a->data().toString().isEmpty())
                ++categories;
        }
        QCOMPARE(headers, 7);
        int offered = 0;
        // The expected number is summed from the category tables, so adding a category does not
        // break the test. The number of phases, by contrast, is fixed at 7 above.
        for (WorkPhase p : kPickerWorkPhases)
            offered += int(itemCategoriesOf(p).size());
        QCOMPARE(categories, offered);

        // A phase narrows the menu without changing the row.
        QSignalSpy commits(rig.editor, &RowEditor::changed);
        Rig::pick(rig.openMenu("phaseMenu"), valueName(WorkPhase::envelope));
        // The chosen phase is a filter held by the card. With no category on the row there is
        // nothing for it to contradict, so nothing is committed.
        QCOMPARE(commits.count(), 0);
        QVERIFY(shownText(phase->text()).startsWith(workPhaseLabel(WorkPhase::envelope)));
        menu = rig.openMenu("sectionMenu");
        QStringList keys;
        for (QAction* a : menu->actions()) {
            if (a->objectName() != QLatin1String("phaseHeader") && !a->data().toString().isEmpty())
                keys << a->data().toString();
        }
        QStringList envelope;
        for (ItemCategory c : itemCategoriesOf(WorkPhase::envelope))
            envelope << storedKey(c);
        QCOMPARE(keys, envelope);

        // A category of structural work; then the envelope phase empties it.
        Rig::pick(rig.openMenu("phaseMenu"), QString());
        // The phase filter was cleared first because masonry belongs to structural work and is not
        // offered in a menu narrowed to the envelope.
        Rig::pick(rig.openMenu("sectionMenu"), QStringLiteral("masonry"));
        QCOMPARE(rig.stored().sectionName, QStringLiteral("masonry"));
        QCOMPARE(shownText(section->text()), itemCategoryTitle(ItemCategory::masonry) + QStringLiteral("  ▾"));
        QVERIFY(shownText(phase->text()).startsWith(workPhaseLabel(WorkPhase::structuralWork)));
        commits.clear();
        Rig::pick(rig.openMenu("phaseMenu"), valueName(WorkPhase::structuralWork));
        // Masonry already belongs to this phase, so the row stays as it is. The envelope picked
        // next contradicts it, and the category is dropped rather than kept under a phase it is
        // not part of.
        QCOMPARE(commits.count(), 0);
        Rig::pick(rig.openMenu("phaseMenu"), valueName(WorkPhase::envelope));
        QCOMPARE(rig.stored().sectionName, QString());
        QVERIFY(shownText(phase->text()).startsWith(workPhaseLabel(WorkPhase::envelope)));

        // "No category" on a row with a section keeps its phase as filter.
        Rig::pick(rig.openMenu("sectionMenu"), QStringLiteral("roofing"));
        QCOMPARE(rig.stored().sectionName, QStringLiteral("roofing"));
        Rig::pick(rig.openMenu("sectionMenu"), QString());
        QCOMPARE(rig.stored().sectionName, QString());
        // The phase shown for a classified row comes from its category. With the category gone the
        // pill would fall back to "Phase", so the phase is carried over as the filter.
        QVERIFY(shownText(phase->text()).startsWith(workPhaseLabel(itemCategoryPhase(ItemCategory::roofing))));

        // The work type chip.
        auto* chip = rig.find<CategoryChip>("categoryChip");
        QMenu* types = chip->typeMenu();
        Q_EMIT types->aboutToShow();
        QCOMPARE(types->actions().size(), 3);
        QVERIFY(types->actions()[int(CategoryType::newConstruction)]->isChecked());
        types->actions()[int(CategoryType::demolition)]->trigger();
        settle();
        QCOMPARE(rig.stored().category, CategoryType::demolition);
        QVERIFY(chip->text().contains(QStringLiteral("Demolition")));
    }

    // A pill's icon takes the link colour while it holds a choice, in
    // either theme, and is drawn again only when that colour changes.
    void classificationPillIcons()
    {
        auto iconColour = [](const QToolButton* pill) {
            const QImage image = pill->icon().pixmap(QSize(16, 16), 2.0).toImage();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Pixels along the edges are blended and not fully opaque, so the first one
                    // with alpha 255 gives the pure colour of the glyph. An icon without such a
                    // pixel gives an invalid colour, which fails the comparison.
                    if (c.alpha() == 255)
                        return QColor(c.rgb());
                }
            }
            return QColor();
        };
        Rig rig(baseRow());
        auto* section = rig.find<QToolButton>("sectionPicker");
        QCOMPARE(iconColour(section), QColor(ui::secondaryTextColor().rgb()));

        const qint64 drawn = section->icon().cacheKey();
        auto* description = rig.find<QPlainTextEdit>("descriptionField");
        description->setFocus();
        QTest::keyClicks(description, " C25");
        // A newly drawn icon has another cache key, so an equal key after typing shows that this
        // one was left alone.
        QCOMPARE(section->icon().cacheKey(), drawn);

        Rig::pick(rig.openMenu("sectionMenu"), QStringLiteral("masonry"));
        QCOMPARE(iconColour(section), QColor(ui::linkColor().rgb()));
        applyAppTheme(true);
        settle();
        // linkColor() is asked again after the switch, so the expected value is that of the dark
        // theme and not the one compared before.
        QCOMPARE(iconColour(section), QColor(ui::linkColor().rgb()));
        Rig::pick(rig.openMenu("sectionMenu"), QString());
        QCOMPARE(iconColour(section), QColor(ui::secondaryTextColor().rgb()));
        applyAppTheme(false);
    }

    // Phase and category names hold "&" ("Préparation & Infrastructure"):
    // the pickers and their menus show it, never a shortcut underline.
    void ampersandsOfDataAreShown()
    {
        ComputationRow row = baseRow();
        row.sectionName = storedKey(ItemCategory::siteInstallation);
        Rig rig(row);
        const QString phaseLabel = workPhaseLabel(WorkPhase::preparation);
        const QString title = itemCategoryTitle(ItemCategory::siteInstallation);
        // If these names lost their "&", the checks below would pass without testing anything, so
        // the test insists on it first.
        QVERIFY(phaseLabel.contains(QLatin1Char('&')) && title.contains(QLatin1Char('&')));

        auto checkShown = [](const QString& text) {
            // mnemonic() finds the shortcut that a lone "&" would create. It is empty for text in
            // which each "&" is doubled.
            QVERIFY2(QKeySequence::mnemonic(text).isEmpty(), qPrintable(text));
        };
        auto* phase = rig.find<QToolButton>("phasePicker");
        auto* section = rig.find<QToolButton>("sectionPicker");
        checkShown(phase->text());
        checkShown(section->text());
        QCOMPARE(shownText(phase->text()), phaseLabel + QStringLiteral("  ▾"));
        QCOMPARE(shownText(section->text()), title + QStringLiteral("  ▾"));

        QStringList entries;
        for (const char* name : {"phaseMenu", "sectionMenu", "categoryMenu", "addLineMenu"}) {
            QMenu* menu = rig.openMenu(name);
            QVERIFY2(menu, name);
            for (QAction* a : menu->actions()) {
                checkShown(a->text());
                // The entries of the four menus are collected as they are drawn, so the checks
                // afterwards also fail when a name is missing or comes out altered.
                entries << shownText(a->text());
            }
        }
        QVERIFY(entries.contains(phaseLabel));
        QVERIFY(entries.contains(title));
        QVERIFY(entries.contains(itemCategoryTitle(ItemCategory::structure)));

        // Picking an entry still reaches the row.
        Rig::pick(rig.openMenu("sectionMenu"), storedKey(ItemCategory::structure));
        // The stored key has to be the plain one: the "&" doubled for display belongs to the
        // entry's text and must not reach the row.
        QCOMPARE(rig.stored().sectionName, storedKey(ItemCategory::structure));
        QCOMPARE(shownText(section->text()), itemCategoryTitle(ItemCategory::structure) + QStringLiteral("  ▾"));
    }

    void unknownSectionShowsTheUnclassifiedCategory()
    {
        ComputationRow row = baseRow();
        row.sectionName = QStringLiteral("no such key");
        Rig rig(row);
        // An unknown key does not stop the card from opening: it is shown under the title of
        // elencoPrezzi, and the phase pill stays at its neutral text. Looking up an unknown phase
        // name, by contrast, throws.
        QCOMPARE(rig.find<QToolButton>("sectionPicker")->text(),
                 itemCategoryTitle(ItemCategory::elencoPrezzi) + QStringLiteral("  ▾"));
        QVERIFY(rig.find<QToolButton>("phasePicker")->text().startsWith(QStringLiteral("Phase")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, workPhaseByName(QStringLiteral("nope")));
    }

    void duplicateAndDelete()
    {
        ComputationRow row = baseRow();
        row.customNote = QStringLiteral("from the tender");
        Rig rig(row);
        QVERIFY(rig.shown("customNote"));
        QCOMPARE(rig.text("customNote"), QStringLiteral("from the tender"));
        QTest::mouseClick(rig.find<QPushButton>("duplicateButton"), Qt::LeftButton);
        settle();
        QCOMPARE(rig.holder().state().rows.size(), 2);
        QCOMPARE(rig.holder().state().rows[1].description, QStringLiteral("Concrete slab"));
        QTest::mouseClick(rig.find<QPushButton>("deleteButton"), Qt::LeftButton);
        settle();
        QCOMPARE(rig.holder().state().rows.size(), 1);
        // The remaining row has to be the copy, which has an id of its own. r1 is not erased from
        // the table: its record stays, with is_deleted set to 1.
        QVERIFY(rig.holder().state().rows[0].id != QStringLiteral("r1"));
        QCOMPARE(rig.rows.stored(QStringLiteral("r1")).value(QStringLiteral("is_deleted")).integer().value_or(0), qint64(1));
    }

    void focusDescriptionAfterFirstFrame()
    {
        Rig rig(baseRow());
        // The focus is put elsewhere first, since the description might already hold it and the
        // test would then prove nothing.
        rig.find<QLineEdit>("priceField")->setFocus();
        rig.editor->focusDescription();
        // focusDescription() merely schedules the change, and the focus arrives with the event
        // loop. A caller cannot count on it right after the call.
        QVERIFY(!rig.find<QPlainTextEdit>("descriptionField")->hasFocus());
        settle();
        QVERIFY(rig.find<QPlainTextEdit>("descriptionField")->hasFocus());
    }

    void themeChangeRecoloursIcons()
    {
        applyAppTheme(false);
        Rig rig(baseRow());
        auto iconColour = [&rig]() -> QRgb {
            for (QLabel* l : rig.editor->findChildren<QLabel*>()) {
                // The property marks the labels that hold a themed icon. The first of them with an
                // opaque pixel answers for the card; 0 means that none was found.
                if (!l->property("themedGlyph").isValid())
                    continue;
                const QImage image = l->pixmap().toImage();
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (qAlpha(image.pixel(x, y)) == 255)
                            return image.pixel(x, y) & 0xFFFFFF;
            }
            return 0;
        };
        // Masking with 0xFFFFFF drops the alpha byte, as iconColour does, so the two values
        // compare by colour alone.
        const QRgb light = ui::secondaryTextColor().rgb() & 0xFFFFFF;
        QCOMPARE(iconColour(), light);
        applyAppTheme(true);
        settle();
        const QRgb dark = ui::secondaryTextColor().rgb() & 0xFFFFFF;
        // Without a difference between the themes, an icon that was not redrawn would pass the
        // next line.
        QVERIFY(dark != light);
        QCOMPARE(iconColour(), dark);
        applyAppTheme(false);
    }

    // Renders the card with lines, unfolded and folded, in both themes, and
    // checks a few colours that the themes must get right. Set
    // QD_SCREENSHOT_DIR to keep the pictures.
    void rendersInBothThemes()
    {
        ComputationRow row = baseRow();
        row.description = QStringLiteral("Béton armé pour dalle, coulé en place, y compris coffrage");
        row.calcMode = CalcMode::weight;
        row.length = 4;
        row.width = 0.2;
        row.height = 3;
        row.calcDensity = 2500;
        row.unitPrice = 1.35;
        row.laborPercent = 35;
        row.materialPercent = 50;
        row.overheadPercent = 15;
        row.sectionName = QStringLiteral("reinforcement");
        row.notes = QStringLiteral("Check the rebar schedule");
        // The first line has no formula and takes the row's weight, the second subtracts an area.
        // The picture thus has an inherited formula, closed cells and a negative figure in one
        // table.
        row.measureLines = {MeasureLine{.count = 2, .length = 1.5, .width = 0.2, .height = 3,
                                        .label = QStringLiteral("Poutres")},
                            MeasureLine{.count = -1, .length = 1, .width = 0.5, .calcMode = CalcMode::area}};
        // The variable is empty when it is not set. No pictures are saved then, but the checks on
        // colours and styles still run.
        const QString dir = qEnvironmentVariable("QD_SCREENSHOT_DIR");
        // The card keeps to the application's one sheet in every state.
        QStringList faults;
        for (bool dark : {false, true}) {
            applyAppTheme(dark);
            // Each theme gets a new card with its own fold state, so each round starts unfolded.
            // The open pass comes first, and one toggle of each fold leads to the folded one.
            Rig rig(row, 25);
            rig.editor->resize(720, rig.editor->height());
            for (bool folded : {false, true}) {
                if (folded) {
                    rig.folds->of(PanelFold::measures).toggle();
                    rig.folds->of(PanelFold::notes).toggle();
                    settle();
                }
                // Folding changes the height the card asks for, so it is resized to its new hint
                // before it is grabbed.
                rig.editor->resize(rig.editor->width(), rig.editor->sizeHint().height());
                settle();
                const QImage image = rig.editor->grab().toImage();
                QVERIFY(!image.isNull());
                const QWidget* badge = rig.find("rowNumberBadge");
                // 3 pixels in from the left edge at half the height lies on the fill of the badge,
                // beside its number. The grabbed image is in device pixels, hence the factor
                // devicePixelRatio() on the next line.
                const QPoint inBadge = badge->mapTo(rig.editor, QPoint(3, badge->height() / 2));
                QCOMPARE(image.pixelColor(inBadge * image.devicePixelRatio()).rgb(), ui::kPrimaryBlue);
                if (!dir.isEmpty())
                    image.save(QDir(dir).filePath(QStringLiteral("row_card_%1_%2.png")
                                                      .arg(dark ? "dark" : "light", folded ? "folded" : "open")));
                faults << test::styleFaults(rig.editor);
            }
            // Narrower than even the table's least widths: the table scrolls
            // sideways and its add button stays above the scroll bar.
            rig.folds->of(PanelFold::measures).toggle();
            // The toggle above unfolds the measures again after the folded pass; with the table
            // hidden there would be no scroll bar to test.
            rig.editor->resize(300, rig.editor->sizeHint().height());
            settle();
            auto* scroll = rig.find<QScrollArea>("measureScroll");
            QVERIFY(scroll->horizontalScrollBar()->isVisible());
            const QWidget* add = rig.find("addLineButton");
            // The button is mapped into the viewport, and its bottom left corner has to lie
            // inside. Its right side may be scrolled out of view at this width, so the check does
            // not ask for the whole rectangle.
            const QRect addRect(add->mapTo(scroll->viewport(), QPoint(0, 0)), add->size());
            QVERIFY2(scroll->viewport()->rect().contains(addRect.bottomLeft()), "add button cut off");
            if (!dir.isEmpty())
                rig.editor->grab().save(QDir(dir).filePath(QStringLiteral("row_card_%1_narrow.png")
                                                               .arg(dark ? "dark" : "light")));
        }
        applyAppTheme(false);
        // The same style fault can turn up once for each theme and fold state, so repeats are
        // removed before they are joined into the failure message.
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestRowEditor)
#include "tst_row_editor.moc"
