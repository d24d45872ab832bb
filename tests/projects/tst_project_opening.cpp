/*
 * Runs openProjectInSavedStep against a rig and checks where it leads: the workspace, the data
 * form, a sign-in question or nowhere. Status decides first, then the last step, and the row count
 * is asked for only when those two leave the choice open. A case starts the call with test::start,
 * settles the rig, then compares the navigator, the openings the rig recorded and the stored
 * project. The call stays pending while the page it opened is on the navigator, so a case has to
 * remove that page before it can expect the call to finish.
 */
#include "core/auth/auth_types.h"
#include "projects/project_opening.h"
#include "projects/workspace_screen.h"
#include "store/lists_wiring.h"
#include "store/rows/rows_wiring.h"
#include "store/project/project_config_notifier.h"
#include "store/project/project_config_repository.h"
#include "tests/projects/projects_test_rig.h"

#include <QtTest>
#include <stdexcept>

using namespace qd;
using test::ProjectsRig;
using Close = ProjectsRig::Close;

// QTest columns carry their values through the meta-type system, so the types used in the tables
// are declared here, at global scope, because the macro cannot be expanded inside a namespace.
Q_DECLARE_METATYPE(qd::ConfigStatus)
Q_DECLARE_METATYPE(qd::AuthStatus)
Q_DECLARE_METATYPE(qd::ProjectTab)
Q_DECLARE_METATYPE(std::optional<qd::AppUser>)

namespace {

// The real service, with a row count the test scripts: a number, or a
// failure when none is set.
class CountingDraftService final : public ConfigDraftService {
public:
    using ConfigDraftService::ConfigDraftService;
    // Empty at first, so a case that asks for a count without setting a number gets the failure,
    // not zero.
    std::optional<int> rows;
    int asked = 0;
    int countProjectRows(const QString&) override
    {
        // Counted before the possible throw, so a failed count also shows up as asked once.
        ++asked;
        if (!rows)
            throw StorageException(QStringLiteral("Failed to count rows"), QStringLiteral("disk I/O error"));
        return *rows;
    }
};

// Puts the counting service in the container in place of the one there and returns the same
// object, so a case can still change rows or read asked later. Call it before the opening starts,
// since the opening takes its service from the container.
std::shared_ptr<CountingDraftService> installCountingService(ProjectsRig& rig)
{
    AppContainer& c = rig.container;
    auto service = std::make_shared<CountingDraftService>(
        QString(), c.get<ConfigDraftsRepository>(), c.get<ProjectConfigRepository>(),
        [] { return CurrencyType::eur; }, c.get<Clock>());
    // The container owns a heap-held shared_ptr, not the service itself; the copy inside it shares
    // ownership with the pointer returned to the test.
    c.set<std::shared_ptr<ConfigDraftService>>(std::make_unique<std::shared_ptr<ConfigDraftService>>(service));
    return service;
}

// The defaults describe a project that nothing but its row count can place: pending, still at
// "config" and without an owner, so no sign-in is needed.
ConfigDraft project(const QString& id, ConfigStatus status = ConfigStatus::pending,
                    const QString& lastStep = QStringLiteral("config"), const QString& owner = {})
{
    ConfigDraft d;
    d.draftId = id;
    d.userId = owner;
    d.status = status;
    d.lastStep = lastStep;
    d.clientName = QStringLiteral("Client ") + id;
    d.city = QStringLiteral("Lomé");
    d.createdAt = QDateTime(QDate(2025, 1, 2), QTime(9, 0));
    d.updatedAt = d.createdAt;
    return d;
}

AuthState authState(AuthStatus status, std::optional<AppUser> user)
{
    AuthState s;
    s.status = status;
    s.user = std::move(user);
    return s;
}

} // namespace

// QTest runs each slot as a case and, where a slot with the same name plus _data exists, once for
// each row of that table. Cases build their own rig, so no navigator, dialog or stored project
// carries over between rows.
class TestProjectOpening : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Signed in and locked are separate expectations: the first depends on the auth state alone,
    // the second also on who owns the project.
    void ownership_data()
    {
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<std::optional<AppUser>>("user");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("lockedOwners"); // of '', "offline-user", "acc-1"
        const std::optional<AppUser> none;
        const QStringList accountLocked{"acc-1"};
        QTest::newRow("signed out") << AuthStatus::unauthenticated << none << false << accountLocked;
        // A user is present, and even owns the acc-1 project, but the status is not authenticated
        // yet, so the project stays locked.
        QTest::newRow("loading") << AuthStatus::loading << std::optional(test::account("acc-1")) << false
                                 << accountLocked;
        QTest::newRow("offline user") << AuthStatus::authenticated << std::optional(offlineUser()) << false
                                      << accountLocked;
        // The lock asks whether an account is signed in, not which one: acc-2 is not asked to sign
        // in for a project of acc-1.
        QTest::newRow("an account") << AuthStatus::authenticated << std::optional(test::account("acc-2")) << true
                                    << QStringList{};
        QTest::newRow("the project's own account")
            << AuthStatus::authenticated << std::optional(test::account("acc-1")) << true << QStringList{};
        // With the authenticated status only the offline user counts as not signed in; a missing
        // user is not the offline user, so nothing is locked.
        QTest::newRow("authenticated without a user") << AuthStatus::authenticated << none << true
                                                      << QStringList{};
    }
    void ownership()
    {
        QFETCH(AuthStatus, status);
        QFETCH(std::optional<AppUser>, user);
        QFETCH(bool, signedIn);
        QFETCH(QStringList, lockedOwners);
        const AuthState auth = authState(status, user);
        QCOMPARE(isSignedInToAccount(auth), signedIn);
        // Projects with no owner or with the offline owner are local and stay open in every row;
        // only acc-1 can appear in the locked list.
        for (const QString& owner : {QString(), QStringLiteral("offline-user"), QStringLiteral("acc-1")})
            QCOMPARE(isLoginRequiredFor(auth, project("p", ConfigStatus::pending, "config", owner)),
                     lockedOwners.contains(owner));
    }

    // The rows follow the order of the decision. Completed and archived open read-only whatever
    // the step; a project at "metrics" opens for editing; the others depend on the count. The
    // countAsked column matters as much as the page, because it proves that the earlier rules end
    // the decision before storage is read.
    void decisionTable_data()
    {
        QTest::addColumn<ConfigStatus>("status");
        QTest::addColumn<QString>("lastStep");
        QTest::addColumn<int>("rows"); // -1: the count fails
        QTest::addColumn<bool>("countAsked");
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<ProjectTab>("section");
        QTest::addColumn<bool>("completed");
        const auto ws = ProjectTab::workspace;
        const auto co = ProjectTab::coordinates;
        QTest::newRow("completed, at set-up") << ConfigStatus::completed << "config" << 0 << false << true << true
                                              << ws << true;
        QTest::newRow("completed, at measurements")
            << ConfigStatus::completed << "metrics" << 4 << false << true << true << ws << true;
        // Archived differs from completed only in the last flag: both are read-only and land on
        // the workspace tab, but archived is not reported as completed.
        QTest::newRow("archived") << ConfigStatus::archived << "config" << 3 << false << true << true << ws << false;
        QTest::newRow("archived, count would fail")
            << ConfigStatus::archived << "metrics" << -1 << false << true << true << ws << false;
        QTest::newRow("pending at measurements") << ConfigStatus::pending << "metrics" << 0 << false << true
                                                 << false << ws << false;
        // A failing count would lead to the form, so reaching the workspace here shows that the
        // step alone decided.
        QTest::newRow("pending at measurements, count would fail")
            << ConfigStatus::pending << "metrics" << -1 << false << true << false << ws << false;
        // One row is the smallest count that leads to the workspace, and it opens at the
        // coordinates tab, unlike a project at "metrics", which opens at the workspace tab.
        QTest::newRow("pending with rows") << ConfigStatus::pending << "config" << 1 << true << true << false << co
                                           << false;
        QTest::newRow("active with rows") << ConfigStatus::active << "config" << 12 << true << true << false << co
                                          << false;
        // An empty step is handled like "config": anything that is not "metrics" falls through to
        // the count.
        QTest::newRow("variant with rows, odd step")
            << ConfigStatus::variant << "" << 2 << true << true << false << co << false;
        QTest::newRow("pending without rows") << ConfigStatus::pending << "config" << 0 << true << false << false
                                              << co << false;
        // A failed count has the same outcome as zero rows: the form opens and the user sees no
        // error.
        QTest::newRow("pending, the count fails")
            << ConfigStatus::pending << "config" << -1 << true << false << false << co << false;
    }
    void decisionTable()
    {
        QFETCH(ConfigStatus, status);
        QFETCH(QString, lastStep);
        QFETCH(int, rows);
        QFETCH(bool, countAsked);
        QFETCH(bool, workspace);
        QFETCH(bool, readOnly);
        QFETCH(ProjectTab, section);
        QFETCH(bool, completed);
        ProjectsRig rig;
        auto service = installCountingService(rig);
        // For -1 the optional stays empty, which makes countProjectRows throw.
        if (rows >= 0)
            service->rows = rows;
        const ConfigDraft draft = project("p1", status, lastStep);

        auto out = test::start(openProjectInSavedStep(rig.screen, rig.container, draft));
        rig.settle();
        // One call at most, even when it fails: the opening does not retry the count.
        QCOMPARE(service->asked, countAsked ? 1 : 0);
        QVERIFY(!rig.dialog());
        // Depth 1 is the screen the opening started from, so 2 means exactly one page was pushed.
        QCOMPARE(rig.navigator->depth(), 2);
        const ProjectConfigNotifier& open = rig.get<ProjectConfigNotifier>();
        if (workspace) {
            QCOMPARE(rig.navigator->topPage()->objectName(), QStringLiteral("workspacePage"));
            // The one-element list also proves that the workspace was opened only once. The outer
            // parentheses keep the commas in the braces from splitting the macro's arguments.
            QCOMPARE(rig.workspacesOpened, (QList<WorkspaceOpening>{{readOnly, section, completed}}));
            QVERIFY(rig.formsOpened.isEmpty());
            // The project became the open project, stored, before its page.
            QCOMPARE(open.state().config.projectId, QStringLiteral("p1"));
            // Read back through the repository, because the notifier's state alone would not show
            // that the project was written.
            QCOMPARE(rig.get<ProjectConfigRepository>().load(QString())->projectId, QStringLiteral("p1"));
        } else {
            QCOMPARE(rig.navigator->topPage()->objectName(), QStringLiteral("dataFormPage"));
            QCOMPARE(rig.formsOpened, QStringList{"p1"});
            QVERIFY(rig.workspacesOpened.isEmpty());
            // The form path leaves the open project alone: nothing is set in the notifier and no
            // row is written to project_config.
            QVERIFY(!open.explicitlySet());
            QCOMPARE(rig.count("project_config"), 0);
        }
        // The call lasts as long as the opened page.
        QVERIFY(!out->finished);
        rig.navigator->pop();
        QTRY_VERIFY(out->finished);
        QVERIFY(out->ok());
        // Holds for the rows with a failing count too, where the error is swallowed on the way to
        // the form.
        QCOMPARE(rig.snackText(), QString());
    }

    // The workspace must never open on the project that was open before.
    void failingSaveStopsTheOpening()
    {
        ProjectsRig rig;
        auto service = installCountingService(rig);
        // Needed for p3, which is at "config": with 5 rows it takes the workspace path and so has
        // to be saved. With no rows it would open the form and never meet the failing write.
        service->rows = 5;
        // Saved before writes start to fail, so there is an earlier project the workspace could
        // wrongly open on.
        rig.get<ProjectConfigNotifier>().save(ProjectConfig::fromDraft(project("before")));
        rig.failWritesTo(QStringLiteral("project_config"));

        // One project for each way into the workspace: by step, by status and by row count. All
        // three have to save first.
        for (const ConfigDraft& draft : {project("p1", ConfigStatus::pending, "metrics"),
                                         project("p2", ConfigStatus::completed), project("p3")}) {
            auto out = test::start(openProjectInSavedStep(rig.screen, rig.container, draft));
            rig.settle();
            QVERIFY(out->finished);
            // The storage error is reported in the snack bar and does not leave the call, so the
            // call ends normally.
            QVERIFY(out->ok());
            QCOMPARE(rig.navigator->depth(), 1);
            QVERIFY(rig.workspacesOpened.isEmpty());
            QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
            QCOMPARE(rig.snack()->background().rgba(), 0xFFD32F2Fu);
            QCOMPARE(rig.snack()->durationMs(), 6000);
            // Dismissed so that the next pass reads its own message and not this one.
            rig.snack()->dismiss();
            rig.settle();
        }
        // Once it can be stored again the project opens.
        rig.allowWritesTo(QStringLiteral("project_config"));
        auto out = test::start(openProjectInSavedStep(rig.screen, rig.container, project("p1")));
        rig.settle();
        QCOMPARE(rig.navigator->topPage()->objectName(), QStringLiteral("workspacePage"));
        QCOMPARE(rig.get<ProjectConfigNotifier>().state().config.projectId, QStringLiteral("p1"));
    }

    // Three ways to decline and one to accept; button is used only when the dialog is closed by a
    // press.
    void accountProjectAsksToSignIn_data()
    {
        QTest::addColumn<Close>("how");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("loginShown");
        QTest::newRow("dismissed") << Close::outside << "" << false;
        QTest::newRow("Esc") << Close::escape << "" << false;
        QTest::newRow("cancel") << Close::press << "dialogCancel" << false;
        QTest::newRow("sign in") << Close::press << "dialogConfirm" << true;
    }
    void accountProjectAsksToSignIn()
    {
        QFETCH(Close, how);
        QFETCH(QString, button);
        QFETCH(bool, loginShown);
        // The offline user is authenticated but has no account, so a project owned by acc-1 raises
        // the question.
        ProjectsRig rig(offlineUser());
        auto service = installCountingService(rig);
        service->rows = 3;
        auto out = test::start(openProjectInSavedStep(rig.screen, rig.container,
                                                      project("acc", ConfigStatus::pending, "metrics", "acc-1")));
        rig.settle();
        QVERIFY(rig.dialog());
        QVERIFY(rig.dialog()->findChild<QLabel*>("dialogIcon"));
        QVERIFY(!out->finished);
        rig.closeDialog(how, button);
        // Completes as soon as the question is closed, login screen or not.
        QTRY_VERIFY(out->finished);
        QCOMPARE(rig.loginPagesBuilt, loginShown ? 1 : 0);
        // The login page is pushed above the starting screen, but unlike a project page it does
        // not keep the call pending.
        QCOMPARE(rig.navigator->depth(), loginShown ? 2 : 1);
        if (loginShown)
            QCOMPARE(rig.navigator->topPage()->objectName(), QStringLiteral("loginPage"));
        // The project itself stays unopened.
        QCOMPARE(service->asked, 0);
        QVERIFY(rig.workspacesOpened.isEmpty() && rig.formsOpened.isEmpty());
        QVERIFY(!rig.get<ProjectConfigNotifier>().explicitlySet());
    }

    // No counting service is installed, since "metrics" and completed are both decided without a
    // count.
    void offlineProjectsOpenWithoutQuestion()
    {
        ProjectsRig rig(offlineUser());
        for (const QString& owner : {QString(), QStringLiteral("offline-user")}) {
            auto out = test::start(openProjectInSavedStep(
                rig.screen, rig.container, project("p-" + owner, ConfigStatus::pending, "metrics", owner)));
            rig.settle();
            QVERIFY(!rig.dialog());
            QCOMPARE(rig.navigator->topPage()->objectName(), QStringLiteral("workspacePage"));
            // Back to depth 1, so the next owner starts from the same screen and this call can
            // end.
            rig.navigator->pop();
            QTRY_VERIFY(out->finished);
        }
        // Signed in to the project's account: no question either.
        ProjectsRig signedIn(test::account("acc-1"));
        auto out = test::start(openProjectInSavedStep(signedIn.screen, signedIn.container,
                                                      project("a", ConfigStatus::completed, "metrics", "acc-1")));
        signedIn.settle();
        QVERIFY(!signedIn.dialog());
        QCOMPARE(signedIn.navigator->topPage()->objectName(), QStringLiteral("workspacePage"));
    }

    void screenGoneDuringTheQuestion()
    {
        ProjectsRig rig;
        auto out = test::start(
            openProjectInSavedStep(rig.screen, rig.container, project("acc", ConfigStatus::pending, "config", "x")));
        rig.settle();
        QVERIFY(rig.dialog());
        // The dialog outlives the screen, so the question can still be answered after its caller
        // is gone.
        delete rig.screen.data();
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_VERIFY(out->finished);
        // The answer was to sign in, yet no login page is built, because there is no screen left
        // to open it from.
        QCOMPARE(rig.loginPagesBuilt, 0);

        // Started for a screen that is already gone: nothing at all.
        auto late = test::start(openProjectInSavedStep(nullptr, rig.container, project("p", ConfigStatus::completed)));
        // Checked without settling the rig: with a null screen the call returns before its first
        // wait. A completed project would otherwise open a workspace at once.
        QVERIFY(late->finished);
        QVERIFY(rig.workspacesOpened.isEmpty());
    }

    // The workspace's return home removes every page: the wait ends too.
    void waitEndsWhenEveryPageIsRemoved()
    {
        ProjectsRig rig;
        auto out = test::start(
            openProjectInSavedStep(rig.screen, rig.container, project("p", ConfigStatus::pending, "metrics")));
        rig.settle();
        QCOMPARE(rig.navigator->depth(), 2);
        // This removes the starting screen as well as the workspace, so the pending call has to
        // end without touching the screen, which is null by the last check.
        rig.navigator->pushAndRemoveAll(ui::AppPageRoute{[] { return new QWidget; }});
        rig.settle();
        QTRY_VERIFY(out->finished);
        QVERIFY(out->ok());
        QVERIFY(!rig.screen);
    }

    // The registered pages open the workspace with what the opening
    // computed, on the project it made the open one.
    void registeredWorkspace()
    {
        ProjectsRig rig;
        registerRowsStore(rig.container);
        registerListsAndBillingStore(rig.container);
        registerProjectPages(rig.container, [] { return new QWidget; }, [] { return new QWidget; });
        // Done after the registration and before the opening; from here on the opened page is
        // expected to be a real ProjectWorkspaceScreen, which the cast below checks.
        rig.container.remove<ProjectPages>();
        auto out = test::start(
            openProjectInSavedStep(rig.screen, rig.container, project("p9", ConfigStatus::completed, "config")));
        rig.settle();
        auto* page = qobject_cast<ProjectWorkspaceScreen*>(rig.navigator->topPage());
        QVERIFY(page);
        // The same values as the first row of the decision table: read-only, workspace tab,
        // completed.
        QCOMPARE(page->opening(), (WorkspaceOpening{true, ProjectTab::workspace, true}));
        QCOMPARE(rig.get<ProjectConfigNotifier>().state().config.projectId, QStringLiteral("p9"));
        // The page may be destroyed by this click, so everything read from it is read before.
        QTest::mouseClick(page->findChild<QAbstractButton*>("workspaceHome"), Qt::LeftButton);
        QTRY_VERIFY(out->finished);
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included at the end,
// after the class.
QTEST_MAIN(TestProjectOpening)
#include "tst_project_opening.moc"
