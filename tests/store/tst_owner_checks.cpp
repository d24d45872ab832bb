// Every operation that takes a project or row id, tried by one user on
// another user's records: accounts A and B and the offline user share one
// database. An id of another owner's record must change nothing; the same
// call on the user's own record must change something (so the table can
// tell).

#include "store/drafts/config_draft_service.h"
#include "store/project/project_config_repository.h"
#include "store/recycle_bin/recycle_bin_repository.h"
#include "tests/store/tst_drafts_support.h"

#include <QDirIterator>
#include <QtTest>

using namespace qd;
using namespace qd::test;

namespace {

const QString kDeletedWithProject = QStringLiteral("2025-03-01T10:00:00.000");
const QString kDeletedAlone = QStringLiteral("2025-03-02T10:00:00.000");

// The owners as stored ('' is the offline user) and as signed in.
std::optional<AppUser> signedIn(const QString& owner)
{
    if (owner.isEmpty())
        return std::nullopt;
    return account(owner);
}

// For each owner: a live project in progress with a live row and a row in
// the bin (with a photo), a completed project, and a project in the bin with
// its row; and the configuration of the live project.
void putOwnerRecords(DraftsStore& s, const QString& owner)
{
    const QString p = owner.isEmpty() ? QStringLiteral("off") : owner;
    s.putDraft(p + "-live", owner, "pending", "2025-01-01T10:00:00.000", {}, "Client " + p);
    s.putRow(p + "-row", p + "-live", 1);
    s.putRow(p + "-binned", p + "-live", 2, 0, kDeletedAlone);
    s.putPhoto(p + "-photo", p + "-binned");
    s.putDraft(p + "-done", owner, "completed");
    s.putDraft(p + "-del", owner, "pending", "2025-01-01T10:00:00.000", kDeletedWithProject);
    s.putRow(p + "-delrow", p + "-del", 1, 0, kDeletedWithProject);
    s.db().exec(QStringLiteral("INSERT INTO project_config (project_id, user_id, created_at, updated_at) "
                               "VALUES (?, ?, '2025-01-01T10:00:00.000', '2025-01-01T10:00:00.000')"),
                {p + "-live", owner});
}

// Everything an operation could change: the tables and the photo files.
struct Snapshot {
    std::vector<sql::Row> tables;
    QStringList files;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(DraftsStore& s)
{
    Snapshot shot;
    for (const char* table : {"config_drafts", "computation_rows", "row_photos", "project_config"})
        for (const sql::Row& row : s.db().query(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table)))
            shot.tables.push_back(row);
    QDirIterator it(resolveDataDirectory(s.get<KnownFolders>()), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        shot.files << it.next();
    shot.files.sort();
    return shot;
}

// The victim's project as the victim would hold it, with a change in it.
ConfigDraft victimsDraft(DraftsStore& s, const QString& projectId, const QString& victim)
{
    std::optional<ConfigDraft> draft = s.drafts().findById(projectId, victim);
    if (!draft)
        qFatal("the victim's project is missing");
    draft->clientName = QStringLiteral("Changed");
    return *draft;
}

} // namespace

class TestOwnerChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void operationsByIdStayWithTheirOwner_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("victim");
        QTest::addColumn<QString>("operation");
        const QStringList owners{QStringLiteral("acc-a"), QStringLiteral("acc-b"), QString()};
        const QStringList operations{
            "loadDraft",      "setDraftStatus", "archiveDraft",   "reopenDraft",
            "completeDraft",  "duplicateDraft", "deleteDraft",    "setLastStep",
            "saveFormFields", "saveDraft",      "saveDraftAsOwn", "restoreProject",
            "restoreRow",     "deleteProjectForever", "deleteRowForever", "purgeRows",
            "purgeProjects",  "loadConfig"};
        for (const QString& actor : owners) {
            for (const QString& victim : owners) {
                for (const QString& operation : operations) {
                    const QString name = QStringLiteral("%1 on %2: %3")
                                             .arg(actor.isEmpty() ? "offline" : actor,
                                                  victim.isEmpty() ? "offline" : victim, operation);
                    QTest::newRow(qPrintable(name)) << actor << victim << operation;
                }
            }
        }
    }
    void operationsByIdStayWithTheirOwner()
    {
        QFETCH(QString, actor);
        QFETCH(QString, victim);
        QFETCH(QString, operation);
        const bool own = actor == victim;
        DraftsStore s(signedIn(actor));
        // Many small stores: no need to wait for the disk after each write.
        s.db().exec(QStringLiteral("PRAGMA synchronous = OFF"));
        {
            sql::Transaction arrange(s.db());
            for (const QString& owner : {QStringLiteral("acc-a"), QStringLiteral("acc-b"), QString()})
                putOwnerRecords(s, owner);
            arrange.commit();
        }
        const QString v = victim.isEmpty() ? QStringLiteral("off") : victim;
        auto service = s.service();
        auto bin = s.bin();
        QCOMPARE(service->userId(), actor);

        // What the call answered, where it answers something.
        std::optional<bool> found;
        if (operation == "loadConfig") // only the victim's configuration is stored
            s.db().exec(QStringLiteral("DELETE FROM project_config WHERE project_id <> ?"), {v + "-live"});
        const Snapshot before = snapshot(s);
        if (operation == "loadDraft") {
            found = service->loadDraft(v + "-live").has_value();
        } else if (operation == "setDraftStatus") {
            found = service->setDraftStatus(v + "-live", ConfigStatus::archived);
        } else if (operation == "archiveDraft") {
            found = service->archiveDraft(v + "-live");
        } else if (operation == "reopenDraft") {
            found = service->reopenDraft(v + "-done").has_value();
        } else if (operation == "completeDraft") {
            found = service->completeDraft(victimsDraft(s, v + "-live", victim)).has_value();
        } else if (operation == "duplicateDraft") {
            try {
                service->duplicateDraft(v + "-live");
                found = true;
            } catch (const std::runtime_error& e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Source project not found"));
                found = false;
            }
        } else if (operation == "deleteDraft") {
            found = service->deleteDraft(v + "-live");
        } else if (operation == "setLastStep") {
            found = service->setLastStep(v + "-live", "metrics");
        } else if (operation == "saveFormFields") {
            found = service->saveFormFields(victimsDraft(s, v + "-live", victim));
        } else if (operation == "saveDraft") {
            found = service->saveDraft(victimsDraft(s, v + "-live", victim));
        } else if (operation == "saveDraftAsOwn") {
            // The id of another owner's project under the actor's own name.
            ConfigDraft draft = victimsDraft(s, v + "-live", victim);
            draft.userId = actor;
            found = service->saveDraft(draft);
        } else if (operation == "restoreProject") {
            bin->restoreProject(v + "-del");
        } else if (operation == "restoreRow") {
            bin->restoreRow(v + "-binned");
        } else if (operation == "deleteProjectForever") {
            found = bin->deleteForever({v + "-del", QString::fromLatin1(kBinKindProject), {}, {}, 0, {}}) > 0;
        } else if (operation == "deleteRowForever") {
            found = bin->deleteForever({v + "-binned", QString::fromLatin1(kBinKindRow), {}, {}, 0, {}}) > 0;
        } else if (operation == "purgeRows") {
            found = bin->purgeRows({v + "-binned", v + "-delrow"}) > 0;
        } else if (operation == "purgeProjects") {
            found = bin->purgeProjects({v + "-del"}) > 0;
        } else if (operation == "loadConfig") {
            found = s.get<ProjectConfigRepository>().load(actor).has_value();
        } else {
            QFAIL("unknown operation");
        }
        const Snapshot after = snapshot(s);

        if (found)
            QCOMPARE(*found, own);
        const bool readOnly = operation == "loadDraft" || operation == "loadConfig";
        if (own && !readOnly)
            QVERIFY2(after != before, "the owner's own call changed nothing");
        if (!own || readOnly) {
            QCOMPARE(after.files, before.files);
            QCOMPARE(after.tables.size(), before.tables.size());
            QVERIFY(after.tables == before.tables);
        }
    }

    // The start-up configuration is one of the signed-in user's projects,
    // never another account's.
    void startUpConfigurationIsTheUsersOwn()
    {
        DraftsStore s(account("acc-b"));
        putOwnerRecords(s, "acc-a");
        putOwnerRecords(s, QString());
        QCOMPARE(s.get<LoadProjectConfig>().call(), std::nullopt);
        putOwnerRecords(s, "acc-b");
        QCOMPARE(s.get<LoadProjectConfig>().call().value_or(ProjectConfig{}).projectId,
                 QStringLiteral("acc-b-live"));

        DraftsStore offline;
        putOwnerRecords(offline, "acc-a");
        QCOMPARE(offline.get<LoadProjectConfig>().call(), std::nullopt);
        offline.db().exec(QStringLiteral("UPDATE project_config SET user_id = 'offline-user'"));
        QCOMPARE(offline.get<LoadProjectConfig>().call().value_or(ProjectConfig{}).projectId,
                 QStringLiteral("acc-a-live"));
    }
};

QTEST_GUILESS_MAIN(TestOwnerChecks)
#include "tst_owner_checks.moc"
