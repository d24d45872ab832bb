/*
 * Runs the delete, archive and duplicate actions of a project from the question on screen down to
 * the stored rows. A test fills a ProjectsRig, starts the action as a coroutine, answers the
 * dialog if the action asks one, waits until the coroutine has finished, and then compares its
 * result, the snack bar and the database columns. The rig has to settle before a dialog is closed,
 * and the result is read only after the finish. Failures come from database triggers or from a
 * flag on the rig's project files.
 */
#include "projects/project_actions.h"
#include "tests/projects/projects_test_rig.h"

#include <QtTest>

using namespace qd;
using test::ProjectsRig;
using Close = ProjectsRig::Close;

// The tables below have a Close column, and QtTest carries table values through the meta-type
// system.
Q_DECLARE_METATYPE(ProjectsRig::Close)

namespace {

// Deletion stamp of the row binned by itself. It lies a month before the 2025-03-01 date that
// putProjectWithRows gives the project.
const QString kEarlier = QStringLiteral("2025-02-01T10:00:00.000");

// Every insert and update of the table fails with this message from now on.
void failWrites(ProjectsRig& rig, const QString& table, const QString& message)
{
    // For config_drafts this creates fail_config_drafts_INSERT and fail_config_drafts_UPDATE.
    // Moving to the bin and restoring are updates of is_deleted, so they are blocked too. The
    // names must be dropped before a second call for the same table, and the message goes between
    // single quotes, so it cannot contain one.
    for (const char* when : {"INSERT", "UPDATE"})
        rig.db().execScript(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN "
                                           "SELECT RAISE(ABORT, '%3'); END")
                                .arg(table, QString::fromLatin1(when), message));
}

// Loads the project through the service, as a list would hold it. A missing project ends the whole
// test program, because QVERIFY cannot be used in a function that returns a value.
ConfigDraft stored(ProjectsRig& rig, const QString& id)
{
    const std::optional<ConfigDraft> d = rig.service()->loadDraft(id);
    if (!d)
        qFatal("no project %s", qPrintable(id));
    return *d;
}

// Reads the flag straight from the table, so a binned record is still seen. The record must exist:
// the optional is dereferenced unchecked.
bool isDeleted(ProjectsRig& rig, const QString& table, const QString& key, const QString& id)
{
    return *rig.column(table, key, id, QStringLiteral("is_deleted")).integer() == 1;
}

// A project with two live rows and one row that went to the bin earlier.
void putProjectWithRows(ProjectsRig& rig, const QString& id, const QString& status = QStringLiteral("pending"))
{
    rig.putDraft(id, QString(), status, QStringLiteral("2025-03-01T10:00:00.000"), {}, QStringLiteral("Dupont"),
                 QStringLiteral("Lomé"));
    // The live rows are r1 and r2, so a live count gives 2. The fifth argument stamps the third
    // row as deleted.
    rig.putRow(id + "-r1", id, 1, 100);
    rig.putRow(id + "-r2", id, 2, 50);
    rig.putRow(id + "-old", id, 3, 7, kEarlier);
}

} // namespace

// Each test function builds its own rig, so triggers, binned rows and a deleted screen never reach
// the next test or table row.
class TestProjectActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The button name matters only for Close::press; the two dismissals leave it empty.
    void deleteNotConfirmed_data()
    {
        QTest::addColumn<Close>("how");
        QTest::addColumn<QString>("button");
        QTest::newRow("dismissed") << Close::outside << "";
        QTest::newRow("Esc") << Close::escape << "";
        QTest::newRow("cancel") << Close::press << "dialogCancel";
    }
    // Cancelling counts the same as dismissing: the action answers false, nothing is written and
    // no snack bar appears.
    void deleteNotConfirmed()
    {
        QFETCH(Close, how);
        QFETCH(QString, button);
        ProjectsRig rig;
        putProjectWithRows(rig, "p1");
        int restored = 0;
        auto out = test::start(confirmDeleteProject(rig.screen, rig.container, stored(rig, "p1"), [&] { ++restored; }));
        // Lets the coroutine reach its question; without this there may be no dialog to close yet.
        rig.settle();
        rig.closeDialog(how, button);
        // Keeps the event loop running until the coroutine ends. The value is dereferenced only
        // after that.
        QTRY_VERIFY(out->finished);
        QCOMPARE(*out->value, false);
        QVERIFY(!isDeleted(rig, "config_drafts", "draft_id", "p1"));
        QVERIFY(!isDeleted(rig, "computation_rows", "row_id", "p1-r1"));
        QCOMPARE(rig.snackText(), QString());
    }

    // Deleting a project takes its live rows along, and undoing brings back exactly those rows,
    // not whatever the bin holds for the project.
    void deleteThenUndo()
    {
        ProjectsRig rig;
        putProjectWithRows(rig, "p1");
        int restored = 0;
        auto out = test::start(confirmDeleteProject(rig.screen, rig.container, stored(rig, "p1"), [&] { ++restored; }));
        rig.settle();
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_VERIFY(out->finished);
        QCOMPARE(*out->value, true);
        QVERIFY(isDeleted(rig, "config_drafts", "draft_id", "p1"));
        QVERIFY(isDeleted(rig, "computation_rows", "row_id", "p1-r1"));
        QVERIFY(isDeleted(rig, "computation_rows", "row_id", "p1-r2"));
        QCOMPARE(rig.snackText(), QStringLiteral("Project moved to the recycle bin"));
        // Undo is offered for 10 seconds.
        QCOMPARE(rig.snack()->durationMs(), 10000);
        QCOMPARE(rig.snack()->findChild<QAbstractButton*>("snackAction")->text(), QStringLiteral("Undo"));
        // The callback belongs to the undo, so the deletion itself must not have called it.
        QCOMPARE(restored, 0);

        rig.pressSnackAction();
        // Compared without waiting, so the undo has to be complete when pressSnackAction returns.
        QCOMPARE(restored, 1);
        QVERIFY(!isDeleted(rig, "config_drafts", "draft_id", "p1"));
        QVERIFY(!isDeleted(rig, "computation_rows", "row_id", "p1-r1"));
        QVERIFY(!isDeleted(rig, "computation_rows", "row_id", "p1-r2"));
        // A row deleted one by one before stays in the bin.
        QVERIFY(isDeleted(rig, "computation_rows", "row_id", "p1-old"));
    }

    // Three cases share one rig and depend on their order, since each leaves the database as the
    // next one needs it. The restored counter must still be 0 after the last.
    void deleteFailures()
    {
        ProjectsRig rig;
        putProjectWithRows(rig, "p1");
        putProjectWithRows(rig, "p2");
        int restored = 0;

        // The store refuses: the save error, and the list stays.
        failWrites(rig, "config_drafts", "unable to open database file");
        auto out = test::start(confirmDeleteProject(rig.screen, rig.container, stored(rig, "p1"), [&] { ++restored; }));
        rig.settle();
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_VERIFY(out->finished);
        QCOMPARE(*out->value, false);
        // This failure text leads to writeBlocked, while "disk I/O error" in archiveFailures leads
        // to errorOccurred, so the wording given to failWrites is part of the case.
        QCOMPARE(rig.snackText(), rig.tr("writeBlocked"));
        QCOMPARE(rig.snack()->durationMs(), 15000);
        QVERIFY(!isDeleted(rig, "config_drafts", "draft_id", "p1"));
        // Both triggers go by the names failWrites gave them. Otherwise the deletions below would
        // fail, and the later failWrites call would clash with the existing names.
        rig.db().execScript(
            QStringLiteral("DROP TRIGGER fail_config_drafts_INSERT; DROP TRIGGER fail_config_drafts_UPDATE;"));
        // Clears the error, or the next case would find its text where it expects none.
        rig.snack()->dismiss();

        // A project already gone from the list: nothing to announce or undo.
        const ConfigDraft p2 = stored(rig, "p2");
        // Deletes behind the action's back; the copy in p2 now stands for an outdated list entry.
        QVERIFY(rig.service()->deleteDraft("p2"));
        out = test::start(confirmDeleteProject(rig.screen, rig.container, p2, [&] { ++restored; }));
        rig.settle();
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_VERIFY(out->finished);
        // True although this call deleted nothing: the project is gone, which is what the user
        // confirmed.
        QCOMPARE(*out->value, true);
        QCOMPARE(rig.snackText(), QString());

        // An undo that fails is dropped without a word.
        out = test::start(confirmDeleteProject(rig.screen, rig.container, stored(rig, "p1"), [&] { ++restored; }));
        rig.settle();
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_VERIFY(out->finished);
        // Has to come after the deletion has finished, as it would otherwise block the deletion
        // instead of the undo.
        failWrites(rig, "config_drafts", "disk I/O error");
        rig.pressSnackAction();
        // Nothing was restored, so the callback is not told otherwise.
        QCOMPARE(restored, 0);
        QVERIFY(isDeleted(rig, "config_drafts", "draft_id", "p1"));
        QCOMPARE(rig.snackText(), QString());
    }

    // A confirmed deletion is carried out even if the screen that asked is gone; only the snack
    // bar is left out. Duplicating behaves differently, see duplicateNotAnswered.
    void deleteAfterTheScreenWentAway()
    {
        ProjectsRig rig;
        putProjectWithRows(rig, "p1");
        auto out = test::start(confirmDeleteProject(rig.screen, rig.container, stored(rig, "p1"), {}));
        rig.settle();
        // The question outlives its screen: the confirm button is still pressed on the next line.
        delete rig.screen.data();
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_VERIFY(out->finished);
        QCOMPARE(*out->value, true);
        QVERIFY(isDeleted(rig, "config_drafts", "draft_id", "p1"));
        QCOMPARE(rig.snackText(), QString());
    }

    // Two starting statuses, so that an undo which always wrote pending would fail the first row.
    void archiveThenUndo_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("completed comes back completed") << "completed";
        QTest::newRow("pending comes back pending") << "pending";
    }
    void archiveThenUndo()
    {
        QFETCH(QString, status);
        ProjectsRig rig;
        putProjectWithRows(rig, "p1", status);
        int undone = 0;
        const ConfigDraft listed = stored(rig, "p1");
        // Archiving asks no question, so there is no dialog to settle for or close.
        auto out = test::start(archiveProjectWithUndo(rig.screen, rig.container, listed, [&] { ++undone; }));
        QTRY_VERIFY(out->finished);
        QCOMPARE(*out->value, true);
        QCOMPARE(*rig.draftColumn("p1", "status").text(), QStringLiteral("archived"));
        QCOMPARE(rig.snackText(), QStringLiteral("Configuration archived"));
        QCOMPARE(rig.snack()->durationMs(), 10000);

        // Separates the time of the undo from the time of archiving, so the updatedAt check below
        // can tell them apart. The snack bar's 10 seconds do not run on this clock, as Undo can
        // still be pressed.
        rig.clock->advanceSecs(60);
        rig.pressSnackAction();
        QCOMPARE(undone, 1);
        QCOMPARE(*rig.draftColumn("p1", "status").text(), status);
        // The undo counts as a new change: it stamps the current time and does not bring back the
        // old one.
        QCOMPARE(stored(rig, "p1").updatedAt, rig.now());
    }

    void archiveFailures()
    {
        ProjectsRig rig;
        putProjectWithRows(rig, "p1");
        int undone = 0;

        // Not found: nothing was archived, so nothing is announced.
        const ConfigDraft p1 = stored(rig, "p1");
        QVERIFY(rig.service()->deleteDraft("p1"));
        auto out = test::start(archiveProjectWithUndo(rig.screen, rig.container, p1, [&] { ++undone; }));
        QTRY_VERIFY(out->finished);
        // A project that is already gone counts as done, as it does for deletion.
        QCOMPARE(*out->value, true);
        QCOMPARE(rig.snackText(), QString());
        QCOMPARE(*rig.draftColumn("p1", "status").text(), QStringLiteral("pending"));
        // Must precede failWrites, because restoring is itself an update. The project has to be
        // live again so that the next case meets the refused write and not the not-found path.
        rig.bin()->restoreProject("p1");

        // The store refuses.
        failWrites(rig, "config_drafts", "disk I/O error");
        out = test::start(archiveProjectWithUndo(rig.screen, rig.container, p1, [&] { ++undone; }));
        QTRY_VERIFY(out->finished);
        QCOMPARE(*out->value, false);
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
        QCOMPARE(*rig.draftColumn("p1", "status").text(), QStringLiteral("pending"));
        QCOMPARE(undone, 0);
    }

    // Without an answer, or without a screen to return to, no project is added and no files are
    // copied.
    void duplicateNotAnswered()
    {
        ProjectsRig rig;
        putProjectWithRows(rig, "p1");
        const qint64 projects = rig.count("config_drafts");
        // Both dismissals can share the rig because they change nothing. The case that deletes the
        // screen has to come last.
        for (Close how : {Close::outside, Close::escape}) {
            auto out = test::start(duplicateProject(rig.screen, rig.container, stored(rig, "p1")));
            rig.settle();
            rig.closeDialog(how);
            QTRY_VERIFY(out->finished);
            QCOMPARE(*out->value, false);
        }
        // The screen went away while the question was shown.
        auto out = test::start(duplicateProject(rig.screen, rig.container, stored(rig, "p1")));
        rig.settle();
        delete rig.screen.data();
        rig.closeDialog(Close::press, QStringLiteral("duplicateAll"));
        QTRY_VERIFY(out->finished);
        // The answer was "everything", yet the copy is not made once the screen is gone.
        QCOMPARE(*out->value, false);
        QCOMPARE(rig.count("config_drafts"), projects);
        QVERIFY(rig.projectFiles().copies.isEmpty());
    }

    // "Everything" means 2 rows and not 3: the row in the bin is not copied.
    void duplicate_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("rowsCopied");
        QTest::newRow("everything") << "duplicateAll" << 2;
        QTest::newRow("settings only") << "duplicateConfigOnly" << 0;
    }
    void duplicate()
    {
        QFETCH(QString, option);
        QFETCH(int, rowsCopied);
        ProjectsRig rig;
        putProjectWithRows(rig, "p1", QStringLiteral("completed"));
        // Written before stored() reads the project, so the draft handed to the action already
        // holds the step that the copy must keep.
        rig.db().exec(QStringLiteral("UPDATE config_drafts SET last_step = 'metrics' WHERE draft_id = 'p1'"));
        auto out = test::start(duplicateProject(rig.screen, rig.container, stored(rig, "p1")));
        rig.settle();
        rig.closeDialog(Close::press, option);
        QTRY_VERIFY(out->finished);
        QCOMPARE(*out->value, true);
        QCOMPARE(rig.snackText(), QStringLiteral("Project duplicated"));
        QCOMPARE(rig.snack()->durationMs(), 10000);
        // The message has no action button: a duplication offers no undo.
        QVERIFY(!rig.snack()->findChild<QAbstractButton*>("snackAction"));

        QList<ConfigDraft> all = rig.service()->loadAllDrafts();
        QCOMPARE(all.size(), 2);
        // Picks whichever draft is not p1, so the test does not depend on the list order.
        const ConfigDraft copy = all[0].draftId == QLatin1String("p1") ? all[1] : all[0];
        // The source is completed, but its copy starts again as pending.
        QCOMPARE(copy.status, ConfigStatus::pending);
        QCOMPARE(copy.clientName, QStringLiteral("Dupont"));
        QCOMPARE(copy.city, QStringLiteral("Lomé"));
        QCOMPARE(copy.lastStep, QStringLiteral("metrics"));
        QCOMPARE(rig.drafts().countLiveRows(copy.draftId), rowsCopied);
        // The file store notes a copy as "source->copy". For settings only it must not be called
        // at all.
        QCOMPARE(rig.projectFiles().copies,
                 rowsCopied ? QStringList{"p1->" + copy.draftId} : QStringList{});
        // The source is untouched.
        QCOMPARE(rig.drafts().countLiveRows("p1"), 2);
        QCOMPARE(stored(rig, "p1").status, ConfigStatus::completed);
    }

    // A copy whose content could not be copied does not stay behind.
    void duplicateWhoseContentFails()
    {
        ProjectsRig rig;
        putProjectWithRows(rig, "p1");
        const qint64 projects = rig.count("config_drafts");
        const qint64 rows = rig.count("computation_rows");
        // Makes the file store refuse, after the user has asked for everything.
        rig.projectFiles().failCopy = true;
        auto out = test::start(duplicateProject(rig.screen, rig.container, stored(rig, "p1")));
        rig.settle();
        rig.closeDialog(Close::press, QStringLiteral("duplicateAll"));
        QTRY_VERIFY(out->finished);
        // Proves that the action got as far as the files, so the counts below show a clean-up and
        // not an early stop.
        QCOMPARE(rig.projectFiles().copies.size(), 1);
        // Reported, and the list reloads to show what is stored.
        QCOMPARE(*out->value, true);
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
        QCOMPARE(rig.count("config_drafts"), projects); // not even in the bin
        QCOMPARE(rig.count("computation_rows"), rows);
        QCOMPARE(rig.bin()->countItems(), 1); // only the row deleted earlier
    }

    // The list still shows a project that is deleted by now. Unlike deleting or archiving,
    // duplicating cannot treat that as done, so it reports an error and answers false.
    void duplicateOfAMissingProject()
    {
        ProjectsRig rig;
        putProjectWithRows(rig, "p1");
        const ConfigDraft p1 = stored(rig, "p1");
        QVERIFY(rig.service()->deleteDraft("p1"));
        // Counted after the deletion, so the comparison at the end sees only what the duplication
        // adds.
        const qint64 projects = rig.count("config_drafts");
        auto out = test::start(duplicateProject(rig.screen, rig.container, p1));
        rig.settle();
        rig.closeDialog(Close::press, QStringLiteral("duplicateConfigOnly"));
        QTRY_VERIFY(out->finished);
        QCOMPARE(*out->value, false);
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
        QCOMPARE(rig.count("config_drafts"), projects);
    }
};

QTEST_MAIN(TestProjectActions)
#include "tst_project_actions.moc"
