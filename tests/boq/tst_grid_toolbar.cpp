// The grid's top bar at its breakpoints, the keyboard shortcuts and their
// rules, Ctrl+N handled once, multi-select with its bulk delete, and the
// delete-row message with its undo.

#include "boq/grid_toolbar.h"
#include "core/ui/colors.h"
#include "store/interfaces/project_documents.h"
#include "tests/boq/grid_rig.h"
#include "tests/support/menu_place.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace qd;
using namespace qd::test;

namespace {

// Tests compare against the ids a to d in this order, and multiSelectDeleteWithUndo turns an id
// into a list position by subtracting 'a', so the ids must stay consecutive letters starting at a.
QList<ComputationRow> fourRows()
{
    return {gridRow(QStringLiteral("a"), 1), gridRow(QStringLiteral("b"), 2), gridRow(QStringLiteral("c"), 3),
            gridRow(QStringLiteral("d"), 4)};
}

// Counts what the documents service is asked.
class CountingDocuments final : public ProjectDocuments {
public:
    // QCoro::Task starts running at the call, so a counter has already risen when the call
    // returns, even if the caller never awaits the task.
    int previews = 0;
    int pdfs = 0;
    // The co_return is what makes each of these empty overrides a coroutine and gives the caller a
    // finished task; a body without it would have no Task to return.
    QCoro::Task<bool> openProjectFile(QWidget*, AppContainer&, std::optional<QString>) override { co_return false; }
    QCoro::Task<> saveProjectFile(QWidget*, AppContainer&, ConfigDraft) override { co_return; }
    QCoro::Task<> sendProjectByEmail(QWidget*, AppContainer&, ConfigDraft) override { co_return; }
    QCoro::Task<> emailCurrentProject(QWidget*, AppContainer&, EmailAttachmentType) override { co_return; }
    QCoro::Task<> openExportPreview(QWidget*) override
    {
        ++previews;
        co_return;
    }
    QCoro::Task<> exportBillPdf(QWidget*, AppContainer&) override
    {
        ++pdfs;
        co_return;
    }
};

// The container takes ownership, and the returned pointer only observes. It is read before the
// move, because docs no longer holds the object afterwards, and it must not be used once the
// container has dropped the service.
CountingDocuments* registerDocuments(AppContainer& c)
{
    auto docs = std::make_unique<CountingDocuments>();
    CountingDocuments* raw = docs.get();
    c.set<ProjectDocuments>(std::move(docs));
    return raw;
}

// The workspace page's own Ctrl+N, reached only when nothing below took it.
class CountingPage : public QWidget {
public:
    int ctrlN = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // The modifier is tested with a mask, so Ctrl+Shift+N would count here as well, although
        // gridShortcutFor gives none for that chord.
        if (e->key() == Qt::Key_N && (e->modifiers() & Qt::ControlModifier)) {
            ++ctrlN;
            e->accept();
            return;
        }
        // QWidget ignores keys it has no use for, which lets them travel on to the parent widget.
        QWidget::keyPressEvent(e);
    }
};

// Reads portable key text such as "Ctrl+Shift+Z" and keeps the first chord only; text that lists
// several chords would lose the rest.
QKeyCombination combo(const QString& keys)
{
    return QKeySequence::fromString(keys)[0];
}

// The press and release go straight to target, whichever widget has the focus, so tests that
// depend on focus must set it themselves. Settling here lets callers check the result on the next
// line.
void press(QWidget* target, const QString& keys)
{
    const QKeyCombination k = combo(keys);
    QTest::keyClick(target, k.key(), k.keyboardModifiers());
    settle();
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the test whose name it carries, and that test then runs once per table row. Tests that
// need a grid build their own GridRig, so rows and undo history don't carry over from one to the
// next.
class TstGridToolbar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void breakpoints_data();
    void breakpoints();
    void menuEntriesFollowRows_data();
    void menuEntriesFollowRows();
    void shortcutKeys_data();
    void shortcutKeys();
    void shortcutMatrix_data();
    void shortcutMatrix();
    void ctrlEWithoutRowsDoesNothing();
    void ctrlNHandledOnce();
    void readOnlyScopeKeepsItsShortcuts();
    void focusFallingBackReturnsToTheGrid();
    void toolbarButtons();
    void stateIconsFollowTheState_data();
    void stateIconsFollowTheState();
    void menuEntriesShowTheirAmpersands();
    void multiSelectDeleteWithUndo();
    void multiSelectCancelKeepsRows();
    void selectAllTicksListedRows();
    void deleteMessageOffersUndo_data();
    void deleteMessageOffersUndo();
    void failedDeleteIsReportedNotConfirmed();
    void overflowMenuOpensInsideTheWindow_data();
    void overflowMenuOpensInsideTheWindow();
    void screenshots();
};

// Widths come in pairs on both sides of each limit: 499/500 for the narrow bar, 819/820 for the
// button label and 899/900 for the wider search field. Moving a limit means moving its pair.
void TstGridToolbar::breakpoints_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<bool>("label");
    QTest::addColumn<int>("searchMax");
    // QWIDGETSIZE_MAX is Qt's value for no maximum: the narrow bar leaves the field uncapped.
    QTest::newRow("499") << 499 << true << false << QWIDGETSIZE_MAX;
    QTest::newRow("500") << 500 << false << false << 190;
    QTest::newRow("819") << 819 << false << false << 190;
    QTest::newRow("820") << 820 << false << true << 190;
    QTest::newRow("899") << 899 << false << true << 190;
    QTest::newRow("900") << 900 << false << true << 300;
}

void TstGridToolbar::breakpoints()
{
    QFETCH(int, width);
    QFETCH(bool, narrow);
    QFETCH(bool, label);
    QFETCH(int, searchMax);
    GridRig rig(fourRows(), width);
    GridTopBar& bar = rig.grid->topBar();
    // The limits apply to the bar's own width, so this first makes sure that the width given to
    // the rig reaches the bar unchanged.
    QCOMPARE(bar.width(), width);
    QCOMPARE(rig.child("gridNewRowCompact")->isVisible(), narrow);
    QCOMPARE(rig.child("gridNewRow")->isVisible(), !narrow);
    QCOMPARE(rig.child("gridNewRowDivider")->isVisible(), !narrow);
    QCOMPARE(rig.child("gridSortMenu")->isVisible(), !narrow);
    auto* search = rig.child<QLineEdit>("gridSearch");
    QCOMPARE(search->maximumWidth(), searchMax);
    QCOMPARE(rig.child<QPushButton>("gridNewRow")->text(), label ? QStringLiteral("New line") : QString());
    // The narrow bar leaves the key hints out of the tooltips and the search placeholder.
    QCOMPARE(rig.child("gridUndo")->toolTip(), narrow ? QStringLiteral("Undo") : QStringLiteral("Undo (Ctrl+Z)"));
    QCOMPARE(rig.child("gridRedo")->toolTip(), narrow ? QStringLiteral("Redo") : QStringLiteral("Redo (Ctrl+Y)"));
    QCOMPARE(search->placeholderText(),
             narrow ? QStringLiteral("Search rows") : QStringLiteral("Search rows   Ctrl+F"));
    // Narrow: the field waits in its own bar until the search is opened.
    QCOMPARE(search->isVisible(), !narrow);
    QMenu* menu = rig.grid->topBar().overflowMenu();
    // Emitting the signal by hand runs the menu's preparation as an opening would, without a popup
    // on the screen.
    Q_EMIT menu->aboutToShow();
    QCOMPARE(menu->findChild<QMenu*>(QStringLiteral("menuSearchSort")) != nullptr, narrow);
    if (narrow) {
        // The same action key toggles the search: this call opens the field, and the second one
        // below closes it.
        rig.grid->onMenuAction(QStringLiteral("search"));
        settle();
        QVERIFY(search->isVisible());
        QVERIFY(rig.child("gridSearchBar")->isAncestorOf(search));
        search->setText(QStringLiteral("row b"));
        QCOMPARE(rig.grid->model().listed().rows.size(), 1);
        // Closing it from the menu clears the filter and the field.
        rig.grid->onMenuAction(QStringLiteral("search"));
        settle();
        QVERIFY(!search->isVisible());
        QCOMPARE(search->text(), QString());
        QCOMPARE(rig.grid->model().listed().rows.size(), 4);
    }
}

// The entries fall into two groups: one needs at least one row, the sorts need two. With one row
// only the four sorts are disabled, and with two rows nothing is.
void TstGridToolbar::menuEntriesFollowRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("disabled");
    const QStringList needRows{"summary", "save_template", "bulk", "clear"};
    const QStringList sorts{"sort_section", "sort_category", "sort_name", "sort_total"};
    QTest::newRow("none") << 0 << needRows + sorts;
    QTest::newRow("one") << 1 << sorts;
    QTest::newRow("two") << 2 << QStringList();
}

void TstGridToolbar::menuEntriesFollowRows()
{
    QFETCH(int, rows);
    QFETCH(QStringList, disabled);
    // mid(0, 0) gives an empty list and mid(0, 2) gives a and b, so the table's count is the
    // number of stored rows.
    QList<ComputationRow> stored = fourRows().mid(0, rows);
    GridRig rig(stored, 480); // compact: every entry is in the overflow menu
    QMenu* menu = rig.grid->topBar().overflowMenu();
    Q_EMIT menu->aboutToShow();
    const QStringList keys{"modules", "price_list", "paste_elenco", "preview", "summary", "pdf", "excel",
                           "import_csv", "save_template", "load_template", "search", "autogroup", "sort_section",
                           "sort_category", "sort_name", "sort_total", "bulk", "clear"};
    for (const QString& key : keys) {
        // findChild searches the whole object tree, so an entry is found by its name whether it
        // sits in the menu itself or in one of its submenus.
        auto* action = menu->findChild<QAction*>(QStringLiteral("menu_") + key);
        QVERIFY2(action, qPrintable(key));
        QCOMPARE(action->isEnabled(), !disabled.contains(key));
    }
    QVERIFY(!menu->findChild<QAction*>(QStringLiteral("menu_sort_zone")));
}

// Modifiers must match exactly: an extra Alt, Meta or Shift yields none. Ctrl+Shift+Z is the
// exception, as a second chord for redo.
void TstGridToolbar::shortcutKeys_data()
{
    QTest::addColumn<QString>("keys");
    // The enum is carried as an int, which Qt Test can print when a comparison fails.
    QTest::addColumn<int>("shortcut");
    QTest::newRow("Ctrl+Z") << "Ctrl+Z" << int(GridShortcut::undo);
    QTest::newRow("Ctrl+Y") << "Ctrl+Y" << int(GridShortcut::redo);
    QTest::newRow("Ctrl+Shift+Z") << "Ctrl+Shift+Z" << int(GridShortcut::redo);
    QTest::newRow("Ctrl+Alt+Z") << "Ctrl+Alt+Z" << int(GridShortcut::none);
    QTest::newRow("Ctrl+Meta+N") << "Ctrl+Meta+N" << int(GridShortcut::none);
    QTest::newRow("Ctrl+Shift+N") << "Ctrl+Shift+N" << int(GridShortcut::none);
    QTest::newRow("Ctrl+Shift+Y") << "Ctrl+Shift+Y" << int(GridShortcut::none);
    QTest::newRow("Z") << "Z" << int(GridShortcut::none);
    QTest::newRow("Ctrl+F") << "Ctrl+F" << int(GridShortcut::openSearch);
    QTest::newRow("Ctrl+N") << "Ctrl+N" << int(GridShortcut::addRow);
    QTest::newRow("Ctrl+P") << "Ctrl+P" << int(GridShortcut::preview);
    QTest::newRow("Ctrl+E") << "Ctrl+E" << int(GridShortcut::pdf);
}

void TstGridToolbar::shortcutKeys()
{
    QFETCH(QString, keys);
    QFETCH(int, shortcut);
    const QKeyCombination k = combo(keys);
    QCOMPARE(int(gridShortcutFor(k.key(), k.keyboardModifiers())), shortcut);
}

// Seven chords in three situations give 21 cases. Plain, every chord fires; read-only, only
// search, preview and PDF do; in a text field, everything but undo and redo does, since those
// belong to the field's own typing.
void TstGridToolbar::shortcutMatrix_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("inTextField");
    QTest::addColumn<bool>("fires");
    const QStringList keys{"Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "Ctrl+N", "Ctrl+F", "Ctrl+P", "Ctrl+E"};
    for (const QString& k : keys) {
        // Undo and redo are recognised by the letters Z and Y in the chord's text, so a new chord
        // with either letter would be counted as history too.
        const bool history = k.contains(QLatin1Char('Z')) || k.contains(QLatin1Char('Y'));
        const bool keepsReadOnly = k == "Ctrl+F" || k == "Ctrl+P" || k == "Ctrl+E";
        QTest::newRow(qPrintable(k + " plain")) << k << false << false << true;
        QTest::newRow(qPrintable(k + " read-only")) << k << true << false << keepsReadOnly;
        QTest::newRow(qPrintable(k + " in text")) << k << false << true << !history;
    }
}

// Each case presses one chord and judges it by its effect: a change in the row count, the search
// being open, or a call counted by the documents service. The chord must fire exactly when the
// table says so.
void TstGridToolbar::shortcutMatrix()
{
    QFETCH(QString, keys);
    QFETCH(bool, readOnly);
    QFETCH(bool, inTextField);
    QFETCH(bool, fires);
    CountingDocuments* docs = nullptr;
    // The setup callback writes to docs by reference, so the variable has to be declared before
    // the rig.
    GridRig rig(fourRows(), 1400, readOnly, [&docs](AppContainer& c) { docs = registerDocuments(c); });
    // Something on both stacks: two rows added, one undone.
    NewRowFields fields;
    // The holder is called directly, not through the grid, so the read-only cases get a history as
    // well and can show that the keys leave it alone.
    rig.holder().addRow(fields);
    rig.holder().addRow(fields);
    rig.holder().undo();
    settle();
    QVERIFY(rig.holder().state().canUndo && rig.holder().state().canRedo);
    // Four rows plus two added less one undone leaves 5. From there undo gives 4, while redo and a
    // new line each give 6.
    const int rowsBefore = int(rig.holder().state().rows.size());

    QWidget* target = &rig.grid->view();
    if (inTextField) {
        auto* search = rig.child<QLineEdit>("gridSearch");
        search->setFocus();
        // Typing gives the field an undo history of its own, so Ctrl+Z has something to take back
        // there.
        QTest::keyClicks(search, QStringLiteral("row"));
        target = search;
    } else {
        target->setFocus();
    }
    settle();
    press(target, keys);

    const int rowsAfter = int(rig.holder().state().rows.size());
    bool fired = false;
    if (keys == "Ctrl+Z")
        fired = rowsAfter == rowsBefore - 1;
    else if (keys == "Ctrl+Y" || keys == "Ctrl+Shift+Z" || keys == "Ctrl+N")
        fired = rowsAfter == rowsBefore + 1;
    else if (keys == "Ctrl+F")
        fired = rig.grid->searchOpen();
    else if (keys == "Ctrl+P")
        fired = docs->previews == 1;
    else if (keys == "Ctrl+E")
        fired = docs->pdfs == 1;
    // In the field Ctrl+Z leaves the count at 5, so fired is false as the table expects; the check
    // below then shows that the key did reach the field.
    QCOMPARE(fired, fires);
    if (inTextField && keys == "Ctrl+Z") // the field undid its own typing
        QVERIFY(rig.child<QLineEdit>("gridSearch")->text() != QStringLiteral("row"));
}

void TstGridToolbar::ctrlEWithoutRowsDoesNothing()
{
    CountingDocuments* docs = nullptr;
    QList<ComputationRow> executed{gridRow(QStringLiteral("x"), 1)};
    // The only row is an accounting one. The project is therefore not empty, yet Ctrl+E finds
    // nothing to export, while Ctrl+P still opens the preview.
    executed[0].isAccounting = true;
    GridRig rig(executed, 1400, false, [&docs](AppContainer& c) { docs = registerDocuments(c); });
    rig.grid->view().setFocus();
    press(&rig.grid->view(), QStringLiteral("Ctrl+E"));
    QCOMPARE(docs->pdfs, 0);
    press(&rig.grid->view(), QStringLiteral("Ctrl+P"));
    QCOMPARE(docs->previews, 1);
}

// Runs the same key press on an editable and a read-only grid. In both the page's counter must
// stay at 0: a read-only grid adds no row, but it still keeps the key from reaching the page.
void TstGridToolbar::ctrlNHandledOnce()
{
    for (const bool readOnly : {false, true}) {
        GridRig rig(fourRows(), 1400, readOnly);
        // The grid inside a page that has its own Ctrl+N, as the workspace.
        auto* page = new CountingPage;
        page->setParent(&rig.window);
        page->setGeometry(0, 0, 1400, 800);
        rig.grid->setParent(page);
        rig.grid->setGeometry(0, 0, 1400, 800);
        // Changing the parent hides a widget, so both the page and the grid have to be shown again
        // before they can take focus and keys.
        page->show();
        rig.grid->show();
        settle();
        rig.grid->view().setFocus();
        press(&rig.grid->view(), QStringLiteral("Ctrl+N"));
        QCOMPARE(rig.holder().state().rows.size(), readOnly ? 4 : 5);
        QCOMPARE(page->ctrlN, 0);
        if (!readOnly) {
            // The new row is selected, its editor beside the list.
            QCOMPARE(rig.grid->selectedRowId(), rig.holder().state().rows.last().id);
            QCOMPARE(rig.grid->sideEditor()->rowId(), rig.holder().state().rows.last().id);
        }
        // Held down, the key repeats the action.
        if (!readOnly) {
            // The last argument marks the event as an auto-repeat, which QTest::keyClick doesn't
            // produce. The count goes from 5 to 6, so repeats are not filtered out.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QString(), true);
            QApplication::sendEvent(&rig.grid->view(), &repeat);
            settle();
            QCOMPARE(rig.holder().state().rows.size(), 6);
        }
    }
}

void TstGridToolbar::readOnlyScopeKeepsItsShortcuts()
{
    // In the workspace a read-only grid is disabled: its keys come up to the
    // window, where Ctrl+F, Ctrl+P and Ctrl+E still run and Ctrl+N does not.
    CountingDocuments* docs = nullptr;
    GridRig rig(fourRows(), 1400, true, [&docs](AppContainer& c) { docs = registerDocuments(c); });
    rig.grid->setEnabled(false);
    rig.window.setFocus();
    settle();
    press(&rig.window, QStringLiteral("Ctrl+P"));
    press(&rig.window, QStringLiteral("Ctrl+E"));
    press(&rig.window, QStringLiteral("Ctrl+N"));
    press(&rig.window, QStringLiteral("Ctrl+Z"));
    QCOMPARE(docs->previews, 1);
    QCOMPARE(docs->pdfs, 1);
    // The two counters above show that the window ran preview and PDF once each; the unchanged
    // count shows that Ctrl+N added nothing.
    QCOMPARE(rig.holder().state().rows.size(), 4);
}

void TstGridToolbar::focusFallingBackReturnsToTheGrid()
{
    GridRig rig(fourRows(), 1400);
    // QApplication::focusWidget() looks at the active window, so without this the focus checks
    // below could find no widget at all.
    rig.window.activateWindow();
    auto* search = rig.child<QLineEdit>("gridSearch");
    search->setFocus();
    settle();
    QCOMPARE(QApplication::focusWidget(), search);
    // A closing dialog or a field letting go leaves the focus on the window.
    rig.window.setFocus();
    settle();
    QCOMPARE(QApplication::focusWidget(), rig.grid);
    // The focus is of use only if the shortcuts work from there, so a new row is added from the
    // grid itself.
    press(rig.grid, QStringLiteral("Ctrl+N"));
    QCOMPARE(rig.holder().state().rows.size(), 5);
}

// An icon is drawn again only when something it depends on changes: undo follows canUndo,
// select-all follows whether every listed row is ticked, and a new palette redraws them all. Redo
// has no column because here only the palette affects it.
void TstGridToolbar::stateIconsFollowTheState_data()
{
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("allSelected");
    QTest::addColumn<bool>("paletteChange");
    QTest::addColumn<bool>("undoDrawn");      // the undo icon drawn again
    QTest::addColumn<bool>("selectAllDrawn"); // the select-all icon drawn again
    QTest::newRow("rows counted anew") << false << false << false << false << false;
    QTest::newRow("something to undo") << true << false << false << true << false;
    QTest::newRow("every row ticked") << false << true << false << false << true;
    QTest::newRow("new palette") << false << false << true << true << true;
}

void TstGridToolbar::stateIconsFollowTheState()
{
    QFETCH(bool, canUndo);
    QFETCH(bool, allSelected);
    QFETCH(bool, paletteChange);
    QFETCH(bool, undoDrawn);
    QFETCH(bool, selectAllDrawn);
    GridRig rig(fourRows(), 1400);
    GridTopBar& bar = rig.grid->topBar();
    auto* undo = rig.child<QToolButton>("gridUndo");
    auto* redo = rig.child<QToolButton>("gridRedo");
    auto* selectAll = rig.child<QToolButton>("gridSelectAll");
    QVERIFY(!bar.state().canUndo);
    // An icon that is replaced gets a new cache key, so comparing keys before and after tells
    // whether it was drawn again, even if the picture looks the same.
    const qint64 undoKey = undo->icon().cacheKey();
    const qint64 redoKey = redo->icon().cacheKey();
    const qint64 selectAllKey = selectAll->icon().cacheKey();

    GridTopBarState state = bar.state();
    // Both counts rise in every case, so setState always receives a changed state. An icon that
    // keeps its key then shows that a mere count doesn't cause a redraw.
    state.estimateRows += 1;
    state.listedCount += 1;
    state.canUndo = canUndo;
    if (allSelected) {
        state.multiSelect = true;
        // Every row counts as ticked when the selected count equals the listed count, so this has
        // to come after listedCount was raised.
        state.selectedCount = state.listedCount;
    }
    bar.setState(state);
    if (paletteChange) {
        QPalette palette = bar.palette();
        palette.setColor(QPalette::Window, Qt::darkGray);
        bar.setPalette(palette);
    }
    QCOMPARE(undo->icon().cacheKey() != undoKey, undoDrawn);
    QCOMPARE(redo->icon().cacheKey() != redoKey, paletteChange);
    QCOMPARE(selectAll->icon().cacheKey() != selectAllKey, selectAllDrawn);

    // What shows: the glyph's colour at its most opaque pixel.
    const auto inkOf = [](const QToolButton* button) {
        const QImage image = button->icon().pixmap(QSize(22, 22), 2.0).toImage();
        QColor ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (!ink.isValid() || c.alpha() > ink.alpha())
                    ink = c;
            }
        }
        ink.setAlpha(255);
        return ink.rgb();
    };
    // Undo has the primary colour only when there is something to undo; redo stays muted in every
    // case, since no case sets canRedo.
    QCOMPARE(inkOf(undo), (canUndo ? ui::primaryTextColor() : ui::mutedTextColor()).rgb());
    QCOMPARE(inkOf(redo), ui::mutedTextColor().rgb());
}

void TstGridToolbar::menuEntriesShowTheirAmpersands()
{
    // The narrow menu gathers search and sort under "Search & Sort".
    GridRig rig(fourRows(), 499);
    QMenu* menu = rig.grid->topBar().overflowMenu();
    Q_EMIT menu->aboutToShow();
    QStringList titles;
    QList<QMenu*> menus{menu};
    // Walks the menu and its submenus level by level, adding each submenu to the queue as it is
    // met, so nested entries are checked too.
    while (!menus.isEmpty()) {
        QMenu* m = menus.takeFirst();
        for (QAction* a : m->actions()) {
            // A single "&" in an action's text marks a mnemonic and isn't shown, while "&&" shows
            // as one "&". An empty mnemonic therefore means that no ampersand was left unescaped;
            // the next line turns the text back into what the user reads.
            QVERIFY2(QKeySequence::mnemonic(a->text()).isEmpty(), qPrintable(a->text()));
            titles << QString(a->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
            if (a->menu())
                menus << a->menu();
        }
    }
    QVERIFY(titles.contains(rig.tr("menuSearchSort")));
    // Makes sure the title has an ampersand at all, for otherwise the checks above would pass
    // without testing one.
    QVERIFY(rig.tr("menuSearchSort").contains(QLatin1Char('&')));
}

void TstGridToolbar::toolbarButtons()
{
    GridRig rig(fourRows(), 1400);
    auto* undo = rig.child<QToolButton>("gridUndo");
    auto* redo = rig.child<QToolButton>("gridRedo");
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    // Nothing to undo: Ctrl+Z does nothing.
    rig.grid->view().setFocus();
    press(&rig.grid->view(), QStringLiteral("Ctrl+Z"));
    QCOMPARE(rig.holder().state().rows.size(), 4);
    QTest::mouseClick(rig.child<QPushButton>("gridNewRow"), Qt::LeftButton);
    settle();
    QCOMPARE(rig.holder().state().rows.size(), 5);
    QVERIFY(undo->isEnabled());
    // click() does nothing on a disabled button, so the enabled state is checked before each use.
    undo->click();
    settle();
    QCOMPARE(rig.holderIds(), (QStringList{"a", "b", "c", "d"}));
    QVERIFY(redo->isEnabled());
    redo->click();
    settle();
    QCOMPARE(rig.holder().state().rows.size(), 5);
}

void TstGridToolbar::multiSelectDeleteWithUndo()
{
    GridRig rig(fourRows(), 1400);
    rig.grid->onMenuAction(QStringLiteral("bulk"));
    settle();
    QVERIFY(rig.child("gridSelectionBar")->isVisible());
    QVERIFY(!rig.child("gridToolbar")->isVisible());
    auto* remove = rig.child<QPushButton>("gridBulkDelete");
    QVERIFY(!remove->isEnabled());
    // Tick b and d on their check boxes (the number cell).
    for (const char* id : {"b", "d"}) {
        // Turns the id into its place in the list: 'b' gives 1 and 'd' gives 3.
        const int listed = id[0] - 'a';
        // A listed position is not a model line, so lineOfListed converts it first. visualRect
        // answers in viewport coordinates, which is why the click goes to the viewport and not to
        // the view.
        const QRect r = rig.grid->view().visualRect(rig.grid->model().index(rig.grid->model().lineOfListed(listed)));
        QTest::mouseClick(rig.grid->view().viewport(), Qt::LeftButton, {}, QPoint(20, r.center().y()));
        settle();
    }
    QCOMPARE(rig.grid->selectedRowIds(), (QSet<QString>{"b", "d"}));
    QCOMPARE(rig.child<QLabel>("gridSelectionCount")->text(), QStringLiteral("2 selected"));
    QVERIFY(remove->isEnabled());
    remove->click();
    QVERIFY(rig.answerDialog("dialogConfirm"));
    // Checked twice, in the holder's state and in the stored rows, because the delete and its undo
    // have to reach both.
    QCOMPARE(rig.holderIds(), (QStringList{"a", "c"}));
    QCOMPARE(rig.rows.liveIds(kGridProject), (QStringList{"a", "c"}));
    QVERIFY(!rig.grid->multiSelect());
    QVERIFY(rig.child("gridToolbar")->isVisible());
    // One undo brings back both b and d, so the bulk delete is a single step in the history.
    rig.holder().undo();
    settle();
    QCOMPARE(rig.holderIds(), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(rig.rows.liveIds(kGridProject), (QStringList{"a", "b", "c", "d"}));
}

void TstGridToolbar::multiSelectCancelKeepsRows()
{
    GridRig rig(fourRows(), 1400);
    rig.grid->enterMultiSelect();
    rig.grid->setRowSelected(QStringLiteral("a"), true);
    settle();
    rig.child<QPushButton>("gridBulkDelete")->click();
    QVERIFY(rig.answerDialog("dialogCancel"));
    QCOMPARE(rig.holder().state().rows.size(), 4);
    // Cancelling the dialog keeps multi-select on; only the close button below leaves it, and that
    // empties the selection as well.
    QVERIFY(rig.grid->multiSelect());
    rig.child<QToolButton>("gridSelectionClose")->click();
    settle();
    QVERIFY(!rig.grid->multiSelect());
    QVERIFY(rig.grid->selectedRowIds().isEmpty());
}

void TstGridToolbar::selectAllTicksListedRows()
{
    GridRig rig(fourRows(), 1400);
    rig.grid->enterMultiSelect();
    auto* search = rig.child<QLineEdit>("gridSearch");
    search->setText(QStringLiteral("row c"));
    settle();
    auto* all = rig.child<QToolButton>("gridSelectAll");
    QCOMPARE(all->toolTip(), QStringLiteral("Deselect all"));
    all->click();
    settle();
    // With the filter on, select-all ticks only the row that is listed, not the three it hides.
    QCOMPARE(rig.grid->selectedRowIds(), QSet<QString>{QStringLiteral("c")});
    all->click(); // every listed row ticked: the selection empties
    settle();
    QVERIFY(rig.grid->selectedRowIds().isEmpty());
    // Ticked rows that a filter hides stay selected and go with the others.
    all->click();
    search->clear();
    rig.grid->setRowSelected(QStringLiteral("a"), true);
    search->setText(QStringLiteral("row c"));
    settle();
    // The filter shows only c, yet a is still selected, so the count and the delete below cover
    // both and leave b and d.
    QCOMPARE(rig.grid->selectedRowIds(), (QSet<QString>{"a", "c"}));
    QCOMPARE(rig.child<QLabel>("gridSelectionCount")->text(), QStringLiteral("2 selected"));
    rig.child<QPushButton>("gridBulkDelete")->click();
    QVERIFY(rig.answerDialog("dialogConfirm"));
    QCOMPARE(rig.holderIds(), (QStringList{"b", "d"}));
}

// The description is trimmed for the message. If nothing remains, the separator goes too, so "   "
// gives "Delete" alone.
void TstGridToolbar::deleteMessageOffersUndo_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::newRow("described") << "  Brick wall  " << "Delete : Brick wall";
    QTest::newRow("blank") << "   " << "Delete";
}

void TstGridToolbar::deleteMessageOffersUndo()
{
    QFETCH(QString, description);
    QFETCH(QString, message);
    QList<ComputationRow> rows = fourRows();
    rows[1].description = description;
    GridRig rig(rows, 1400);
    rig.grid->deleteRowWithUndo(rig.holder().state().rows[1]);
    settle();
    QCOMPARE(rig.holderIds(), (QStringList{"a", "c", "d"}));
    ui::SnackBar* bar = ui::currentSnackBar(&rig.window);
    QVERIFY(bar);
    QCOMPARE(bar->text(), message);
    QCOMPARE(bar->durationMs(), 6000);
    auto* undo = bar->findChild<QPushButton*>(QStringLiteral("snackAction"));
    QCOMPARE(undo->text(), QStringLiteral("Undo"));
    undo->click();
    settle();
    // Undo puts b back in its old place between a and c, not at the end.
    QCOMPARE(rig.holderIds(), (QStringList{"a", "b", "c", "d"}));
}

void TstGridToolbar::overflowMenuOpensInsideTheWindow_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("1280") << 1280;
    QTest::newRow("800") << 800;
    QTest::newRow("500") << 500;
    QTest::newRow("400, narrow bar") << 400;
}

// The "⋮" menu opens under its button, right edges together, and inside the
// window however wide its entries are, on its first opening too.
void TstGridToolbar::overflowMenuOpensInsideTheWindow()
{
    QFETCH(int, width);
    GridRig rig(fourRows(), width, false, {}, 720);
    QApplication::setActiveWindow(&rig.window);
    auto* button = rig.child<QToolButton>("gridOverflow");
    QVERIFY(button && button->isVisible());
    for (int opening = 0; opening < 2; ++opening) {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        QMenu* menu = rig.grid->topBar().overflowMenu();
        QVERIFY(menu->isVisible());
        QVERIFY(!menu->actions().isEmpty());
        // An empty string means the menu is placed correctly; otherwise the text says what is
        // wrong and becomes the failure message.
        const QString fault = menuPlaceFault(menu, button);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Closed again so that the next click opens the menu anew instead of meeting one that is
        // already open.
        menu->close();
        settle();
    }
}

void TstGridToolbar::failedDeleteIsReportedNotConfirmed()
{
    GridRig rig(fourRows(), 1400);
    rig.rows.breakTable();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The second failure carries the same text: still reported.
        rig.clearSnack();
        // With the table broken the row can't be deleted in storage, so a message must appear, and
        // it must not be the one that confirms a delete.
        rig.grid->deleteRowWithUndo(rig.holder().state().rows[0]);
        settle();
        const QString shown = rig.snack();
        QVERIFY2(!shown.isEmpty(), "the failure is reported");
        // The confirming message starts with "Delete", as deleteMessageOffersUndo shows, so a text
        // that starts so would claim a success.
        QVERIFY2(!shown.startsWith(QStringLiteral("Delete")), qPrintable(shown));
    }
    // The table has to work again before the stored rows can be read; all four must still be there
    // after both attempts.
    rig.rows.repairTable();
    QCOMPARE(rig.rows.liveIds(kGridProject).size(), 4);
}

void TstGridToolbar::screenshots()
{
    // Pictures are saved only when this variable names a folder. Without it the loops still run
    // and check the widths and the tint.
    const QString out = qEnvironmentVariable("QD_GRID_SHOTS");
    for (const bool dark : {false, true}) {
        // The theme applies to the whole application, so it is set before the rig is built, and
        // the light one is put back at the end for whatever runs afterwards.
        applyAppTheme(dark);
        for (const int width : {499, 500, 820, 900}) {
            GridRig rig(fourRows(), width);
            rig.holder().addRow({});
            settle();
            const QImage plain = rig.grid->topBar().grab().toImage();
            QCOMPARE(plain.width(), width);
            if (!out.isEmpty())
                plain.save(QStringLiteral("%1/toolbar_%2_%3.png").arg(out, dark ? "dark" : "light").arg(width));
            rig.grid->enterMultiSelect();
            rig.grid->setRowSelected(QStringLiteral("a"), true);
            settle();
            const QImage selection = rig.grid->topBar().grab().toImage();
            // The selection bar's red tint.
            const QColor tinted(selection.pixel(width / 2, 2));
            const QColor untinted(plain.pixel(width / 2, 2));
            // Compares how far red exceeds green at the same point of both pictures. A neutral
            // grey such as 40, 40, 40 gives 0, so a red tint must give more; using the difference
            // makes the check work in the dark and the light theme alike.
            QVERIFY(tinted.red() - tinted.green() > untinted.red() - untinted.green());
            if (!out.isEmpty()) {
                selection.save(QStringLiteral("%1/selection_%2_%3.png").arg(out, dark ? "dark" : "light").arg(width));
                rig.grid->grab().save(QStringLiteral("%1/grid_selection_%2_%3.png").arg(out, dark ? "dark" : "light").arg(width));
            }
            if (width == 499 && !out.isEmpty()) {
                // The selection bar takes the toolbar's place, so multi-select has to end before
                // the search can be opened and pictured. Only the narrow width has a separate
                // search bar.
                rig.grid->exitMultiSelect();
                rig.grid->onMenuAction(QStringLiteral("search"));
                settle();
                rig.grid->topBar().grab().save(
                    QStringLiteral("%1/search_%2_%3.png").arg(out, dark ? "dark" : "light").arg(width));
            }
        }
    }
    applyAppTheme(false);
}

// Creates the QApplication that the widgets need and runs the slots. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TstGridToolbar)
#include "tst_grid_toolbar.moc"
