/*
 * Runs the draft service, its repository and the bin against a store that each test builds for
 * itself, then checks both the returned values and the raw column values. Tests seed data through
 * the store's put helpers or through the service, and move the store's clock by hand, so stored
 * times can be compared for exact equality instead of within a tolerance. Errors are provoked by
 * renaming a table, blocking writes to it or storing an unreadable value. Since no test relies on
 * rows left by another, they can run alone or in any order.
 */
#include "core/errors.h"
#include "store/project/project_config_repository.h"
#include "store/project/price_analysis_repository.h"
#include "tests/store/tst_drafts_support.h"

#include "core/format.h"

#include <QtTest>
#include <QUuid>
#include <functional>

using namespace qd;
using qd::test::account;
using qd::test::DraftsStore;

// QTest keeps column values in QVariant, so this type must be declared to the meta-type system
// before createEmptyProject_data uses it as a column. The macro has to stay at global scope,
// outside any namespace.
Q_DECLARE_METATYPE(std::optional<qd::AppUser>)

namespace {

// Keeps the order of the list, so comparing the result with an expected list checks the sort order
// as well as the membership.
QStringList ids(const QList<ConfigDraft>& drafts)
{
    QStringList out;
    for (const auto& d : drafts)
        out << d.draftId;
    return out;
}

// The owners and states the list queries must tell apart.
void putScopeFixture(DraftsStore& s)
{
    // Both deleted projects have the latest time of their owner's group, so a query that forgot
    // the deleted flag would put them first in its result.
    const QString deleted = QStringLiteral("2025-02-01T10:00:00.000");
    // The rows go in out of time order on purpose: offline projects are inserted as a, b, c but
    // dated 3, 5 and 4 January. Insertion order therefore cannot pass for the expected
    // newest-first order b, c, a.
    s.putDraft("off-a", "", "pending", "2025-01-03T10:00:00.000");
    // An empty owner and "offline-user" form one pool, and the fixture stores both spellings so
    // that a query matching just one of them loses rows.
    s.putDraft("off-b", "offline-user", "completed", "2025-01-05T10:00:00.000");
    s.putDraft("off-c", "", "archived", "2025-01-04T10:00:00.000");
    s.putDraft("off-del", "offline-user", "pending", "2025-01-09T10:00:00.000", deleted);
    s.putDraft("acc1-a", "acc-1", "pending", "2025-01-02T10:00:00.000");
    s.putDraft("acc1-b", "acc-1", "draft", "2025-01-06T10:00:00.000");
    s.putDraft("acc1-del", "acc-1", "completed", "2025-01-08T10:00:00.000", deleted);
    s.putDraft("acc2-a", "acc-2", "completed", "2025-01-07T10:00:00.000");
    // The apostrophe would end a string literal early if a query pasted the user id into its SQL
    // text; a bound parameter takes it as it is.
    s.putDraft("quote", "o'brien", "pending", "2025-01-01T10:00:00.000");
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot it is named after. The class has no data members, so nothing carries over between rows
// or tests.
class TestDrafts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scopeLists_data()
    {
        // The column names and types must match the QFETCH calls in scopeLists. An empty "pending"
        // stands for no pending project, and that one column drives the checks of both
        // hasPendingDraft and findPendingDraft.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("pending");
        const QStringList offlineAll{"off-b", "off-c", "off-a"};
        const QStringList offlineHistory{"off-b", "off-c"};
        // off-b (5 January) and off-c (4 January) are newer than off-a but are completed and
        // archived, so the pending lookup has to pass over them to reach off-a.
        QTest::newRow("signed out") << "" << offlineAll << offlineHistory << "off-a";
        QTest::newRow("offline user") << "offline-user" << offlineAll << offlineHistory << "off-a";
        // Both projects count as pending, and the newer one wins: acc1-b of 6 January over acc1-a
        // of 2 January. The history is empty because the account's one completed project is
        // deleted.
        QTest::newRow("account, 'draft' counts as pending")
            << "acc-1" << QStringList{"acc1-b", "acc1-a"} << QStringList{} << "acc1-b";
        // acc2-a is completed, so it shows in the full list and the history while the pending
        // lookup finds nothing.
        QTest::newRow("account with only history") << "acc-2" << QStringList{"acc2-a"} << QStringList{"acc2-a"} << "";
        QTest::newRow("quote in the id") << "o'brien" << QStringList{"quote"} << QStringList{} << "quote";
        QTest::newRow("account without projects") << "acc-3" << QStringList{} << QStringList{} << "";
    }
    void scopeLists()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, all);
        QFETCH(QStringList, history);
        QFETCH(QString, pending);
        DraftsStore s;
        putScopeFixture(s);
        auto& drafts = s.drafts();

        QCOMPARE(ids(drafts.loadAll(user)), all);
        QCOMPARE(ids(drafts.loadHistory(user)), history);
        QCOMPARE(drafts.hasPendingDraft(user), !pending.isEmpty());
        const auto found = drafts.findPendingDraft(user);
        // A missing result becomes a null QString, which Qt treats as equal to the empty string in
        // the table.
        QCOMPARE(found ? found->draftId : QString(), pending);
        // For acc-1 the row holds the old word "draft", so this also checks that reading turns it
        // into the pending status.
        if (found)
            QCOMPARE(found->status, ConfigStatus::pending);
    }

    // A lookup by id finds the user's live projects only: deleted ones and
    // another owner's are not found.
    void findByIdKeepsToTheOwnersLiveProjects()
    {
        DraftsStore s;
        putScopeFixture(s);
        // The owner is part of the lookup: the same id is found for acc-2 but not for another
        // account, nor for a signed-out user.
        QVERIFY(s.drafts().findById("acc2-a", "acc-2"));
        QVERIFY(!s.drafts().findById("acc2-a", "acc-1"));
        QVERIFY(!s.drafts().findById("acc2-a", ""));
        // The two offline spellings are crossed here: off-b is stored under "offline-user" and
        // asked for with an empty id, and off-a the other way round.
        QVERIFY(s.drafts().findById("off-b", ""));
        QVERIFY(s.drafts().findById("off-a", "offline-user"));
        QVERIFY(!s.drafts().findById("off-a", "acc-1"));
        QVERIFY(!s.drafts().findById("off-del", "offline-user"));
        QVERIFY(!s.drafts().findById("nothing", ""));
    }

    void oldDraftStatusBecomesPendingOnSave()
    {
        DraftsStore s;
        s.putDraft("old", "", "draft");
        // The old word is translated while reading, so the save below receives a pending draft and
        // writes "pending" over "draft" in the row.
        const auto draft = s.service()->loadDraft("old");
        QVERIFY(draft);
        QCOMPARE(draft->status, ConfigStatus::pending);

        s.service()->saveDraft(*draft);

        QCOMPARE(s.draftColumn("old", "status"), sql::Value("pending"));
        // The save stamps the row with the current clock time instead of keeping the time the
        // loaded copy carried.
        QCOMPARE(s.draftColumn("old", "updated_at"), sql::Value(storedTimeText(s.now())));
    }

    // Each step runs a minute after the previous one. "unarchive" is what
    // the lists do: completed when the project has a completion time, else
    // pending. The last step's answer and what it wrote are checked.
    void lifecycle_data()
    {
        // "hasCompletion" tells whether completed_at is set at the end, and "lastDone" whether the
        // last step reported success; results of earlier steps are not checked.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("hasCompletion");
        QTest::addColumn<bool>("lastDone");
        QTest::newRow("complete") << QStringList{"complete"} << "completed" << true << true;
        QTest::newRow("reopen a completed project keeps its completion time")
            << QStringList{"complete", "reopen"} << "pending" << true << true;
        QTest::newRow("reopen a pending project") << QStringList{"reopen"} << "pending" << false << false;
        // Reopening applies to completed projects. An archived one is refused and stays archived,
        // even though it has a completion time.
        QTest::newRow("reopen an archived project")
            << QStringList{"complete", "archive", "reopen"} << "archived" << true << false;
        QTest::newRow("unarchive, archived from pending")
            << QStringList{"archive", "unarchive"} << "pending" << false << true;
        QTest::newRow("unarchive, completed before archiving")
            << QStringList{"complete", "archive", "unarchive"} << "completed" << true << true;
        // Reopening keeps the completion time, so it is still there when the project is
        // unarchived. The result is "completed" although the project was pending at the moment it
        // was archived.
        QTest::newRow("complete, reopen, archive, unarchive")
            << QStringList{"complete", "reopen", "archive", "unarchive"} << "completed" << true << true;
        // Once a project is deleted, status changes are refused and the row keeps the status it
        // had, here the "pending" it was created with.
        QTest::newRow("archive a deleted project") << QStringList{"delete", "archive"} << "pending" << false << false;
        QTest::newRow("status of a deleted project")
            << QStringList{"delete", "setCompleted"} << "pending" << false << false;
        QTest::newRow("complete a deleted project") << QStringList{"delete", "complete"} << "pending" << false << false;
        QTest::newRow("reopen a deleted project")
            << QStringList{"complete", "delete", "reopen"} << "completed" << true << false;
        QTest::newRow("delete twice") << QStringList{"delete", "delete"} << "pending" << false << false;
    }
    // Plays the steps against one new project, noting its stamps before each step, so that
    // afterwards the last step can be judged by its answer, by the stored status and by whether
    // the stamps moved.
    void lifecycle()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, status);
        QFETCH(bool, hasCompletion);
        QFETCH(bool, lastDone);
        DraftsStore s;
        auto service = s.service();
        // completeDraft takes a whole draft while the other steps take an id, so a current copy is
        // carried through the loop.
        ConfigDraft copy = service->createEmptyProject();
        const QString id = copy.draftId;

        bool done = false;
        QString updatedBefore;
        QString deletedBefore;
        for (const QString& step : steps) {
            // Moving the clock before each step makes a write visible: if a refused step still
            // touched the row, updated_at would differ from the value read just below.
            s.clock->advanceSecs(60);
            // A null column becomes an empty string, so "not deleted" before and after a step
            // compares as equal.
            updatedBefore = s.draftColumn(id, "updated_at").text().value_or("");
            deletedBefore = s.draftColumn(id, "deleted_at").text().value_or("");
            if (step == "complete") {
                done = service->completeDraft(copy).has_value();
            } else if (step == "reopen") {
                done = service->reopenDraft(id).has_value();
            } else if (step == "archive") {
                done = service->archiveDraft(id);
            } else if (step == "setCompleted") {
                done = service->setDraftStatus(id, ConfigStatus::completed);
            } else if (step == "unarchive") {
                // The status is chosen from a fresh load, because the completion time decides
                // between completed and pending. A project that cannot be loaded leaves the step
                // undone.
                const auto current = service->loadDraft(id);
                done = current && service->setDraftStatus(id, current->completedAt ? ConfigStatus::completed
                                                                                    : ConfigStatus::pending);
            } else if (step == "delete") {
                done = service->deleteDraft(id);
            } else {
                // A misspelled step name in the table must stop the test; skipped silently, it
                // would leave the row testing a shorter sequence.
                QFAIL(qPrintable("unknown step " + step));
            }
            // After a delete the load finds nothing and the copy keeps its last live state.
            // "delete, complete" thus hands completeDraft a copy that looks live, as a stale
            // screen would.
            if (auto current = service->loadDraft(id))
                copy = *current;
        }

        QCOMPARE(done, lastDone);
        QCOMPARE(s.draftColumn(id, "status"), sql::Value(status));
        QCOMPARE(!s.draftColumn(id, "completed_at").isNull(), hasCompletion);
        const QString nowText = storedTimeText(s.now());
        if (!lastDone) {
            // A refused step writes nothing. In "complete, archive, reopen" the steps run at 60,
            // 120 and 180 seconds, and updated_at must still show 120.
            QCOMPARE(s.draftColumn(id, "updated_at").text().value_or(""), updatedBefore);
            // For "delete twice" this keeps the stamp of the first delete, at 60 seconds, although
            // the second ran at 120.
            QCOMPARE(s.draftColumn(id, "deleted_at").text().value_or(""), deletedBefore);
        } else if (steps.last() != "delete") {
            QCOMPARE(s.draftColumn(id, "updated_at"), sql::Value(nowText));
        }
    }

    // Completing touches two tables, config_drafts and project_config. The caller's edits must
    // reach both, while the hourly rate comes from the stored row, and the returned configuration
    // has to agree with them.
    void completeStoresCallersCopyAndConfiguration()
    {
        DraftsStore s;
        auto service = s.service();
        ConfigDraft draft = service->createEmptyProject();
        draft.clientName = "Dupont";
        // The price analysis changed the stored rate after the caller took
        // its copy: the copy's older rate must not win.
        s.container.get<PriceAnalysisRepository>().save(
            ProjectConfig::fromDraft(draft).copyWith({.hourlyRate = 35.0}));
        // The stale rate is 20 and the stored one 35, so 35 is expected in the returned
        // configuration, in the draft row and in the configuration row.
        draft.hourlyRate = 20;
        // An hour separates creation from completion, so the stamps checked below cannot be left
        // over from creating the project.
        s.clock->advanceSecs(3600);

        const auto config = service->completeDraft(draft);

        QVERIFY(config);
        QCOMPARE(config->projectId, draft.draftId);
        QCOMPARE(config->clientName, QStringLiteral("Dupont"));
        QCOMPARE(config->hourlyRate, 35.0);
        QCOMPARE(s.draftColumn(draft.draftId, "hourly_rate"), sql::Value(35.0));
        const QString nowText = storedTimeText(s.now());
        QCOMPARE(s.draftColumn(draft.draftId, "client_name"), sql::Value("Dupont"));
        QCOMPARE(s.draftColumn(draft.draftId, "updated_at"), sql::Value(nowText));
        QCOMPARE(s.draftColumn(draft.draftId, "completed_at"), sql::Value(nowText));
        QCOMPARE(s.column("project_config", "project_id", draft.draftId, "client_name"), sql::Value("Dupont"));
        QCOMPARE(s.column("project_config", "project_id", draft.draftId, "hourly_rate"), sql::Value(35.0));
    }

    // The draft is stored first; a configuration that cannot be written
    // leaves the project completed and reports the error.
    void completeWithUnwritableConfiguration()
    {
        DraftsStore s;
        auto service = s.service();
        const ConfigDraft draft = service->createEmptyProject();
        // Blocking just this table lets the draft's own write succeed, so the error arises between
        // the two writes of completeDraft.
        s.failWritesTo("project_config");

        try {
            service->completeDraft(draft);
            QFAIL("completing should fail");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Failed to save project config"));
        }
        // The two writes are not undone together: the status change survives the error, and no
        // configuration row exists.
        QCOMPARE(s.draftColumn(draft.draftId, "status"), sql::Value("completed"));
        QCOMPARE(s.count("project_config"), 0);
    }

    void deleteSharesOneStamp()
    {
        DraftsStore s;
        auto service = s.service();
        const QString id = service->createEmptyProject().draftId;
        // r0 was deleted by itself three days earlier. Deleting the project must leave that stamp
        // alone, so r0 stays distinct from the rows that went to the bin with the project.
        const QString earlier = s.daysAgo(3);
        s.putRow("r0", id, 1, 0, earlier);
        s.putRow("r1", id, 2);
        s.putRow("r2", id, 3);
        s.putRow("other", "another-project", 1);
        s.clock->advanceSecs(90);

        QVERIFY(service->deleteDraft(id));

        // The project and its live rows r1 and r2 must carry the identical text, not merely close
        // times; r0 and the other project's row stay as they were.
        const sql::Value stamp(storedTimeText(s.now()));
        QCOMPARE(s.draftColumn(id, "is_deleted"), sql::Value(1));
        QCOMPARE(s.draftColumn(id, "deleted_at"), stamp);
        QCOMPARE(s.rowColumn("r1", "deleted_at"), stamp);
        QCOMPARE(s.rowColumn("r2", "deleted_at"), stamp);
        QCOMPARE(s.rowColumn("r0", "deleted_at"), sql::Value(earlier));
        QCOMPARE(s.rowColumn("other", "is_deleted"), sql::Value(0));
        QCOMPARE(ids(service->loadAllDrafts()), QStringList{});

        // A second delete (a stale list) must not re-stamp the project apart
        // from its rows.
        s.clock->advanceSecs(90);
        // False means that nothing was deleted, whether the project is already in the bin or, as
        // in the last check, has no row.
        QVERIFY(!service->deleteDraft(id));
        QCOMPARE(s.draftColumn(id, "deleted_at"), stamp);
        QVERIFY(!service->deleteDraft("no-such-project"));
    }

    // An editor still holding a copy of a project that was deleted meanwhile
    // saves it: the project stays in the bin and can still be restored with
    // its rows.
    void saveOfStaleCopyLeavesProjectInBin()
    {
        DraftsStore s;
        auto service = s.service();
        const ConfigDraft created = service->createEmptyProject();
        const QString id = created.draftId;
        s.putRow("r1", id, 1);
        // This copy is loaded before the delete, so it knows nothing of the deletion.
        ConfigDraft stale = *service->loadDraft(id);
        s.clock->advanceSecs(60);
        QVERIFY(service->deleteDraft(id));
        const sql::Value stamp = s.draftColumn(id, "deleted_at");

        s.clock->advanceSecs(60);
        stale.city = "Lomé";
        // The copy's owner is altered too, to show that saving over an existing row leaves user_id
        // as stored, here the empty id of a signed-out user.
        stale.userId = "someone-else";
        service->saveDraft(stale);

        QCOMPARE(s.draftColumn(id, "is_deleted"), sql::Value(1));
        QCOMPARE(s.draftColumn(id, "deleted_at"), stamp);
        // The edit itself is written to the deleted row, so the text is not lost and returns with
        // the project when it is restored.
        QCOMPARE(s.draftColumn(id, "city"), sql::Value("Lomé"));
        QCOMPARE(s.draftColumn(id, "user_id"), sql::Value(""));
        // Saving does not revive the project: lookups still miss it until the bin restores it.
        QVERIFY(!service->loadDraft(id));

        s.bin()->restoreProject(id);
        QCOMPARE(s.rowColumn("r1", "is_deleted"), sql::Value(0));
        QCOMPARE(service->loadDraft(id)->city, QStringLiteral("Lomé"));
    }

    // The data form's save after the workspace completed the project and the
    // price analysis set its rate: only the form's fields change.
    void formSaveKeepsLifecycleAndPriceAnalysis()
    {
        DraftsStore s;
        auto service = s.service();
        // This copy is taken before the completion, the last step and the rates below, so it is
        // out of date on each of them. Writing it back whole would undo them.
        ConfigDraft form = service->createEmptyProject();
        const QString id = form.draftId;
        QVERIFY(service->completeDraft(form));
        service->setLastStep(id, "metrics");
        // The columns are set directly in SQL, which leaves the form's copy untouched and gives
        // each a value that is easy to recognise afterwards.
        s.db().exec("UPDATE config_drafts SET hourly_rate = 42, k_sg = 0.1, k_ui = 0.2 WHERE draft_id = ?", {id});
        const sql::Value completedAt = s.draftColumn(id, "completed_at");
        // The five minutes tell the form's save apart from the completion: updated_at must move to
        // the new time while completed_at stays.
        s.clock->advanceSecs(300);

        form.city = "Lomé";
        form.clientName = "Kossi";
        form.clientSurname = "Mensah";
        form.technicianTitle = "Ingénieur";
        form.currency = CurrencyType::usd;
        form.language = LanguageType::it;
        // The date is stored as local time text without an offset, so local midnight comes back as
        // 00:00 in whatever time zone the test runs.
        form.projectDate = QDateTime(QDate(2025, 5, 1), QTime(0, 0), Qt::LocalTime);
        QVERIFY(service->saveFormFields(form));

        QCOMPARE(s.draftColumn(id, "city"), sql::Value("Lomé"));
        QCOMPARE(s.draftColumn(id, "client_name"), sql::Value("Kossi"));
        QCOMPARE(s.draftColumn(id, "client_surname"), sql::Value("Mensah"));
        QCOMPARE(s.draftColumn(id, "technician_title"), sql::Value("Ingénieur"));
        QCOMPARE(s.draftColumn(id, "currency"), sql::Value("USD"));
        QCOMPARE(s.draftColumn(id, "language"), sql::Value("it"));
        QCOMPARE(s.draftColumn(id, "project_date"), sql::Value("2025-05-01T00:00:00.000"));
        QCOMPARE(s.draftColumn(id, "updated_at"), sql::Value(storedTimeText(s.now())));
        QCOMPARE(s.draftColumn(id, "status"), sql::Value("completed"));
        QCOMPARE(s.draftColumn(id, "completed_at"), completedAt);
        QCOMPARE(s.draftColumn(id, "last_step"), sql::Value("metrics"));
        QCOMPARE(s.draftColumn(id, "hourly_rate"), sql::Value(42.0));
        QCOMPARE(s.draftColumn(id, "k_sg"), sql::Value(0.1));
        QCOMPARE(s.draftColumn(id, "k_ui"), sql::Value(0.2));

        // Deleted meanwhile: the edit is kept, the project stays in the bin.
        QVERIFY(service->deleteDraft(id));
        form.city = "Kara";
        // True here means that the row was written, not that the project is visible, since it is
        // in the bin.
        QVERIFY(service->saveFormFields(form));
        QCOMPARE(s.draftColumn(id, "city"), sql::Value("Kara"));
        QCOMPARE(s.draftColumn(id, "is_deleted"), sql::Value(1));

        // A project that does not exist is not created by the form.
        form.draftId = "gone";
        // The form save updates an existing row and never inserts one, so an unknown id gives
        // false and leaves no row behind.
        QVERIFY(!service->saveFormFields(form));
        QVERIFY(!s.exists("config_drafts", "draft_id", "gone"));
    }

    void duplicateOfCompletedProject()
    {
        DraftsStore s(account("acc-1"));
        auto service = s.service();
        ConfigDraft source = service->createEmptyProject();
        source.clientName = "Dupont";
        source.city = "Lyon";
        source.currency = CurrencyType::fcfa;
        source.hourlyRate = 12.5;
        service->saveDraft(source);
        service->setLastStep(source.draftId, "metrics");
        // The draft is loaded again because "source" was taken before the last step was set, and
        // completeDraft works from the copy it is given.
        QVERIFY(service->completeDraft(*service->loadDraft(source.draftId)));
        // A full snapshot of the source, compared at the end to show that duplicating changes no
        // field of it.
        const ConfigDraft before = *service->loadDraft(source.draftId);
        s.clock->advanceSecs(600);

        const ConfigDraft copy = service->duplicateDraft(source.draftId);

        QVERIFY(copy.draftId != source.draftId);
        QVERIFY(!QUuid::fromString(copy.draftId).isNull());
        QCOMPARE(copy.status, ConfigStatus::pending);
        // A duplicate starts its own life cycle. With an inherited completion time, archiving and
        // unarchiving it would give "completed" for a project that was never completed.
        QCOMPARE(copy.completedAt, std::nullopt);
        QCOMPARE(copy.lastStep, QStringLiteral("metrics"));
        // The clock moved ten minutes after the source was completed, so these times cannot have
        // been copied from it.
        QCOMPARE(copy.createdAt, s.now());
        QCOMPARE(copy.updatedAt, s.now());
        QCOMPARE(copy.userId, QStringLiteral("acc-1"));
        QCOMPARE(copy.clientName, QStringLiteral("Dupont"));
        QCOMPARE(copy.currency, CurrencyType::fcfa);
        QCOMPARE(copy.hourlyRate, 12.5);
        // The returned draft must equal the stored one in full, so a caller can go on with it
        // without loading it again.
        QCOMPARE(service->loadDraft(copy.draftId), std::optional(copy));
        QCOMPARE(service->loadDraft(source.draftId), std::optional(before));
    }

    void duplicateWithoutLiveSource()
    {
        DraftsStore s;
        auto service = s.service();
        const QString deleted = service->createEmptyProject().draftId;
        QVERIFY(service->deleteDraft(deleted));

        // An unknown id and a project in the bin are treated alike: neither can be duplicated.
        for (const QString& source : {QStringLiteral("missing"), deleted}) {
            try {
                service->duplicateDraft(source);
                QFAIL("duplicating should fail");
            } catch (const AppException&) {
                // This handler stands before the one for std::runtime_error, so an AppException is
                // reported here even if it derives from that class.
                QFAIL("a plain error is expected");
            } catch (const std::runtime_error& e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Source project not found"));
            }
        }
        // The one row is the deleted source, so the refused calls left no partly made copy.
        QCOMPARE(s.count("config_drafts"), 1);
    }

    void createEmptyProject_data()
    {
        QTest::addColumn<std::optional<AppUser>>("user");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<QString>("owner");
        // With nobody signed in the owner is stored as an empty string, and without a saved
        // preference the currency falls back to euro.
        QTest::newRow("no preference") << std::optional<AppUser>() << "" << CurrencyType::eur << "";
        QTest::newRow("usd") << std::optional(offlineUser()) << "usd" << CurrencyType::usd << "offline-user";
        QTest::newRow("fcfa, account") << std::optional(account("acc-1")) << "fcfa" << CurrencyType::fcfa << "acc-1";
    }
    void createEmptyProject()
    {
        QFETCH(std::optional<AppUser>, user);
        QFETCH(QString, preference);
        QFETCH(CurrencyType, currency);
        QFETCH(QString, owner);
        DraftsStore s(user);
        auto service = s.service();
        // Set after the service was built: it reads the preference when
        // creating.
        if (!preference.isEmpty())
            s.get<PreferencesFile>().savePreference("defaultCurrency", preference);

        const ConfigDraft draft = service->createEmptyProject();

        // The id is generated by the service, so it is taken from the result; the other values
        // come from the table row and the clock.
        ConfigDraft expected = newConfigDraft(draft.draftId, owner, currency, s.now());
        QCOMPARE(draft, expected);
        // The expected draft takes its defaults from newConfigDraft, so a changed default would
        // pass the comparison above unnoticed. These lines pin the values themselves.
        QCOMPARE(draft.lastStep, QStringLiteral("config"));
        QCOMPARE(draft.language, LanguageType::fr);
        QCOMPARE(draft.clientType, ClientType::physical);
        QCOMPARE(draft.clientSurname, std::nullopt);
        QCOMPARE(draft.projectDate, std::nullopt);
        QCOMPARE(service->loadDraft(draft.draftId), std::optional(expected));
        QCOMPARE(ids(service->loadAllDrafts()), QStringList{draft.draftId});
    }

    void rowFigures()
    {
        DraftsStore s;
        auto& drafts = s.drafts();
        // Only r1 and r2 count for "p": 100 + 50.5 = 150.5 over two rows. The executed row of 999
        // and the deleted row of 7 are left out of both the count and the sum.
        s.putRow("r1", "p", 1, 100);
        s.putRow("r2", "p", 2, 50.5);
        s.putRow("executed", "p", 3, 999, {}, true);
        s.putRow("deleted", "p", 4, 7, s.daysAgo(1));
        s.putRow("deleted-only", "q", 1, 8, s.daysAgo(1));

        QCOMPARE(drafts.countLiveRows("p"), 2);
        QCOMPARE(drafts.sumLiveRowTotals("p"), 150.5);
        QCOMPARE(s.service()->countProjectRows("p"), 2);
        // A project whose rows are all deleted gives zero, the same answer as one that has no
        // rows.
        QCOMPARE(drafts.countLiveRows("q"), 0);
        QCOMPARE(drafts.sumLiveRowTotals("q"), 0.0);
        QCOMPARE(drafts.countLiveRows("no-such-project"), 0);

        // A long project's total adds up as its documents do: 20 000 line
        // totals of 0,10 and one of 0,005 make 2 000,005, a cent above
        // 2 000,00 (a plain running sum ends below the half cent).
        s.db().exec("BEGIN");
        // The transaction opened above holds the 20,001 inserts in a single commit; without it
        // each insert would commit by itself and slow the test down.
        for (int i = 0; i < 20000; ++i)
            s.putRow(QStringLiteral("long-%1").arg(i), "long", i, 0.1);
        s.putRow("long-tie", "long", 20000, 0.005);
        s.db().exec("COMMIT");
        QCOMPARE(formatAmount(drafts.sumLiveRowTotals("long")), QStringLiteral("2.000,01"));

        // With the table gone these two figures fall back to zero instead of throwing, unlike the
        // operations in failureMessages, which report the error.
        s.db().exec("ALTER TABLE computation_rows RENAME TO computation_rows_away");
        QCOMPARE(drafts.countLiveRows("p"), 0);
        QCOMPARE(drafts.sumLiveRowTotals("p"), 0.0);
    }

    void failureMessages_data()
    {
        // "operation" is a key into the table of calls built in failureMessages, so a new row here
        // needs an entry of the same name there.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("save") << "save" << "Failed to save config draft";
        QTest::newRow("form save") << "formSave" << "Failed to save config draft";
        QTest::newRow("load all") << "loadAll" << "Failed to load all drafts";
        QTest::newRow("history") << "history" << "Failed to load history";
        QTest::newRow("by id") << "byId" << "Failed to load draft by id";
        QTest::newRow("has pending") << "hasPending" << "Failed to check for pending draft";
        QTest::newRow("pending") << "pending" << "Failed to load pending draft";
        QTest::newRow("last step") << "lastStep" << "Failed to update last_step";
        QTest::newRow("delete") << "delete" << "Failed to delete draft";
        // archiveDraft loads the project before it writes, so with the table missing it stops at
        // the load and reports the load's message.
        QTest::newRow("status change reads first") << "archive" << "Failed to load draft by id";
    }
    void failureMessages()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        DraftsStore s;
        auto service = s.service();
        // Built in memory, because the table that would hold it is about to be renamed and the
        // save operations still need a draft to pass.
        const ConfigDraft draft = newConfigDraft("d", "", CurrencyType::eur, s.now());
        s.db().exec("ALTER TABLE config_drafts RENAME TO config_drafts_away");

        // The calls are wrapped in functions so that just the one named by the row runs. They
        // capture locals by reference, which holds because they are called before this method
        // returns.
        const QHash<QString, std::function<void()>> operations{
            {"save", [&] { service->saveDraft(draft); }},
            {"formSave", [&] { service->saveFormFields(draft); }},
            {"loadAll", [&] { service->loadAllDrafts(); }},
            {"history", [&] { service->loadHistory(); }},
            {"byId", [&] { service->loadDraft("d"); }},
            {"hasPending", [&] { service->hasPendingDraft(); }},
            {"pending", [&] { service->loadPendingDraft(); }},
            {"lastStep", [&] { service->setLastStep("d", "metrics"); }},
            {"delete", [&] { service->deleteDraft("d"); }},
            {"archive", [&] { service->archiveDraft("d"); }},
        };
        // For an unknown key QHash::value would return an empty std::function, and calling that
        // throws std::bad_function_call, which would hide the real mistake.
        QVERIFY(operations.contains(operation));
        try {
            operations.value(operation)();
            QFAIL("the operation should fail");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), message);
            // The database's own text travels in the cause while the message stays fixed per
            // operation, so the detail remains available for diagnosis.
            QVERIFY2(e.cause().value_or("").contains("no such table: config_drafts"),
                     qPrintable(e.cause().value_or("")));
        }
    }

    // A stored row that the row form cannot read fails the list with the
    // list's own message.
    void unreadableStoredTimeFailsTheList()
    {
        DraftsStore s;
        // "yesterday" does not parse as a stored time. One such row makes the whole load fail
        // instead of being skipped.
        s.putDraft("bad", "", "pending", "yesterday");
        try {
            s.service()->loadAllDrafts();
            QFAIL("the load should fail");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Failed to load all drafts"));
            // The cause names the column that could not be read, which is what allows the bad row
            // to be traced.
            QVERIFY(e.cause().value_or("").contains("updated_at"));
        }
    }

    void serviceFollowsTheSignedInUser()
    {
        DraftsStore s(offlineUser());
        // The service and the bin are held across the user changes below, while later calls to
        // s.service() and s.bin() ask again and get objects for the current user.
        const auto offline = s.service();
        const auto offlineBin = s.bin();
        QCOMPARE(offline->userId(), QStringLiteral("offline-user"));
        QCOMPARE(offlineBin->userId(), QStringLiteral("offline-user"));
        const QString offlineProject = offline->createEmptyProject().draftId;

        s.auth->setUser(std::nullopt);
        QCOMPARE(s.service()->userId(), QString());
        QCOMPARE(s.bin()->userId(), QString());
        // Signing out does not hide the offline user's project, because an empty id reads the same
        // pool as "offline-user".
        QCOMPARE(ids(s.service()->loadAllDrafts()), QStringList{offlineProject});

        s.auth->setUser(account("acc-1"));
        const auto accountService = s.service();
        // A different object is required, not the old one with a changed id; otherwise work begun
        // for the earlier user would switch owner midway.
        QVERIFY(accountService != offline);
        QCOMPARE(accountService->userId(), QStringLiteral("acc-1"));
        QCOMPARE(s.bin()->userId(), QStringLiteral("acc-1"));
        QCOMPARE(ids(accountService->loadAllDrafts()), QStringList{});
        const QString accountProject = accountService->createEmptyProject().draftId;
        QCOMPARE(ids(accountService->loadAllDrafts()), QStringList{accountProject});
        // Signing in does not hand offline projects over to the account: the stored owner stays
        // the same.
        QCOMPARE(s.draftColumn(offlineProject, "user_id"), sql::Value("offline-user"));
        // Work that kept the earlier service still sees its own pool.
        QCOMPARE(ids(offline->loadAllDrafts()), QStringList{offlineProject});
        // Only the user-bound entries are rebuilt.
        QCOMPARE(&accountService->draftsRepository(), &s.drafts());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated meta-object code has to be
// included after it, as the next line does, or the test would not link.
QTEST_MAIN(TestDrafts)
#include "tst_drafts.moc"
