// The rows holder: following the open project, loading, and the undo history
// with its edit bursts, against a real database and a fake clock.

#include "rows_test_fixture.h"

#include "core/errors.h"
#include "core/free_memory.h"
#include "core/platform/known_folders.h"
#include "store/recycle_bin/recycle_bin_repository.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/rows_history.h"
#include "store/rows/stored_rows_changes.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace qd;
using namespace qd::test;

namespace {

// Records every state the holder publishes.
struct Published {
    // The holder is the context object of this connection, so the link lasts as long as the holder
    // does and not as long as this recorder. A Published must therefore outlive every change the
    // holder may still announce. Each state is copied into the list when it is announced, so
    // passing states such as the loading one stay visible after later ones have replaced them.
    explicit Published(ComputationRowsNotifier& n)
    {
        QObject::connect(&n, &StateHolderBase::changed, &n, [this, &n] { states << n.state(); });
    }
    QList<ComputationRowsState> states;
};

// Gives a readable text when there is no error, so a comparison that fails prints both sides
// instead of reading an empty optional.
QString errorOf(const ComputationRowsNotifier& n)
{
    return n.state().error.value_or(QStringLiteral("<no error>"));
}

// Lets the holder's scheduled load run.
void settle()
{
    // The load is posted to the event loop, not run inside the project change. The second pass
    // gives a turn to work that the first one posted, such as the load of p2 scheduled while p1's
    // load is still running.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The holder for project p1, loaded.
ComputationRowsNotifier& openHolder(RowsFixture& f, const QString& projectId = QStringLiteral("p1"))
{
    // The project is set before the container builds the holder, so the holder finds an open
    // project from the start and schedules its load by itself. The returned reference belongs to
    // the container in the fixture and must not be used after the fixture is gone.
    f.project().update(projectId);
    ComputationRowsNotifier& n = f.container.get<ComputationRowsNotifier>();
    settle();
    return n;
}

// Undoes until nothing is left; answers how many snapshots there were.
int undoAll(ComputationRowsNotifier& n)
{
    // The cap ends the loop if canUndo stayed true for some reason: the test then fails on a count
    // of 1000 instead of hanging. It lies well above the 100 snapshots that the history keeps.
    int count = 0;
    while (n.state().canUndo && count < 1000) {
        n.undo();
        ++count;
    }
    return count;
}

// Whether the table holds exactly these rows as p1's live rows.
bool holds(RowsFixture& f, const QList<ComputationRow>& rows)
{
    // Two checks are needed. Reading each row back by id proves its fields, but would miss an
    // extra live row in the table; the list of live ids catches that one, and also proves the
    // order by number. The rows may be shown in another order than their numbers, so they are
    // sorted by number first, with the id deciding between equal numbers.
    QList<ComputationRow> stored;
    for (const ComputationRow& row : rows)
        stored << f.storedRow(row.id);
    QList<ComputationRow> byNumber = rows;
    std::sort(byNumber.begin(), byNumber.end(), [](const auto& a, const auto& b) {
        return std::pair(a.orderNumber, a.id) < std::pair(b.orderNumber, b.id);
    });
    return stored == rows && f.liveIds("p1") == idsOf(byNumber);
}

} // namespace

// Each test that needs the store builds its own RowsFixture, so no rows, clock time or undo
// history pass from one test to the next and the slots can run in any order. A slot ending in
// _data fills the table of cases for the slot with the same name, which then runs once per case
// and reads its values with QFETCH.
class TestRowsNotifier : public QObject {
    Q_OBJECT

private slots:
    // Checks the holder at three moments: just created, while loading and loaded. The recorder has
    // to be attached before the event loop runs, because both published states come out of the
    // scheduled load.
    void startsEmptyThenLoadsInDisplayOrder()
    {
        RowsFixture f;
        f.store(makeRow("plain", "p1", 1));
        f.store(makeRow("wall", "p1", 2, "masonry"));
        f.store(makeRow("demo", "p1", 3, "demolition"));
        f.store(makeRow("other", "p2", 1));
        f.project().update("p1");

        ComputationRowsNotifier& n = f.container.get<ComputationRowsNotifier>();
        QCOMPARE(n.state(), ComputationRowsState{});
        Published published(n);
        settle();

        QCOMPARE(published.states.size(), 2);
        QVERIFY(published.states.at(0).loading);
        QVERIFY(published.states.at(0).rows.isEmpty());
        const ComputationRowsState& loaded = published.states.at(1);
        QVERIFY(!loaded.loading);
        QVERIFY(!loaded.error);
        QVERIFY(!loaded.canUndo && !loaded.canRedo);
        // The numbers say plain 1, wall 2, demo 3, yet the load shows the rows by section:
        // demolition, then masonry, then the row without a section. The row of p2 does not appear.
        QCOMPARE(idsOf(loaded.rows), (QStringList{"demo", "wall", "plain"}));
    }

    // A load asked for through loadRows runs inside the call, so the outcome can be checked on the
    // next line without settling.
    void loadFailureKeepsTheRows()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        ComputationRowsNotifier& n = openHolder(f);
        n.addRow({}); // something on the undo stack, which a load keeps
        const QList<ComputationRow> before = n.state().rows;

        f.breakTable();
        n.loadRows();
        QCOMPARE(n.state().rows, before);
        QVERIFY(!n.state().loading);
        QCOMPARE(errorOf(n), noTableError("Failed to load computation rows"));
        QVERIFY(n.state().canUndo);

        // The next load starts without the error and keeps the history.
        f.repairTable();
        // Recording starts after the failed load, so the first state in the list is the one that
        // the new load publishes when it begins. It must have dropped the old error already, not
        // just at the end.
        Published published(n);
        n.loadRows();
        QVERIFY(!published.states.first().error);
        QVERIFY(published.states.first().loading);
        QCOMPARE(n.state().rows, before);
        QVERIFY(!n.state().error);
        QVERIFY(n.state().canUndo);
    }

    // The switch happens inside the repository's read, the one moment when p1's rows are on their
    // way but p1 is no longer open. The holder has to compare the project again after the read and
    // throw the result away, or p1's rows would be shown under p2.
    void projectSwitchDuringALoadDropsItsRows()
    {
        RowsFixture f;
        f.store(makeRow("a1", "p1", 1));
        f.store(makeRow("b1", "p2", 1));
        auto hooked = std::make_unique<HookedRepository>(f.container.get<AppDatabase>(), *f.clock);
        // The plain pointer is taken before ownership moves to the container, which keeps the
        // object alive for the test. The replacement is registered before the holder is first
        // asked for, so that the holder is built on it.
        HookedRepository* repository = hooked.get();
        f.container.set<ComputationRowsRepository>(std::move(hooked));
        // The other project is opened while p1's rows are being read.
        repository->beforeLoad = [&f](const QString& projectId) {
            if (projectId == "p1")
                f.project().update("p2");
        };

        f.project().update("p1");
        ComputationRowsNotifier& n = f.container.get<ComputationRowsNotifier>();
        Published published(n);
        settle();

        // Looks at each published state and not just at the last one: a row of p1 shown for a
        // moment and then replaced would fail here too.
        for (const ComputationRowsState& s : std::as_const(published.states))
            QVERIFY(!idsOf(s.rows).contains("a1"));
        QCOMPARE(idsOf(n.state().rows), QStringList{"b1"});
        QVERIFY(!n.state().error);
        QVERIFY(!n.state().loading);
    }

    void newProjectDropsTheHistory()
    {
        RowsFixture f;
        f.store(makeRow("b1", "p2", 1));
        ComputationRowsNotifier& n = openHolder(f);
        n.addRow({});
        QVERIFY(n.state().canUndo);

        // The reset comes at once, inside the project change, while p2's rows arrive later with
        // the scheduled load. The undo below is tried in that gap, when a snapshot left over from
        // p1 would be applied to the wrong project.
        f.project().update("p2");
        QCOMPARE(n.state(), ComputationRowsState{});
        QSignalSpy changes(&n, &StateHolderBase::changed);
        n.undo();
        QCOMPARE(changes.count(), 0);
        settle();
        QCOMPARE(idsOf(n.state().rows), QStringList{"b1"});
        QVERIFY(!n.state().canUndo);
        // p1's added row stays where it was.
        QCOMPARE(f.liveIds("p1").size(), 1);
    }

    void sameProjectAgainKeepsRowsAndHistory()
    {
        RowsFixture f;
        ComputationRowsNotifier& n = openHolder(f);
        n.addRow({});
        const ComputationRowsState before = n.state();
        QSignalSpy changes(&n, &StateHolderBase::changed);
        f.project().update("p1");
        // Gives a load the chance to run if one had been scheduled, so a count of zero means that
        // none was, and not that it was still waiting.
        settle();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(n.state(), before);
    }

    // Rows the store changed behind the holder: a row restored from the
    // bin, or a row another instance of the program on the same data folder
    // added (a second connection here) before the project is opened again.
    // They are shown, and neither undo nor redo takes them back: the
    // history starts again, as for a project just opened. Before, one undo
    // after the restore of A sent A back to the bin and brought B back.
    void rowsChangedBehindAreNeverUndone_data()
    {
        QTest::addColumn<bool>("restored"); // else added by another instance
        QTest::addColumn<bool>("undoneBefore"); // a step was undone: redo held it
        QTest::addColumn<QStringList>("after");
        // Rows a to d get the numbers 1 to 4, then a and b are deleted, so c and d are left in
        // every case. The restored a comes back in front of them; x is stored with number 5 and
        // comes last.
        const QStringList restoredRows{"a", "c", "d"};
        const QStringList addedRows{"c", "d", "x"};
        QTest::newRow("restored from the bin") << true << false << restoredRows;
        QTest::newRow("restored from the bin, a step undone before") << true << true << restoredRows;
        QTest::newRow("added by another instance") << false << false << addedRows;
        QTest::newRow("added by another instance, a step undone before") << false << true << addedRows;
    }
    void rowsChangedBehindAreNeverUndone()
    {
        QFETCH(bool, restored);
        QFETCH(bool, undoneBefore);
        QFETCH(QStringList, after);
        RowsFixture f;
        // The bin restores only rows of a live project of the user's.
        const QString stamp = QStringLiteral("2026-03-01T09:00:00.000");
        f.db().insert(QStringLiteral("config_drafts"), {{QStringLiteral("draft_id"), QStringLiteral("p1")},
                                                        {QStringLiteral("created_at"), stamp},
                                                        {QStringLiteral("updated_at"), stamp}});
        // The number is the count of live rows plus one: no rows give a the number 1, three rows
        // give d the number 4.
        for (const char* id : {"a", "b", "c", "d"})
            f.store(makeRow(id, "p1", int(f.liveIds("p1").size()) + 1));
        ComputationRowsNotifier& n = openHolder(f);
        n.deleteRow("a");
        n.deleteRow("b");
        // Deleting d and undoing it leaves the rows as they were, but puts a step on the redo
        // side. Without such a step the redo further down would have nothing to bring back and
        // would prove little.
        if (undoneBefore) {
            n.deleteRow("d");
            n.undo();
            QVERIFY(n.state().canRedo);
        }
        QCOMPARE(f.liveIds("p1"), (QStringList{"c", "d"}));

        if (restored) {
            const FixedKnownFolders folders(f.dir.filePath("Documents"), f.dir.filePath("Downloads"),
                                            f.dir.filePath("AppData"));
            // The bin gets the same StoredRowsChanges object that the holder listens to. That link
            // is how a restore reaches the holder, which then reads the rows again when the event
            // loop runs.
            RecycleBinRepository bin(f.container.get<AppDatabase>(), QString(), *f.clock, folders,
                                     &f.container.get<StoredRowsChanges>());
            bin.restoreRow("a");
            settle();
        } else {
            // A second AppDatabase on the same file has its own connection, and nothing tells the
            // holder what is written through it. The rows are still c and d after the project id
            // is set again; x appears when showStoredRows compares the holder with the table.
            AppDatabase other([path = f.dir.filePath("pavanel.db")] { return path; }, *f.clock);
            SqliteComputationRowsRepository(other, *f.clock).insert(makeRow("x", "p1", 5));
            // Opened again: the id is the same, so only this reads the store.
            f.project().update("p1");
            settle();
            QCOMPARE(idsOf(n.state().rows), (QStringList{"c", "d"}));
            n.showStoredRows();
        }
        QCOMPARE(idsOf(n.state().rows), after);

        // Both steps must do nothing, to the list shown and to the table. A snapshot from before
        // the reload does not know the row that came in from outside, so writing it back would
        // delete that row.
        n.undo();
        QCOMPARE(idsOf(n.state().rows), after);
        QCOMPARE(f.liveIds("p1"), after);
        n.redo();
        QCOMPARE(idsOf(n.state().rows), after);
        QCOMPARE(f.liveIds("p1"), after);
        QVERIFY(!n.state().canUndo);
        QVERIFY(!n.state().canRedo);

        // The user's next step is undone alone.
        n.deleteRow("c");
        n.undo();
        QCOMPARE(idsOf(n.state().rows), after);
        QCOMPARE(f.liveIds("p1"), after);
    }

    // A project opened again whose stored rows are the ones shown, after
    // edits of every kind and a sort that a load would not give: nothing is
    // published (the order shown stays), the history stays.
    void openedAgainAsStoredKeepsTheHistory()
    {
        RowsFixture f;
        ComputationRow rich = richRow("r", "p1", 1);
        rich.salId.reset();
        f.store(rich);
        f.store(makeRow("s", "p1", 2));
        f.store(makeRow("t", "p1", 3));
        ComputationRowsNotifier& n = openHolder(f);
        // The prices 1.005 and 0.1 and the length 0.7 have no exact binary form, and the text
        // below has accents. If any of them changed on the way to the table and back, the stored
        // rows would look different from the shown ones and the history would be dropped for
        // nothing.
        n.addRow({.basic = {.description = QStringLiteral("Enduit"), .unitPrice = 1.005}});
        n.updateRow(rich.copyWith({.description = QStringLiteral("Mur édité"), .unitPrice = 0.1,
                                   .measureLines = QList<MeasureLine>{{.count = 3, .length = 0.7}}}));
        n.deleteRow("s");
        n.sortByDescription();
        // The copy is made and undone so that both directions hold something: a step to redo, and
        // the add, edit, delete and sort still to undo.
        n.duplicateRow(n.state().rows.first());
        n.undo();
        QVERIFY(n.state().canUndo && n.state().canRedo);
        const ComputationRowsState before = n.state();
        QSignalSpy changes(&n, &StateHolderBase::changed);

        n.showStoredRows();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(n.state(), before);
        // This undo takes back the sort. The delete, the edit and the add before it are still
        // there, which shows that the whole history was kept and not just its last step.
        n.undo();
        QVERIFY(n.state().canUndo);
    }

    // Rows the store brought back behind the holder (a restore from the
    // bin) are read again when their project is the open one, and only
    // then.
    void storedRowsChangesReloadTheOpenProject_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("the open project") << "p1" << QStringList{"kept", "back"};
        QTest::newRow("another project") << "p2" << QStringList{"kept"};
        QTest::newRow("no project") << "" << QStringList{"kept"};
    }
    void storedRowsChangesReloadTheOpenProject()
    {
        QFETCH(QString, announced);
        QFETCH(QStringList, shown);
        RowsFixture f;
        f.store(makeRow("kept", "p1", 1));
        f.store(makeRow("back", "p1", 2), true, QStringLiteral("2026-02-01T09:00:00.000"));
        ComputationRowsNotifier& n = openHolder(f);
        QCOMPARE(idsOf(n.state().rows), QStringList{"kept"});

        // The row is brought back with plain SQL, which the holder does not notice. Whatever it
        // shows afterwards comes from the announcement alone.
        f.db().exec(QStringLiteral("UPDATE computation_rows SET is_deleted = 0, deleted_at = NULL "
                                   "WHERE row_id = 'back'"));
        f.container.get<StoredRowsChanges>().announce(announced);
        settle();
        QCOMPARE(idsOf(n.state().rows), shown);
    }

    void aBigProjectLetGoOfLeavesWhatOthersHoldWhole()
    {
        // Big enough for the holder to free its rows on a worker.
        RowsFixture f;
        // Ten rows more than the limit from which the holder hands its old lists to a worker to be
        // freed. Tied to the constant, the test stays above the limit if that is changed.
        const int count = int(kDropAsideRows) + 10;
        // One transaction around all the inserts; otherwise SQLite would commit each row on its
        // own, which is slow for this many.
        f.db().exec(QStringLiteral("BEGIN"));
        for (int i = 1; i <= count; ++i) {
            ComputationRow row = richRow(QStringLiteral("a%1").arg(i), QStringLiteral("p1"), i);
            row.salId.reset(); // editable
            f.store(row);
        }
        f.store(makeRow("b1", "p2", 1));
        f.db().exec(QStringLiteral("COMMIT"));
        ComputationRowsNotifier& n = openHolder(f);
        QCOMPARE(n.state().rows.size(), count);
        n.updateRow(n.state().rows.at(0).copyWith({.notes = QStringLiteral("edited")}));
        QVERIFY(n.state().canUndo);
        // Held elsewhere, as the grid holds its list.
        const QList<ComputationRow> kept = n.state().rows;
        const QStringList ids = idsOf(kept);

        n.loadRows();
        // Waits for the freeing to end before looking at the copy. Without it the comparison could
        // run first and pass, although the rows were destroyed a moment later.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(idsOf(kept), ids);
        QCOMPARE(n.state().rows, kept);

        f.project().update(QStringLiteral("p2"));
        settle();
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(idsOf(kept), ids);
        QCOMPARE(kept.at(0).notes, QStringLiteral("edited"));
        QCOMPARE(idsOf(n.state().rows), QStringList{"b1"});
        QVERIFY(!n.state().canUndo);

        f.project().update(QStringLiteral("p1"));
        settle();
        QCOMPARE(n.state().rows, kept);
    }

    // The new row stays at the end although its section, demolition, would come first in a load:
    // an add does not sort the list again. The lock asked for in the fields is not taken over, and
    // the number is 3, after the two rows already there.
    void addedRowIsAppendedUnlocked()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1, "masonry"));
        f.store(makeRow("b", "p1", 2));
        ComputationRowsNotifier& n = openHolder(f);
        NewRowFields fields;
        fields.basic.description = "new";
        fields.basic.categoryLocked = true;
        fields.sectionName = "demolition";
        n.addRow(fields);
        QCOMPARE(n.state().rows.size(), 3);
        const ComputationRow added = n.state().rows.last();
        QCOMPARE(added.orderNumber, 3);
        QCOMPARE(added.sectionName, QStringLiteral("demolition"));
        QVERIFY(!added.categoryLocked);
        QCOMPARE(f.storedRow(added.id), added);
        QVERIFY(n.state().canUndo);
    }

    // Adds grow the holder's list in place: it stays the table's live rows,
    // in order, with the numbers the table gave them (deleted rows do not
    // count), across the chunks of the shared list; each added row is found
    // by id for an edit, and undo takes the adds back. Executed rows (the
    // measurement book's) are added the same way.
    void addsKeepTheListTheTableRows_data()
    {
        QTest::addColumn<int>("adds");
        QTest::addColumn<bool>("executed");
        for (const bool executed : {false, true}) {
            QTest::addRow("one%s", executed ? ", executed" : "") << 1 << executed;
            // Together with the two rows already in the list, this many adds go beyond the first
            // chunk of the shared list, so the step into a new chunk is covered as well as adding
            // within one.
            QTest::addRow("past a chunk%s", executed ? ", executed" : "") << int(SharedRows::kChunk + 3) << executed;
        }
    }
    void addsKeepTheListTheTableRows()
    {
        QFETCH(int, adds);
        QFETCH(bool, executed);
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        f.store(makeRow("b", "p1", 2));
        f.store(makeRow("c", "p1", 3));
        f.store(makeRow("old", "p1", 40), true, "2026-01-01T00:00:00.000");
        ComputationRowsNotifier& n = openHolder(f);
        n.deleteRow("c");
        for (int i = 0; i < adds; ++i) {
            const NewRowFields fields{.basic = {.description = QString::number(i)}};
            if (executed)
                QVERIFY(n.addExecutedRow(fields, QDateTime(QDate(2026, 3, 2), QTime(9, 0))));
            else
                n.addRow(fields);
        }
        const QList<ComputationRow> rows = n.state().rows;
        QCOMPARE(rows.size(), 2 + adds);
        for (int i = 0; i < adds; ++i) {
            // Rows 1 and 2 are live, so the first add gets 3 and the next one 4. The number 3 of
            // the deleted c is given out again, and the old deleted row with number 40 does not
            // push the count to 41.
            QCOMPARE(rows.at(2 + i).orderNumber, 3 + i);
            QCOMPARE(rows.at(2 + i).description, QString::number(i));
            QCOMPARE(rows.at(2 + i).isAccounting, executed);
        }
        QVERIFY(holds(f, rows));

        ComputationRow edited = rows.last();
        edited.description = "edited";
        n.updateRow(edited);
        QCOMPARE(n.state().rows.last(), edited);
        QVERIFY(holds(f, n.state().rows));

        // The edit follows the add of the same row at once on the clock, yet they are two steps.
        // The first undo brings back the text as added, the second takes the row away.
        n.undo(); // the edit
        n.undo(); // the last add
        QCOMPARE(n.state().rows, rows.first(rows.size() - 1));
        QVERIFY(holds(f, n.state().rows));
    }

    // A refused insert leaves the list and the table as they were, and the
    // next add goes on from there.
    void failedAddChangesNothing()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        ComputationRowsNotifier& n = openHolder(f);
        n.addRow({});
        const QList<ComputationRow> before = n.state().rows;
        // The trigger refuses the insert but leaves the table readable, so the add gets past the
        // query for its order number and fails at the write itself. With breakTable it would
        // already fail at that query, as in failedAddKeepsItsSnapshot.
        f.db().execScript("CREATE TRIGGER refuse BEFORE INSERT ON computation_rows "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        n.addRow({.basic = {.description = "lost"}});
        QVERIFY2(errorOf(n).startsWith("AppException: Failed to insert computation row"), qPrintable(errorOf(n)));
        QCOMPARE(n.state().rows, before);
        QVERIFY(holds(f, before));

        f.db().execScript("DROP TRIGGER refuse;");
        n.addRow({.basic = {.description = "kept"}});
        QCOMPARE(n.state().rows.size(), 3);
        // The numbers are 1 for a, 2 for the first add and 3 here: the refused add did not use up
        // a number.
        QCOMPARE(n.state().rows.last().orderNumber, 3);
        QVERIFY(holds(f, n.state().rows));
    }

    void wiringKeepsAnotherProjectIdProvider()
    {
        AppContainer container;
        // A provider registered before registerRowsStore has to survive it. The wiring may supply
        // its own when there is none, but must not replace one that gets its project id from
        // elsewhere.
        container.registerFactory<CurrentProjectIdProvider>(
            [](AppContainer&) { return std::make_unique<CurrentProjectIdProvider>("fed elsewhere"); });
        registerRowsStore(container);
        QCOMPARE(container.get<CurrentProjectIdProvider>().value(), QStringLiteral("fed elsewhere"));
    }

    void undoStackKeepsTheNewest100()
    {
        RowsFixture f;
        ComputationRowsNotifier& n = openHolder(f);
        // Add number i first stores the list as it was, with i rows: the empty list at first, 100
        // rows at the last add. That makes 101 snapshots, one more than the history keeps, so the
        // oldest, the empty list, is dropped.
        for (int i = 0; i < 101; ++i)
            n.addRow({.basic = {.description = QString::number(i)}});
        QCOMPARE(n.state().rows.size(), 101);
        QCOMPARE(n.state().rows.last().orderNumber, 101);

        QCOMPARE(undoAll(n), 100);
        // The state before the first add is lost: the first row stays.
        QCOMPARE(n.state().rows.size(), 1);
        QCOMPARE(n.state().rows.first().description, QStringLiteral("0"));
        QCOMPARE(f.liveIds("p1"), idsOf(n.state().rows));
        QVERIFY(n.state().canRedo);
    }

    // An edit joins the snapshot before it when it changes the same row less than 2 seconds after
    // the previous edit. The time counts from the previous edit and not from the first: at 0, 1500
    // and 3200 ms the gaps are 1500 and 1700 ms, so one snapshot covers all three although the
    // last comes 3.2 s after the first. A gap of exactly 2000 ms starts a new one.
    void editBursts_data()
    {
        QTest::addColumn<QList<int>>("atMs");
        QTest::addColumn<QStringList>("rowIds");
        QTest::addColumn<int>("snapshots");
        QTest::newRow("0, 1.5, 3.2 s: the window slides") << QList<int>{0, 1500, 3200} << QStringList{"a", "a", "a"} << 1;
        QTest::newRow("exactly 2.0 s apart") << QList<int>{0, 2000} << QStringList{"a", "a"} << 2;
        QTest::newRow("1.999 s apart") << QList<int>{0, 1999} << QStringList{"a", "a"} << 1;
        QTest::newRow("two rows 0.1 s apart") << QList<int>{0, 100} << QStringList{"a", "b"} << 2;
        // Only the row edited last is compared: going back to a after b starts a third snapshot,
        // even though a was edited just 200 ms before.
        QTest::newRow("back to the first row") << QList<int>{0, 100, 200} << QStringList{"a", "b", "a"} << 3;
    }
    void editBursts()
    {
        QFETCH(QList<int>, atMs);
        QFETCH(QStringList, rowIds);
        QFETCH(int, snapshots);
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        f.store(makeRow("b", "p1", 2));
        ComputationRowsNotifier& n = openHolder(f);
        const QList<ComputationRow> original = n.state().rows;
        const QDateTime start = f.clock->now();

        for (int i = 0; i < atMs.size(); ++i) {
            // The times are counted from the start and not from the previous edit, so the clock is
            // set to an absolute moment each time.
            f.clock->set(start.addMSecs(atMs.at(i)));
            ComputationRow row = f.storedRow(rowIds.at(i));
            row.description = QStringLiteral("edit %1").arg(i);
            n.updateRow(row);
            // Joining a burst saves a snapshot, not a write: the table must hold the new text
            // after each edit.
            QCOMPARE(f.storedRow(rowIds.at(i)).description, row.description);
        }
        QCOMPARE(undoAll(n), snapshots);
        // The first snapshot is the state before the first edit.
        QCOMPARE(n.state().rows, original);
        QCOMPARE(f.storedRow("a").description, QStringLiteral("Row a"));
        QCOMPARE(f.storedRow("b").description, QStringLiteral("Row b"));
    }

    // The second edit changes the same row 500 ms after the first, well within the 2 seconds of a
    // burst. The undo in between has to end the burst; if the edit joined it, no snapshot would be
    // taken and canUndo would stay false.
    void editAfterAnUndoStartsASnapshot()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        ComputationRowsNotifier& n = openHolder(f);
        ComputationRow row = n.state().rows.first();
        row.description = "first";
        n.updateRow(row);
        n.undo();
        QVERIFY(!n.state().canUndo);
        f.clock->advanceMs(500);
        row.description = "second";
        n.updateRow(row);
        QVERIFY(n.state().canUndo);
        QVERIFY(!n.state().canRedo);
    }

    void editPublishesBeforeWriting()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        auto hooked = std::make_unique<HookedRepository>(f.container.get<AppDatabase>(), *f.clock);
        HookedRepository* repository = hooked.get();
        f.container.set<ComputationRowsRepository>(std::move(hooked));
        ComputationRowsNotifier& n = openHolder(f);
        QStringList seen;
        // The hook runs at the moment of the write and reads what the holder shows then. Seeing
        // the new text proves that the user's edit appears first and does not wait for the
        // database.
        repository->beforeUpdate = [&](const ComputationRow&) {
            seen << n.state().rows.first().description;
        };
        ComputationRow row = n.state().rows.first();
        row.description = "typed";
        n.updateRow(row);
        QCOMPARE(seen, QStringList{"typed"});
    }

    void failedEditStaysInMemory()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        f.store(makeRow("b", "p1", 2));
        ComputationRowsNotifier& n = openHolder(f);
        f.breakTable();
        ComputationRow row = n.state().rows.at(1);
        row.unitPrice = 42;
        n.updateRow(row);
        // A failed edit is not taken back: the holder shows the price 42 while the table lacks it,
        // and the error tells the user. The snapshot taken before the edit stays, so the change
        // can still be undone.
        QCOMPARE(n.state().rows.at(1), row);
        QCOMPARE(errorOf(n), noTableError("Failed to update computation row"));
        QVERIFY(n.state().canUndo);

        // The next change that succeeds clears the error.
        f.repairTable();
        n.deleteRow("a");
        QVERIFY(!n.state().error);
    }

    void undoWithNothingToUndoDoesNothing()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        ComputationRowsNotifier& n = openHolder(f);
        QSignalSpy changes(&n, &StateHolderBase::changed);
        // Logging starts after the load, so an empty log means that undo and redo without a step
        // send no statement at all, not even one to open a transaction.
        StatementLog log(f.db());
        n.undo();
        n.redo();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(log.statements(), QStringList());
    }

    void addUndoAddClearsRedo()
    {
        RowsFixture f;
        ComputationRowsNotifier& n = openHolder(f);
        n.addRow({.basic = {.description = "first"}});
        const QString firstId = n.state().rows.first().id;
        n.undo();
        QVERIFY(n.state().rows.isEmpty());
        QVERIFY(n.state().canRedo);
        // Undo of an add soft-deletes the row.
        QCOMPARE(f.stored(firstId).value("is_deleted"), sql::Value(1));

        // The redo revives the stored row under its old id instead of inserting a new one. Later
        // steps that name the row by id still fit it.
        n.redo();
        QCOMPARE(idsOf(n.state().rows), QStringList{firstId});
        QCOMPARE(f.liveIds("p1"), QStringList{firstId});
        QVERIFY(n.state().canUndo && !n.state().canRedo);

        // Puts the first add on the redo side again, so that the next add has something to clear.
        // Redoing it after a different change would write back a list without the second row.
        n.undo();
        n.addRow({.basic = {.description = "second"}});
        QVERIFY(!n.state().canRedo);
        QVERIFY(n.state().canUndo);
    }

    void undoOfADeleteRevivesEveryColumn()
    {
        RowsFixture f;
        // Every column but the billing stamp: a billed row is never deleted.
        ComputationRow rich = richRow("r", "p1", 1);
        rich.salId.reset();
        f.store(rich);
        f.store(makeRow("s", "p1", 2));
        ComputationRowsNotifier& n = openHolder(f);
        n.deleteRow("r");
        QCOMPARE(idsOf(n.state().rows), QStringList{"s"});
        QCOMPARE(f.stored("r").value("is_deleted"), sql::Value(1));

        n.undo();
        QCOMPARE(n.state().rows.first(), rich);
        QCOMPARE(f.storedRow("r"), rich);
        // The row comparison above covers the fields of a row. The deleted mark and its time are
        // read from the table's own columns, where both must be reset for the row to count as
        // live.
        QCOMPARE(f.stored("r").value("is_deleted"), sql::Value(0));
        QVERIFY(f.stored("r").value("deleted_at").isNull());
    }

    void failedWriteBackKeepsThePublishedRows()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        ComputationRowsNotifier& n = openHolder(f);
        n.deleteRow("a");
        f.breakTable();
        // The undo shows its rows before it writes them. When the write fails, the row a stays on
        // screen with the error, and the step has already moved to the redo side.
        n.undo();
        QCOMPARE(idsOf(n.state().rows), QStringList{"a"});
        QCOMPARE(errorOf(n), noTableError("Failed to sync computation rows"));
        QVERIFY(n.state().canRedo);
    }

    // The snapshot is taken before the row gets its number, and reading that number is what fails
    // here. The add ends with no row shown but with one step to undo.
    void failedAddKeepsItsSnapshot()
    {
        RowsFixture f;
        ComputationRowsNotifier& n = openHolder(f);
        f.breakTable();
        n.addRow({});
        QVERIFY(n.state().rows.isEmpty());
        QCOMPARE(errorOf(n), noTableError("Failed to get next order number"));
        QVERIFY(n.state().canUndo);
    }

    // The history shares rows between snapshots; whatever it was given must
    // come back unchanged, field for field and in order.
    void historyGivesBackWhatItWasGiven()
    {
        RowsFixture f;
        const RowsSnapshot first{richRow("a", "p1", 1), makeRow("b", "p1", 2), makeRow("c", "p1", 3)};
        RowsSnapshot edited = first;
        edited[1].description = "b edited";
        // The order becomes c, a, b with the old numbers 3, 1, 2. The next list has the same order
        // with the numbers 1, 2, 3, so a history that kept only the order, or only the numbers,
        // would give one of the two back wrongly.
        RowsSnapshot moved{edited.at(2), edited.at(0), edited.at(1)};
        RowsSnapshot renumbered = renumberRows(moved);
        RowsSnapshot sameIdOtherContent = renumbered;
        sameIdOtherContent[0].measureLines.append(MeasureLine{.count = 3});
        // Two rows with the same id and different notes. A history that looked rows up by id alone
        // would give back one of them twice.
        RowsSnapshot duplicateIds{first.at(0), first.at(0).copyWith({.notes = "twin"})};
        const QList<RowsSnapshot> pushed{first, edited, moved, renumbered, sameIdOtherContent,
                                         RowsSnapshot{}, duplicateIds};

        RowsHistory history(f.container);
        for (const RowsSnapshot& rows : pushed)
            history.push(rows);
        RowsSnapshot current{makeRow("now", "p1", 1)};
        for (qsizetype i = pushed.size() - 1; i >= 0; --i) {
            // popUndo takes the list shown now, keeps it for redo and answers the snapshot on top.
            // Passing each answer on as the next current list acts like a user who presses undo
            // again and again, down to the empty answer once nothing is left.
            const std::optional<RowsSnapshot> back = history.popUndo(current);
            QVERIFY(back);
            QCOMPARE(*back, pushed.at(i));
            current = *back;
        }
        QVERIFY(!history.popUndo(current));
        // Redo walks forward through the same lists.
        for (qsizetype i = 1; i < pushed.size(); ++i)
            QCOMPARE(*history.popRedo(current = pushed.at(i - 1)), pushed.at(i));
        // The last redo gives back the list that was current when the undoing began, which was not
        // pushed by the test but handed to the first popUndo.
        QCOMPARE(*history.popRedo(pushed.last()), (RowsSnapshot{makeRow("now", "p1", 1)}));
        QVERIFY(!history.popRedo(current));
    }

    // Sorts renumber rows into copies that the history keeps as their rows
    // and numbers: every list must come back field for field, numbers
    // included, in memory and in the table, however far the history goes.
    void sortsUndoneAndRedoneGiveBackTheRowsAndNumbers()
    {
        RowsFixture f;
        const QStringList sections{"masonry", "demolition", "Zone B", ""};
        const QStringList zones{"", "Étage 1", "rez-de-chaussée", "Étage 2"};
        // More rows than one chunk of the shared lists holds, and numbers
        // with gaps, as after single deletes.
        for (int i = 0; i < 300; ++i) {
            ComputationRow row = i % 7 ? makeRow(QStringLiteral("r%1").arg(i, 3, 10, QChar('0')), "p1",
                                                 3 * i + 2, sections[i % 4], kCategoryTypes[std::size_t(i % 3)])
                                       : richRow(QStringLiteral("r%1").arg(i, 3, 10, QChar('0')), "p1", 3 * i + 2);
            // The products are taken modulo 101 and 29 to scatter the texts and prices over the
            // rows. With 300 rows many of them are equal, so the sorts also have to place ties,
            // and undo must bring back just the order that was shown.
            row.description = QStringLiteral("Carrelage grès cérame ; lot %1").arg((i * 37) % 101);
            row.unitPrice = (i * 13) % 29;
            row.rowZoneName = zones[i % 4];
            row.salId.reset();
            f.store(row);
        }
        ComputationRowsNotifier& n = openHolder(f);
        QCOMPARE(n.state().rows.size(), 300);

        const auto edit = [&n](qsizetype at) {
            n.updateRow(n.state().rows.at(at).copyWith({.description = QStringLiteral("Édité")}));
        };
        // Each step has to leave exactly one snapshot, because the walk below pairs every undo
        // with one of the lists recorded here. That is why the clock moves on 3 seconds before the
        // second edit: it cannot join an earlier burst.
        const QList<std::function<void()>> steps{
            [&] { n.sortByDescription(); }, [&] { n.sortByTotal(); },  [&] { edit(5); },
            [&] { n.sortByCategory(); },    [&] { n.sortByZone(); },   [&] { n.autoGroupBySection(); },
            [&] { n.deleteRow(n.state().rows.at(130).id); },           [&] { n.sortByDescription(); },
            [&] { n.sortByTotal(); },       [&] { f.clock->advanceSecs(3); edit(200); },
            [&] { n.sortByDescription(); },
        };
        QList<QList<ComputationRow>> shown{n.state().rows};
        for (const auto& step : steps) {
            step();
            QVERIFY(!n.state().error);
            shown << n.state().rows;
        }
        // Guards the test itself: if the first sort changed nothing, the undo of it would pass
        // without proving anything.
        QVERIFY(shown.at(1) != shown.at(0));

        const auto tableHolds = [&f](const QList<ComputationRow>& rows) { return holds(f, rows); };
        for (qsizetype i = shown.size() - 2; i >= 0; --i) {
            n.undo();
            QCOMPARE(n.state().rows, shown.at(i));
            QVERIFY(tableHolds(shown.at(i)));
        }
        QVERIFY(!n.state().canUndo);
        for (qsizetype i = 1; i < shown.size(); ++i) {
            n.redo();
            QCOMPARE(n.state().rows, shown.at(i));
            QVERIFY(tableHolds(shown.at(i)));
        }
        // Back and forth once more: the lists brought back are kept again.
        for (int i = 0; i < 4; ++i)
            n.undo();
        // The 11 steps gave 12 lists, numbered 0 to 11. Four undos from list 11 lead to list 7,
        // which is size minus 5, and the two redos that follow lead to list 9, size minus 3.
        QCOMPARE(n.state().rows, shown.at(shown.size() - 5));
        n.redo();
        n.redo();
        QCOMPARE(n.state().rows, shown.at(shown.size() - 3));
        // A new order from the middle of the history drops the two steps still to redo. The undo
        // has to return to list 9, and the redo to this sort and not to the old list 10.
        n.sortByZone();
        const QList<ComputationRow> sorted = n.state().rows;
        n.undo();
        QCOMPARE(n.state().rows, shown.at(shown.size() - 3));
        n.redo();
        QCOMPARE(n.state().rows, sorted);
        QVERIFY(tableHolds(sorted));
    }

    // A snapshot of a list in a new order keeps the order and the numbers,
    // not copies of the rows: every list comes back equal, numbers that are
    // not 1..n included, and made of the very rows that were loaded.
    void historyKeepsOrdersNotCopies()
    {
        RowsFixture f;
        QList<ComputationRow> loaded;
        for (int i = 0; i < 600; ++i)
            loaded << (i % 5 ? makeRow(QString::number(i), "p1", i + 1) : richRow(QString::number(i), "p1", i + 1));
        RowsHistory history(f.container);
        SharedRows current(loaded);
        // Collects the addresses of the loaded rows. Comparing by address and not by content is
        // the point: a copy with equal fields would pass a comparison of values but is not in this
        // set.
        QSet<const ComputationRow*> made;
        for (qsizetype i = 0; i < current.size(); ++i)
            made.insert(current.at(i).row.get());
        history.push(current);

        QList<QList<ComputationRow>> pushed{loaded};
        // Reversed, then every other row moved to the end, then back to the
        // loaded order, then reversed again.
        const QList<std::function<std::vector<RowSlot>(const std::vector<RowSlot>&)>> orders{
            [](std::vector<RowSlot> r) { std::reverse(r.begin(), r.end()); return r; },
            [](const std::vector<RowSlot>& r) {
                std::vector<RowSlot> out;
                for (std::size_t k = 0; k < r.size(); k += 2) out.push_back(r[k]);
                for (std::size_t k = 1; k < r.size(); k += 2) out.push_back(r[k]);
                return out;
            },
            [](std::vector<RowSlot> r) {
                std::sort(r.begin(), r.end(), [](const RowSlot& a, const RowSlot& b) { return a.row->id.toInt() < b.row->id.toInt(); });
                return r;
            },
            [](std::vector<RowSlot> r) { std::reverse(r.begin(), r.end()); return r; },
        };
        for (const auto& order : orders) {
            // A slot pairs a shared row with a number of its own, so a new order changes slots and
            // leaves the rows untouched. After the last reversal the row 599 has number 1 in its
            // slot, while the row loaded for it still says 600; the number is merged in when
            // rows() builds the plain list.
            std::vector<RowSlot> rows = order(current.allSlots());
            std::vector<RowSlot> changed;
            numberInOrder(rows, changed);
            current = SharedRows(rows);
            history.push(current);
            pushed << current.rows();
        }
        QCOMPARE(pushed.last().first().id, QString("599"));
        QCOMPARE(pushed.last().first().orderNumber, 1);
        {
            // Numbers that are not 1..n.
            std::vector<RowSlot> gaps = current.allSlots();
            // The numbers no longer follow the places: slot 3 holds 1000 and slot 500 holds -4. A
            // history that worked the numbers out from the order would return 4 and 501.
            gaps[3].number = 1000;
            gaps[500].number = -4;
            history.push(SharedRows(gaps));
            pushed << SharedRows(gaps).rows();
            QCOMPARE(pushed.last().at(3).orderNumber, 1000);
            QCOMPARE(pushed.last().at(500).orderNumber, -4);
        }

        const QList<ComputationRow> now{makeRow("now", "p1", 1)};
        current = SharedRows(now);
        // The list "now" is made of a row of its own and would fail this check; it is therefore
        // compared by value only, at the end of the redo walk.
        const auto madeOfLoadedRows = [&](const SharedRows& rows) {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (!made.contains(rows.at(i).row.get()))
                    return false;
            }
            return true;
        };
        for (qsizetype i = pushed.size() - 1; i >= 0; --i) {
            const std::optional<SharedRows> back = history.popUndo(current);
            QVERIFY(back);
            QCOMPARE(back->rows(), pushed.at(i));
            QVERIFY(madeOfLoadedRows(*back));
            current = *back;
        }
        QVERIFY(!history.popUndo(current));
        for (qsizetype i = 1; i < pushed.size(); ++i) {
            current = *history.popRedo(current);
            QCOMPARE(current.rows(), pushed.at(i));
            QVERIFY(madeOfLoadedRows(current));
        }
        QCOMPARE(history.popRedo(current)->rows(), now);
    }

    // One-row changes find their row wherever the changes before moved it:
    // in a project of several chunks, deletes, a move, a duplicate, an
    // insert and a regroup shift the rows, and each edit after them lands on
    // its own row. Undo and redo then walk back and forth through exactly
    // the lists shown, in memory and in the table.
    void oneRowChangesFollowTheirRows()
    {
        RowsFixture f;
        for (int i = 0; i < 600; ++i) {
            f.store(makeRow(QStringLiteral("r%1").arg(i, 3, 10, QChar('0')), "p1", i + 1,
                            i % 2 ? QStringLiteral("masonry") : QStringLiteral("demolition")));
        }
        ComputationRowsNotifier& n = openHolder(f);
        QCOMPARE(n.state().rows.size(), 600);
        // Looks the row up in the shown list by its id, without relying on how the holder finds
        // rows. An unknown id gives an empty row, and the comparison of descriptions further down
        // then fails.
        const auto rowOf = [&n](const QString& id) {
            const auto at = std::find_if(n.state().rows.cbegin(), n.state().rows.cend(),
                                         [&id](const ComputationRow& r) { return r.id == id; });
            return at == n.state().rows.cend() ? ComputationRow{} : *at;
        };
        QStringList edited;
        const auto edit = [&](const QString& id) {
            // More than the 2 seconds of a burst, so that each edit leaves its own snapshot and
            // the undo walk has one step for each list recorded.
            f.clock->advanceSecs(3);
            n.updateRow(rowOf(id).copyWith({.description = QStringLiteral("Édité %1").arg(id)}));
            edited << id;
        };
        const QList<std::function<void()>> steps{
            [&] { n.deleteRow(QStringLiteral("r000")); },
            [&] { edit(QStringLiteral("r599")); },
            [&] { n.deleteRow(n.state().rows.at(256).id); },
            [&] { edit(QStringLiteral("r300")); },
            [&] {
                // The change is made on a copy of the list, which is then renumbered and handed
                // over as a whole. Moving the last row to the front shifts every other row by one
                // place, so a position remembered from before would now point at the neighbour.
                QList<ComputationRow> moved = n.state().rows;
                moved.move(moved.size() - 1, 0);
                n.setRows(renumberRows(moved));
            },
            [&] { edit(QStringLiteral("r100")); },
            [&] { n.duplicateRow(rowOf(QStringLiteral("r450"))); },
            [&] { edit(QStringLiteral("r451")); },
            [&] { n.insertRow(makeRow(QStringLiteral("x"), "p1", 1), 10); },
            [&] { edit(QStringLiteral("r011")); },
            [&] { n.autoGroupBySection(); },
            [&] { edit(QStringLiteral("r200")); },
            [&] { n.deleteRow(QStringLiteral("r598")); },
            [&] { edit(QStringLiteral("r597")); },
            [&] { edit(QStringLiteral("r001")); },
        };
        QList<QList<ComputationRow>> shown{n.state().rows};
        for (const auto& step : steps) {
            step();
            QVERIFY(!n.state().error);
            shown << n.state().rows;
            // Checked after every step and not just at the end, because an edit written to the
            // wrong row could be hidden by a later one.
            QVERIFY(holds(f, shown.last()));
        }
        // The edits were spread among the moves, so each text must have stayed with its row
        // through all the later steps as well.
        for (const QString& id : std::as_const(edited))
            QCOMPARE(rowOf(id).description, QStringLiteral("Édité %1").arg(id));
        // Three rows were deleted, r000, the one at place 256 and r598, and two came in, the
        // duplicate of r450 and x: 599 are left.
        QCOMPARE(n.state().rows.size(), 600 - 3 + 2);

        for (qsizetype i = shown.size() - 2; i >= 0; --i) {
            n.undo();
            QCOMPARE(n.state().rows, shown.at(i));
            QVERIFY(holds(f, shown.at(i)));
        }
        QVERIFY(!n.state().canUndo);
        for (qsizetype i = 1; i < shown.size(); ++i) {
            n.redo();
            QCOMPARE(n.state().rows, shown.at(i));
            QVERIFY(holds(f, shown.at(i)));
        }
        // Edits after the walk still find their rows.
        edit(QStringLiteral("r002"));
        edit(QStringLiteral("r599"));
        QCOMPARE(rowOf(QStringLiteral("r002")).description, QStringLiteral("Édité r002"));
        QVERIFY(holds(f, n.state().rows));
    }

    // copyWith keeps each field that is not named, except the error, which is dropped unless it is
    // passed again. An error thus lasts until the next change of state, and code that has to keep
    // it must hand it over explicitly.
    void stateCopyClearsTheErrorUnlessGiven()
    {
        ComputationRowsState s;
        s.error = "AppException: x";
        s.loading = true;
        s.canUndo = true;
        const ComputationRowsState copy = s.copyWith({.canRedo = true});
        QVERIFY(!copy.error);
        QVERIFY(copy.loading && copy.canUndo && copy.canRedo);
        QCOMPARE(s.copyWith({.error = "e"}).error.value_or("none"), QString("e"));
    }
};

// Runs the slots under a QCoreApplication without a window system. The application object is
// required, since the holder's scheduled loads depend on its event loop.
QTEST_GUILESS_MAIN(TestRowsNotifier)
#include "tst_rows_notifier.moc"
