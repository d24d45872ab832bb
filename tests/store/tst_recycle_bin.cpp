/*
 * Exercises the recycle bin against a real store: listing, restoring, deleting for ever and
 * purging by age. Each test builds its own DraftsStore, puts drafts, rows and photos into it with
 * chosen owners and deletion stamps, then calls the bin and looks at the tables and photo files
 * directly. The bin shows deleted projects and the deleted rows of live projects, limited to the
 * current user's own. Its deleting methods return the number of entries removed, not of records.
 * Stamps are taken relative to the store's clock, so ages are exact.
 */
#include "core/errors.h"
#include "store/photos/photo_files.h"
#include "store/rows/stored_rows_changes.h"
#include "tests/store/tst_drafts_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using namespace qd;
using qd::test::account;
using qd::test::DraftsStore;

// Lets the user be a data column of the listing test, with an empty optional for nobody signed in.
Q_DECLARE_METATYPE(std::optional<qd::AppUser>)

namespace {

// Keeps the order of the list, so comparing ids also checks the sorting.
QStringList ids(const QList<RecycleBinItem>& items)
{
    QStringList out;
    for (const auto& item : items)
        out << item.id;
    return out;
}

// SQLite counts the rows inserted, updated or deleted on this connection since it was opened. Two
// equal readings mean that nothing was written through it in between, even where a write would
// have left the same values.
qint64 totalChanges(DraftsStore& s)
{
    return *s.db().queryValue("SELECT total_changes()").integer();
}

QString dataFile(DraftsStore& s, const QString& relative)
{
    return resolveDataDirectory(s.get<KnownFolders>()) + "/" + relative;
}

// The parent folders are created first because opening a file for writing does not create them. A
// failing check returns from this helper alone; the calling test is marked as failed but goes on.
void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("x") == 1);
}

// An id that is not in the list gives an empty item, so the caller's comparison fails with a
// readable difference.
RecycleBinItem itemOf(const QList<RecycleBinItem>& items, const QString& id)
{
    for (const auto& item : items)
        if (item.id == id)
            return item;
    return {};
}

} // namespace

class TestRecycleBin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyBinChangesNothing()
    {
        DraftsStore s;
        s.putDraft("live", "");
        s.putRow("r1", "live");
        auto bin = s.bin();
        // Read after the setup, so that the count covers the bin's calls and nothing else. The
        // live draft and row are there to be left alone.
        const qint64 before = totalChanges(s);

        QCOMPARE(ids(bin->listItems()), QStringList{});
        QCOMPARE(bin->countItems(), 0);
        QCOMPARE(bin->emptyBin(), 0);
        QCOMPARE(bin->purgeExpired(), 0);
        QCOMPARE(bin->purgeRows({}), 0);
        QCOMPARE(bin->purgeProjects({}), 0);

        QCOMPARE(totalChanges(s), before);
    }

    void listing_data()
    {
        QTest::addColumn<std::optional<AppUser>>("user");
        QTest::addColumn<QStringList>("expected");
        // Newest deletion first: the unreadable stamp counts as now, then 4 hours, 1, 2, 3 and 5
        // days. Being signed out and being the offline user give the same list, made of drafts
        // with an empty owner and with "offline-user".
        const QStringList offline{"garbage-stamp", "r-desc", "p-bare", "p-named", "r7", "p-city"};
        QTest::newRow("signed out") << std::optional<AppUser>() << offline;
        QTest::newRow("offline user") << std::optional(offlineUser()) << offline;
        QTest::newRow("account") << std::optional(account("acc-1")) << QStringList{"r-acc", "acc-del"};
    }
    void listing()
    {
        QFETCH(std::optional<AppUser>, user);
        QFETCH(QStringList, expected);
        DraftsStore s(user);
        const QDateTime now = s.now();
        const QString hoursAgo4 = storedTimeText(now.addSecs(-4 * 3600));
        s.putDraft("p-named", "", "pending", "2025-01-01T10:00:00.000", s.daysAgo(2), "Dupont", "Paris");
        // Rows of a deleted project get no entry of their own. Both are counted in the project's
        // entry, although pn-2 was deleted a week before it.
        s.putRow("pn-1", "p-named", 1, 0, s.daysAgo(2));
        s.putRow("pn-2", "p-named", 2, 0, s.daysAgo(9));
        s.putDraft("p-city", "offline-user", "completed", "2025-01-01T10:00:00.000", s.daysAgo(5), "", "Lomé");
        s.putDraft("p-bare", "", "archived", "2025-01-01T10:00:00.000", s.daysAgo(1));
        s.putDraft("live", "", "pending", "2025-01-01T10:00:00.000", {}, "Martin");
        // With an empty description a row is titled by its number, here "Row #7"; the row after it
        // has a description and shows that.
        s.putRow("r7", "live", 7, 0, s.daysAgo(3), false, "");
        s.putRow("r-desc", "live", 8, 0, hoursAgo4, false, "Béton armé");
        s.putRow("garbage-stamp", "live", 9, 0, "not a time");
        s.putRow("live-row", "live", 1);
        s.putDraft("acc-live", "acc-1", "pending", "2025-01-01T10:00:00.000", {}, "", "Dakar");
        s.putRow("r-acc", "acc-live", 3, 0, s.daysAgo(6), false, "");
        s.putDraft("acc-del", "acc-1", "pending", "2025-01-01T10:00:00.000", s.daysAgo(8));
        // Its project does not exist, so no user can be found to own the row and it appears in
        // none of the expected lists.
        s.putRow("orphan", "no-project", 1, 0, s.daysAgo(1));

        const auto items = s.bin()->listItems();

        QCOMPARE(ids(items), expected);
        // The count is obtained separately from the list and has to follow the same rules.
        QCOMPARE(s.bin()->countItems(), int(expected.size()));
        if (!user || user->id == "offline-user") {
            // A project's title is the client name if there is one, otherwise the city, otherwise
            // the id. "Dupont" therefore wins over "Paris", p-city shows "Lomé" and p-bare its own
            // id.
            QCOMPARE(itemOf(items, "p-named"),
                     (RecycleBinItem{"p-named", "project", "Dupont", now.addDays(-2), 2, std::nullopt}));
            QCOMPARE(itemOf(items, "p-city"),
                     (RecycleBinItem{"p-city", "project", "Lomé", now.addDays(-5), 0, std::nullopt}));
            QCOMPARE(itemOf(items, "p-bare").title, QStringLiteral("p-bare"));
            QCOMPARE(itemOf(items, "r7"),
                     (RecycleBinItem{"r7", "computation_row", "Row #7", now.addDays(-3), 0, QString("Martin")}));
            QCOMPARE(itemOf(items, "r-desc").title, QStringLiteral("Béton armé"));
            QCOMPARE(itemOf(items, "garbage-stamp").deletedAt, now);
        } else {
            QCOMPARE(itemOf(items, "r-acc").projectTitle, std::optional<QString>("Dakar"));
            QCOMPARE(itemOf(items, "r-acc").title, QStringLiteral("Row #3"));
        }
    }

    // Three live rows go with the project; one deleted before keeps its own
    // stamp, counts in the project's entry and comes back as a row entry.
    void projectDeleteAndRestore()
    {
        DraftsStore s;
        auto service = s.service();
        const QString id = service->createEmptyProject().draftId;
        s.putRow("r0", id, 1, 0, s.daysAgo(5));
        s.putRow("r1", id, 2);
        s.putRow("r2", id, 3);
        s.putRow("r3", id, 4);
        // Moves the clock on, so the project's deletion gets a later stamp than its creation.
        s.clock->advanceSecs(60);
        QVERIFY(service->deleteDraft(id));
        auto bin = s.bin();

        const auto listed = bin->listItems();
        QCOMPARE(ids(listed), QStringList{id});
        // r0 to r3: the row deleted five days earlier and the three that went with the project.
        QCOMPARE(listed.front().deletedRowCount, 4);
        QCOMPARE(listed.front().title, id);

        bin->restore(listed.front());

        // loadDraft finds the project again, so the restore has brought back the draft itself as
        // well as its rows.
        QVERIFY(service->loadDraft(id));
        for (const char* row : {"r1", "r2", "r3"})
            QCOMPARE(s.rowColumn(row, "is_deleted"), sql::Value(0));
        // Restoring clears the stamp to NULL as well as the flag.
        QCOMPARE(s.rowColumn("r1", "deleted_at"), sql::Value());
        QCOMPARE(s.rowColumn("r0", "is_deleted"), sql::Value(1));
        const auto after = bin->listItems();
        QCOMPARE(ids(after), QStringList{"r0"});
        QCOMPARE(after.front().kind, QStringLiteral("computation_row"));
        // r0 belongs to a live project again, so it is listed by itself and names that project;
        // without client or city the title is the id.
        QCOMPARE(after.front().projectTitle, std::optional<QString>(id));
    }

    // A restore is announced with its project once committed, so that
    // whoever shows that project's rows reads them again; a restore that
    // changes nothing announces nothing.
    void restoresAreAnnounced_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("announced");
        const QString project = QStringLiteral("project");
        const QString row = QStringLiteral("computation_row");
        QTest::newRow("a project with its rows") << "gone" << project << QStringList{"gone"};
        // The signal carries the project's id, not the row's, so restoring d announces p.
        QTest::newRow("a row") << "d" << row << QStringList{"p"};
        QTest::newRow("a row whose number is taken") << "d5" << row << QStringList{"p"};
        QTest::newRow("a row live already") << "a" << row << QStringList{};
        QTest::newRow("no such row") << "nothing" << row << QStringList{};
        QTest::newRow("a project live already") << "p" << project << QStringList{};
    }
    void restoresAreAnnounced()
    {
        QFETCH(QString, id);
        QFETCH(QString, kind);
        QFETCH(QStringList, announced);
        DraftsStore s;
        s.putDraft("p", "");
        s.putRow("a", "p", 1);
        s.putRow("b", "p", 5);
        s.putRow("d", "p", 7, 0, s.daysAgo(1));
        s.putRow("d5", "p", 5, 0, s.daysAgo(1));
        s.putDraft("gone", "", "pending", "2025-01-01T10:00:00.000", s.daysAgo(2));
        s.putRow("g1", "gone", 1, 0, s.daysAgo(2));
        // Connected after the setup, so only what the restore announces is recorded.
        QSignalSpy spy(&s.get<StoredRowsChanges>(), &StoredRowsChanges::rowsChanged);
        auto bin = s.bin();

        // Title, count and project title are left blank. The bin works from the id and kind and
        // must find the row's project in the database.
        bin->restore(RecycleBinItem{id, kind, QString(), s.now(), 0, std::nullopt});

        QStringList heard;
        for (const QList<QVariant>& signal : std::as_const(spy))
            heard << signal.at(0).toString();
        QCOMPARE(heard, announced);
        // For a project the check looks at its row g1, which has to come back with it; for a row
        // it looks at the row itself.
        if (!announced.isEmpty())
            QCOMPARE(s.rowColumn(announced.first() == "gone" ? "g1" : id, "is_deleted"), sql::Value(0));
    }

    void restoreRowNumbering_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<qint64>("order");
        // The live rows of p hold 1, 5 and 12. With 5 taken, the restored row goes to the end as
        // 12 + 1 = 13; with 5 free it returns to its old place.
        QTest::newRow("number taken") << true << qint64(13);
        QTest::newRow("number free") << false << qint64(5);
    }
    void restoreRowNumbering()
    {
        QFETCH(bool, taken);
        QFETCH(qint64, order);
        DraftsStore s;
        s.putDraft("p", "");
        s.putRow("a", "p", 1);
        s.putRow("b", "p", 12);
        if (taken)
            s.putRow("c", "p", 5);
        // Neither 40 in another project nor 30 on a deleted row may count towards the highest
        // number, or the restored row would land on 41 or 31.
        s.putRow("other-project", "q", 40);
        s.putRow("d", "p", 5, 0, s.daysAgo(1));
        s.putRow("deleted-high", "p", 30, 0, s.daysAgo(1));

        s.bin()->restore(RecycleBinItem{"d", "computation_row", "", s.now(), 0, QString("p")});

        QCOMPARE(s.rowColumn("d", "order_number"), sql::Value(order));
        QCOMPARE(s.rowColumn("d", "is_deleted"), sql::Value(0));
        QCOMPARE(s.rowColumn("d", "deleted_at"), sql::Value());
        // An id that matches no row is passed over without an exception, which would fail the test
        // here.
        s.bin()->restoreRow("no-such-row");
    }

    // A stale list restores a row a second time: the live row keeps its
    // place instead of colliding with its own number.
    void restoringLiveRowAgainKeepsItsNumber()
    {
        DraftsStore s;
        s.putDraft("p", "");
        s.putRow("a", "p", 1);
        s.putRow("d", "p", 5, 0, s.daysAgo(1));
        s.putRow("b", "p", 12);
        auto bin = s.bin();
        const auto shown = bin->listItems();
        QCOMPARE(ids(shown), QStringList{"d"});

        bin->restore(shown.front());
        // By now d is live and holds 5 itself. Taking that for a collision would move it to 13,
        // one past b.
        bin->restore(shown.front());

        QCOMPARE(s.rowColumn("d", "order_number"), sql::Value(5));
        QCOMPARE(s.rowColumn("d", "is_deleted"), sql::Value(0));
    }

    void permanentProjectDeletion()
    {
        DraftsStore s;
        auto service = s.service();
        const QString id = service->createEmptyProject().draftId;
        const QString keep = service->createEmptyProject().draftId;
        s.putRow("r1", id, 1);
        // Deleted before its project, so the removal has to reach rows and photos whatever way
        // they came to be deleted.
        s.putRow("r2", id, 2, 0, s.daysAgo(2));
        const QString f1 = s.putPhoto("f1", "r1");
        const QString f2 = s.putPhoto("f2", "r2");
        s.putRow("k1", keep, 1);
        const QString fk = s.putPhoto("fk", "k1");
        // Both projects get the same dependent records, so a delete that forgets to limit itself
        // to one project is caught by the checks on keep.
        for (const QString& project : {id, keep}) {
            s.db().exec("INSERT INTO zones (zone_id, project_id) VALUES (?, ?)", {"z-" + project, project});
            s.db().exec("INSERT INTO sal_records (project_id) VALUES (?)", {project});
            s.db().exec("INSERT INTO variant_records (id, project_id) VALUES (?, ?)", {"v-" + project, project});
        }
        s.db().exec("INSERT INTO project_config (project_id, created_at, updated_at) VALUES (?, '', '')", {id});
        s.db().exec("INSERT INTO project_pricing (project_id, margin_percent) VALUES (?, 10)", {id});
        const QString signature = dataFile(s, "signatures/" + id + "_technician.img");
        writeFile(signature);
        // The project must be in the bin first: deleteForever removes nothing for a live one.
        QVERIFY(service->deleteDraft(id));
        auto bin = s.bin();

        // One entry is removed, whatever number of rows, photos and zones goes with it. The entry
        // at the front is the only one, because r2 is counted inside it.
        QCOMPARE(bin->deleteForever(bin->listItems().front()), 1);

        QVERIFY(!s.exists("config_drafts", "draft_id", id));
        QVERIFY(!s.exists("computation_rows", "project_id", id));
        QVERIFY(!s.exists("row_photos", "photo_id", "f1"));
        QVERIFY(!s.exists("row_photos", "photo_id", "f2"));
        QVERIFY(!QFile::exists(f1));
        QVERIFY(!QFile::exists(f2));
        QVERIFY(!s.exists("zones", "project_id", id));
        QVERIFY(!s.exists("sal_records", "project_id", id));
        QVERIFY(!s.exists("variant_records", "project_id", id));
        // What no operation deletes.
        QVERIFY(s.exists("project_config", "project_id", id));
        QVERIFY(s.exists("project_pricing", "project_id", id));
        QVERIFY(QFile::exists(signature));
        // The other project is untouched.
        QVERIFY(service->loadDraft(keep));
        QVERIFY(s.exists("computation_rows", "row_id", "k1"));
        QVERIFY(s.exists("row_photos", "photo_id", "fk"));
        QVERIFY(QFile::exists(fk));
        QVERIFY(s.exists("zones", "project_id", keep));
        QVERIFY(s.exists("sal_records", "project_id", keep));
        QVERIFY(s.exists("variant_records", "project_id", keep));
    }

    void photoFileRemovedByHand()
    {
        DraftsStore s;
        s.putDraft("p", "");
        s.putRow("r", "p", 1, 0, s.daysAgo(1));
        const QString gone = s.putPhoto("a", "r");
        const QString there = s.putPhoto("b", "r");
        // One of the two files is already missing when the bin gets to it. That must not stop the
        // deletion or keep the other file and the two records from going.
        QVERIFY(QFile::remove(gone));

        QCOMPARE(s.bin()->deleteForever(s.bin()->listItems().front()), 1);

        QVERIFY(!s.exists("computation_rows", "row_id", "r"));
        QCOMPARE(s.count("row_photos"), 0);
        QVERIFY(!QFile::exists(there));
    }

    // The files go only once the records are gone for good; the database's
    // own error reaches the caller as it is.
    void failedDeletionKeepsFiles()
    {
        DraftsStore s;
        s.putDraft("p", "", "pending", "2025-01-01T10:00:00.000", s.daysAgo(1));
        s.putRow("r", "p", 1, 0, s.daysAgo(1));
        const QString photo = s.putPhoto("a", "r");
        // The trigger makes every delete on config_drafts fail with a text that can be recognised
        // later, which stands for a database error in the middle of the removal.
        s.db().execScript("CREATE TRIGGER keep_drafts BEFORE DELETE ON config_drafts BEGIN "
                          "SELECT RAISE(ABORT, 'disk I/O error'); END");
        auto bin = s.bin();

        try {
            bin->purgeProjects({"p"});
            QFAIL("the deletion should fail");
        } catch (const AppException&) {
            QFAIL("the database error should not be wrapped");
        } catch (const sql::SqliteError& e) {
            QVERIFY(QString::fromUtf8(e.what()).contains("disk I/O error"));
        }

        // The row and photo records are still there too, so the removal is all or nothing:
        // whatever had been deleted before the error is rolled back.
        QVERIFY(s.exists("computation_rows", "row_id", "r"));
        QVERIFY(s.exists("row_photos", "photo_id", "a"));
        QVERIFY(QFile::exists(photo));
    }

    // The list on screen may be stale: what was restored since is not
    // destroyed by "delete for ever".
    void staleDeleteForeverSparesRestoredEntries()
    {
        DraftsStore s;
        auto service = s.service();
        const QString project = service->createEmptyProject().draftId;
        s.putRow("pr", project, 1);
        const QString projectPhoto = s.putPhoto("pp", "pr");
        QVERIFY(service->deleteDraft(project));
        s.putDraft("live", "");
        s.putRow("lr", "live", 1, 0, s.daysAgo(1));
        const QString rowPhoto = s.putPhoto("lp", "lr");
        auto bin = s.bin();
        const auto shown = bin->listItems();
        // The project and the row lr. The row pr was deleted with its project and has no entry.
        QCOMPARE(shown.size(), 2);

        for (const auto& item : shown)
            bin->restore(item);
        // The same old items are used again on purpose. The bin has to look up the present state
        // of each one, and zero says that nothing was removed.
        for (const auto& item : shown)
            QCOMPARE(bin->deleteForever(item), 0);

        QVERIFY(service->loadDraft(project));
        QCOMPARE(s.rowColumn("pr", "is_deleted"), sql::Value(0));
        QCOMPARE(s.rowColumn("lr", "is_deleted"), sql::Value(0));
        QCOMPARE(s.count("row_photos"), 2);
        QVERIFY(QFile::exists(projectPhoto));
        QVERIFY(QFile::exists(rowPhoto));
        // Emptying works from the present state as well, so the restored entries are out of its
        // reach too.
        QCOMPARE(bin->emptyBin(), 0);
        QVERIFY(service->loadDraft(project));
    }

    // Another owner's deleted project is not in this bin and is not removed
    // through it.
    void deleteForeverStaysInOwnBin()
    {
        DraftsStore s(account("acc-1"));
        s.putDraft("offline-p", "", "pending", "2025-01-01T10:00:00.000", s.daysAgo(1));

        // The item is made by hand, as this user's list would not offer it. Knowing the id is not
        // enough: the owner is checked when deleting.
        QCOMPARE(s.bin()->deleteForever(RecycleBinItem{"offline-p", "project", "", s.now(), 0, std::nullopt}), 0);

        QVERIFY(s.exists("config_drafts", "draft_id", "offline-p"));
    }

    void emptyBinRemovesWhatIsListed()
    {
        DraftsStore s;
        s.putDraft("dp", "", "pending", "2025-01-01T10:00:00.000", s.daysAgo(3));
        s.putRow("dp-live", "dp", 1);
        s.putRow("dp-deleted", "dp", 2, 0, s.daysAgo(3));
        s.putDraft("live", "offline-user");
        s.putRow("l-deleted", "live", 1, 0, s.daysAgo(1));
        s.putRow("l-live", "live", 2);
        s.putDraft("acc-dp", "acc-1", "pending", "2025-01-01T10:00:00.000", s.daysAgo(3));
        s.putDraft("acc-live", "acc-1");
        s.putRow("acc-deleted", "acc-live", 1, 0, s.daysAgo(1));
        s.putRow("orphan", "no-project", 1, 0, s.daysAgo(1));
        auto bin = s.bin();

        // dp and l-deleted. The two rows of dp go with it, the live one included, and are not
        // counted.
        QCOMPARE(bin->emptyBin(), 2);

        QCOMPARE(bin->countItems(), 0);
        QVERIFY(!s.exists("config_drafts", "draft_id", "dp"));
        QVERIFY(!s.exists("computation_rows", "project_id", "dp"));
        QVERIFY(!s.exists("computation_rows", "row_id", "l-deleted"));
        QVERIFY(s.exists("computation_rows", "row_id", "l-live"));
        // What is not listed for this user stays: another account's deleted project and row, and
        // the row without a project.
        QVERIFY(s.exists("config_drafts", "draft_id", "acc-dp"));
        QVERIFY(s.exists("computation_rows", "row_id", "acc-deleted"));
        QVERIFY(s.exists("computation_rows", "row_id", "orphan"));
    }

    // One bin entry at a time, with a live project and row beside it that
    // must always stay. Stamps: "days:N" is N days before now (same wall
    // time), "ms:N" N milliseconds before now, "null", or a literal text.
    void purgeExpired_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("purged");
        // The limit is 30 days for projects and for the rows of most projects. Rows of completed
        // or archived projects go sooner, here already after one day.
        QTest::newRow("row 31 days, pending") << "row" << "pending" << "days:31" << true;
        QTest::newRow("row 29 days, pending") << "row" << "pending" << "days:29" << false;
        QTest::newRow("row 31 days, old draft status") << "row" << "draft" << "days:31" << true;
        QTest::newRow("row 29 days, active") << "row" << "active" << "days:29" << false;
        QTest::newRow("row 29 days, variant") << "row" << "variant" << "days:29" << false;
        QTest::newRow("row yesterday, completed") << "row" << "completed" << "days:1" << true;
        QTest::newRow("row yesterday, archived") << "row" << "archived" << "days:1" << true;
        // 30 × 24 × 3600 × 1000 = 2592000000 ms. An entry exactly that old stays; one millisecond
        // more and it is purged.
        QTest::newRow("row at the cutoff") << "row" << "pending" << "ms:2592000000" << false;
        QTest::newRow("row just before the cutoff") << "row" << "pending" << "ms:2592000001" << true;
        // Without a readable stamp the age is unknown and the entry is kept. The list shows such
        // an entry as deleted now, which agrees with keeping it.
        QTest::newRow("row with unreadable stamp") << "row" << "pending" << "long ago" << false;
        QTest::newRow("row without stamp") << "row" << "pending" << "null" << false;
        QTest::newRow("project 31 days") << "project" << "pending" << "days:31" << true;
        // The shorter limit depends on a project's status but applies to its rows; the deleted
        // project itself has the full 30 days even when completed.
        QTest::newRow("project 29 days") << "project" << "completed" << "days:29" << false;
        QTest::newRow("project at the cutoff") << "project" << "pending" << "ms:2592000000" << false;
        QTest::newRow("project just before the cutoff") << "project" << "pending" << "ms:2592000001" << true;
        QTest::newRow("project without stamp") << "project" << "pending" << "null" << false;
    }
    void purgeExpired()
    {
        QFETCH(QString, kind);
        QFETCH(QString, status);
        QFETCH(QString, stamp);
        QFETCH(bool, purged);
        DraftsStore s;
        // Starts as the literal text, which is what the unreadable case needs; the branches below
        // replace it for the other forms.
        sql::Value stampValue(stamp);
        if (stamp == "null")
            stampValue = sql::Value();
        else if (stamp.startsWith("days:"))
            stampValue = s.daysAgo(stamp.mid(5).toInt());
        else if (stamp.startsWith("ms:"))
            stampValue = storedTimeText(s.now().addMSecs(-stamp.mid(3).toLongLong()));
        s.putDraft("keep", "");
        s.putRow("keep-row", "keep", 1);
        if (kind == "row") {
            s.putDraft("p", "", status);
            s.putRow("entry", "p", 2, 0, stampValue);
            // With no stamp the flag is set directly, so the entry is a deleted row whose time of
            // deletion is missing.
            if (stampValue.isNull())
                s.db().exec("UPDATE computation_rows SET is_deleted = 1 WHERE row_id = 'entry'");
        } else {
            s.putDraft("entry", "", status, "2025-01-01T10:00:00.000", stampValue);
            s.db().exec("UPDATE config_drafts SET is_deleted = 1 WHERE draft_id = 'entry'");
            // A row inside the deleted project. It must share the project's fate: purged with it,
            // or kept with it.
            s.putRow("entry-row", "entry", 1, 0, stampValue);
        }

        // A purged project counts as one although its row goes too.
        QCOMPARE(s.bin()->purgeExpired(), purged ? 1 : 0);

        const QString table = kind == "row" ? "computation_rows" : "config_drafts";
        const QString key = kind == "row" ? "row_id" : "draft_id";
        // The negation turns "still there" into "gone", so one line covers both outcomes.
        QCOMPARE(!s.exists(table, key, "entry"), purged);
        if (kind == "project")
            QCOMPARE(!s.exists("computation_rows", "row_id", "entry-row"), purged);
        QVERIFY(s.exists("config_drafts", "draft_id", "keep"));
        QVERIFY(s.exists("computation_rows", "row_id", "keep-row"));
    }

    // An account's purge leaves the offline pool alone, however old.
    void purgeStaysInScope()
    {
        DraftsStore s(account("acc-1"));
        s.putDraft("off-old", "", "pending", "2025-01-01T10:00:00.000", s.daysAgo(60));
        s.putDraft("off-live", "offline-user", "completed");
        // Far past either limit and in a completed project, so the owner is the one thing that
        // keeps this row from being purged.
        s.putRow("off-row", "off-live", 1, 0, s.daysAgo(60));
        s.putDraft("acc-old", "acc-1", "pending", "2025-01-01T10:00:00.000", s.daysAgo(60));

        QCOMPARE(s.bin()->purgeExpired(), 1);

        QVERIFY(s.exists("config_drafts", "draft_id", "off-old"));
        QVERIFY(s.exists("computation_rows", "row_id", "off-row"));
        QVERIFY(!s.exists("config_drafts", "draft_id", "acc-old"));
    }

    // Stored paths decide which files are deleted, so only the data
    // folder's own photo copies are ever touched (a "row_photos" folder
    // elsewhere is not ours).
    void onlyPhotoCopiesAreDeleted()
    {
        DraftsStore s;
        const QString photo = dataFile(s, "row_photos/a.jpg");
        const QString oldLocation = s.tmp.filePath("Documents/row_photos/b.jpg");
        const QString elsewhere = s.tmp.filePath("Documents/report.pdf");
        // Starts with the photo folder's path but leads out of it through "..", so comparing the
        // beginning of the text would not be enough to keep this file.
        const QString sneaky = dataFile(s, "row_photos/../pavanel_prefs.json");
        // A folder inside the photo folder: the place is right, but it is not a file and has to
        // stay.
        const QString folder = dataFile(s, "row_photos/sub");
        for (const QString& file : {photo, oldLocation, elsewhere, sneaky})
            writeFile(file);
        QDir().mkpath(folder);

        // The list also holds a relative path and the first photo a second time. By then that file
        // is gone, and the repeated path must do no harm.
        removeOwnPhotoFiles(s.get<KnownFolders>(),
                            {photo, oldLocation, elsewhere, sneaky, folder, "row_photos/relative.jpg", photo});

        QVERIFY(!QFile::exists(photo));
        QVERIFY(QFile::exists(oldLocation));
        QVERIFY(QFile::exists(elsewhere));
        QVERIFY(QFile::exists(sneaky));
        QVERIFY(QFileInfo(folder).isDir());
    }
};

QTEST_MAIN(TestRecycleBin)
#include "tst_recycle_bin.moc"
