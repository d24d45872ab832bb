// The computation grid driven offscreen over a real rows holder and
// database: the two layouts by width, group headers and subtotals,
// collapse, search, article drops with their index mapping, the regroup
// and scroll timers, the manual reorder and the auto-group flag.

#include "boq/grid.h"
#include "boq/grid_logic.h"
#include "boq/row_editor.h"
#include "boq/row_text.h"
#include "core/app/app_theme.h"
#include "core/format.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/page_route.h"
#include "core/ui/snack.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_repository.h"
#include "tests/boq/grid_rig.h"
#include "tests/store/rows_test_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QtTest>

#include "tests/support/test_support.h"

using namespace qd;
using namespace qd::test;

namespace {

// Must be the id GridRig loads, or the rows made here would be stored under a project that the
// holder does not read.
const QString kProject = QStringLiteral("p1");

// An empty description keeps the one makeRow gives; the searches for "Row d" and "Row b" below
// rely on that text.
ComputationRow row(const QString& id, int order, const QString& section, CategoryType category, double qty,
                   double price, const QString& description = {})
{
    ComputationRow r = makeRow(id, kProject, order, section, category);
    r.manualQuantity = qty;
    r.unitPrice = price;
    if (!description.isEmpty())
        r.description = description;
    return r;
}

// Adds to GridRig the grouping switch and the means to read the list line by line and to act on it
// with the pointer.
struct Rig : GridRig {
    explicit Rig(const QList<ComputationRow>& stored, int width = 1400, bool autoGroup = true)
        : GridRig(stored, width, false, [autoGroup](AppContainer& c) {
              if (!autoGroup)
                  c.get<AutoGroupSectionsNotifier>().toggleAutoGroupSections();
          })
    {
    }

    ComputationGridModel& model() { return grid->model(); }

    // The grid beside a module's pane: narrower than its 1280 x 720 window,
    // so that a row opens in the sheet.
    void besidePane(int gridWidth = 680)
    {
        // The window stays wide while the grid gets 680 of its 1280 pixels, so the layout has to
        // follow the grid's own width. The window is made active so that keys and focus work.
        window.resize(1280, 720);
        grid->setGeometry(0, 0, gridWidth, 720);
        QApplication::setActiveWindow(&window);
        settle();
    }
    QWidget* sheet() { return window.findChild<QWidget*>(QStringLiteral("gridSheetScrim")); }
    bool sheetShown() { return sheet() && sheet()->isVisible(); }
    // The button is searched inside the bar on show, so a message without an action fails here.
    void clickSnackAction()
    {
        ui::SnackBar* bar = ui::currentSnackBar(&window);
        QVERIFY(bar);
        auto* action = bar->findChild<QAbstractButton*>(QStringLiteral("snackAction"));
        QVERIFY(action);
        action->click();
        settle();
    }

    // What the list shows, one entry per line: "S:<title>:<count>",
    // "C:<count>" or the row id.
    QStringList lines()
    {
        QStringList out;
        // Reads the lines in display order, so one comparison covers headers, counts and the order
        // of the rows. Rows hidden by a collapsed section or a filter have no line and do not
        // appear.
        for (int i = 0; i < model().rowCount(); ++i) {
            const GridItem& it = model().item(i);
            if (it.kind == GridItem::Section)
                out << QStringLiteral("S:%1:%2").arg(model().sectionTitle(it.listed)).arg(it.count);
            else if (it.kind == GridItem::Category)
                out << QStringLiteral("C:%1").arg(it.count);
            else
                out << model().listedRow(it.listed).id;
        }
        return out;
    }
    // In viewport coordinates, as the mouse events sent to the viewport need them. A line of -1
    // gives an empty rectangle.
    QRect lineRect(int line) { return grid->view().visualRect(model().index(line)); }
    // Gives the line in the list, headers counted, which is not the row's index among the listed
    // rows. The result is -1 when the row has no line.
    int lineOfRow(const QString& id)
    {
        for (int i = 0; i < model().rowCount(); ++i) {
            if (model().item(i).kind == GridItem::Row && model().listedRow(model().item(i).listed).id == id)
                return i;
        }
        return -1;
    }

    // Sends enter, move and drop straight to the viewport in the order of a real drag, without
    // starting one, which would wait for a real pointer. The events do not own the mime data, so
    // it is kept alive here until the drop is done.
    void dropArticle(const CatalogItem& item, QPoint pos)
    {
        QWidget* vp = grid->view().viewport();
        std::unique_ptr<QMimeData> data(catalogItemMimeData(item));
        QDragEnterEvent enter(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QDropEvent drop(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &drop);
    }
    // Drags a row by its number at the left edge: press at x = 20, move, then release at the
    // target. The move event is built by hand so that it carries the held left button.
    void dragNumber(const QString& id, QPoint to)
    {
        QWidget* vp = grid->view().viewport();
        const QPoint from(20, lineRect(lineOfRow(id)).center().y());
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), vp->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
        settle();
    }
};

CatalogItem article(const QString& id, int lines = 0)
{
    CatalogItem a;
    a.id = id;
    a.name = QStringLiteral("Article ") + id;
    a.unitPrice = 10;
    a.category = ItemCategory::masonry;
    for (int i = 0; i < lines; ++i) {
        MeasureLine l;
        l.count = i + 2;
        l.length = 1.5 * (i + 1);
        l.label = QStringLiteral("L%1").arg(i);
        a.measureLines << l;
    }
    return a;
}

// Five rows across three sections, stored in grouped order.
QList<ComputationRow> fiveRows()
{
    // Quantity times price gives 100, 20, 30, 5 and 7, so masonry sums to 50 and roofing to 12.
    // Within masonry, the demolition row stands before the new construction one.
    return {row(QStringLiteral("a"), 1, QStringLiteral("site_installation"), CategoryType::newConstruction, 1, 100),
            row(QStringLiteral("b"), 2, QStringLiteral("masonry"), CategoryType::demolition, 2, 10),
            row(QStringLiteral("c"), 3, QStringLiteral("masonry"), CategoryType::newConstruction, 3, 10),
            row(QStringLiteral("d"), 4, QStringLiteral("roofing"), CategoryType::newConstruction, 1, 5),
            row(QStringLiteral("e"), 5, QStringLiteral("roofing"), CategoryType::newConstruction, 1, 7)};
}

} // namespace

// Most checks read the grid, the holder and the database in turn, since a change has to arrive in
// all three. Regrouping after an added row runs on a timer, so tests that depend on it wait for it
// or show that it has not run yet.
class TstGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutFollowsWidth_data();
    void layoutFollowsWidth();
    void headersCountWholeSections();
    void subHeadersWithoutAutoGroup();
    void bigProjectOpensWithItsLines_data();
    void bigProjectOpensWithItsLines();
    void collapseHidesRows();
    void searchHidesAndRestoresEditor();
    void tilesShowTheirFigures();
    void mapDropIndex_data();
    void mapDropIndex();
    void articleDropInsertsAtPointer();
    void articleDropWithFilterAndExecutedRows();
    void articleWhoseMeasurementOverflowsIsRefused();
    void articleDropOnEmptyAppends();
    void listingItemToRowTakesFirstLine_data();
    void listingItemToRowTakesFirstLine();
    void growthRegroupsAndScrolls();
    void firstRowNeitherRegroupsNorScrolls();
    void reorderMovesIntoNeighbourSection();
    void reorderRefusedWhenFiltered();
    void reorderOntoOwnPlaceChangesNothing();
    void reorderKeepsExecutedRows();
    void duplicateStaysAfterSource();
    void autoGroupToggleIsStoredAndAnnounced();
    void orderWriteFailureIsReported();
    void editorEditCommitsAndRegroupsOnSectionChange();
    void sideCardFollowsItsNumberAndTheCurrency();
    void oneRowEditRepaintsItsLineOnly_data();
    void oneRowEditRepaintsItsLineOnly();
    void newRowTakesWhatIsTyped_data();
    void newRowTakesWhatIsTyped();
    void sheetClosesWithItsRow_data();
    void sheetClosesWithItsRow();
    void deleteSelectsTheRowTakingItsPlace_data();
    void deleteSelectsTheRowTakingItsPlace();
    void screenshots();
};

// Two panes begin at a width of 1160. The side card takes 40 % of the width but at least 520: 1160
// would give 464 and gets 520, 1300 gives just 520, 1400 gives 560 and 1500 gives 600.
void TstGrid::layoutFollowsWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("twoPane");
    QTest::addColumn<int>("side");
    QTest::newRow("1159") << 1159 << false << 0;
    QTest::newRow("1160") << 1160 << true << 520;
    QTest::newRow("1300") << 1300 << true << 520;
    QTest::newRow("1400") << 1400 << true << 560;
    QTest::newRow("1500") << 1500 << true << 600;
}

void TstGrid::layoutFollowsWidth()
{
    QFETCH(int, width);
    QFETCH(bool, twoPane);
    QFETCH(int, side);
    Rig rig(fiveRows(), width);
    QCOMPARE(rig.grid->isTwoPane(), twoPane);
    auto* panel = rig.grid->findChild<QWidget*>(QStringLiteral("gridSidePanel"));
    QCOMPARE(panel->isVisible(), twoPane);
    if (twoPane) {
        QCOMPARE(panel->width(), side);
        QVERIFY(rig.grid->sideEditor());
        // The first row is selected on opening, without a tap.
        QCOMPARE(rig.grid->sideEditor()->rowId(), QStringLiteral("a"));
        // The list takes what the card leaves: at 1160 that is 1160 - 520 = 640.
        QCOMPARE(rig.grid->view().width(), width - side);
    } else {
        QVERIFY(!rig.grid->sideEditor());
        // A tap opens the row in the bottom sheet, 85 % of the window high.
        QTest::mouseClick(rig.grid->view().viewport(), Qt::LeftButton, {},
                          QPoint(300, rig.lineRect(rig.lineOfRow(QStringLiteral("c"))).center().y()));
        settle();
        QVERIFY(rig.grid->sheetEditor());
        QCOMPARE(rig.grid->sheetEditor()->rowId(), QStringLiteral("c"));
        auto* sheet = rig.window.findChild<QWidget*>(QStringLiteral("gridRowSheet"));
        QVERIFY(sheet->isVisible());
        // The window has the default height of 800, so the sheet is 680 high.
        QCOMPARE(sheet->height(), int(800 * 0.85));
        // The row goes away: the sheet goes with it, never left empty.
        rig.holder().deleteRow(QStringLiteral("c"));
        settle();
        QVERIFY(!rig.grid->sheetEditor());
        QVERIFY(!sheet->isVisible());
    }
}

void TstGrid::headersCountWholeSections()
{
    // Two runs of masonry apart (auto-group has not regrouped yet).
    Rig rig(fiveRows());
    // A copy is rearranged and given back through setRows; the state itself is not edited.
    // renumberRows makes the order numbers fit the new places.
    QList<ComputationRow> mixed = rig.holder().state().rows;
    mixed.move(1, 4); // a c d e b
    rig.holder().setRows(renumberRows(mixed));
    settle();
    const QString site = itemCategoryTitle(ItemCategory::siteInstallation);
    const QString masonry = itemCategoryTitle(ItemCategory::masonry);
    const QString roofing = itemCategoryTitle(ItemCategory::roofing);
    // Both masonry headers say 2, the size of the whole section, although one row follows each.
    // The sub-headers say 1 there, because they count their own run.
    QCOMPARE(rig.lines(), (QStringList{QStringLiteral("S:%1:1").arg(site), QStringLiteral("C:1"), "a",
                                       QStringLiteral("S:%1:2").arg(masonry), QStringLiteral("C:1"), "c",
                                       QStringLiteral("S:%1:2").arg(roofing), QStringLiteral("C:2"), "d", "e",
                                       QStringLiteral("S:%1:2").arg(masonry), QStringLiteral("C:1"), "b"}));
    // Each masonry header sums both runs: 2 x 10 + 3 x 10.
    QCOMPARE(rig.model().item(3).subtotal, 50.0);
    QCOMPARE(rig.model().item(10).subtotal, 50.0);
    QVERIFY(rig.model().lineText(3).contains(formatMoney(50, CurrencyType::eur)));
    QVERIFY(rig.model().lineText(3).contains(QStringLiteral("2 lines")));
    // The sub-header sums its own run only, without a currency label.
    QCOMPARE(rig.model().item(7).subtotal, 12.0);
    QVERIFY(rig.model().lineText(7).startsWith(QStringLiteral("NEW CONSTRUCTION · 2")));
}

void TstGrid::subHeadersWithoutAutoGroup()
{
    Rig rig(fiveRows(), 1400, false);
    // No section headers; a sub-header at the start and at each change of
    // work type; the run of c stops at the change of section.
    QCOMPARE(rig.lines(), (QStringList{"C:1", "a", "C:1", "b", "C:1", "c", "d", "e"}));
    QCOMPARE(rig.model().item(4).count, 1);
    QCOMPARE(rig.model().item(4).subtotal, 30.0);
}

// Covers both kinds of lines, with and without rows that the grid leaves out, as such gaps shift
// the indexes of the rows behind them.
void TstGrid::bigProjectOpensWithItsLines_data()
{
    QTest::addColumn<bool>("autoGroup");
    QTest::addColumn<int>("executedEvery"); // 0: no executed rows
    QTest::newRow("grouped") << true << 0;
    QTest::newRow("ungrouped") << false << 0;
    QTest::newRow("grouped, executed rows among them") << true << 37;
    QTest::newRow("ungrouped, executed rows among them") << false << 37;
}

void TstGrid::bigProjectOpensWithItsLines()
{
    // Enough rows for the opening build to run beside the widgets': what it
    // lists must be what a build of the same rows lists.
    QFETCH(bool, autoGroup);
    QFETCH(int, executedEvery);
    // An empty section name and one with a leading blank and a capital are included, so the names
    // have to be compared the same way in both builds.
    const QStringList sections{QStringLiteral("masonry"), QStringLiteral("roofing"), QString(),
                               QStringLiteral("site_installation"), QStringLiteral(" Masonry")};
    QList<ComputationRow> stored;
    // The section changes every 13 rows and comes back after 65, the work type changes every 4.
    // Row 17, for example, is roofing with the second work type, quantity 4 and price 8.32.
    for (int i = 0; i < 2600; ++i) {
        // Sections in runs that come back (one spelled apart), work types
        // changing inside them.
        ComputationRow r = row(QStringLiteral("r%1").arg(i, 4, 10, QLatin1Char('0')), i + 1,
                               sections[(i / 13) % sections.size()], CategoryType(i / 4 % 3), 1 + i % 7,
                               0.1 + i % 11 * 1.37);
        // The test for 0 comes first because i % 0 is undefined. With 37, the rows 5, 42, 79 and
        // so on are marked, 71 of the 2600.
        r.isAccounting = executedEvery > 0 && i % executedEvery == 5;
        stored << r;
    }
    // The rig gets no rows of its own. The rows are written in a single call inside the hook,
    // which runs before the holder loads the project.
    GridRig rig({}, 1400, false, [&](AppContainer& c) {
        if (!autoGroup)
            c.get<AutoGroupSectionsNotifier>().toggleAutoGroupSections();
        c.get<ComputationRowsRepository>().syncRows(stored, kProject);
    });
    QCOMPARE(rig.holder().state().rows.size(), stored.size());
    QCOMPARE(rig.autoGroup().state(), autoGroup);

    const QList<ComputationRow> estimate = gridEstimateRows(rig.holder().state().rows);
    // Makes sure that marked rows were really left out, or the two executed cases would prove no
    // more than the others.
    QVERIFY(executedEvery == 0 || estimate.size() < stored.size());
    // The same rows built directly, with no collapsed section, serve as the reference for what the
    // opened grid shows.
    const QVector<GridItem> expected = buildGridItems(estimate, autoGroup, {});
    const ComputationGridModel& model = rig.grid->model();
    QCOMPARE(model.rowCount(), int(expected.size()));
    for (int i = 0; i < expected.size(); ++i) {
        const GridItem& it = model.item(i);
        const GridItem& want = expected[i];
        // The subtotals are compared exactly, with no tolerance, so both builds must add the same
        // prices in the same order. The first line that differs ends the test and is named.
        if (it.kind != want.kind || it.listed != want.listed || it.count != want.count
            || it.subtotal != want.subtotal || it.collapsed != want.collapsed)
            QFAIL(qPrintable(QStringLiteral("line %1 differs: %2").arg(i).arg(model.lineText(i))));
    }
    QCOMPARE(model.listed().rows.size(), estimate.size());
    for (int i = 0; i < estimate.size(); ++i) {
        QCOMPARE(model.listedRow(i).id, estimate[i].id);
        // Numbers begin at 1 and leave no gap for executed rows.
        QCOMPARE(model.numberOf(i), i + 1);
    }
    // The first row is selected and its card shows beside the list.
    QVERIFY(rig.grid->sideEditor());
    QCOMPARE(rig.grid->sideEditor()->rowId(), estimate.first().id);
    QVERIFY(rig.grid->sideEditor()->isVisible());
}

void TstGrid::collapseHidesRows()
{
    Rig rig(fiveRows());
    // The header is found by its text, and its place stays valid after the click because the lines
    // above it do not change.
    const int header = rig.lines().indexOf(QStringLiteral("S:%1:2").arg(itemCategoryTitle(ItemCategory::masonry)));
    QTest::mouseClick(rig.grid->view().viewport(), Qt::LeftButton, {}, rig.lineRect(header).center());
    settle();
    // The set holds the section's stored name, not the translated title on the header.
    QVERIFY(rig.grid->collapsedSections().contains(QStringLiteral("masonry")));
    QVERIFY(!rig.lines().contains(QStringLiteral("b")));
    QVERIFY(!rig.lines().contains(QStringLiteral("c")));
    // A collapsed section still counts its two hidden rows, and the next header moves up to the
    // line right below it.
    QCOMPARE(rig.lines().at(header), QStringLiteral("S:%1:2").arg(itemCategoryTitle(ItemCategory::masonry)));
    QCOMPARE(rig.lines().at(header + 1), QStringLiteral("S:%1:2").arg(itemCategoryTitle(ItemCategory::roofing)));
    // Auto-group off shows them again.
    rig.autoGroup().toggleAutoGroupSections();
    settle();
    QVERIFY(rig.lines().contains(QStringLiteral("b")));
    QVERIFY(rig.lines().contains(QStringLiteral("c")));
    // And a second tap expands it.
    rig.autoGroup().toggleAutoGroupSections();
    settle();
    // This call shows b again only if the section was still collapsed, so the set has to outlast
    // grouping being turned off and on.
    rig.grid->toggleSection(QStringLiteral("masonry"));
    QVERIFY(rig.lines().contains(QStringLiteral("b")));
}

void TstGrid::searchHidesAndRestoresEditor()
{
    Rig rig(fiveRows());
    rig.grid->selectRow(QStringLiteral("d"));
    auto* search = rig.grid->findChild<QLineEdit*>(QStringLiteral("gridSearch"));
    QTest::keyClicks(search, QStringLiteral("zzz"));
    settle();
    QCOMPARE(rig.model().rowCount(), 0);
    // With nothing listed there is no row to edit: the card is removed and its panel hidden, even
    // in the wide layout.
    QVERIFY(!rig.grid->sideEditor());
    QVERIFY(!rig.grid->findChild<QWidget*>(QStringLiteral("gridSidePanel"))->isVisible());
    search->clear();
    settle();
    QCOMPARE(rig.model().listed().rows.size(), 5);
    QVERIFY(rig.grid->sideEditor());
    // d is listed again, so it stays selected.
    QCOMPARE(rig.grid->selectedRowId(), QStringLiteral("d"));

    // A part of a work-type tag lists every row of that type; the selection
    // falls to the first listed row when its own row is not listed.
    rig.grid->setSearchText(QStringLiteral("demoliz"));
    settle();
    // Header lines begin with S: or C:, so the pattern leaves just the row ids.
    QCOMPARE(rig.lines().filter(QRegularExpression(QStringLiteral("^[a-e]$"))), QStringList{"b"});
    QCOMPARE(rig.grid->selectedRowId(), QStringLiteral("b"));
    QCOMPARE(rig.grid->sideEditor()->rowId(), QStringLiteral("b"));
    // The numbers stay those of the whole list.
    QCOMPARE(rig.model().numberOf(0), 2);
}

void TstGrid::tilesShowTheirFigures()
{
    QList<ComputationRow> rows = fiveRows();
    // A description of blanks counts as missing, and the tile shows a dash in its place.
    rows[0].description = QStringLiteral("   ");
    Rig rig(rows);
    // lineText joins the cells with " | ": 0 is the number, 1 the description, 2 the quantity, 3
    // the unit and 5 the amount.
    const QStringList first = rig.model().lineText(rig.lineOfRow(QStringLiteral("a"))).split(QStringLiteral(" | "));
    QCOMPARE(first.at(0), QStringLiteral("1"));
    QCOMPARE(first.at(1), QStringLiteral("—"));
    const QStringList c = rig.model().lineText(rig.lineOfRow(QStringLiteral("c"))).split(QStringLiteral(" | "));
    QCOMPARE(c.at(0), QStringLiteral("3"));
    QCOMPARE(c.at(2), formatAmount(3));
    QCOMPARE(c.at(3), unitLabel(UnitType::m2));
    // The amount of c is 3 x 10.
    QCOMPARE(c.at(5), formatCurrencyAmount(CurrencyType::eur, 30));
}

// The whole list is a, b, c, d. With b and d listed, a drop at 1 goes before d, which is at 3 in
// the whole list; a drop at 2 goes after d, at 4. With nothing listed the drop goes to the end,
// also 4.
void TstGrid::mapDropIndex_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    QTest::newRow("unfiltered") << QStringList{"a", "b", "c", "d"} << 2 << 2;
    QTest::newRow("before listed row") << QStringList{"b", "d"} << 1 << 3;
    QTest::newRow("below last listed") << QStringList{"b", "d"} << 2 << 4;
    QTest::newRow("first listed") << QStringList{"c"} << 0 << 2;
    QTest::newRow("nothing listed") << QStringList{} << 0 << 4;
}

void TstGrid::mapDropIndex()
{
    QFETCH(QStringList, listed);
    QFETCH(int, index);
    QFETCH(int, expected);
    QList<ComputationRow> estimate;
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")})
        estimate << makeRow(id, kProject, int(estimate.size()) + 1);
    // The shown rows have order number 0, so the mapping cannot rely on it and has to find them by
    // id.
    QList<ComputationRow> shown;
    for (const QString& id : listed)
        shown << makeRow(id, kProject, 0);
    QCOMPARE(mapDropIndexToRows(index, shown, estimate), qsizetype(expected));
}

void TstGrid::articleDropInsertsAtPointer()
{
    // Auto-group off and a user's own order: the drop lands where the
    // pointer is and nothing else moves.
    Rig rig(fiveRows(), 1400, false);
    QList<ComputationRow> own = rig.holder().state().rows;
    // The reversed list is not in grouped order, so an unwanted regroup would show in the ids.
    std::reverse(own.begin(), own.end()); // e d c b a
    rig.holder().setRows(renumberRows(own));
    settle();
    const QRect second = rig.lineRect(rig.lineOfRow(QStringLiteral("d")));
    const QRect third = rig.lineRect(rig.lineOfRow(QStringLiteral("c")));
    QVERIFY(second.center().y() < third.center().y());
    // The middle of a line decides on which side the drop goes. Four pixels below the top of c is
    // still in its upper half, so the article lands between d and c, at index 2.
    const QPoint pointer(300, third.top() + 4); // below d's middle, above c's
    rig.dropArticle(article(QStringLiteral("x")), pointer);
    settle();
    QStringList ids = rig.holderIds();
    QCOMPARE(ids.size(), 6);
    QCOMPARE(ids.mid(0, 2), (QStringList{"e", "d"}));
    QCOMPARE(ids.mid(3), (QStringList{"c", "b", "a"}));
    // The new row's id is not known beforehand, so it is taken from the place where the row should
    // be and checked to be none of the old ones.
    const QString added = ids.at(2);
    QVERIFY(!QStringList({"a", "b", "c", "d", "e"}).contains(added));
    // Stored in that order, numbered 1..6.
    QCOMPARE(rig.rows.liveIds(kProject), ids);
    // After the drop no insertion mark may remain; -1 means none.
    QCOMPARE(rig.grid->dropIndex(), -1);
    // No regroup with auto-group off, and the one undo step takes it back.
    QTest::qWait(200);
    QCOMPARE(rig.holderIds(), ids);
    rig.holder().undo();
    QCOMPARE(rig.holderIds(), (QStringList{"e", "d", "c", "b", "a"}));
}

// An article of the catalogue whose lines are each finite but give no
// finite quantity (1e300 x 1e300 x 1e300) becomes no row: the grid says why.
void TstGrid::articleWhoseMeasurementOverflowsIsRefused()
{
    Rig rig(fiveRows(), 1400);
    // The second line gets the huge figures while the first stays ordinary, so the check must
    // cover the lines beyond the first. Their product, 1e900, is far above the largest double,
    // about 1.8e308, and becomes infinity.
    CatalogItem item = article(QStringLiteral("x"), 2);
    item.measureLines[1].width = 1e300;
    item.measureLines[1].height = 1e300;
    item.measureLines[1].length = 1e300;
    const QRect d = rig.lineRect(rig.lineOfRow(QStringLiteral("d")));
    rig.dropArticle(item, QPoint(300, d.top() + 2));
    settle();
    QCOMPARE(rig.holderIds().size(), 5);
    QCOMPARE(rig.rows.liveIds(kProject).size(), 5);
    QCOMPARE(rig.snack(), rig.tr("measureOverflow"));
    // A refused article leaves no undo step, so a later undo cannot take back something else by
    // surprise.
    QVERIFY(!rig.holder().state().canUndo);
}

void TstGrid::articleDropWithFilterAndExecutedRows()
{
    QList<ComputationRow> rows = fiveRows();
    ComputationRow executed = row(QStringLiteral("x1"), 6, QStringLiteral("masonry"), CategoryType::newConstruction, 1, 1);
    executed.isAccounting = true;
    rows << executed;
    Rig rig(rows, 1400);
    // The executed row is in the holder but has no line in the grid.
    QVERIFY(!rig.lines().contains(QStringLiteral("x1")));
    rig.grid->setSearchText(QStringLiteral("Row d"));
    settle();
    QCOMPARE(rig.model().listed().rows.size(), 1);
    // Above d's middle: before d among the estimate rows.
    const QRect d = rig.lineRect(rig.lineOfRow(QStringLiteral("d")));
    // The list shows d alone, so the pointer gives index 0 there. That must be turned into the
    // place before d among the estimate rows, index 3, and not the start of the project.
    rig.dropArticle(article(QStringLiteral("y")), QPoint(300, d.top() + 2));
    settle();
    QStringList ids = rig.holderIds();
    QCOMPARE(ids.size(), 7);
    QCOMPARE(ids.mid(0, 3), (QStringList{"a", "b", "c"}));
    // The executed row stays last, as the drop is counted among the estimate rows.
    QCOMPARE(ids.mid(4), (QStringList{"d", "e", "x1"}));
    // 150 ms later the regroup (auto-group on) moves the masonry article.
    QTest::qWait(60);
    QCOMPARE(rig.holderIds(), ids);
    QTRY_COMPARE_WITH_TIMEOUT(rig.holderIds().indexOf(ids.at(3)), 3, 1000);
    // The article already stands behind the masonry rows b and c, so its index stays 3. That the
    // regroup has run shows in the ids after it, and this wait catches that change.
    QTRY_VERIFY_WITH_TIMEOUT(rig.holderIds() != ids, 1000);
    QCOMPARE(rig.holderIds().mid(0, 4), (QStringList{"a", "b", "c", ids.at(3)}));
}

void TstGrid::articleDropOnEmptyAppends()
{
    Rig rig({});
    auto* empty = rig.grid->findChild<QWidget*>(QStringLiteral("gridEmpty"));
    QVERIFY(empty->isVisible());
    QCOMPARE(rig.grid->findChild<QLabel*>(QStringLiteral("gridEmptyTitle"))->text(),
             QStringLiteral("No computation rows yet"));
    // The empty project shows a placeholder in place of the list, so the events go to that widget
    // and not to the viewport.
    std::unique_ptr<QMimeData> data(catalogItemMimeData(article(QStringLiteral("z"), 3)));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(empty, &enter);
    // While an article is held over it, the placeholder changes its text to say what a drop will
    // do.
    QCOMPARE(rig.grid->findChild<QLabel*>(QStringLiteral("gridEmptyTitle"))->text(), QStringLiteral("Add an empty row"));
    QDropEvent drop(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(empty, &drop);
    settle();
    QCOMPARE(rig.holder().state().rows.size(), 1);
    const ComputationRow& added = rig.holder().state().rows.first();
    QCOMPARE(added.description, QStringLiteral("Article z"));
    // Of the article's three lines the first becomes the row's own measurement, and the other two
    // are kept as measure lines.
    QCOMPARE(added.measureLines.size(), 2);
    // The drop sets this mark; listingItemToRow leaves it unset, as the next test checks.
    QVERIFY(added.fromListing);
    QVERIFY(!empty->isVisible());
}

void TstGrid::listingItemToRowTakesFirstLine_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("no lines") << 0;
    QTest::newRow("three lines") << 3;
}

void TstGrid::listingItemToRowTakesFirstLine()
{
    QFETCH(int, lines);
    CatalogItem a = article(QStringLiteral("q"), lines);
    a.description = QStringLiteral("Long text");
    a.itemNotes = QStringLiteral("note");
    // A pure conversion with no rig: it takes the article apart into the fields of a row and
    // stores nothing.
    const ComputationRow r = listingItemToRow(a);
    QCOMPARE(r.id, QStringLiteral("listing:q"));
    QCOMPARE(r.description, QStringLiteral("Article q"));
    // The article's name becomes the description of the row, and its longer text is kept as a note
    // because it differs from the name.
    QCOMPARE(r.customNote, std::optional<QString>(QStringLiteral("Long text")));
    QCOMPARE(r.sectionName, QStringLiteral("masonry"));
    QCOMPARE(r.category, CategoryType::newConstruction);
    QCOMPARE(r.priceListItemId, std::optional<QString>(QStringLiteral("q")));
    QCOMPARE(r.notes, QStringLiteral("note"));
    // No quantity is set by hand, so the quantity has to come from the measurements.
    QVERIFY(!r.manualQuantity);
    QVERIFY(!r.fromListing);
    if (lines == 0) {
        // An article without lines gets a multiplier of 1 and no dimensions.
        QCOMPARE(r.multiplier, 1.0);
        QVERIFY(!r.length && !r.width && !r.height);
        QCOMPARE(r.calcMode, CalcMode::volume);
        QVERIFY(r.measureLines.isEmpty());
    } else {
        // The first line has count 2, length 1.5 and label L0. Those go into the row itself, so
        // the remaining lines begin with L1.
        QCOMPARE(r.multiplier, 2.0);
        QCOMPARE(r.length, std::optional<double>(1.5));
        QCOMPARE(r.lineNote, QStringLiteral("L0"));
        QCOMPARE(r.measureLines.size(), 2);
        QCOMPARE(r.measureLines.first().label, QStringLiteral("L1"));
    }
    // Same name and description: no custom note.
    a.description = a.name;
    QVERIFY(!listingItemToRow(a).customNote);
}

void TstGrid::growthRegroupsAndScrolls()
{
    QList<ComputationRow> many;
    // Forty rows are more than the 800 pixels of height can show, which gives the scroll bar a
    // range to move in.
    for (int i = 0; i < 40; ++i)
        many << row(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), i + 1, QStringLiteral("roofing"),
                    CategoryType::newConstruction, 1, 1);
    Rig rig(many, 1400);
    QCOMPARE(rig.grid->view().verticalScrollBar()->value(), 0);
    NewRowFields fields;
    // A section that sorts before roofing, so the regroup has to carry the new row from the end to
    // the start.
    fields.sectionName = QStringLiteral("site_installation");
    rig.holder().addRow(fields);
    settle();
    const QString added = rig.holderIds().last();
    // Shorter than the regroup's delay: the row has to be seen at the end first.
    QTest::qWait(20);
    QCOMPARE(rig.holderIds().last(), added);
    QTRY_COMPARE_WITH_TIMEOUT(rig.holderIds().first(), added, 1000);
    // Regrouped without an undo step of its own.
    QCOMPARE(rig.rows.liveIds(kProject).first(), added);
    QTRY_VERIFY_WITH_TIMEOUT(rig.grid->view().verticalScrollBar()->value() > 0, 1000);
    // The bar has to reach its end, whatever place the regroup gave the row.
    QCOMPARE(rig.grid->view().verticalScrollBar()->value(), rig.grid->view().verticalScrollBar()->maximum());
    rig.holder().undo();
    // One undo removes the added row, which it could not do if the regroup had put a step of its
    // own on top.
    QCOMPARE(rig.holder().state().rows.size(), 40);
}

void TstGrid::firstRowNeitherRegroupsNorScrolls()
{
    Rig rig({}, 1400);
    // Counts the changes of the holder, so a regroup would show even if it left the order as it
    // was.
    QSignalSpy spy(&rig.holder(), &StateHolderBase::changed);
    rig.holder().addRow({});
    settle();
    QCOMPARE(spy.count(), 1);
    // Outlasts the regroup's delay. The count must still be the single change made by the add
    // itself.
    QTest::qWait(260);
    QCOMPARE(spy.count(), 1);
    // Removing never regroups either.
    rig.holder().addRow({});
    QTest::qWait(260);
    // The second add may regroup, so the count is taken after its timer has had time to run. The
    // deletion then has to add exactly one change.
    const int after = spy.count();
    rig.holder().deleteRow(rig.holderIds().first());
    QTest::qWait(260);
    QCOMPARE(spy.count(), after + 1);
}

void TstGrid::reorderMovesIntoNeighbourSection()
{
    Rig rig(fiveRows(), 1400);
    // b (masonry) to just below e, the last roofing row.
    const QRect e = rig.lineRect(rig.lineOfRow(QStringLiteral("e")));
    // Two pixels above the bottom edge is the lower half of e, so b is dropped after it and takes
    // the section of the row it follows.
    rig.dragNumber(QStringLiteral("b"), QPoint(300, e.bottom() - 2));
    QCOMPARE(rig.snack(), QStringLiteral("Moved to %1").arg(itemCategoryTitle(ItemCategory::roofing)));
    // The drop itself puts b last. The regroup then sorts roofing by work type, which brings b, a
    // demolition row, before d and e.
    QTRY_COMPARE_WITH_TIMEOUT(rig.holderIds(), (QStringList{"a", "c", "b", "d", "e"}), 1000);
    const ComputationRow moved = rig.rows.storedRow(QStringLiteral("b"));
    QCOMPARE(moved.sectionName, QStringLiteral("roofing"));
    // Regrouped by work type within roofing (demolition first).
    // To the very top: it takes the section of the row that was first.
    rig.grid->onReorder(rig.holderIds().indexOf(QStringLiteral("d")), 0);
    settle();
    QCOMPARE(rig.holder().state().rows.first().id, QStringLiteral("d"));
    QCOMPARE(rig.rows.storedRow(QStringLiteral("d")).sectionName, QStringLiteral("site_installation"));
}

void TstGrid::reorderRefusedWhenFiltered()
{
    Rig rig(fiveRows(), 1400);
    rig.grid->setSearchText(QStringLiteral("Row"));
    rig.grid->setZoneFilter(std::nullopt);
    rig.grid->setSearchText(QStringLiteral("Row b"));
    settle();
    const QStringList before = rig.holderIds();
    // With b alone listed, the indexes of the screen say nothing about the hidden rows, so the
    // move is refused with a message and no undo step is left.
    rig.grid->onReorder(0, 1);
    QCOMPARE(rig.snack(), QStringLiteral("Clear the filters to reorder rows"));
    QCOMPARE(rig.holderIds(), before);
    QVERIFY(!rig.holder().state().canUndo);
}

void TstGrid::reorderOntoOwnPlaceChangesNothing()
{
    Rig rig(fiveRows(), 1400, false);
    // The target counts places in the list before the row is taken out. Moving row 2 to place 3
    // therefore leaves it at 2, and both calls describe the place it already has.
    rig.grid->onReorder(2, 3); // n' = n - 1 = 2
    rig.grid->onReorder(2, 2);
    settle();
    QVERIFY(!rig.holder().state().canUndo);
    // A real move with auto-group off keeps its section and is not regrouped.
    rig.grid->onReorder(0, 5);
    QTest::qWait(30);
    QCOMPARE(rig.holderIds(), (QStringList{"b", "c", "d", "e", "a"}));
    QCOMPARE(rig.rows.liveIds(kProject), rig.holderIds());
    QCOMPARE(rig.rows.storedRow(QStringLiteral("a")).sectionName, QStringLiteral("site_installation"));
    QVERIFY(rig.holder().state().canUndo);
}

void TstGrid::reorderKeepsExecutedRows()
{
    QList<ComputationRow> rows = fiveRows();
    ComputationRow executed = row(QStringLiteral("x1"), 6, QStringLiteral("masonry"), CategoryType::newConstruction, 1, 1);
    executed.isAccounting = true;
    // Third in this list but with order number 6, so once stored and loaded by number the row
    // stands behind the others.
    rows.insert(2, executed);
    Rig rig(rows, 1400, false);
    // The indexes count estimate rows, of which there are five: 4 is e, the last of them, and not
    // the executed row.
    rig.grid->onReorder(4, 0);
    settle();
    QCOMPARE(rig.holderIds().size(), 6);
    // A move rewrites the order of the project. The executed row must be kept in that rewrite,
    // behind the rest, or it would be lost from the holder and the database.
    QCOMPARE(rig.holderIds().last(), QStringLiteral("x1"));
    QCOMPARE(rig.rows.liveIds(kProject).size(), 6);
    QCOMPARE(rig.rows.storedRow(QStringLiteral("x1")).orderNumber, 6);
}

void TstGrid::duplicateStaysAfterSource()
{
    Rig rig(fiveRows(), 1400, false);
    QList<ComputationRow> own = rig.holder().state().rows;
    std::reverse(own.begin(), own.end());
    // Order not grouped, so a copy sorted by section would end up elsewhere.
    rig.holder().setRows(renumberRows(own)); // e d c b a
    settle();
    rig.grid->duplicateRow(rig.holder().state().rows.at(1)); // d
    settle();
    const QStringList ids = rig.holderIds();
    QCOMPARE(ids.size(), 6);
    QCOMPARE(ids.mid(0, 2), (QStringList{"e", "d"}));
    // The copy, whose id is new, is at index 2, and the others keep their order around it.
    QCOMPARE(ids.mid(3), (QStringList{"c", "b", "a"}));
    QCOMPARE(rig.rows.liveIds(kProject), ids);
}

void TstGrid::autoGroupToggleIsStoredAndAnnounced()
{
    Rig rig(fiveRows(), 1400);
    rig.grid->disableAutoGroup();
    QVERIFY(!rig.autoGroup().state());
    QCOMPARE(rig.snack(), QStringLiteral("Grouping by works turned off for this sort"));
    settle();
    // Read back from the preferences, so the choice also holds for the next start.
    QCOMPARE(rig.rows.container.get<PreferencesFile>().readBool(QStringLiteral("autoGroupSections")),
             std::optional<bool>(false));
    // Without grouping the first line is a work-type sub-header.
    QVERIFY(!rig.lines().first().startsWith(QStringLiteral("S:")));
    // Off stays off, without a second message.
    ui::currentSnackBar(&rig.window)->dismiss();
    settle();
    // The notifier works by toggling, so a call that did not look at the state first would turn
    // grouping on again here.
    rig.grid->disableAutoGroup();
    QVERIFY(!rig.autoGroup().state());
}

void TstGrid::orderWriteFailureIsReported()
{
    Rig rig(fiveRows(), 1400);
    // From here on writes fail, since the table is gone; the rows already loaded stay in the
    // holder.
    rig.rows.breakTable();
    rig.grid->regroupQuietly();
    settle();
    // The quiet regroup leaves no undo step, but its failure must still reach both the holder's
    // state and the user.
    QVERIFY(rig.holder().state().error);
    QVERIFY(rig.holder().state().error->contains(QStringLiteral("no such table")));
    QVERIFY(!rig.snack().isEmpty());
    // Put back before the rig is taken down, so that what still uses the database finds its table.
    rig.rows.repairTable();
}

void TstGrid::editorEditCommitsAndRegroupsOnSectionChange()
{
    Rig rig(fiveRows(), 1400);
    rig.grid->selectRow(QStringLiteral("e"));
    RowEditor* editor = rig.grid->sideEditor();
    QVERIFY(editor);
    // copyWith changes the price and keeps the other fields, as an edit in the card does.
    ComputationRow edited = editor->editedRow().copyWith({.unitPrice = 9.0});
    // Emitting the editor's signal stands in for typing and runs the same path from the grid to
    // the holder and the database.
    Q_EMIT editor->changed(edited);
    settle();
    QCOMPARE(rig.rows.storedRow(QStringLiteral("e")).unitPrice, 9.0);
    QVERIFY(rig.model().lineText(rig.lineOfRow(QStringLiteral("e"))).contains(formatCurrencyAmount(CurrencyType::eur, 9)));
    // A new section regroups at once.
    edited = edited.copyWith({.sectionName = QStringLiteral("site_installation")});
    Q_EMIT editor->changed(edited);
    settle();
    // The row now has the section and work type of a and goes right behind it. The price set
    // before is part of the same edited row and stays.
    QCOMPARE(rig.holderIds().mid(0, 2), (QStringList{"a", "e"}));
}

void TstGrid::sideCardFollowsItsNumberAndTheCurrency()
{
    Rig rig(fiveRows(), 1400);
    rig.grid->selectRow(QStringLiteral("e"));
    settle();
    // A QPointer turns null when the card is deleted. Comparing it with the current editor later
    // proves that the card was updated and not replaced, which would lose the user's focus and
    // text.
    const QPointer<RowEditor> card = rig.grid->sideEditor();
    QVERIFY(card);
    const auto shown = [&](const char* name) { return card->findChild<QLabel*>(QLatin1String(name))->text(); };
    QCOMPARE(shown("rowNumberBadge"), QStringLiteral("5"));
    QCOMPARE(shown("lineTotal"), formatMoney(7, CurrencyType::eur));

    // A row before it moves to the executed works, the card's own row
    // unchanged: the same card takes its new number.
    ComputationRow executed = rig.holder().state().rows.value(0);
    QCOMPARE(executed.id, QStringLiteral("a"));
    executed.isAccounting = true;
    rig.holder().updateRow(executed);
    settle();
    QCOMPARE(rig.grid->sideEditor(), card.data());
    // Executed rows take no part in the numbering, so e goes from 5 to 4 when a leaves the
    // estimate.
    QCOMPARE(shown("rowNumberBadge"), QStringLiteral("4"));
    QCOMPARE(shown("lineTotal"), formatMoney(7, CurrencyType::eur));

    // The project's currency changes: the same card shows its figures in it.
    rig.container().get<ProjectCurrencyProvider>().update(CurrencyType::usd);
    settle();
    QCOMPARE(rig.grid->sideEditor(), card.data());
    // The figure stays 7; the amount is shown in another currency, not converted.
    QCOMPARE(shown("lineTotal"), formatMoney(7, CurrencyType::usd));
    QCOMPARE(shown("rowNumberBadge"), QStringLiteral("4"));
}

// A changed description needs a repaint of one line, unless the search then no longer finds the
// row. A new price also changes the sums in the headers, so the content is rebuilt.
void TstGrid::oneRowEditRepaintsItsLineOnly_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("description"); // empty: unchanged
    QTest::addColumn<double>("price");        // 0: unchanged
    QTest::addColumn<bool>("rebuilt");
    QTest::addColumn<bool>("listed");
    QTest::newRow("description") << QString() << QStringLiteral("Row e, enduit gratté ; façade") << 0.0 << false
                                 << true;
    QTest::newRow("description, still found") << QStringLiteral("row e") << QStringLiteral("Row e bis") << 0.0
                                              << false << true;
    QTest::newRow("description, no longer found") << QStringLiteral("row e") << QStringLiteral("Mur") << 0.0
                                                  << true << false;
    QTest::newRow("price moves the subtotals") << QString() << QString() << 9.0 << true << true;
}

void TstGrid::oneRowEditRepaintsItsLineOnly()
{
    QFETCH(QString, search);
    QFETCH(QString, description);
    QFETCH(double, price);
    QFETCH(bool, rebuilt);
    QFETCH(bool, listed);
    Rig rig(fiveRows(), 1400);
    rig.grid->setSearchText(search);
    rig.grid->selectRow(QStringLiteral("e"));
    settle();
    RowEditor* editor = rig.grid->sideEditor();
    QVERIFY(editor);
    const int rebuildsBefore = rig.model().contentRebuilds();
    // The address of the list's first element. An edit in place keeps it, while a QList that is
    // shared with another copy would move its data to a new block when written to.
    const ComputationRow* shownBefore = rig.holder().state().rows.constData();
    // A model reset repaints the whole view, so an edit of one line must not cause one.
    QSignalSpy resets(&rig.model(), &QAbstractItemModel::modelReset);
    ComputationRow edited = editor->editedRow();
    if (!description.isEmpty())
        edited.description = description;
    if (price > 0)
        edited.unitPrice = price;
    Q_EMIT editor->changed(edited);
    settle();

    // The counter tells whether the lines were built anew. Both directions matter: needless work
    // for a description, stale sums after a price.
    QCOMPARE(rig.model().contentRebuilds() > rebuildsBefore, rebuilt);
    if (!rebuilt) {
        QCOMPARE(resets.count(), 0);
        // Nobody else held the holder's list: the row was changed in place.
        QCOMPARE(rig.holder().state().rows.constData(), shownBefore);
    }
    QCOMPARE(rig.model().listed().rows.size(), rig.lines().filter(QRegularExpression(QStringLiteral("^[a-e]$"))).size());
    const int line = rig.lineOfRow(QStringLiteral("e"));
    QCOMPARE(line >= 0, listed);
    // The row has left the search result, so there is no line to look at.
    if (!listed)
        return;
    const QString text = rig.model().lineText(line);
    QVERIFY2(text.contains(description.isEmpty() ? QStringLiteral("Row e") : description), qPrintable(text));
    // Also 5 when the search lists e alone, because the numbers come from the whole estimate.
    QCOMPARE(rig.model().numberOf(rig.model().item(line).listed), 5);
    // Walks up from the row to the header of its section, past the sub-header between them.
    int header = line;
    while (header >= 0 && rig.model().item(header).kind != GridItem::Section)
        --header;
    QVERIFY(header >= 0);
    // Roofing: d (1 x 5) when listed, and e (1 x its price).
    QCOMPARE(rig.model().item(header).subtotal, (search.isEmpty() ? 5.0 : 0.0) + (price > 0 ? price : 7.0));
    // Unfiltered, the header gives 2 rows with 5 + 7 = 12, or 5 + 9 = 14 after the new price. With
    // the search it counts and sums e alone, which gives 1 and 7.
    QCOMPARE(rig.model().item(header).count, search.isEmpty() ? 2 : 1);
    QCOMPARE(rig.grid->sideEditor()->rowId(), QStringLiteral("e"));
}

// The rows combine the two ways to add, an empty project or two rows, and the wide or narrow grid,
// because each opens its editor and sets the focus along a different path.
void TstGrid::newRowTakesWhatIsTyped_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<bool>("button");
    QTest::addColumn<bool>("besidePane");
    QTest::newRow("empty project, Ctrl+N") << 0 << false << false;
    QTest::newRow("empty project, toolbar button") << 0 << true << false;
    QTest::newRow("after two rows, Ctrl+N") << 2 << false << false;
    // Beside a module's pane the new row opens in the sheet, as a tapped row.
    QTest::newRow("beside a pane, toolbar button") << 2 << true << true;
    QTest::newRow("beside a pane, Ctrl+N") << 2 << false << true;
    QTest::newRow("beside a pane, first row") << 0 << true << true;
}

void TstGrid::newRowTakesWhatIsTyped()
{
    QFETCH(int, existing);
    QFETCH(bool, button);
    QFETCH(bool, besidePane);
    // An existing count of 0 gives an empty list, so the grid starts with its placeholder.
    QList<ComputationRow> rows = fiveRows().mid(0, existing);
    Rig rig(rows, 1280);
    QApplication::setActiveWindow(&rig.window);
    if (besidePane)
        rig.besidePane();
    settle();
    QCOMPARE(rig.grid->isTwoPane(), !besidePane);
    if (button) {
        QTest::mouseClick(rig.child<QAbstractButton>("gridNewRow"), Qt::LeftButton);
    } else {
        // The shortcut goes to the widget that has the focus, so it has to work from wherever the
        // focus is after opening.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);
    }
    settle();
    QCOMPARE(rig.holder().state().rows.size(), existing + 1);
    const QString added = rig.holder().state().rows.last().id;
    RowEditor* editor = besidePane ? rig.grid->sheetEditor() : rig.grid->sideEditor();
    QVERIFY(editor);
    QCOMPARE(editor->rowId(), added);
    // In the wide layout the editor is the side card and no sheet may cover the window.
    QCOMPARE(rig.sheetShown(), besidePane);
    QCOMPARE(rig.grid->selectedRowId(), added);

    // What the user types at once lands in the new row's description.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClicks(focus, QStringLiteral("Mur porteur en brique"));
    settle();
    // The whole sentence is compared with the database, so losing the first letters to a late
    // focus change would be noticed.
    QCOMPARE(rig.rows.storedRow(added).description, QStringLiteral("Mur porteur en brique"));
}

void TstGrid::sheetClosesWithItsRow_data()
{
    QTest::addColumn<bool>("fromSheet");
    QTest::newRow("deleted with the sheet's button") << true;
    QTest::newRow("deleted elsewhere") << false;
}

void TstGrid::sheetClosesWithItsRow()
{
    QFETCH(bool, fromSheet);
    Rig rig(fiveRows(), 1280);
    rig.besidePane();
    QVERIFY(!rig.grid->isTwoPane());
    QCOMPARE(rig.model().listedRow(2).id, QStringLiteral("c"));
    // onRowTap takes the index among the listed rows, headers not counted; the check above
    // confirms that 2 is c.
    rig.grid->onRowTap(2);
    settle();
    QVERIFY(rig.sheetShown());
    RowEditor* editor = rig.grid->sheetEditor();
    QVERIFY(editor);
    QCOMPARE(editor->rowId(), QStringLiteral("c"));
    if (fromSheet)
        editor->findChild<QAbstractButton*>(QStringLiteral("deleteButton"))->click();
    else
        rig.grid->deleteRowWithUndo(rig.holder().state().rows.at(2));
    settle();
    // The row is gone whichever way it was deleted. In the first case the button is part of the
    // sheet that closes because of its own click.
    QCOMPARE(rig.holderIds(), (QStringList{"a", "b", "d", "e"}));
    // Nothing of the sheet stays over the window: no scrim, no empty card.
    QVERIFY(!rig.sheetShown());
    QVERIFY(!rig.grid->sheetEditor());
    QVERIFY(!rig.window.findChild<QWidget*>(QStringLiteral("gridRowSheet"))->isVisible());
    // The message's Undo brings the row back, not an empty sheet.
    rig.clickSnackAction();
    QCOMPARE(rig.holderIds(), (QStringList{"a", "b", "c", "d", "e"}));
    QVERIFY(!rig.sheetShown());
    // A tap opens the sheet again, on its row.
    rig.grid->onRowTap(1);
    settle();
    QVERIFY(rig.sheetShown());
    QVERIFY(rig.grid->sheetEditor());
    QCOMPARE(rig.grid->sheetEditor()->rowId(), QStringLiteral("b"));
}

void TstGrid::deleteSelectsTheRowTakingItsPlace_data()
{
    QTest::addColumn<bool>("besidePane");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("selected");
    QTest::newRow("side editor, a middle row") << false << "" << "c" << "d";
    QTest::newRow("side editor, the first row") << false << "" << "a" << "b";
    // Nothing follows the last row, so the selection goes to the one before it.
    QTest::newRow("side editor, the last row") << false << "" << "e" << "d";
    QTest::newRow("sheet, a middle row") << true << "" << "c" << "d";
    // Filtered, the next listed row takes the place.
    QTest::newRow("side editor, filtered") << false << "article" << "b" << "d";
}

void TstGrid::deleteSelectsTheRowTakingItsPlace()
{
    QFETCH(bool, besidePane);
    QFETCH(QString, search);
    QFETCH(QString, deleted);
    QFETCH(QString, selected);
    QList<ComputationRow> rows = fiveRows();
    // The rows a and c keep their default text, so a search for "article" leaves them out.
    for (ComputationRow& r : rows) {
        if (r.id != QLatin1String("a") && r.id != QLatin1String("c"))
            r.description = QStringLiteral("Article ") + r.id;
    }
    Rig rig(rows, 1400);
    if (besidePane)
        rig.besidePane();
    rig.grid->setSearchText(search);
    settle();
    // The tap needs the index among the listed rows: under the filter b is at 0, while it is at 1
    // in the whole project.
    int listed = -1;
    for (int i = 0; i < rig.model().listed().rows.size(); ++i) {
        if (rig.model().listedRow(i).id == deleted)
            listed = i;
    }
    QVERIFY(listed >= 0);
    rig.grid->onRowTap(listed);
    settle();
    RowEditor* editor = besidePane ? rig.grid->sheetEditor() : rig.grid->sideEditor();
    QVERIFY(editor);
    QCOMPARE(editor->rowId(), deleted);
    editor->findChild<QAbstractButton*>(QStringLiteral("deleteButton"))->click();
    settle();
    QVERIFY(!rig.holderIds().contains(deleted));
    QCOMPARE(rig.grid->selectedRowId(), selected);
    // The grid and its model both hold the selected id. If they differed, the highlighted line
    // would not be the row being edited.
    QCOMPARE(rig.model().selectedRowId(), selected);
    // Beside a pane the sheet closes with its row, so there is no editor to compare with; the
    // selection alone moves on.
    if (!besidePane) {
        QVERIFY(rig.grid->sideEditor());
        QCOMPARE(rig.grid->sideEditor()->rowId(), selected);
    }
}

void TstGrid::screenshots()
{
    // The images are saved only when this variable names a folder, but the checks below run in
    // either case.
    const QString out = qEnvironmentVariable("QD_GRID_SHOTS");
    QList<ComputationRow> rows = fiveRows();
    rows[1].description = QStringLiteral("Demolition of the existing partition walls, including removal of rubble "
                                         "and transport to the authorised landfill");
    rows[2].fromListing = true;
    rows[2].notes = QStringLiteral("check");
    // Has no section and a third work type, so the picture also shows a loose row.
    rows << row(QStringLiteral("f"), 6, QString(), CategoryType::renovation, 4, 12.5, QStringLiteral("Loose row"));
    for (const bool dark : {false, true}) {
        applyAppTheme(dark);
        // The first width gives the two panes, the second lies below 1160 and gives the list
        // alone.
        for (const int width : {1400, 900}) {
            Rig rig(rows, width);
            const QImage shot = rig.grid->grab().toImage();
            QCOMPARE(shot.width(), width);
            // The selected row carries the blue bar on its left.
            const QImage list = rig.grid->view().viewport()->grab().toImage();
            // The row a is selected on opening. On its line, pixel 1 lies inside the bar and pixel
            // 10 beyond it, which bounds the width of the bar as well.
            const int y = rig.lineRect(rig.lineOfRow(QStringLiteral("a"))).center().y();
            QCOMPARE(QColor(list.pixel(1, y)), QColor::fromRgb(ui::kPrimaryBlue));
            QVERIFY(QColor(list.pixel(10, y)) != QColor::fromRgb(ui::kPrimaryBlue));
            if (!out.isEmpty())
                shot.save(QStringLiteral("%1/grid_%2_%3.png").arg(out, dark ? "dark" : "light").arg(width));
        }
    }
    // The theme belongs to the whole application, so the light one is put back for what runs
    // afterwards.
    applyAppTheme(false);
}

QTEST_MAIN(TstGrid)
#include "tst_grid.moc"
