/*
 * Checks the projects dashboard from the outside: tests put projects into a temporary store, open
 * the page, click and type, then compare row ids, figures and recorded calls. The text that sums
 * the money in progress is tested on plain entries without a page. Loading is asynchronous, so a
 * test waits for the loading flag to clear before it reads the page, and retries comparisons that
 * depend on a reload. Tests that open the page build their own rig, so stored projects do not
 * carry over between them.
 */
#include "core/format.h"
#include "core/ui/colors.h"
#include "projects/dashboard_screen.h"
#include "tests/projects/list_pages_rig.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace qd;
using test::ListPagesRig;
using Close = ListPagesRig::Close;

namespace {

// Lives in memory alone and sets just the three fields the sum needs.
DashboardEntry entry(ConfigStatus status, CurrencyType currency, double total)
{
    DashboardEntry e;
    e.draft.status = status;
    e.draft.currency = currency;
    e.total = total;
    return e;
}

// stamp(9) gives "2025-03-09T10:00:00.000". The zero padding keeps text order equal to date order,
// so days below 10 sort properly.
QString stamp(int day) { return QStringLiteral("2025-03-%1T10:00:00.000").arg(day, 2, 10, QLatin1Char('0')); }

// A project with one live row carrying its total.
void project(ListPagesRig& rig, const QString& id, const QString& status, int day, double total,
             const QString& currency = QStringLiteral("EUR"), const QString& city = {})
{
    // The currency is written by a separate update after the draft exists, and the total comes
    // from the row "<id>-r1", not from the draft.
    rig.putDraft(id, QString(), status, stamp(day), {}, QStringLiteral("Client ") + id, city);
    rig.db().exec(QStringLiteral("UPDATE config_drafts SET currency = ? WHERE draft_id = ?"), {currency, id});
    rig.putRow(id + QStringLiteral("-r1"), id, 1, total);
}

// Reads what the user sees, not the page's state: visible rows from top to bottom, or an empty
// list when there is no table.
QStringList rowIds(ListPagesRig& rig)
{
    QList<ProjectTableRow*> rows;
    if (QWidget* table = rig.on("projectTable"))
        for (auto* r : table->findChildren<ProjectTableRow*>())
            if (r->isVisibleTo(&rig.window))
                rows << r;
    // The search for children gives no promise about screen position, so the order under test is
    // taken from the y values.
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    QStringList ids;
    for (auto* r : rows)
        ids << r->entry().draft.draftId;
    return ids;
}

QString kpi(ListPagesRig& rig, const char* name)
{
    QWidget* tile = rig.on(name);
    auto* value = tile ? tile->findChild<QLabel*>(QStringLiteral("kpiValue")) : nullptr;
    return value ? value->text() : QStringLiteral("<none>");
}

// Gives null when the project has no row on the page, for instance because the filter leaves it
// out.
ProjectTableRow* row(ListPagesRig& rig, const QString& id) { return rig.on<ProjectTableRow>(QStringLiteral("projectRow_") + id); }

} // namespace

// The slots ending in _data supply the rows for the test of the same name, which then runs once
// per row.
class TestDashboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valueInProgress_data()
    {
        QTest::addColumn<QList<DashboardEntry>>("entries");
        QTest::addColumn<QString>("expected");
        // Pending amounts give 100 + 50 = 150 EUR and 5000 FCFA. The pending USD entry is worth 0
        // and drops out, while the completed 999 and the active 70 do not count.
        const QList<DashboardEntry> mixed{entry(ConfigStatus::pending, CurrencyType::eur, 100),
                                          entry(ConfigStatus::completed, CurrencyType::eur, 999),
                                          entry(ConfigStatus::pending, CurrencyType::fcfa, 5000),
                                          entry(ConfigStatus::pending, CurrencyType::eur, 50),
                                          entry(ConfigStatus::pending, CurrencyType::usd, 0),
                                          entry(ConfigStatus::active, CurrencyType::usd, 70)};
        QTest::newRow("two currencies, zero dropped")
            << mixed << formatMoney(150, CurrencyType::eur) + QStringLiteral(" + ") + formatMoney(5000, CurrencyType::fcfa);
        // Same data against a literal: the case above builds its expectation with formatMoney and
        // would still pass if the format itself changed.
        QTest::newRow("exact text") << mixed << QStringLiteral("150,00\u00A0 EUR + 5.000\u00A0 FCFA");
        // Zero is judged on the sum, not on the single entry: 20 - 20 leaves no USD part, so 3 EUR
        // stands alone without a " + ".
        QTest::newRow("sums cancelling to zero")
            << QList<DashboardEntry>{entry(ConfigStatus::pending, CurrencyType::usd, 20),
                                     entry(ConfigStatus::pending, CurrencyType::usd, -20),
                                     entry(ConfigStatus::pending, CurrencyType::eur, 3)}
            << formatMoney(3, CurrencyType::eur);
        QTest::newRow("nothing pending: 0 in the open project's currency")
            << QList<DashboardEntry>{entry(ConfigStatus::completed, CurrencyType::eur, 10)}
            << formatMoney(0, CurrencyType::fcfa);
        // A pending EUR entry of 0 does not decide the currency either; the text falls back to
        // FCFA, as it does with nothing pending.
        QTest::newRow("only zero totals") << QList<DashboardEntry>{entry(ConfigStatus::pending, CurrencyType::eur, 0)}
                                         << formatMoney(0, CurrencyType::fcfa);
    }
    void valueInProgress()
    {
        QFETCH(QList<DashboardEntry>, entries);
        QFETCH(QString, expected);
        // FCFA plays the open project's currency. It differs from the EUR in the empty-sum cases,
        // so a fallback taken from the entries would show.
        QCOMPARE(inProgressValueText(entries, CurrencyType::fcfa), expected);
    }

    // The page opens on the pending projects; the figures and the chip
    // counts cover every project whatever the filter and the search.
    void filtersAndFigures()
    {
        // Six projects, dated from day 9 down to day 4, so the newest-first order is also the
        // order in which they are created here. Three are pending, in three currencies, and one of
        // those is worth nothing.
        ListPagesRig rig;
        project(rig, QStringLiteral("p1"), QStringLiteral("pending"), 9, 100, QStringLiteral("EUR"), QStringLiteral("Lomé"));
        project(rig, QStringLiteral("c1"), QStringLiteral("completed"), 8, 999);
        project(rig, QStringLiteral("a1"), QStringLiteral("archived"), 7, 10);
        project(rig, QStringLiteral("v1"), QStringLiteral("active"), 6, 10);
        project(rig, QStringLiteral("p2"), QStringLiteral("pending"), 5, 5000, QStringLiteral("FCFA"));
        project(rig, QStringLiteral("p3"), QStringLiteral("pending"), 4, 0, QStringLiteral("USD"));
        rig.open<ProjectsDashboardScreen>();
        auto* page = qobject_cast<ProjectsDashboardScreen*>(rig.page);
        // The figures exist once the load has ended; reading them earlier would compare an
        // unfinished page.
        QTRY_VERIFY(page && !page->state().loading);

        QCOMPARE(page->state().statusFilter, QStringLiteral("pending"));
        QCOMPARE(rowIds(rig), (QStringList{"p1", "p2", "p3"}));
        // p3 counts as a project in progress although its total is 0; it is merely missing from
        // the value below, which has no USD part.
        QCOMPARE(kpi(rig, "kpiInProgress"), QStringLiteral("3"));
        QCOMPARE(kpi(rig, "kpiValueInProgress"), QStringLiteral("100,00\u00A0 EUR + 5.000\u00A0 FCFA"));
        QCOMPARE(kpi(rig, "kpiCompleted"), QStringLiteral("1"));
        QCOMPARE(kpi(rig, "kpiArchived"), QStringLiteral("1"));
        // 3 pending, 1 completed, 1 archived and 1 active make 6, although the list is showing 3
        // of them.
        QCOMPARE(rig.on<QPushButton>("chip_all")->text(), rig.tr("allProjects") + QStringLiteral(" \u00B7 6"));
        QCOMPARE(rig.on<QPushButton>("chip_pending")->property("selected").toBool(), true);

        // "all" is the only chip that shows the active project.
        rig.click("chip_all");
        // Days 9, 8, 7, 6, 5, 4: the statuses mix, so the order comes from the date and not from
        // the status.
        QCOMPARE(rowIds(rig), (QStringList{"p1", "c1", "a1", "v1", "p2", "p3"}));

        // An archived row: no send, unarchive instead of archive.
        rig.click("chip_archived");
        QCOMPARE(rowIds(rig), QStringList{"a1"});
        // Fetched after the filter change, because a row is looked up among the widgets the page
        // has now.
        ProjectTableRow* archived = row(rig, QStringLiteral("a1"));
        QVERIFY(archived->findChild<QWidget*>(QStringLiteral("unarchiveButton")));
        QVERIFY(!archived->findChild<QWidget*>(QStringLiteral("sendButton")));
        QVERIFY(!archived->findChild<QWidget*>(QStringLiteral("archiveButton")));
        QVERIFY(rig.on("chip_archived")->property("selected").toBool());
        // Choosing a chip must also release the former one, so both are checked.
        QVERIFY(!rig.on("chip_pending")->property("selected").toBool());

        // A search that finds nothing within a filter that has projects.
        rig.click("chip_pending");
        QVERIFY(row(rig, QStringLiteral("p1"))->findChild<QWidget*>(QStringLiteral("sendButton")));
        auto* search = rig.on<QLineEdit>("dashboardSearch");
        // The city is stored as "Lomé". The spaces check that the query is trimmed, and the
        // capitals that case is ignored for accented letters too.
        QTest::keyClicks(search, QStringLiteral("  LOMÉ "));
        rig.settle();
        QCOMPARE(rowIds(rig), QStringList{"p1"});
        // Emptied first, or the new letters would be added to the old query.
        search->clear();
        QTest::keyClicks(search, QStringLiteral("nowhere"));
        rig.settle();
        QVERIFY(rig.shows("dashboardNoMatch"));
        // "No match" and "no projects" are separate states: pending projects exist here, so the
        // second one must not be built at all.
        QVERIFY(!rig.on("dashboardEmpty"));
        // The search has hidden all rows, yet the figure still covers the three pending projects.
        QCOMPARE(kpi(rig, "kpiInProgress"), QStringLiteral("3"));
        QCOMPARE(page->state().searchText, QStringLiteral("nowhere"));

        // A reload keeps the filter and the search.
        auto out = test::start(page->load());
        QTRY_VERIFY(out->finished);
        rig.settle();
        QCOMPARE(page->state().searchText, QStringLiteral("nowhere"));
        QCOMPARE(page->state().statusFilter, QStringLiteral("pending"));
    }

    void emptyStates_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("textKey");
        QTest::addColumn<bool>("offersNew");
        // A new project starts out in the lists of the first two filters, so these offer to create
        // one; a new one would not show under completed or archived.
        QTest::newRow("pending") << "pending" << "noProjectsInProgress" << true;
        QTest::newRow("all") << "all" << "noProjects" << true;
        QTest::newRow("completed") << "completed" << "noProjectsCompleted" << false;
        QTest::newRow("archived") << "archived" << "noProjectsArchived" << false;
    }
    // The empty state follows the filter, whatever the search says.
    void emptyStates()
    {
        QFETCH(QString, filter);
        QFETCH(QString, textKey);
        QFETCH(bool, offersNew);
        ListPagesRig rig;
        // For completed and archived a pending project is stored, which proves that the state
        // depends on the filter and not on an empty store. For the other two the store stays
        // empty, since that project would be listed.
        if (filter != QLatin1String("all") && filter != QLatin1String("pending"))
            project(rig, QStringLiteral("p1"), QStringLiteral("pending"), 3, 1);
        auto* page = rig.open<ProjectsDashboardScreen>();
        QTRY_VERIFY(!page->state().loading);
        // With a search set, the page could wrongly answer "no match"; the empty state has to win
        // when the filter itself has no projects.
        page->setSearchText(QStringLiteral("zzz"));
        page->setStatusFilter(filter);
        rig.settle();
        QWidget* empty = rig.on("dashboardEmpty");
        QVERIFY(empty && empty->isVisibleTo(&rig.window));
        QCOMPARE(empty->findChild<QLabel*>(QStringLiteral("emptyTitle"))->text(), rig.tr(qPrintable(textKey)));
        QCOMPARE(rig.on("emptyNewProjectButton") != nullptr, offersNew);
        // The subtitle comes and goes together with the button.
        QCOMPARE(empty->findChild<QLabel*>(QStringLiteral("emptySubtitle")) != nullptr, offersNew);
    }

    // 899 px: two rows of two figures, two-line rows, no header; 900 px:
    // one row of four and the table with its header.
    void widths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("899") << 899 << false;
        QTest::newRow("900") << 900 << true;
    }
    void widths()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        ListPagesRig rig;
        project(rig, QStringLiteral("p1"), QStringLiteral("pending"), 3, 12.5);
        auto* page = rig.open<ProjectsDashboardScreen>(width);
        QTRY_VERIFY(!page->state().loading);
        // Confirms that the page gets the full window width, so 899 and 900 really test the page's
        // own threshold.
        QCOMPARE(page->width(), width);
        QWidget* first = rig.on("kpiInProgress");
        QWidget* third = rig.on("kpiCompleted");
        // With four tiles in a row the first and third share a y; with two per row the third
        // starts the second line.
        QCOMPARE(first->y() == third->y(), wide);
        // The second tile sits beside the first in both layouts.
        QCOMPARE(rig.on("kpiValueInProgress")->y() == first->y(), true);
        QCOMPARE(rig.on("projectTableHeader") != nullptr, wide);
        QCOMPARE(row(rig, QStringLiteral("p1"))->isWide(), wide);
        // The extra line of facts belongs to the two-line row, so it must be absent from the wide
        // one.
        QCOMPARE(row(rig, QStringLiteral("p1"))->findChild<QWidget*>(QStringLiteral("rowFacts")) != nullptr, !wide);
        // Crossing the threshold re-lays the page.
        rig.resizeTo(wide ? 899 : 900);
        QCOMPARE(rig.on("projectTableHeader") != nullptr, !wide);
    }

    // From the first wide width, long names and a scroll bar beside the
    // list: the one-line table stays whole within the list.
    void wideTableStaysWhole_data()
    {
        QTest::addColumn<int>("width");
        // Starts at the narrowest width that gets the table, where space is tightest.
        for (int width : {900, 960, 1000, 1280})
            QTest::addRow("%d", width) << width;
    }
    void wideTableStaysWhole()
    {
        QFETCH(int, width);
        ListPagesRig rig;
        // Twelve rows in a page 720 pixels high overflow it, which brings up the scroll bar that
        // takes width from the list. The long client names compete for the rest.
        for (int i = 1; i <= 12; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            rig.putDraft(id, QString(), QStringLiteral("pending"), stamp(i), {},
                         QStringLiteral("Société Immobilière du Vieux-Port & Associés %1").arg(i),
                         QStringLiteral("Aix-en-Provence"));
            rig.putRow(id + QStringLiteral("-r1"), id, 1, 4737717.60);
        }
        auto* page = rig.open<ProjectsDashboardScreen>(width, 720);
        QTRY_VERIFY(!page->state().loading);
        QVERIFY(rig.on("projectTableHeader"));
        auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("dashboardScroll"));
        QVERIFY(scroll);
        // Without the bar the widths below would prove nothing about it, so its presence is
        // asserted and not assumed.
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QWidget* viewport = scroll->viewport();
        for (const char* name : {"projectTable", "kpiArchived"}) {
            QWidget* w = rig.on(name);
            QVERIFY2(w, name);
            // The right edge in viewport coordinates. A value above the viewport's width would
            // mean that the end of the table, or of the last tile, is cut off.
            const int right = w->mapTo(viewport, QPoint(w->width(), 0)).x();
            QVERIFY2(right <= viewport->width(), qPrintable(QStringLiteral("%1 ends at %2 in %3")
                                                                .arg(QString::fromLatin1(name))
                                                                .arg(right)
                                                                .arg(viewport->width())));
        }
    }

    // A project of 10 000 rows and a 13-digit total: its row count and its
    // total stay whole and apart, and the row within the page, in the
    // one-line table or, where that cannot hold them, in two-line rows.
    void largeFiguresStayWholeAndApart_data()
    {
        QTest::addColumn<int>("width");
        // The widest comes first; 800 lies below the table's threshold and always gives two-line
        // rows.
        for (int width : {1400, 1280, 1000, 900, 800})
            QTest::addRow("%d", width) << width;
    }
    void largeFiguresStayWholeAndApart()
    {
        QFETCH(int, width);
        ListPagesRig rig;
        project(rig, QStringLiteral("big"), QStringLiteral("pending"), 3, 1234567890123.45);
        // The recursion yields 2 to 10000, which is 9999 rows; with the row that project() added
        // there are 10000. Each carries 0, so the total stays that of the first row. One statement
        // is far quicker than as many calls.
        rig.db().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                                     "INSERT INTO computation_rows (row_id, project_id, order_number, description, "
                                     "total, is_accounting, is_deleted) SELECT 'b' || i, 'big', i, 'Ligne', 0, 0, 0 "
                                     "FROM n"));
        // A row with ordinary figures shares the list with the large one.
        project(rig, QStringLiteral("small"), QStringLiteral("pending"), 2, 12.5);
        auto* page = rig.open<ProjectsDashboardScreen>(width);
        QTRY_VERIFY(!page->state().loading);
        ProjectTableRow* big = row(rig, QStringLiteral("big"));
        QVERIFY(big);
        QCOMPARE(big->entry().rowCount, 10000);
        auto* total = big->findChild<QLabel*>(QStringLiteral("rowTotal"));
        // The rectangle the text itself takes up in a right-aligned label, in the row's
        // coordinates. A label from x 200 to 299 with text 80 wide gives 220 to 299. Text wider
        // than its label starts left of it, which the check below detects.
        const auto inked = [big](QLabel* label) {
            const int advance = label->fontMetrics().horizontalAdvance(label->text());
            const QRect box(label->mapTo(big, QPoint(0, 0)), label->size());
            return QRect(box.right() + 1 - advance, box.top(), advance, box.height());
        };
        const QRect totalBox(total->mapTo(big, QPoint(0, 0)), total->size());
        // Holds when the text is no wider than its label, so no digit is cut.
        QVERIFY2(totalBox.contains(inked(total)), qPrintable(total->text()));
        // The count has a column of its own in the one-line table, so the distance between the two
        // figures is measured there.
        if (big->isWide()) {
            auto* count = big->findChild<QLabel*>(QStringLiteral("rowCount"));
            QVERIFY(!QRect(count->mapTo(big, QPoint(0, 0)), count->size()).intersects(totalBox));
            // Asks for at least 8 free pixels between the texts: a count that ends at 200 needs a
            // total starting at 209 or later.
            QVERIFY(inked(count).right() + 8 < inked(total).left());
        }
        // The last action button within the page.
        auto* remove = big->findChild<QWidget*>(QStringLiteral("deleteButton"));
        // Large figures can push the buttons to the right, so the edge of the last one is measured
        // against the page.
        QVERIFY(remove->mapTo(page, QPoint(remove->width(), 0)).x() <= page->width());
    }

    void listingFailure()
    {
        ListPagesRig rig;
        project(rig, QStringLiteral("p1"), QStringLiteral("pending"), 3, 1);
        // Installed and set to fail before the page opens, because the first load is the one under
        // test. p1 is in the store, so an empty page can only come from the failure.
        auto service = rig.installService();
        service->failListing = true;
        // Must be announced before the message is logged. It also makes the test fail if the
        // message never comes.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Dashboard load error: .*Failed to load drafts")));
        auto* page = rig.open<ProjectsDashboardScreen>();
        QTRY_VERIFY(!page->state().loading);
        QVERIFY(rig.shows("dashboardEmpty"));
        for (const char* name : {"kpiInProgress", "kpiCompleted", "kpiArchived"})
            QCOMPARE(kpi(rig, name), QStringLiteral("0"));
        // The failure is logged and shown as an empty page, without a message to the user.
        QVERIFY(!rig.snack());
    }

    // A new project asks nothing, even with another one in progress; the
    // list reloads when its form closes.
    void newProject()
    {
        ListPagesRig rig;
        project(rig, QStringLiteral("p1"), QStringLiteral("pending"), 3, 1);
        auto* page = rig.open<ProjectsDashboardScreen>();
        QTRY_VERIFY(!page->state().loading);
        rig.click("newProjectButton");
        QVERIFY(!rig.dialog());
        QCOMPARE(rig.formsOpened.size(), 1);
        QCOMPARE(rig.topPageName(), QStringLiteral("dataFormPage"));
        // The second project is not in the list while the form is open, which shows that the
        // reload waits for the form to close.
        QCOMPARE(page->state().entries.size(), 1);
        rig.navigator->pop();
        rig.settle();
        // Closing the form starts an asynchronous reload, so the count is retried until it reaches
        // 2.
        QTRY_COMPARE(page->state().entries.size(), 2);
        QCOMPARE(rowIds(rig).size(), 2);
    }

    void importReloadsOnlyWhenImported_data()
    {
        QTest::addColumn<bool>("imported");
        QTest::newRow("imported") << true;
        QTest::newRow("cancelled") << false;
    }
    void importReloadsOnlyWhenImported()
    {
        QFETCH(bool, imported);
        ListPagesRig rig;
        auto service = rig.installService();
        auto* page = rig.open<ProjectsDashboardScreen>();
        QTRY_VERIFY(!page->state().loading);
        // Taken after the first load, so the comparison below counts what the click adds.
        const int calls = service->listingCalls;
        rig.documents->importAnswer = imported;
        rig.click("openProjectFileButton");
        // The button passes no path, leaving the choice of file to the documents service.
        QCOMPARE(rig.documents->opened, (QList<std::optional<QString>>{std::nullopt}));
        // For "cancelled" the comparison can hold at once, so it relies on click() having already
        // run the queued work in which a reload would have been counted.
        QTRY_COMPARE(service->listingCalls, calls + (imported ? 1 : 0));
    }

    void rowActions()
    {
        ListPagesRig rig;
        project(rig, QStringLiteral("a1"), QStringLiteral("archived"), 3, 1);
        // The completion time decides what unarchiving returns to, so it is set before the page
        // loads.
        rig.db().exec(QStringLiteral("UPDATE config_drafts SET completed_at = ? WHERE draft_id = 'a1'"), {stamp(2)});
        project(rig, QStringLiteral("p1"), QStringLiteral("pending"), 4, 1);
        auto* page = rig.open<ProjectsDashboardScreen>();
        QTRY_VERIFY(!page->state().loading);

        // Send: the documents service, no reload.
        rig.click(row(rig, QStringLiteral("p1"))->findChild<QWidget*>(QStringLiteral("sendButton")));
        QCOMPARE(rig.documents->sent, QStringList{"p1"});

        // Unarchive: completed again (it has a completion time).
        rig.click("chip_archived");
        rig.click(row(rig, QStringLiteral("a1"))->findChild<QWidget*>(QStringLiteral("unarchiveButton")));
        // Read from the database, to show that the change was stored and not just drawn.
        QTRY_COMPARE(rig.draftColumn(QStringLiteral("a1"), QStringLiteral("status")).text(), QStringLiteral("completed"));
        QCOMPARE(rig.snackText(), rig.tr("projectUnarchived"));
        // a1 was the one archived project, so the archived filter has nothing left after the
        // reload.
        QTRY_VERIFY(rig.shows("dashboardEmpty"));

        // Delete, then undo: the list reloads both times.
        rig.click("chip_pending");
        rig.click(row(rig, QStringLiteral("p1"))->findChild<QWidget*>(QStringLiteral("deleteButton")));
        // Deleting asks first; the project leaves the list after this confirmation.
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_VERIFY(rig.shows("dashboardEmpty"));
        // The undo action lives in the message shown after the deletion, so it has to be pressed
        // while that message is up.
        rig.pressSnackAction();
        QTRY_COMPARE(rowIds(rig), QStringList{"p1"});

        // A tap on the row opens the project (its rows lead to the
        // workspace); the list reloads once its page has closed.
        rig.click(row(rig, QStringLiteral("p1")));
        QCOMPARE(rig.topPageName(), QStringLiteral("workspacePage"));
        QCOMPARE(rig.workspacesOpened.size(), 1);
        // Changed directly in the database while the page is covered. The dashboard can learn of
        // it just by reading again, so the empty pending list below proves the reload.
        rig.db().exec(QStringLiteral("UPDATE config_drafts SET status = 'completed' WHERE draft_id = 'p1'"));
        rig.navigator->pop();
        QTRY_VERIFY(rig.shows("dashboardEmpty"));
    }

    void homeButton()
    {
        ListPagesRig rig;
        rig.open<ProjectsDashboardScreen>();
        rig.click("navHomeButton");
        // The dashboard was at depth 2, above the list screen. A depth of 1 with the home page on
        // top shows that the stack was replaced and not added to.
        QTRY_COMPARE(rig.navigator->depth(), 1);
        QCOMPARE(rig.topPageName(), QStringLiteral("homePage"));
    }

    void looks()
    {
        for (bool dark : {false, true}) {
            // The theme applies to the whole application, so it is set before the rig creates its
            // widgets.
            applyAppTheme(dark);
            // One width on each side of the 900 threshold, so both layouts are checked in both
            // themes.
            for (int width : {1280, 600}) {
                ListPagesRig rig;
                project(rig, QStringLiteral("p1"), QStringLiteral("pending"), 9, 1234.5, QStringLiteral("EUR"),
                        QStringLiteral("Lomé"));
                project(rig, QStringLiteral("p2"), QStringLiteral("pending"), 8, 150000, QStringLiteral("FCFA"));
                project(rig, QStringLiteral("c1"), QStringLiteral("completed"), 7, 99);
                project(rig, QStringLiteral("a1"), QStringLiteral("archived"), 6, 10);
                auto* page = rig.open<ProjectsDashboardScreen>(width, 760);
                QTRY_VERIFY(!page->state().loading);
                // The page opens on pending projects; "all" brings the completed and archived
                // rows, with their own buttons, into the picture as well.
                page->setStatusFilter(QStringLiteral("all"));
                rig.settle();
                rig.look(QStringLiteral("dashboard_%1_%2").arg(width).arg(dark ? "dark" : "light"));
            }
        }
        // Puts the light theme back, since the setting outlives this test.
        applyAppTheme(false);
    }
};

// Creates the application object that widgets need and runs the slots. The include below brings in
// the meta-object code, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
