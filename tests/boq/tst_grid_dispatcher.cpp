// The editor menu's dispatcher: every key reaches exactly its action (fakes
// for the documents service, the pricing panels and the grid's hooks),
// other keys do nothing; the Excel export, import and clear-all commands;
// the stand-ins while nothing is registered.

#include "boq/grid_hooks.h"
#include "boq/grid_toolbar.h"
#include "core/errors.h"
#include "core/ui/colors.h"
#include "projects/workspace_state.h"
#include "store/interfaces/pricing_panels.h"
#include "store/interfaces/project_documents.h"
#include "tests/boq/grid_rig.h"

#include <QClipboard>
#include <algorithm>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace qd;
using namespace qd::test;

namespace {

// Every fake writes what it was asked into one log.
struct Log {
    // Entries stay in call order, and tests compare the whole list, so a second call or a call to
    // the wrong fake fails as surely as a missing one.
    QStringList entries;
};

// Only the preview and the PDF export write to the log. The other overrides finish at once without
// a trace, so a dispatcher key that reached one of them would show up as a missing entry.
class LoggingDocuments final : public ProjectDocuments {
public:
    explicit LoggingDocuments(Log& log) : m_log(log) {}
    QCoro::Task<bool> openProjectFile(QWidget*, AppContainer&, std::optional<QString>) override { co_return false; }
    QCoro::Task<> saveProjectFile(QWidget*, AppContainer&, ConfigDraft) override { co_return; }
    QCoro::Task<> sendProjectByEmail(QWidget*, AppContainer&, ConfigDraft) override { co_return; }
    QCoro::Task<> emailCurrentProject(QWidget*, AppContainer&, EmailAttachmentType) override { co_return; }
    QCoro::Task<> openExportPreview(QWidget*) override
    {
        m_log.entries << QStringLiteral("preview");
        co_return;
    }
    QCoro::Task<> exportBillPdf(QWidget*, AppContainer&) override
    {
        m_log.entries << QStringLiteral("pdf");
        co_return;
    }

private:
    // A reference, not a copy: the log has to outlive the container that owns this service.
    Log& m_log;
};

// Stands for the price list side of the menu. The browser call is logged, while the price analysis
// panel is an empty label that leaves no entry.
class LoggingPanels final : public PricingPanels {
public:
    explicit LoggingPanels(Log& log) : m_log(log) {}
    QWidget* createPriceListBrowser(std::function<void()> onClose, QWidget* parent) override
    {
        // The entry records whether a close callback came along. The "price_list" row in
        // everyKeyReachesItsAction_data expects the plain form, so that test also pins that the
        // menu passes an empty onClose.
        m_log.entries << (onClose ? QStringLiteral("price_list with close") : QStringLiteral("price_list"));
        auto* browser = new QLabel(QStringLiteral("browser"), parent);
        browser->setObjectName(QStringLiteral("fakeBrowser"));
        return browser;
    }
    QWidget* createPriceAnalysisPanel(bool, QWidget* parent) override { return new QLabel(parent); }

private:
    Log& m_log;
};

// The services keep a reference to log and the hooks capture this, so a Fakes must stay at one
// address and outlive the container it was installed in. The tests therefore declare it before the
// GridRig, which is then destroyed first.
struct Fakes {
    Log log;
    // Empty until the export hook runs, so it also tells whether the export was reached at all.
    std::optional<ExcelExportRequest> excelRequest;
    // Has a folder part on purpose: the success message shows only the name after the last slash,
    // while the Open button has to pass on the whole path.
    QString excelPath = QStringLiteral("/exports/Metre_Dupont_20261216.xlsx");
    // When set, the export hook throws a StorageException with this text instead of returning
    // excelPath.
    std::optional<QString> excelFailure;
    QStringList opened;
    // What the import dialog gives back: a number of rows, or nullopt for a cancelled dialog. It
    // is read when the hook runs, so a test can change it up to the menu action.
    std::optional<int> imported = 3;

    void install(AppContainer& c)
    {
        c.set<ProjectDocuments>(std::make_unique<LoggingDocuments>(log));
        c.set<PricingPanels>(std::make_unique<LoggingPanels>(log));
        GridCommandHooks& h = gridCommandHooks(c);
        // Logs and keeps the request before it looks at excelFailure, so a failing export still
        // leaves both behind. As the lambda is a coroutine, the exception is held in the task and
        // reaches the caller when it awaits the result, not at the call itself.
        h.exportExcelToFolder = [this](QWidget*, AppContainer&, ExcelExportRequest r) -> QCoro::Task<QString> {
            log.entries << QStringLiteral("excel");
            excelRequest = std::move(r);
            if (excelFailure)
                throw StorageException(*excelFailure);
            co_return QString(excelPath);
        };
        h.openFileWithShell = [this](AppContainer&, const QString& path) { opened << path; };
        h.showBoqImportDialog = [this](QWidget*, AppContainer&) -> QCoro::Task<std::optional<int>> {
            log.entries << QStringLiteral("import_csv");
            co_return imported;
        };
        h.openProjectSummary = [this](QWidget*, AppContainer&) { log.entries << QStringLiteral("summary"); };
        h.saveTemplate = [this](QWidget*, AppContainer&) -> QCoro::Task<> {
            log.entries << QStringLiteral("save_template");
            co_return;
        };
        h.loadTemplate = [this](QWidget*, AppContainer&) -> QCoro::Task<> {
            log.entries << QStringLiteral("load_template");
            co_return;
        };
        // Registered with the workspace's section builders, not the grid's hooks. Only the narrow
        // window in measurementBookFollowsWindowWidth is expected to reach it.
        workspaceSectionBuilders(c).openMeasurementBookPage = [this](AppContainer&, QWidget*) {
            log.entries << QStringLiteral("measurement book page");
            return true;
        };
    }
};

// Three rows, loaded grouped as r1, r2, r3, that every sort puts in
// another order than r3, r2, r1.
QList<ComputationRow> threeRows()
{
    // The numbers give the totals 1 x 50 = 50 for r1, 2 x 10 = 20 for r2 and 1 x 100 = 100 for r3,
    // so the largest-first sort gives r3, r1, r2. The names Apple, banana, cherry give r2, r1, r3.
    ComputationRow r1 =
        gridRow(QStringLiteral("r1"), 1, QStringLiteral("site_installation"), 1, 50, QStringLiteral("banana"));
    r1.rowZoneName = QStringLiteral("Z2");
    ComputationRow r2 = gridRow(QStringLiteral("r2"), 2, QStringLiteral("masonry"), 2, 10, QStringLiteral("Apple"));
    // The categories make sort_category give r2, r3, r1: demolition, then renovation, then r1 with
    // the category gridRow left it. The zones give r3 (Z1), r1 (Z2), then r2, which has none set
    // here.
    r2.category = CategoryType::demolition;
    ComputationRow r3 = gridRow(QStringLiteral("r3"), 3, QStringLiteral("roofing"), 1, 100, QStringLiteral("cherry"));
    r3.category = CategoryType::renovation;
    r3.rowZoneName = QStringLiteral("Z1");
    return {r1, r2, r3};
}

// Puts the holder's rows in reverse order (stored too).
void reverseRows(GridRig& rig)
{
    // The local list shares the holder's buffer until begin() detaches it. The reversal therefore
    // works on a separate copy, and the holder sees the new order only through setRows().
    QList<ComputationRow> rows = rig.holder().state().rows;
    std::reverse(rows.begin(), rows.end());
    // orderNumber has to follow the new positions, counted from 1: r3 gets 1, r2 gets 2 and r1
    // gets 3.
    for (int i = 0; i < rows.size(); ++i)
        rows[i].orderNumber = i + 1;
    rig.holder().setRows(rows);
    settle();
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for each row of the
// _data slot with the same name. Each test builds its own rig, so no rows or grid state carry over
// between runs.
class TstGridDispatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyKeyReachesItsAction_data();
    void everyKeyReachesItsAction();
    void sortNameTurnsGroupingOffFirst();
    void sortsWorkedOutOnAWorker_data();
    void sortsWorkedOutOnAWorker();
    void rowsChangeInPlaceWithTheGridOnScreen();
    void ungroupedSortsRebuildOnce_data();
    void ungroupedSortsRebuildOnce();
    void menuEntriesSendTheirKeys();
    void measurementBookFollowsWindowWidth();
    void excelWithOnlyExecutedRows();
    void excelSuccessShowsFileNameAndOpensWorkbook();
    void excelFailureIsShown();
    void importMessage_data();
    void importMessage();
    void clearAll_data();
    void clearAll();
    void clearFailureKeepsRows();
    void standInsReportNotAvailable_data();
    void standInsReportNotAvailable();
};

// One row per key: what the fakes log, the row order afterwards and the one piece of grid state
// that may differ. An empty state means that search, multi-select, grouping and module selection
// all stay as they were.
void TstGridDispatcher::everyKeyReachesItsAction_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("order");    // the holder's order after it
    QTest::addColumn<QString>("state");        // grid state that changed
    // The order the test starts from after reverseRows(). A key that wrongly sorts or regroups is
    // caught, since no sort in this table ends in this order.
    const QStringList same{"r3", "r2", "r1"};
    QTest::newRow("preview") << "preview" << QStringList{"preview"} << same << "";
    QTest::newRow("summary") << "summary" << QStringList{"summary"} << same << "";
    QTest::newRow("pdf") << "pdf" << QStringList{"pdf"} << same << "";
    QTest::newRow("excel") << "excel" << QStringList{"excel"} << same << "";
    QTest::newRow("import_csv") << "import_csv" << QStringList{"import_csv"} << same << "";
    QTest::newRow("save_template") << "save_template" << QStringList{"save_template"} << same << "";
    QTest::newRow("load_template") << "load_template" << QStringList{"load_template"} << same << "";
    QTest::newRow("price_list") << "price_list" << QStringList{"price_list"} << same << "";
    // "new" is the pasted row's description, not an id; the test swaps it in before comparing.
    QTest::newRow("paste_elenco") << "paste_elenco" << QStringList() << same + QStringList{"new"} << "";
    QTest::newRow("search") << "search" << QStringList() << same << "searchOpen";
    // Sections follow their own sequence, not the alphabet: site_installation, masonry, roofing.
    // By name, masonry would come first.
    QTest::newRow("sort_section") << "sort_section" << QStringList() << QStringList{"r1", "r2", "r3"} << "";
    QTest::newRow("sort_zone") << "sort_zone" << QStringList() << QStringList{"r3", "r1", "r2"} << "";
    QTest::newRow("sort_category") << "sort_category" << QStringList() << QStringList{"r2", "r3", "r1"} << "";
    // Sorting by name or by total also turns grouping off, while the section, zone and category
    // sorts leave it on.
    QTest::newRow("sort_name") << "sort_name" << QStringList() << QStringList{"r2", "r1", "r3"} << "autoGroupOff";
    QTest::newRow("sort_total") << "sort_total" << QStringList() << QStringList{"r3", "r1", "r2"} << "autoGroupOff";
    QTest::newRow("bulk") << "bulk" << QStringList() << same << "multiSelect";
    QTest::newRow("autogroup") << "autogroup" << QStringList() << same << "autoGroupOff";
    // All three rows are estimate rows, so nothing is left once the dialog is confirmed.
    QTest::newRow("clear") << "clear" << QStringList() << QStringList() << "";
    // Expects the module selection because the rig is 1400 wide. In a narrow window the same key
    // opens a page instead.
    QTest::newRow("modules") << "modules" << QStringList() << same << "libretto";
    // Keys outside the table, or in another letter case, do nothing.
    QTest::newRow("Preview") << "Preview" << QStringList() << same << "";
    QTest::newRow("PDF") << "PDF" << QStringList() << same << "";
    QTest::newRow("sort_Zone") << "sort_Zone" << QStringList() << same << "";
    QTest::newRow("empty") << "" << QStringList() << same << "";
    QTest::newRow("sort") << "sort" << QStringList() << same << "";
}

void TstGridDispatcher::everyKeyReachesItsAction()
{
    QFETCH(QString, key);
    QFETCH(QStringList, log);
    QFETCH(QStringList, order);
    QFETCH(QString, state);
    Fakes fakes;
    GridRig rig(threeRows(), 1400, false, [&fakes](AppContainer& c) { fakes.install(c); });
    reverseRows(rig);
    QCOMPARE(rig.holderIds(), (QStringList{"r3", "r2", "r1"}));
    // Filled for every key, not just paste_elenco, so a key that pastes by mistake adds a fourth
    // row and fails the order check.
    QGuiApplication::clipboard()->setText(QStringLiteral(R"({"type":"price_list_item","name":"new"})"));
    rig.grid->onMenuAction(key);
    settle();
    // Clearing waits for an answer to its dialog, so the rows are still there until this confirms
    // it.
    if (key == QLatin1String("clear"))
        QVERIFY(rig.answerDialog("dialogConfirm"));
    QCOMPARE(fakes.log.entries, log);
    QStringList ids = rig.holderIds();
    // The pasted row's id isn't known beforehand, so its description takes the id's place in the
    // comparison.
    if (key == QLatin1String("paste_elenco"))
        ids.last() = rig.holder().state().rows.last().description;
    QCOMPARE(ids, order);
    if (key.startsWith(QLatin1String("sort_"))) // the order is stored
        QCOMPARE(rig.rows.liveIds(kGridProject), order);
    // Each flag is compared both ways, so a key that changes some other key's state fails too.
    QCOMPARE(rig.grid->searchOpen(), state == QLatin1String("searchOpen"));
    QCOMPARE(rig.grid->multiSelect(), state == QLatin1String("multiSelect"));
    QCOMPARE(rig.autoGroup().state(), state != QLatin1String("autoGroupOff"));
    QCOMPARE(moduleSelection(rig.container()).value() == ModuleType::libretto, state == QLatin1String("libretto"));
    // True only for the keys that should do nothing: those must not show a message either.
    if (log.isEmpty() && order == QStringList{"r3", "r2", "r1"} && state.isEmpty())
        QCOMPARE(rig.snack(), QString());
}

void TstGridDispatcher::sortsWorkedOutOnAWorker_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("sort_section") << "sort_section" << QStringList{"r1", "r2", "r3"};
    QTest::newRow("sort_name") << "sort_name" << QStringList{"r2", "r1", "r3"};
    QTest::newRow("sort_total") << "sort_total" << QStringList{"r3", "r1", "r2"};
}

// A big project's order is worked out on a worker: the grid shows it when
// it is ready, and lets go of the holder's rows then, so that they move in
// place instead of being copied.
void TstGridDispatcher::sortsWorkedOutOnAWorker()
{
    QFETCH(QString, key);
    QFETCH(QStringList, order);
    Fakes fakes;
    GridRig rig(threeRows(), 1400, false, [&fakes](AppContainer& c) { fakes.install(c); });
    reverseRows(rig);
    // Lowers the row count from which sorting goes to the worker, so that three rows are enough to
    // take that path.
    rig.holder().setOrderAsideFromRows(1);
    // Kept only to compare addresses, never read through. A copied list would have another buffer,
    // so an equal address later shows that the rows moved in place. constData() is used because it
    // never detaches the list.
    const ComputationRow* published = rig.holder().state().rows.constData();
    rig.grid->onMenuAction(key);
    // Checked before any event is processed: the sort has started, but its result can't have been
    // taken over yet.
    QVERIFY(rig.holder().writing());
    QTRY_VERIFY(!rig.holder().writing());
    settle();
    QCOMPARE(rig.holderIds(), order);
    // The grid's own list is compared apart from the holder's, as the grid gives up its share
    // during the sort and has to pick up the new order afterwards.
    QStringList listed;
    for (const ComputationRow& row : rig.grid->model().listed().rows)
        listed << row.id;
    QCOMPARE(listed, order);
    QCOMPARE(rig.rows.liveIds(kGridProject), order);
    QCOMPARE(rig.holder().state().rows.constData(), published);
    // One undo takes the order back, in place too.
    Q_EMIT rig.grid->topBar().undoRequested();
    // Undo is also a write that finishes later, so the test has to wait again before it reads the
    // rows.
    QTRY_VERIFY(!rig.holder().writing());
    settle();
    QCOMPARE(rig.holderIds(), (QStringList{"r3", "r2", "r1"}));
    listed.clear();
    for (const ComputationRow& row : rig.grid->model().listed().rows)
        listed << row.id;
    QCOMPARE(listed, rig.holderIds());
    QCOMPARE(rig.holder().state().rows.constData(), published);
}

// A row deleted, many rows deleted or the order dragged while the grid
// shows the rows: the grid lets go of the holder's list first, so the list
// changes in place instead of being copied whole, and shows the change.
void TstGridDispatcher::rowsChangeInPlaceWithTheGridOnScreen()
{
    GridRig rig(threeRows());
    const ComputationRow* published = rig.holder().state().rows.constData();
    // Reads the grid's list afresh at each call and keeps only the ids, so the test itself holds
    // no share of the rows that would force a copy at the next change.
    const auto listedIds = [&] {
        QStringList ids;
        for (const ComputationRow& row : rig.grid->model().listed().rows)
            ids << row.id;
        return ids;
    };
    rig.holder().deleteRow(QStringLiteral("r2"));
    settle();
    QCOMPARE(rig.holderIds(), (QStringList{"r1", "r3"}));
    QCOMPARE(listedIds(), rig.holderIds());
    QCOMPARE(rig.holder().state().rows.constData(), published);
    // setRows() is handed a list with a buffer of its own, yet the address checked below must stay
    // the old one: the holder has to rearrange its existing rows rather than take over the new
    // list.
    reverseRows(rig);
    QCOMPARE(rig.holderIds(), (QStringList{"r3", "r1"}));
    QCOMPARE(listedIds(), rig.holderIds());
    QCOMPARE(rig.holder().state().rows.constData(), published);
    rig.holder().deleteRows({QStringLiteral("r3")});
    settle();
    QCOMPARE(listedIds(), (QStringList{"r1"}));
    QCOMPARE(rig.holder().state().rows.constData(), published);
}

void TstGridDispatcher::sortNameTurnsGroupingOffFirst()
{
    Fakes fakes;
    GridRig rig(threeRows(), 1400, false, [&fakes](AppContainer& c) { fakes.install(c); });
    // The rows are still in the grouped order r1, r2, r3 here, with grouping on, so this one
    // action has to switch it off and sort.
    rig.grid->onMenuAction(QStringLiteral("sort_name"));
    settle();
    QCOMPARE(rig.snack(), rig.tr("groupingTurnedOff"));
    // Grouping off: no regroup undoes the sort when a row is added.
    rig.grid->addEmptyRow();
    // Leaves time for a delayed regroup to run. If one did, r1 would move back to the front.
    QTest::qWait(80);
    settle();
    // The added row comes with an id the test doesn't know, so only the first three are compared.
    QCOMPARE(rig.holderIds().mid(0, 3), (QStringList{"r2", "r1", "r3"}));
    // With grouping already off only the sort runs.
    rig.clearSnack();
    // Grouping is already off, so the message must not appear a second time.
    rig.grid->onMenuAction(QStringLiteral("sort_total"));
    settle();
    QCOMPARE(rig.snack(), QString());
    QVERIFY(!rig.autoGroup().state());
}

void TstGridDispatcher::ungroupedSortsRebuildOnce_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("grouped");  // grouping on before the click
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("folded"); // a section collapsed before the click
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("aside"); // the order worked out on a worker
    // r4 adds "date" with a total of 3 x 15 = 45. By name it comes last; by total it falls between
    // r1 (50) and r2 (20).
    const QStringList byName{"r2", "r1", "r3", "r4"};
    const QStringList byTotal{"r3", "r1", "r4", "r2"};
    QTest::newRow("name, grouped") << "sort_name" << true << "" << "" << byName << false;
    QTest::newRow("name, grouped, folded") << "sort_name" << true << "" << "masonry" << byName << false;
    QTest::newRow("name, grouped, searched") << "sort_name" << true << "an" << "" << byName << false;
    QTest::newRow("name, ungrouped") << "sort_name" << false << "" << "" << byName << false;
    QTest::newRow("total, grouped") << "sort_total" << true << "" << "" << byTotal << false;
    QTest::newRow("total, grouped, searched") << "sort_total" << true << "e" << "roofing" << byTotal << false;
    QTest::newRow("total, ungrouped") << "sort_total" << false << "" << "" << byTotal << false;
    QTest::newRow("name, grouped, folded, on a worker") << "sort_name" << true << "" << "masonry" << byName << true;
    QTest::newRow("total, ungrouped, on a worker") << "sort_total" << false << "" << "" << byTotal << true;
}

void TstGridDispatcher::ungroupedSortsRebuildOnce()
{
    // One rebuild for grouping off and the new order together, with the
    // lines a grid built afresh from the sorted rows would show.
    QFETCH(QString, key);
    QFETCH(bool, grouped);
    QFETCH(QString, search);
    QFETCH(QString, folded);
    QFETCH(QStringList, order);
    QFETCH(bool, aside);
    // r4 shares r1's section. The name order puts r3 between the two and the total order puts them
    // side by side, so a grid that still grouped by section would differ from the expected name
    // order.
    ComputationRow r4 =
        gridRow(QStringLiteral("r4"), 4, QStringLiteral("site_installation"), 3, 15, QStringLiteral("date"));
    r4.category = CategoryType::demolition;
    GridRig rig(threeRows() << r4);
    // Switched off before the rebuild count is taken, so this toggle's own rebuild isn't counted
    // against the sort.
    if (!grouped) {
        rig.autoGroup().toggleAutoGroupSections();
        settle();
    }
    if (!folded.isEmpty())
        rig.grid->toggleSection(folded);
    rig.grid->setSearchText(search);
    settle();
    rig.clearSnack();
    // Taken after grouping, folding and search have settled; only the difference from here on
    // matters.
    const int rebuilds = rig.grid->model().contentRebuilds();

    if (aside)
        rig.holder().setOrderAsideFromRows(1);
    rig.grid->onMenuAction(key);
    if (aside) {
        // Grouping off is shown with the order, once it is ready.
        QCOMPARE(rig.grid->model().contentRebuilds() - rebuilds, 0);
        // Waits for the worker's order only; the count below is taken before settle() handles what
        // is left.
        QTRY_VERIFY(!rig.holder().ordering());
    }
    QCOMPARE(rig.grid->model().contentRebuilds() - rebuilds, 1);
    settle();
    // Holds for the searched rows as well: the search narrows what the grid lists, while the
    // holder sorts all four rows.
    QCOMPARE(rig.holderIds(), order);
    QVERIFY(!rig.autoGroup().state());
    // Read back from the preferences on disk. Comparing with an optional false tells a stored
    // false from a setting that was never written.
    QCOMPARE(PreferencesFile([&] { return rig.prefsPath; }).readBool(QStringLiteral("autoGroupSections")),
             std::optional<bool>(false));
    QVERIFY(!rig.grid->topBar().state().autoGroup);
    QCOMPARE(rig.snack(), grouped ? rig.tr("groupingTurnedOff") : QString());

    // The expected list goes from the holder's sorted rows through the estimate filter and the
    // search, and then through buildGridItems(), without using the grid's model. A line left over
    // from the grouped view would therefore stand out.
    const ListedRows expected = listRows(gridEstimateRows(rig.holder().state().rows), {search, std::nullopt});
    const auto ids = [](const QList<ComputationRow>& rows) {
        QStringList out;
        for (const ComputationRow& r : rows)
            out << r.id;
        return out;
    };
    QCOMPARE(ids(rig.grid->model().listed().rows), ids(expected.rows));
    // Turns each line's fields into text, so that a mismatch in kind, position, count, subtotal or
    // folding is caught and can be read in the failure message.
    const auto lines = [](const QVector<GridItem>& items) {
        QStringList out;
        for (const GridItem& it : items)
            out << QStringLiteral("%1 %2 %3 %4 %5").arg(int(it.kind)).arg(it.listed).arg(it.count).arg(it.subtotal)
                       .arg(it.collapsed);
        return out;
    };
    QCOMPARE(lines(rig.grid->model().items()),
             lines(buildGridItems(expected.rows, false, rig.grid->collapsedSections())));
    QCOMPARE(rig.grid->model().rowCount(), int(rig.grid->model().items().size()));
    // A folded section stays remembered although the ungrouped list has no use for it.
    QCOMPARE(rig.grid->collapsedSections().contains(folded), !folded.isEmpty());
}

void TstGridDispatcher::menuEntriesSendTheirKeys()
{
    // The overflow menu's entries and the sort menu's go through the same
    // dispatcher.
    Fakes fakes;
    GridRig rig(threeRows(), 1400, false, [&fakes](AppContainer& c) { fakes.install(c); });
    QMenu* overflow = rig.grid->topBar().overflowMenu();
    // The menu is never opened on screen, so the signal is sent by hand; anything connected to it
    // runs before the entries are looked up.
    Q_EMIT overflow->aboutToShow();
    // Entries are found by object name, "menu_" plus the key. All three are triggered before
    // events are processed, and the log must still keep their order.
    for (const char* key : {"preview", "pdf", "summary"})
        overflow->findChild<QAction*>(QStringLiteral("menu_") + QLatin1String(key))->trigger();
    settle();
    QCOMPARE(fakes.log.entries, (QStringList{"preview", "pdf", "summary"}));
    QMenu* sort = rig.grid->topBar().sortMenu();
    Q_EMIT sort->aboutToShow();
    sort->findChild<QAction*>(QStringLiteral("menu_sort_category"))->trigger();
    settle();
    QCOMPARE(rig.holderIds(), (QStringList{"r2", "r3", "r1"}));
}

void TstGridDispatcher::measurementBookFollowsWindowWidth()
{
    // The two sides of the limit: 899 still opens the page, 900 already uses the module selection.
    for (const int width : {899, 900}) {
        Fakes fakes;
        GridRig rig(threeRows(), width, false, [&fakes](AppContainer& c) { fakes.install(c); });
        // Starts from no selection, so that whatever is selected afterwards comes from the key.
        moduleSelection(rig.container()).clear();
        rig.grid->onMenuAction(QStringLiteral("modules"));
        settle();
        if (width < 900) {
            QCOMPARE(fakes.log.entries, QStringList{"measurement book page"});
            // Tests for an empty optional, not for a particular module: the narrow window must
            // leave the selection alone.
            QVERIFY(!moduleSelection(rig.container()).value());
        } else {
            QVERIFY(fakes.log.entries.isEmpty());
            QCOMPARE(moduleSelection(rig.container()).value(), std::optional<ModuleType>(ModuleType::libretto));
            rig.grid->onMenuAction(QStringLiteral("modules")); // shown: closes it
            QVERIFY(!moduleSelection(rig.container()).value());
        }
    }
}

void TstGridDispatcher::excelWithOnlyExecutedRows()
{
    Fakes fakes;
    QList<ComputationRow> rows = threeRows();
    // isAccounting marks the executed rows, which the export leaves out. With every row marked
    // nothing remains, and the hook must not be called at all.
    for (ComputationRow& r : rows)
        r.isAccounting = true;
    GridRig rig(rows, 1400, false, [&fakes](AppContainer& c) { fakes.install(c); });
    rig.grid->onMenuAction(QStringLiteral("excel"));
    settle();
    QCOMPARE(rig.snack(), QStringLiteral("No data to export."));
    QVERIFY(fakes.log.entries.isEmpty());
}

void TstGridDispatcher::excelSuccessShowsFileNameAndOpensWorkbook()
{
    Fakes fakes;
    QList<ComputationRow> rows = threeRows();
    // Marks r2 as executed, so the request should hold r1 and r3 in that order.
    rows[1].isAccounting = true;
    GridRig rig(rows, 1400, false, [&fakes](AppContainer& c) { fakes.install(c); });
    rig.grid->onMenuAction(QStringLiteral("excel"));
    settle();
    QVERIFY(fakes.excelRequest);
    QCOMPARE(fakes.excelRequest->rows.size(), 2); // the estimate rows only
    QCOMPARE(fakes.excelRequest->rows[0].id, QStringLiteral("r1"));
    QCOMPARE(fakes.excelRequest->rows[1].id, QStringLiteral("r3"));
    ui::SnackBar* bar = ui::currentSnackBar(&rig.window);
    QVERIFY(bar);
    QCOMPARE(bar->text(), QStringLiteral("Excel file generated: Metre_Dupont_20261216.xlsx"));
    QCOMPARE(bar->durationMs(), 5000);
    // Clicking the message's button should reach openFileWithShell, which notes the path in
    // fakes.opened.
    auto* open = bar->findChild<QPushButton*>(QStringLiteral("snackAction"));
    QCOMPARE(open->text(), QStringLiteral("Open"));
    open->click();
    settle();
    QCOMPARE(fakes.opened.size(), 1);
    QCOMPARE(fakes.opened.first(), fakes.excelPath); // the workbook itself, not its folder
}

void TstGridDispatcher::excelFailureIsShown()
{
    Fakes fakes;
    fakes.excelFailure = QStringLiteral("Failed to write the workbook");
    GridRig rig(threeRows(), 1400, false, [&fakes](AppContainer& c) { fakes.install(c); });
    rig.grid->onMenuAction(QStringLiteral("excel"));
    settle();
    ui::SnackBar* bar = ui::currentSnackBar(&rig.window);
    QVERIFY(bar);
    // Start and content are checked separately, so the exception may add text of its own between
    // the prefix and the message.
    QVERIFY2(bar->text().startsWith(QStringLiteral("Excel export failed: ")), qPrintable(bar->text()));
    QVERIFY(bar->text().contains(QStringLiteral("Failed to write the workbook")));
    QCOMPARE(bar->background(), QColor::fromRgb(ui::kErrorRed));
}

void TstGridDispatcher::importMessage_data()
{
    QTest::addColumn<std::optional<int>>("imported");
    QTest::addColumn<QString>("message");
    // A cancelled dialog and an import of zero rows both stay silent; only a positive count is
    // announced.
    QTest::newRow("cancelled") << std::optional<int>() << "";
    QTest::newRow("none") << std::optional<int>(0) << "";
    QTest::newRow("three") << std::optional<int>(3) << "Import complete: 3 rows";
}

void TstGridDispatcher::importMessage()
{
    QFETCH(std::optional<int>, imported);
    QFETCH(QString, message);
    Fakes fakes;
    fakes.imported = imported;
    GridRig rig(threeRows(), 1400, false, [&fakes](AppContainer& c) { fakes.install(c); });
    rig.grid->onMenuAction(QStringLiteral("import_csv"));
    settle();
    QCOMPARE(rig.snack(), message);
    if (!message.isEmpty())
        QCOMPARE(ui::currentSnackBar(&rig.window)->durationMs(), 4000);
}

void TstGridDispatcher::clearAll_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("confirm") << "dialogConfirm" << true;
    QTest::newRow("cancel") << "dialogCancel" << false;
    QTest::newRow("dismiss") << "" << false;
}

void TstGridDispatcher::clearAll()
{
    QFETCH(QString, answer);
    QFETCH(bool, cleared);
    QList<ComputationRow> rows = threeRows();
    rows << gridRow(QStringLiteral("x1"), 4) << gridRow(QStringLiteral("x2"), 5);
    rows[3].isAccounting = true;
    rows[4].isAccounting = true;
    // Executed rows between estimate rows keep their place among themselves.
    std::swap(rows[1], rows[3]);
    // After the swap the order is r1, x1, r3, r2, x2, and the numbers are set again from 1 to 5 to
    // match it.
    for (int i = 0; i < rows.size(); ++i)
        rows[i].orderNumber = i + 1;
    GridRig rig(rows, 1400);
    const QStringList before = rig.holderIds();
    rig.grid->onMenuAction(QStringLiteral("clear"));
    settle();
    QCOMPARE(rig.child<QLabel>("dialogTitle")->text(), QStringLiteral("Clear All"));
    // An empty answer means that no button is pressed: Escape is sent straight to the overlay,
    // which must act like Cancel.
    if (answer.isEmpty()) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(rig.window.findChild<ui::OverlayDialog*>(), &esc);
        settle();
    } else {
        QVERIFY(rig.answerDialog(answer.toLatin1().constData()));
    }
    if (!cleared) {
        QCOMPARE(rig.holderIds(), before);
        return;
    }
    QCOMPARE(rig.holderIds(), (QStringList{"x1", "x2"}));
    QCOMPARE(rig.rows.liveIds(kGridProject), (QStringList{"x1", "x2"}));
    // One undo has to bring the three deleted rows back between the executed ones, both in the
    // holder and in the store.
    rig.holder().undo();
    settle();
    QCOMPARE(rig.holderIds(), before);
    QCOMPARE(rig.rows.liveIds(kGridProject).size(), 5);
}

void TstGridDispatcher::clearFailureKeepsRows()
{
    GridRig rig(threeRows(), 1400);
    // Broken only after the rig has loaded its rows, so the delete is the step that fails.
    rig.rows.breakTable();
    rig.grid->onClearAll();
    QVERIFY(rig.answerDialog("dialogConfirm"));
    QCOMPARE(rig.holderIds(), (QStringList{"r1", "r2", "r3"}));
    // The holder's error carries the failed batch delete, while the rows in memory stay complete
    // and in order.
    QVERIFY(rig.holder().state().error->contains(QStringLiteral("Failed to batch delete rows")));
    QVERIFY(!rig.snack().isEmpty()); // reported
    QVERIFY(rig.holder().state().canUndo);
}

void TstGridDispatcher::standInsReportNotAvailable_data()
{
    QTest::addColumn<QString>("key");
    // The keys whose work lies outside the grid. Sorting, searching and clearing are absent
    // because the grid does these without any registered service.
    for (const char* key : {"preview", "summary", "pdf", "excel", "import_csv", "save_template", "load_template",
                            "price_list"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void TstGridDispatcher::standInsReportNotAvailable()
{
    QFETCH(QString, key);
    // No install callback is passed, so the container has none of the fakes.
    GridRig rig(threeRows(), 1400);
    rig.grid->onMenuAction(key);
    settle();
    // Asks only for some message, not for its wording, and the rows must be left as they were.
    QVERIFY2(!rig.snack().isEmpty(), "the missing action says so");
    QCOMPARE(rig.holderIds(), (QStringList{"r1", "r2", "r3"}));
}

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstGridDispatcher)
#include "tst_grid_dispatcher.moc"
