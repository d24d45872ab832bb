/*
 * Checks that the store's container entries are built on demand, share one database and follow the
 * signed-in user. Each test makes its own StoreContainer, changes the user through its fake
 * authentication service and looks at what the container then hands out. TestProjectFiles serves
 * as the user-bound entry: its userId and the owner in the rows it writes tell which user it was
 * built for. A test that uses it calls registerProjectFiles before the first projectFiles.
 */
#include "core/auth/auth_notifier.h"
#include "store/current_project.h"
#include "store/interfaces/project_file_repository.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/pricing/project_pricing_repository.h"
#include "store/project/project_config_notifier.h"
#include "store/project/project_config_repository.h"
#include "store/project/user_scope.h"
#include "tests/store/tst_wiring_support.h"

#include <QSignalSpy>
#include <QtTest>

using namespace qd;
using qd::test::account;
using qd::test::settle;
using qd::test::StoreContainer;

// Lets QVariant carry the optional user, which addColumn and QFETCH in userIdAsStoresSeeIt rely
// on. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<qd::AppUser>)

namespace {

// Files each "imported" project under the repository's user, which is all
// these tests need of a project-file store.
class TestProjectFiles final : public ProjectFileRepository {
public:
    using ProjectFileRepository::ProjectFileRepository;

    QString buildProjectFileJson(const QString&) override { throw std::logic_error("not used here"); }
    // Opens no file: it inserts a row with the given id, owned by userId(), and returns that same
    // id. A second import of one id into the same database is not expected by these tests.
    QString importProjectFile(const QString& draftId) override
    {
        database().database().exec("INSERT INTO config_drafts (draft_id, user_id, created_at, updated_at) "
                                   "VALUES (?, ?, '', '')",
                                   {draftId, userId()});
        return draftId;
    }
    void copyProjectContent(const QString&, const QString&) override
    {
        throw std::logic_error("not used here");
    }
};

void registerProjectFiles(StoreContainer& s)
{
    // The user id is handed to the factory and fixed in the object it makes, so another user means
    // another object and not a change to this one.
    registerUserScoped<ProjectFileRepository>(s.container, [](AppContainer& c, const QString& userId) {
        return std::make_shared<TestProjectFiles>(c.get<AppDatabase>(), userId);
    });
}

// Asks the container again on each call, so it gives the current user's object. A caller that
// keeps the returned pointer keeps that object alive across a change of user.
std::shared_ptr<ProjectFileRepository> projectFiles(StoreContainer& s)
{
    return userScoped<ProjectFileRepository>(s.container);
}

// The fallback text keeps a missing row apart from a row whose owner is '', the value written when
// nobody is signed in.
QString ownerOf(StoreContainer& s, const QString& draftId)
{
    return s.db()
        .queryValue("SELECT user_id FROM config_drafts WHERE draft_id = ?", {draftId})
        .text()
        .value_or("<no row>");
}

} // namespace

class TestWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Registering must build nothing: the authentication service may only be
    // built once the hosted backend had its chance to start.
    void registrationBuildsNothing()
    {
        // has() is expected to be false although the constructor has registered these entries: it
        // tells what has been built, not what could be.
        StoreContainer s;
        QVERIFY(!s.container.has<AuthNotifier>());
        QVERIFY(!s.container.has<AppDatabase>());
        QVERIFY(!s.container.has<ProjectConfigNotifier>());
        QVERIFY(!s.container.has<UserScopedEntries>());
    }

    void entriesShareOneDatabase()
    {
        StoreContainer s;
        registerProjectFiles(s);
        QCOMPARE(s.get<ProjectConfigRepository>().load(QString()), std::nullopt);
        s.get<ProjectPricingRepository>().save({"p", 1, 2});
        auto files = projectFiles(s);

        // The counter goes up inside the database factory, so 1 means that both repositories and
        // the project files were served by a single run of it.
        QCOMPARE(s.databasesBuilt, 1);
        QCOMPARE(&files->database(), &s.get<AppDatabase>());
        // Reading through LoadProjectPricing what the repository saved shows that the two work on
        // the same data.
        QCOMPARE(s.get<LoadProjectPricing>().call("p"), (ProjectPricing{"p", 1, 2}));
    }

    void userIdAsStoresSeeIt_data()
    {
        QTest::addColumn<std::optional<AppUser>>("user");
        QTest::addColumn<QString>("expected");
        QTest::newRow("signed out") << std::optional<AppUser>() << "";
        QTest::newRow("offline user") << std::optional(offlineUser()) << "offline-user";
        QTest::newRow("account") << std::optional(account("acc-1")) << "acc-1";
    }
    void userIdAsStoresSeeIt()
    {
        QFETCH(std::optional<AppUser>, user);
        QFETCH(QString, expected);
        StoreContainer s(user);
        registerProjectFiles(s);

        // QString treats null and empty as equal, so for the signed-out user these three
        // comparisons cannot tell them apart. The stored value checked at the end can.
        QCOMPARE(currentUserIdForStore(s.container), expected);
        QCOMPARE(projectFiles(s)->userId(), expected);
        QCOMPARE(s.get<UserScopedEntries>().userId(), expected);
        // The owner written is that text ('' rather than NULL when signed out).
        projectFiles(s)->importProjectFile("d1");
        QCOMPARE(s.db().queryValue("SELECT user_id FROM config_drafts WHERE draft_id = 'd1'"),
                 sql::Value(expected));
    }

    void userChangeRebuildsUserBoundEntries()
    {
        StoreContainer s(offlineUser());
        registerProjectFiles(s);
        // The references are kept so that their addresses can be compared after the user has
        // changed.
        auto& config = s.get<ProjectConfigNotifier>();
        auto& pricing = s.get<ProjectPricingNotifier>();
        settle();
        // Holding this pointer keeps the old object alive, so the new one cannot get the same
        // address and the inequality below is meaningful.
        const auto offlineFiles = projectFiles(s);
        offlineFiles->importProjectFile("offline-1");
        auto& scope = s.get<UserScopedEntries>();
        QSignalSpy changes(&scope, &UserScopedEntries::userIdChanged);
        // Whoever hears of the change already reads the new user's entry.
        QString seenInSlot;
        // The slot runs directly inside the emit, so an entry replaced only after the signal would
        // show up here as "offline-user".
        connect(&scope, &UserScopedEntries::userIdChanged, this,
                [&] { seenInSlot = projectFiles(s)->userId(); });

        // No events are processed between this call and the checks, so the whole switch has to be
        // finished when setUser returns.
        s.auth->setUser(account("acc-1"));

        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("acc-1"));
        QCOMPARE(seenInSlot, QStringLiteral("acc-1"));
        const auto accountFiles = projectFiles(s);
        QVERIFY(accountFiles != offlineFiles);
        QCOMPARE(accountFiles->userId(), QStringLiteral("acc-1"));
        // Work that kept the old object can finish with it.
        QCOMPARE(offlineFiles->userId(), QStringLiteral("offline-user"));
        accountFiles->importProjectFile("account-1");
        QCOMPARE(ownerOf(s, "account-1"), QStringLiteral("acc-1"));
        QCOMPARE(ownerOf(s, "offline-1"), QStringLiteral("offline-user"));
        // What does not depend on the user stays.
        QCOMPARE(&s.get<ProjectConfigNotifier>(), &config);
        QCOMPARE(&s.get<ProjectPricingNotifier>(), &pricing);

        // Signing out counts as a change as well: the id goes from "acc-1" to empty.
        s.auth->setUser(std::nullopt);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(projectFiles(s)->userId(), QString());
    }

    void sameUserAgainRebuildsNothing()
    {
        StoreContainer s(account("acc-1"));
        registerProjectFiles(s);
        const auto files = projectFiles(s);
        QSignalSpy changes(&s.get<UserScopedEntries>(), &UserScopedEntries::userIdChanged);

        // The fake service emits userChanged even for an equal user, so the repeat has to be
        // filtered out between that signal and userIdChanged.
        s.auth->setUser(account("acc-1"));

        QCOMPARE(changes.count(), 0);
        // Compares the pointers, so this asks for the very same object and not for one with equal
        // contents.
        QCOMPARE(projectFiles(s), files);
    }
};

QTEST_MAIN(TestWiring)
#include "tst_wiring.moc"
