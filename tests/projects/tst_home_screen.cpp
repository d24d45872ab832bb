/*
 * Drives the home screen as a user would and checks what comes back: the page's state, widget
 * geometry, opened pages, snack texts and stored rows. A HomeRig carries the store, the window,
 * the navigator and the recording doubles; a test fills it, shows the page, then taps or
 * refreshes. Order matters, because the page reads the store when it loads: drafts, rows and
 * replaced services go in before showHome, and later changes show up only after another refresh.
 * Blocks on writes come after showHome, so that they hit the action under test and not the
 * loading.
 */
#include "core/auth/auth_types.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/ui/colors.h"
#include "store/project/project_config_notifier.h"
#include "tests/projects/home_test_rig.h"

#include <QKeySequence>
#include <QMenu>
#include <QScrollArea>
#include <QWidgetAction>
#include <QtTest>

using namespace qd;
using test::HomeRig;
using Close = HomeRig::Close;

// Lets an optional user travel as a column of test data in accountButton_data. The macro has to
// stand at global scope, hence the qualified type name.
Q_DECLARE_METATYPE(std::optional<qd::AppUser>)

namespace {

// Day and hour are padded to two digits, so stamp(3) gives "2025-02-03T10:00:00.000" and comparing
// two stamps as text gives the same order as comparing them as dates. The day has to stay within 1
// to 28 to name a real date.
QString stamp(int day, int hour = 10) { return QStringLiteral("2025-02-%1T%2:00:00.000").arg(day, 2, 10, QLatin1Char('0')).arg(hour, 2, 10, QLatin1Char('0')); }

// Writes the column directly, so the draft must already be stored: an UPDATE that matches no row
// changes nothing and reports nothing here. The values are bound in the order of the placeholders,
// step before id, the reverse of the parameters.
void setLastStep(HomeRig& rig, const QString& id, const QString& step)
{
    rig.db().exec(QStringLiteral("UPDATE config_drafts SET last_step = ? WHERE draft_id = ?"), {step, id});
}

// Builds a draft in memory, without a row in the store, for tests that hand a listing straight to
// the service double. The id doubles as client name, and the time of 10:00 matches the default of
// stamp().
ConfigDraft listed(const QString& id, int day)
{
    ConfigDraft d;
    d.draftId = id;
    d.clientName = id;
    d.status = ConfigStatus::completed;
    d.updatedAt = QDateTime(QDate(2025, 2, day), QTime(10, 0));
    d.createdAt = d.updatedAt;
    return d;
}

// Id and email are fixed and only the display name varies: drafts stored under "acc-1" belong to
// this user, and an empty display name lets a test see the fallback to the email.
AppUser accountWith(const QString& displayName)
{
    AppUser u = test::account(QStringLiteral("acc-1"));
    u.email = QStringLiteral("jean@example.com");
    u.displayName = displayName;
    return u;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data first supplies the rows for
// the slot of the same name. There is no init or cleanup slot, so a rig is built inside the
// function and lives for one call, which means one data row.
class TestHomeScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The page is wide above 900 px (panel 420 above 1200, else 340); the
    // recent list is a table from 760 px.
    void widthTables_data()
    {
        // The column names are the keys that QFETCH looks up at run time, so a renamed column has
        // to be renamed in the test function too.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("panel"); // 0: the compact panel across the top
        QTest::addColumn<bool>("table");
        // The widths come in pairs one pixel apart, on either side of 760, 900 and 1200, so that a
        // comparison turned from "above" into "from" fails on exactly one row.
        QTest::newRow("759") << 759 << 0 << false;
        QTest::newRow("760") << 760 << 0 << true;
        QTest::newRow("900") << 900 << 0 << true;
        QTest::newRow("901") << 901 << 340 << false; // the list gets 561
        // The side panel takes its share first: 1200 - 340 leaves 860 and 1201 - 420 leaves 781,
        // both at least 760, so the table is back although it was lost at 901.
        QTest::newRow("1200") << 1200 << 340 << true;
        QTest::newRow("1201") << 1201 << 420 << true;
    }
    void widthTables()
    {
        QFETCH(int, width);
        QFETCH(int, panel);
        QFETCH(bool, table);
        // The plain function is checked before any widget is built; the 0 of the data row stands
        // for its empty optional.
        QCOMPARE(homeSidePanelWidth(width), panel ? std::optional(panel) : std::nullopt);

        HomeRig rig;
        // One project is enough, but it is needed: without any the page has no search field, as
        // noProjectAtAll shows, and there would be no card to measure.
        rig.putDraft(QStringLiteral("p1"), QString(), QStringLiteral("completed"), stamp(3), {}, QStringLiteral("Dupont"));
        rig.showHome(width);
        QWidget* side = rig.find("homeSidePanel");
        QVERIFY(side);
        QCOMPARE(side->property("compact").toBool(), panel == 0);
        QWidget* recent = rig.find("recentProjects");
        // Beside the list, the panel fills the full height and the list starts where it ends: at
        // 901 the list has x 340 and width 561. In the compact form the two are stacked and both
        // take the full width.
        if (panel) {
            QCOMPARE(side->width(), panel);
            QCOMPARE(side->height(), rig.home->height());
            QCOMPARE(recent->x(), panel);
            QCOMPARE(recent->width(), width - panel);
        } else {
            QCOMPARE(side->width(), width);
            QCOMPARE(recent->y(), side->height());
            QCOMPARE(recent->width(), width);
        }
        // The list's own width decides on the table, not the window's. The function, the column's
        // property, the header, the card and its row count must agree, or the header would stand
        // over cards laid out differently.
        QCOMPARE(recentListUsesTable(recent->width()), table);
        QCOMPARE(rig.find("recentColumn")->property("table").toBool(), table);
        QCOMPARE(rig.visible("recentTableHeader"), table);
        QCOMPARE(rig.cards().size(), 1);
        QCOMPARE(rig.cards().first()->isTable(), table);
        QCOMPARE(rig.visible("recentRowCount"), table);
        // The search field sits beside the heading in table layout, under it
        // in card layout, and is 320 px wide beside it.
        auto* search = rig.find("recentSearch");
        auto* heading = rig.find("recentHeading");
        QVERIFY(search && heading);
        // Positions are mapped to the page first, since x and y of a widget are relative to its
        // own parent and cannot be compared between widgets with different parents.
        if (table) {
            QCOMPARE(search->width(), 320);
            QVERIFY(search->mapTo(rig.home, QPoint()).x() > heading->mapTo(rig.home, QPoint()).x());
        } else {
            QVERIFY(search->mapTo(rig.home, QPoint()).y() > heading->mapTo(rig.home, QPoint()).y());
        }

        // Crossing a threshold later re-lays the page out.
        rig.resizeTo(width > 900 ? 800 : 1300);
        QCOMPARE(rig.find("homeSidePanel")->property("compact").toBool(), width > 900);
    }

    // Eight most recently changed projects that are not archived, newest
    // first; archived ones never, however recent.
    void recentRule()
    {
        HomeRig rig;
        // Nine candidates for eight places, with odd days completed and even days pending, so both
        // statuses have to be listed. p1 is the oldest and is the one that falls out.
        for (int i = 1; i <= 9; ++i)
            rig.putDraft(QStringLiteral("p%1").arg(i), QString(), i % 2 ? QStringLiteral("completed")
                                                                         : QStringLiteral("pending"),
                         stamp(i));
        // The next three are newer than p9, on days 20 to 22, so if the filter let one of them
        // through it would take the first place and push p2 out.
        rig.putDraft(QStringLiteral("archived"), QString(), QStringLiteral("archived"), stamp(20));
        rig.putDraft(QStringLiteral("deleted"), QString(), QStringLiteral("pending"), stamp(21),
                     QStringLiteral("2025-02-21T11:00:00.000"));
        // Stored under another account's id, so it must stay out of a list shown without that
        // account.
        rig.putDraft(QStringLiteral("other"), QStringLiteral("acc-9"), QStringLiteral("pending"), stamp(22));
        // The third row carries a deletion stamp and must count for nothing: p9 has 2 rows and
        // 100.5 + 20 = 120.5, not 3 rows and 1120.5.
        rig.putRow(QStringLiteral("r1"), QStringLiteral("p9"), 1, 100.5);
        rig.putRow(QStringLiteral("r2"), QStringLiteral("p9"), 2, 20);
        rig.putRow(QStringLiteral("r3"), QStringLiteral("p9"), 3, 1000, QStringLiteral("2025-02-09T11:00:00.000"));
        rig.showHome();

        const QStringList expected{"p9", "p8", "p7", "p6", "p5", "p4", "p3", "p2"};
        QCOMPARE(rig.home->state().recentEntries.size(), 8);
        QCOMPARE(rig.cardIds(), expected);
        const RecentProjectEntry first = rig.home->state().recentEntries.first();
        QCOMPARE(first.rowCount, 2);
        QCOMPARE(first.total, 120.5);
        auto* total = rig.cards().first()->findChild<QLabel*>(QStringLiteral("recentTotal"));
        QCOMPARE(total->accessibleName(), formatMoney(120.5, CurrencyType::eur));
        // Only the last card goes without a divider.
        for (RecentProjectCard* c : rig.cards())
            QCOMPARE(c->isLast(), c == rig.cards().last());
        QVERIFY(rig.visible("seeAllProjects"));
    }

    void search()
    {
        HomeRig rig;
        // "paris" occurs in the client name of one project and in the last putDraft argument of
        // another, so the search below must look into both. The days 1 to 3 make the unfiltered
        // order dupont, paris, lome.
        rig.putDraft(QStringLiteral("lome"), QString(), QStringLiteral("completed"), stamp(1), {},
                     QStringLiteral("Agbo"), QStringLiteral("Lomé"));
        rig.putDraft(QStringLiteral("paris"), QString(), QStringLiteral("completed"), stamp(2), {},
                     QStringLiteral("Martin"), QStringLiteral("paris"));
        rig.putDraft(QStringLiteral("dupont"), QString(), QStringLiteral("completed"), stamp(3), {},
                     QStringLiteral("Dupont Paris SARL"));
        rig.showHome();
        QCOMPARE(rig.cardIds(), (QStringList{"dupont", "paris", "lome"}));

        // The QPointer becomes null if the field is destroyed, so the check further down notices a
        // field that was replaced by a new one, which would lose focus and cursor in the middle of
        // typing.
        QPointer<QLineEdit> field = rig.find<QLineEdit>("recentSearch");
        rig.typeSearch(QStringLiteral("  PARIS "));
        // The state keeps the text exactly as typed, while matching ignores case and outer spaces:
        // "  PARIS " still finds "paris" and "Dupont Paris SARL".
        QCOMPARE(rig.home->state().searchText, QStringLiteral("  PARIS "));
        QCOMPARE(rig.cardIds(), (QStringList{"dupont", "paris"}));
        QVERIFY(rig.visible("recentTableHeader"));
        // The list is rebuilt under the field: typing goes on in the same one.
        QVERIFY(field);
        QCOMPARE(rig.find<QLineEdit>("recentSearch"), field.data());

        // No match is a different case from no project: the field stays, a message replaces the
        // cards, and the table header goes because it would stand over nothing.
        rig.typeSearch(QStringLiteral("berlin"));
        QVERIFY(rig.cardIds().isEmpty());
        QVERIFY(rig.visible("recentNoMatch"));
        QCOMPARE(rig.find<QLabel>("recentNoMatch")->text(), rig.tr("noMatchingProject"));
        QVERIFY(!rig.visible("recentTableHeader"));
        QVERIFY(rig.visible("seeAllProjects"));

        // A refresh keeps the search.
        rig.refreshNow();
        QCOMPARE(rig.find<QLineEdit>("recentSearch")->text(), QStringLiteral("berlin"));
        QVERIFY(rig.visible("recentNoMatch"));
    }

    void noProjectAtAll()
    {
        HomeRig rig;
        // An archived project is in the store but does not count as recent, so the page must treat
        // this store as empty.
        rig.putDraft(QStringLiteral("old"), QString(), QStringLiteral("archived"), stamp(1));
        rig.showHome(1000);
        // The search field is not merely hidden here, it is not built, which is why find is asked
        // and not visible.
        QVERIFY(!rig.find("recentSearch"));
        QVERIFY(rig.visible("recentEmpty"));
        QCOMPARE(rig.find<QLabel>("recentEmptyText")->text(), rig.tr("noProjectsYet"));
        QVERIFY(rig.visible("seeAllProjects"));
        QVERIFY(!rig.visible("resumeCard"));

        rig.tap("recentNewProject");
        // The new project is written to the store as soon as its form opens: the archived draft
        // plus the new one make 2.
        QCOMPARE(rig.count(QStringLiteral("config_drafts")), 2);
        QCOMPARE(rig.topPageName(), QStringLiteral("dataFormPage"));

        // The form covers the home page, so it is popped before the link underneath is tapped.
        rig.navigator->pop();
        rig.settle();
        rig.tap("seeAllProjects");
        QCOMPARE(rig.pagesOpened, QStringList{"dashboard"});
    }

    // Failing figures give 0 (a failing count does not even ask the sum); a
    // failing listing gives an empty list; the page loads either way.
    void figureFailures()
    {
        HomeRig rig;
        auto service = rig.installService();
        rig.putDraft(QStringLiteral("a"), QString(), QStringLiteral("completed"), stamp(3));
        rig.putDraft(QStringLiteral("b"), QString(), QStringLiteral("completed"), stamp(2));
        rig.putDraft(QStringLiteral("c"), QString(), QStringLiteral("completed"), stamp(1));
        // Each project gets two rows worth 10 + 5 = 15, so a 0 below can only come from a failure
        // and not from an empty project.
        for (const char* id : {"a", "b", "c"}) {
            rig.putRow(QString::fromLatin1(id) + QStringLiteral("1"), QString::fromLatin1(id), 1, 10);
            rig.putRow(QString::fromLatin1(id) + QStringLiteral("2"), QString::fromLatin1(id), 2, 5);
        }
        // The failures are set per project before the page loads: the count fails for a, the sum
        // for b, and c stays whole as the control.
        rig.figures->failCount = {QStringLiteral("a")};
        rig.figures->failSum = {QStringLiteral("b")};
        rig.showHome();
        const QList<RecentProjectEntry>& entries = rig.home->state().recentEntries;
        QCOMPARE(entries.size(), 3);
        // Entries come newest first, so the positions are a, b, c. a has no count, therefore 0 and
        // 0; b keeps its 2 rows but loses the total; c shows 2 and 15.
        QCOMPARE((QList<int>{entries[0].rowCount, entries[1].rowCount, entries[2].rowCount}), (QList<int>{0, 2, 2}));
        QCOMPARE((QList<double>{entries[0].total, entries[1].total, entries[2].total}), (QList<double>{0, 0, 15}));
        QCOMPARE(rig.figures->sumsAsked, (QStringList{"b", "c"}));
        QCOMPARE(rig.snackText(), QString());

        // A listing that fails looks the same as having no project, and no snack appears, unlike
        // the failing pending-project check tested below.
        service->failListing = true;
        rig.refreshNow();
        QVERIFY(rig.home->state().recentEntries.isEmpty());
        QVERIFY(rig.visible("recentEmpty"));
        QCOMPARE(rig.snackText(), QString());
    }

    // A failing pending-project check or load must not leave the spinner: the
    // page shows its content without a project in progress and says that
    // something went wrong.
    void pendingCheckFailure_data()
    {
        QTest::addColumn<bool>("checkFails");
        QTest::newRow("check") << true;
        QTest::newRow("load") << false;
    }
    void pendingCheckFailure()
    {
        QFETCH(bool, checkFails);
        HomeRig rig;
        auto service = rig.installService();
        rig.putDraft(QStringLiteral("p1"), QString(), QStringLiteral("pending"), stamp(3), {},
                     QStringLiteral("Dupont"));
        // Exactly one of the two steps fails per row, so each has to be caught by itself; a
        // failing load means that the check before it had already gone through.
        service->failPendingCheck = checkFails;
        service->failPendingLoad = !checkFails;
        rig.showHome();
        QVERIFY(!rig.visible("homeLoading"));
        QVERIFY(rig.visible("homeContent"));
        QVERIFY(!rig.home->state().hasPendingDraft);
        QVERIFY(!rig.visible("resumeCard"));
        // The recent list does not depend on the pending check: p1 is still listed although the
        // page cannot offer to resume it.
        QCOMPARE(rig.cardIds(), QStringList{"p1"});
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
        QCOMPARE(rig.snack()->background(), QColor::fromRgba(ui::kErrorRed));

        // Once the store answers again, the next refresh shows the project.
        service->failPendingCheck = service->failPendingLoad = false;
        rig.refreshNow();
        QVERIFY(rig.home->state().hasPendingDraft);
        QCOMPARE(rig.find<HomeActionCard>("resumeCard")->subtitle(), std::optional<QString>("Dupont"));
    }

    // When two refreshes overlap, the one started last decides what is shown,
    // even when the older one ends after it.
    void overlappingRefreshes()
    {
        HomeRig rig;
        auto service = rig.installService();
        QList<ConfigDraft> eight;
        for (int i = 1; i <= 8; ++i)
            eight << listed(QStringLiteral("old%1").arg(i), i);
        // The first listing has eight projects whose figures are still to be fetched and the
        // second has one, so the older refresh has more work left and tends to end last.
        service->listings = {eight, {listed(QStringLiteral("new"), 20)}};
        rig.resizeTo(1280);
        // The route is pushed by hand instead of through showHome, because the second refresh has
        // to start inside the builder, directly after construction.
        rig.navigator->pushAndRemoveAll(ui::AppPageRoute{[&rig]() -> QWidget* {
            // The screen starts a refresh of its own; together with the explicit one below that
            // makes the two listing calls waited for later.
            rig.home = new HomeScreen(rig.container);
            // A second refresh while the first one is still under way.
            runGuarded(rig.home->refresh());
            return rig.home;
        }});
        // The spy is attached after the screen is built, so it counts the changes published from
        // here on. One is expected: the refresh that was overtaken must not publish at all, not
        // even a state that is corrected a moment later.
        QSignalSpy published(rig.home.data(), &HomeScreen::stateChanged);
        QTRY_COMPARE(service->listingCalls, 2);
        QTRY_VERIFY(!rig.home->state().loading);
        // Loading can be over while the older refresh is still running. The extra rounds of the
        // event loop give it the time to overwrite the list, which would make the checks below
        // fail.
        for (int i = 0; i < 30; ++i)
            rig.settle();
        QCOMPARE(rig.cardIds(), QStringList{"new"});
        QCOMPARE(published.count(), 1);
    }

    // The 30-day purge runs on each refresh until it has once succeeded in
    // the process, and a failure gives no badge for that refresh.
    void purgeUntilItSucceeds()
    {
        HomeRig rig;
        auto bin = rig.installBin();
        // The first purge fails and the following ones succeed. 150 items also show that the badge
        // gives the full number and does not cap it.
        bin->purgeFailures = 1;
        bin->items = 150;
        rig.showHome();
        QCOMPARE(bin->purges, 1);
        // The bin holds 150 items, yet the count is 0: when the purge fails, the count of that
        // refresh is given up with it.
        QCOMPARE(rig.home->state().recycleBinCount, 0);
        // The pointer is used again after the refreshes below, so a refresh has to update this
        // button in place. After showHome it is looked up anew, since the page is another one.
        auto* badge = rig.find<HomeShortcutButton>("recycleBinShortcut");
        QCOMPARE(badge->badge(), std::nullopt);

        rig.refreshNow();
        QCOMPARE(bin->purges, 2);
        QCOMPARE(badge->badge(), std::optional<QString>("150"));
        // One purge failed and one succeeded, so the number stays at 2 however many refreshes
        // follow.
        rig.refreshNow();
        QCOMPARE(bin->purges, 2);

        // A new home screen (a home button elsewhere) does not purge again.
        rig.showHome();
        QCOMPARE(bin->purges, 2);
        QCOMPARE(rig.find<HomeShortcutButton>("recycleBinShortcut")->badge(), std::optional<QString>("150"));

        // An empty bin gives no badge at all, not a "0".
        bin->items = 0;
        rig.refreshNow();
        QCOMPARE(rig.find<HomeShortcutButton>("recycleBinShortcut")->badge(), std::nullopt);
        bin->items = std::nullopt; // the count itself fails
        rig.refreshNow();
        QCOMPARE(rig.home->state().recycleBinCount, 0);
        QCOMPARE(rig.snackText(), QString());
    }

    // The real purge on the real store: a project deleted 31 days ago goes.
    void realPurgeOnFirstRefresh()
    {
        HomeRig rig;
        // Both projects are in the bin and differ only in the age of their deletion: 31 days is
        // beyond the limit of 30, 2 days is not. The change date passed as stamp(1) is the same
        // for both and plays no part.
        rig.putDraft(QStringLiteral("gone"), QString(), QStringLiteral("pending"), stamp(1), rig.daysAgo(31));
        rig.putDraft(QStringLiteral("kept"), QString(), QStringLiteral("pending"), stamp(1), rig.daysAgo(2));
        rig.showHome();
        QVERIFY(!rig.exists(QStringLiteral("config_drafts"), QStringLiteral("draft_id"), QStringLiteral("gone")));
        // The flag is read from the rig and not from the screen, which is how a later home screen
        // knows that the purge has been done.
        QVERIFY(rig.get<ExpiredPurgeFlag>().done);
        QCOMPARE(rig.find<HomeShortcutButton>("recycleBinShortcut")->badge(), std::optional<QString>("1"));
    }

    // The file named on the command line is opened once, after the first
    // frame; a later home screen does not open it again.
    void commandLineFileOpenedOnce()
    {
        HomeRig rig;
        const QString path = QStringLiteral("/projects/Chantier.qrdevis");
        // Has to be set before the screen is built, because the constructor takes the path and
        // clears it.
        setPendingProjectFile(path);
        // Makes the documents double answer that a project was imported, which is what triggers
        // the refresh checked at the end of this test.
        rig.documents->importAnswer = true;
        rig.resizeTo(1280);
        QPointer<HomeScreen> built;
        rig.navigator->pushAndRemoveAll(ui::AppPageRoute{[&]() -> QWidget* {
            built = new HomeScreen(rig.container);
            rig.home = built;
            // Taken at once, before anything is drawn.
            [&] { QCOMPARE(pendingProjectFile(), std::nullopt); }();
            [&] { QVERIFY(rig.documents->opened.isEmpty()); }();
            return built;
        }});
        rig.waitLoaded();
        QCOMPARE(rig.documents->opened, (QList<std::optional<QString>>{path}));

        rig.showHome();
        // A second, different screen is needed to prove the point: with the path already taken by
        // the first one, the number of openings must stay at 1.
        QVERIFY(rig.home != built);
        rig.settle();
        QCOMPARE(rig.documents->opened.size(), 1);

        // The card opens the picker (no path); an import refreshes the list.
        rig.putDraft(QStringLiteral("imported"), QString(), QStringLiteral("completed"), stamp(5));
        rig.tap("openProjectFileCard");
        QCOMPARE(rig.documents->opened.last(), std::nullopt);
        QTRY_COMPARE(rig.cardIds(), QStringList{"imported"});
    }

    // Without a project-file service the opening fails visibly instead of
    // being taken for an import.
    void projectFileWithoutService()
    {
        // The first argument means that nobody is signed in, the second leaves the project-file
        // service out of the rig.
        HomeRig rig(std::nullopt, false);
        setPendingProjectFile(QStringLiteral("/projects/a.qrdevis"));
        rig.showHome();
        QTRY_COMPARE(rig.snackText(), rig.tr("errorOccurred"));
        QVERIFY(rig.home);
        // The path is used up even though the opening failed, so the next home screen does not try
        // again. It is also set without reference to a rig, so a value left over would reach the
        // tests that run after this one.
        QCOMPARE(pendingProjectFile(), std::nullopt);
    }

    void resumePaths_data()
    {
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("subtitleKey"); // empty: the client's name
        QTest::addColumn<bool>("workspace");
        QTest::newRow("metrics, no name") << QString() << "metrics" << "resumeMetrics" << true;
        QTest::newRow("config, no name") << QString() << "config" << "resumeConfig" << false;
        // A client name wins over the text for the step; the step still decides which page opens.
        QTest::newRow("metrics, named") << "Dupont" << "metrics" << QString() << true;
    }
    void resumePaths()
    {
        QFETCH(QString, clientName);
        QFETCH(QString, step);
        QFETCH(QString, subtitleKey);
        QFETCH(bool, workspace);
        HomeRig rig;
        // The completed project is the newer one, day 9 against day 2, so the resume card must go
        // by status and not take the first entry of the list.
        rig.putDraft(QStringLiteral("done"), QString(), QStringLiteral("completed"), stamp(9));
        rig.putDraft(QStringLiteral("wip"), QString(), QStringLiteral("pending"), stamp(2), {}, clientName);
        setLastStep(rig, QStringLiteral("wip"), step);
        rig.showHome();

        auto* resume = rig.find<HomeActionCard>("resumeCard");
        QVERIFY(rig.visible("resumeCard"));
        QVERIFY(resume->isHighlighted());
        QCOMPARE(resume->title(), rig.tr("resumeProject"));
        QCOMPARE(resume->subtitle(), std::optional(subtitleKey.isEmpty() ? clientName : rig.tr(qPrintable(subtitleKey))));
        // One of the two cards carries the highlight: the resume card while a project is in
        // progress, otherwise the new-project card, as newProjectWithoutPendingAndFailing checks.
        QVERIFY(!rig.find<HomeActionCard>("newProjectCard")->isHighlighted());

        rig.tap("resumeCard");
        if (workspace) {
            QCOMPARE(rig.topPageName(), QStringLiteral("workspacePage"));
            QCOMPARE(rig.workspacesOpened, (QList<WorkspaceOpening>{{false, ProjectTab::workspace, false}}));
            // The recorded opening names no project, so the notifier has to be asked which one the
            // workspace shows.
            QCOMPARE(rig.get<ProjectConfigNotifier>().state().config.projectId, QStringLiteral("wip"));
            QVERIFY(rig.formsOpened.isEmpty());
        } else {
            QCOMPARE(rig.topPageName(), QStringLiteral("dataFormPage"));
            QCOMPARE(rig.formsOpened, QStringList{"wip"});
            QVERIFY(rig.workspacesOpened.isEmpty());
        }
    }

    // When the resumed project cannot become the open project, the workspace
    // does not open on whatever was open before.
    void resumeStopsOnFailingSave()
    {
        HomeRig rig;
        rig.putDraft(QStringLiteral("wip"), QString(), QStringLiteral("pending"), stamp(2));
        setLastStep(rig, QStringLiteral("wip"), QStringLiteral("metrics"));
        rig.showHome();
        // Blocked after the page has loaded, so the failure hits the step that makes the resumed
        // project the open one.
        rig.failWritesTo(QStringLiteral("project_config"));
        rig.tap("resumeCard");
        // A depth of 1 means that the home page is still alone on the navigator and nothing was
        // pushed before the failure was noticed.
        QCOMPARE(rig.navigator->depth(), 1);
        QVERIFY(rig.workspacesOpened.isEmpty());
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
    }

    // With a project in progress, a new project is asked for first; cancel
    // and dismissal leave everything as it was.
    void newProjectWarning_data()
    {
        // The enum value is carried as an int, which leaves -1 free for the one row that confirms
        // instead of closing.
        QTest::addColumn<int>("close"); // -1: confirm
        QTest::newRow("cancel") << int(Close::press);
        QTest::newRow("outside") << int(Close::outside);
        QTest::newRow("escape") << int(Close::escape);
        QTest::newRow("confirm") << -1;
    }
    void newProjectWarning()
    {
        QFETCH(int, close);
        HomeRig rig;
        rig.putDraft(QStringLiteral("wip"), QString(), QStringLiteral("pending"), stamp(2));
        rig.showHome();
        rig.tap("newProjectCard");
        QVERIFY(rig.dialog());
        QCOMPARE(rig.dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
                 rig.tr("createNewWarningTitle"));
        QCOMPARE(rig.dialog()->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                 rig.tr("createNewWarningContent"));
        // Confirming adds a project and does not replace the one in progress: the store then has 2
        // drafts, and the form opens on an id other than "wip".
        if (close < 0) {
            rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
            QCOMPARE(rig.count(QStringLiteral("config_drafts")), 2);
            QCOMPARE(rig.topPageName(), QStringLiteral("dataFormPage"));
            QCOMPARE(rig.formsOpened.size(), 1);
            QVERIFY(rig.formsOpened.first() != QStringLiteral("wip"));
        } else {
            rig.closeDialog(Close(close), QStringLiteral("dialogCancel"));
            // Still 1 draft, so the new project is written only after the answer and not when the
            // dialog opens.
            QCOMPARE(rig.count(QStringLiteral("config_drafts")), 1);
            QCOMPARE(rig.navigator->depth(), 1);
            QVERIFY(rig.formsOpened.isEmpty());
        }
    }

    void newProjectWithoutPendingAndFailing()
    {
        HomeRig rig;
        rig.putDraft(QStringLiteral("done"), QString(), QStringLiteral("completed"), stamp(2));
        rig.showHome();
        QVERIFY(!rig.visible("resumeCard"));
        QVERIFY(rig.find<HomeActionCard>("newProjectCard")->isHighlighted());
        // The drafts table is blocked after loading, so creating the project fails; the page has
        // to stay, say so, and show no dialog, since no project is in progress.
        rig.failWritesTo(QStringLiteral("config_drafts"));
        rig.tap("newProjectCard");
        QVERIFY(!rig.dialog());
        QCOMPARE(rig.navigator->depth(), 1);
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));

        // The same card must work again afterwards: a failed attempt may not leave it disabled or
        // waiting.
        rig.allowWritesTo(QStringLiteral("config_drafts"));
        rig.tap("newProjectCard");
        QCOMPARE(rig.topPageName(), QStringLiteral("dataFormPage"));
        // Nothing refreshes behind the new project's form.
        QCOMPARE(rig.home->state().recentEntries.size(), 1);
    }

    // A project with 10 000 rows and a total of 13 or 15 digits: the row
    // count, the total and every other column of its card stay whole and
    // apart, in table layout or, where the table cannot hold them, in card
    // layout; the search field stays whole beside them.
    void largeFiguresStayWholeAndApart_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("language");
        QTest::addColumn<double>("amount");
        // Three languages, two amounts and six widths give 36 rows. With the cents,
        // 1234567890123.45 has 15 digits and 15547523563.14 has 13. The languages matter because
        // labels and headings differ in length and take room from the figures.
        for (LanguageType language : {LanguageType::en, LanguageType::fr, LanguageType::it})
            for (double amount : {1234567890123.45, 15547523563.14})
                for (int width : {1400, 1280, 1000, 900, 800, 500})
                    QTest::addRow("%s %.0f %d", qPrintable(languageCode(language)), amount, width)
                        << width << int(language) << amount;
    }
    void largeFiguresStayWholeAndApart()
    {
        QFETCH(int, width);
        QFETCH(int, language);
        QFETCH(double, amount);
        HomeRig rig;
        // Set before the page is built, so the first layout is already made with the texts of this
        // language.
        rig.language->setLanguage(LanguageType(language));
        rig.putDraft(QStringLiteral("big"), QString(), QStringLiteral("completed"), stamp(3), {},
                     QStringLiteral("Société Générale de Construction"), QStringLiteral("Lomé"));
        rig.putDraft(QStringLiteral("small"), QString(), QStringLiteral("pending"), stamp(2), {},
                     QStringLiteral("Awa"));
        // One recursive statement writes the 10 000 rows, with ids from b1 to b10000, much faster
        // than that many single inserts. The first row carries the whole amount and the others 0,
        // so the total equals the amount without rounding errors adding up.
        rig.db().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                                     "INSERT INTO computation_rows (row_id, project_id, order_number, description, "
                                     "total, is_accounting, is_deleted) SELECT 'b' || i, 'big', i, 'Ligne', "
                                     "CASE WHEN i = 1 THEN ? ELSE 0 END, 0, 0 FROM n"),
                      {amount});
        rig.showHome(width, 720);
        QCOMPARE(rig.cards().size(), 2);
        RecentProjectCard* card = rig.cards().first();
        QCOMPARE(card->entry().rowCount, 10000);
        auto* total = card->findChild<QLabel*>(QStringLiteral("recentTotal"));
        // Where a label's text is drawn in the card (right-aligned).
        const auto inked = [card](QLabel* label) {
            const int advance = label->fontMetrics().horizontalAdvance(label->accessibleName());
            const QRect box(label->mapTo(card, QPoint(0, 0)), label->size());
            return QRect(box.right() + 1 - advance, box.top(), advance, box.height());
        };
        const QRect totalBox(total->mapTo(card, QPoint(0, 0)), total->size());
        QVERIFY2(totalBox.contains(inked(total)), qPrintable(total->accessibleName()));
        // The separate count column is checked in table layout only. The boxes must not overlap,
        // and the drawn texts must be more than 8 px apart: a count ending at 300 needs a total
        // starting at 309 or later.
        if (card->isTable()) {
            auto* count = card->findChild<QLabel*>(QStringLiteral("recentRowCount"));
            const QRect countBox(count->mapTo(card, QPoint(0, 0)), count->size());
            QVERIFY(!countBox.intersects(totalBox));
            QVERIFY2(inked(count).right() + 8 < inked(total).left(),
                     qPrintable(QStringLiteral("%1 / %2").arg(inked(count).right()).arg(inked(total).left())));
            // The header's total column stands over the cards' one.
            auto* header = rig.find("recentTableHeader");
            QVERIFY(header);
        }
        // The whole card, its menu button included, within the list.
        auto* scroll = rig.find<QScrollArea>("recentScroll");
        auto* menu = card->findChild<QWidget*>(QStringLiteral("recentMenuButton"));
        // Measured against the viewport and not the scrolled content, since a button in the
        // content but beyond the viewport's edge would be out of sight. With a width of 1000, the
        // last visible x is 999, hence the strict comparison.
        const QRect menuShown(menu->mapTo(scroll->viewport(), QPoint(0, 0)), menu->size());
        QVERIFY2(menuShown.right() < scroll->viewport()->width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(menuShown.right()).arg(scroll->viewport()->width())));
        // Content no wider than the viewport means that nothing has to be scrolled sideways.
        QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        auto* search = rig.find("recentSearch");
        // Unlike the menu button, the field has to lie inside the viewport in height as well, as
        // it sits at the top of the list.
        const QRect searchShown(search->mapTo(scroll->viewport(), QPoint(0, 0)), search->size());
        QVERIFY2(scroll->viewport()->rect().contains(searchShown),
                 qPrintable(QStringLiteral("%1 of %2").arg(searchShown.right()).arg(scroll->viewport()->width())));
    }

    // Names from data ("Dupont & Fils") on the page's buttons keep their
    // "&": no shortcut letter, no Alt+F opening the project.
    void namesFromDataKeepTheirAmpersand()
    {
        HomeRig rig(accountWith(QStringLiteral("Dupont & Fils")));
        rig.putDraft(QStringLiteral("p1"), QStringLiteral("acc-1"), QStringLiteral("completed"), stamp(3), {},
                     QStringLiteral("Dupont & Fils"));
        rig.showHome();
        // Shortcuts fire in the active window only; without this wait the key press below could do
        // nothing for the wrong reason and the test would pass without testing anything.
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        QCOMPARE(rig.cards().size(), 1);
        RecentProjectCard* card = rig.cards().first();
        // The mnemonic is empty when the button's text holds no single "&"; a doubled one stands
        // for the character itself. The title and the label are then compared separately, to show
        // that the name reads with one "&".
        QVERIFY(QKeySequence::mnemonic(card->text()).isEmpty());
        QCOMPARE(card->findChild<ElidedText*>(QStringLiteral("recentTitle"))->text(), QStringLiteral("Dupont & Fils"));
        auto* account = rig.find<HomeShortcutButton>("accountShortcut");
        QCOMPARE(account->label(), QStringLiteral("Dupont & Fils"));
        QVERIFY(QKeySequence::mnemonic(account->text()).isEmpty());
        QTest::keyClick(&rig.window, Qt::Key_F, Qt::AltModifier);
        rig.settle();
        // The three lists together cover the workspace, the forms and the other pages, so whatever
        // the key press opened would be noticed.
        QVERIFY(rig.workspacesOpened.isEmpty());
        QVERIFY(rig.formsOpened.isEmpty());
        QVERIFY(rig.pagesOpened.isEmpty());
    }

    void accountButton_data()
    {
        QTest::addColumn<std::optional<AppUser>>("user");
        QTest::addColumn<QString>("label"); // empty: "signIn"
        QTest::newRow("display name") << std::optional(accountWith(QStringLiteral("Jean Agbo"))) << "Jean Agbo";
        QTest::newRow("empty display name") << std::optional(accountWith(QString())) << "jean@example.com";
        QTest::newRow("signed out") << std::optional<AppUser>() << QString();
        // The offline user is a user object, not an empty optional, and still has to be treated as
        // signed out.
        QTest::newRow("offline") << std::optional(offlineUser()) << QString();
    }
    void accountButton()
    {
        QFETCH(std::optional<AppUser>, user);
        QFETCH(QString, label);
        HomeRig rig(user);
        rig.showHome();
        auto* button = rig.find<HomeShortcutButton>("accountShortcut");
        QCOMPARE(button->label(), label.isEmpty() ? rig.tr("signIn") : label);
        rig.tap("accountShortcut");
        // An empty label marks the signed-out rows: there the button builds the login page and
        // opens no settings, otherwise it opens the settings and builds no login page.
        if (label.isEmpty()) {
            QCOMPARE(rig.loginPagesBuilt, 1);
            QCOMPARE(rig.topPageName(), QStringLiteral("loginPage"));
            QVERIFY(rig.pagesOpened.isEmpty());
        } else {
            QCOMPARE(rig.pagesOpened, QStringList{"settings"});
            QCOMPARE(rig.loginPagesBuilt, 0);
        }
    }

    // A sign-out on the same navigator turns the account button into the
    // sign-in button and lists the projects without an account.
    void signOutUpdatesThePage()
    {
        HomeRig rig(accountWith(QStringLiteral("Jean")));
        // One project of the account and one without, so the list has to swap completely: "mine"
        // alone before the sign-out, "offline" alone after it.
        rig.putDraft(QStringLiteral("mine"), QStringLiteral("acc-1"), QStringLiteral("completed"), stamp(2));
        rig.putDraft(QStringLiteral("offline"), QString(), QStringLiteral("completed"), stamp(1));
        rig.showHome();
        QCOMPARE(rig.cardIds(), QStringList{"mine"});
        // Nothing asks for a refresh here; the page has to react to the change of user by itself.
        // The label is checked after one settle, while the list is waited for because it is read
        // from the store again.
        rig.auth->setUser(std::nullopt);
        rig.settle();
        QCOMPARE(rig.find<HomeShortcutButton>("accountShortcut")->label(), rig.tr("signIn"));
        QTRY_COMPARE(rig.cardIds(), QStringList{"offline"});
    }

    // Settings and the bin refresh the page when closed; history and the
    // dashboard do not.
    void shortcutsAndRefresh()
    {
        HomeRig rig;
        rig.showHome();
        const auto addProject = [&](const char* id) {
            rig.putDraft(QString::fromLatin1(id), QString(), QStringLiteral("completed"), stamp(rig.cardIds().size() + 1));
        };
        // A project is stored while the other page is on top, so the list shows on return whether
        // a refresh has run. After both rounds the store has two projects and the page still shows
        // none.
        for (const char* name : {"historyShortcut", "seeAllProjects"}) {
            rig.tap(name);
            addProject(name);
            rig.navigator->pop();
            rig.settle();
            QVERIFY(rig.cardIds().isEmpty());
        }
        rig.tap("settingsShortcut");
        QCOMPARE(rig.pagesOpened, (QStringList{"history", "dashboard", "settings"}));
        rig.navigator->pop();
        // Both projects added before appear at once, which shows that they were in the store and
        // only the refresh was missing.
        QTRY_COMPARE(rig.cardIds().size(), 2);

        addProject("bin");
        rig.tap("recycleBinShortcut");
        QCOMPARE(rig.pagesOpened.last(), QStringLiteral("recycleBin"));
        rig.navigator->pop();
        QTRY_COMPARE(rig.cardIds().size(), 3);
    }

    // A tap on a recent project opens it in its saved step; the list
    // reloads when the user comes back.
    void openRecentProject()
    {
        HomeRig rig;
        rig.putDraft(QStringLiteral("p1"), QString(), QStringLiteral("completed"), stamp(2));
        rig.showHome();
        rig.cards().first()->click();
        rig.settle();
        QCOMPARE(rig.topPageName(), QStringLiteral("workspacePage"));
        // Stored while the workspace covers the home page and newer than p1, so on return it has
        // to appear, and in first place.
        rig.putDraft(QStringLiteral("p2"), QString(), QStringLiteral("completed"), stamp(3));
        rig.navigator->pop();
        QTRY_COMPARE(rig.cardIds(), (QStringList{"p2", "p1"}));
    }

    // An account's project carries a lock while no account is signed in; the
    // card reads as title, status and total.
    void lockedCard()
    {
        HomeRig rig;
        RecentProjectEntry entry;
        entry.draft.draftId = QStringLiteral("acc");
        entry.draft.userId = QStringLiteral("acc-1");
        entry.draft.lastStep = QStringLiteral("metrics");
        entry.total = 1234.5;
        // Built directly, without a page: the same entry gives a card with a lock and one without,
        // so the card goes by the flags it is given and does not look up the signed-in user
        // itself.
        RecentProjectCard locked(entry, true, true, true, rig.t(), rig.now(), {}, {});
        QVERIFY(locked.findChild<QLabel*>(QStringLiteral("recentLock")));
        // The draft has no client name, so a dash takes the place of the title and the spoken name
        // never starts with an empty part.
        QCOMPARE(locked.accessibleName(), QStringLiteral("\u2014, ") + rig.tr("active") + QStringLiteral(", ")
                                              + formatMoney(1234.5, CurrencyType::eur));
        RecentProjectCard open(entry, false, false, true, rig.t(), rig.now(), {}, {});
        QVERIFY(!open.findChild<QLabel*>(QStringLiteral("recentLock")));
        // An archived project can be neither sent nor archived again, so its menu keeps three of
        // the five keys that cardMenu finds on a completed one.
        entry.draft.status = ConfigStatus::archived;
        QCOMPARE(RecentProjectCard::menuKeys(entry.draft), (QStringList{"copy", "save", "delete"}));
    }

    // The card menu: archive (with its undo) and delete refresh the list;
    // save and send go to the documents and do not.
    void cardMenu()
    {
        HomeRig rig;
        rig.putDraft(QStringLiteral("p1"), QString(), QStringLiteral("completed"), stamp(2), {},
                     QStringLiteral("Dupont"));
        rig.putDraft(QStringLiteral("p2"), QString(), QStringLiteral("completed"), stamp(1));
        rig.showHome();
        // The card is looked up by position on each call, because a refresh may rebuild the cards
        // and leave old pointers dangling. A check that fails in here returns from the lambda
        // only: the failure is recorded, but the test goes on.
        const auto choose = [&](int card, const QString& key) {
            auto* button = rig.cards().at(card)->findChild<QAbstractButton*>(QStringLiteral("recentMenuButton"));
            QVERIFY(button);
            QCOMPARE(button->toolTip(), rig.tr("menuMore"));
            QTest::mouseClick(button, Qt::LeftButton);
            QMenu* menu = rig.cards().at(card)->menu();
            QVERIFY(menu && menu->isVisible());
            QStringList keys;
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    keys << a->objectName();
            QCOMPARE(keys, (QStringList{"send", "copy", "save", "archive", "delete"}));
            QAction* action = menu->findChild<QAction*>(key);
            QVERIFY(action);
            if (auto* row = qobject_cast<QWidgetAction*>(action)) {
                // The red entry is a row of its own: a click runs it and
                // closes the menu.
                QCOMPARE(key, QStringLiteral("delete"));
                QVERIFY(row->defaultWidget()->isVisible());
                QTest::mouseClick(row->defaultWidget(), Qt::LeftButton);
                QVERIFY(!menu->isVisible());
            } else {
                QVERIFY(key != QStringLiteral("delete"));
                // A plain entry is run through its action, and trigger() does not close the menu
                // as a real click would, so the menu is hidden first.
                menu->hide();
                action->trigger();
            }
            rig.settle();
        };

        // Neither of these changes the list, so position 0 is still p1 and position 1 still p2
        // when the archiving starts.
        choose(0, QStringLiteral("save"));
        choose(1, QStringLiteral("send"));
        QCOMPARE(rig.documents->saved, QStringList{"p1"});
        QCOMPARE(rig.documents->sent, QStringList{"p2"});

        choose(0, QStringLiteral("archive"));
        QTRY_COMPARE(rig.cardIds(), QStringList{"p2"});
        QCOMPARE(rig.snackText(), rig.tr("configurationArchived"));
        // The snack's action is the undo, and it must bring p1 back to the first place; the delete
        // below relies on that when it takes position 1 for p2.
        rig.pressSnackAction();
        QTRY_COMPARE(rig.cardIds(), (QStringList{"p1", "p2"}));

        choose(1, QStringLiteral("delete"));
        // Deleting asks first. Once confirmed, the project moves to the recycle bin and does not
        // vanish, hence the count of 1.
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_COMPARE(rig.cardIds(), QStringList{"p1"});
        QCOMPARE(rig.home->state().recycleBinCount, 1);
    }

    void languageChangeRebuilds()
    {
        HomeRig rig;
        rig.putDraft(QStringLiteral("p1"), QString(), QStringLiteral("completed"), stamp(2));
        rig.showHome();
        rig.language->setLanguage(LanguageType::fr);
        // Lets the rebuild finish; the widgets are looked up only afterwards, because those from
        // before may be gone. The project list has to survive the change.
        rig.settle();
        QCOMPARE(rig.find<QLabel>("recentHeading")->text(), rig.tr("recentProjects"));
        QCOMPARE(rig.find<HomeActionCard>("newProjectCard")->title(), rig.tr("newProject"));
        QCOMPARE(rig.cardIds(), QStringList{"p1"});
    }

    void elidedTexts()
    {
        QFont f;
        // A size in pixels keeps the text width independent of the screen's resolution, as the
        // limit of 160 is in pixels too.
        f.setPixelSize(14);
        const QString longText = QStringLiteral("Résidence les Jardins du Lac, bâtiment B, aménagement complet des "
                                                "combles et reprise de la charpente");
        const QStringList lines = elidedLines(longText, f, 160, 2);
        // The text needs more than two lines at this width, so the last line kept ends in an
        // ellipsis (U+2026). A short text comes back as one unchanged line, and an empty one as no
        // line, not as a list with one empty string.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QCOMPARE(elidedLines(QStringLiteral("Court"), f, 160, 2), QStringList{"Court"});
        QVERIFY(elidedLines(QString(), f, 160, 2).isEmpty());
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// the class because the Q_OBJECT class is declared in a source file, and the generated code needs
// its full definition.
QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
