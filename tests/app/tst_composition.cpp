#include "app/composition.h"
#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "core/platform/secret_store.h"
#include "core/preferences.h"
#include "core/screens/login_screen.h"
#include "app/pages.h"
#include "boq/grid.h"
#include "boq/grid_hooks.h"
#include "boq/row_editor.h"
#include "documents/project_documents_service.h"
#include "projects/data_form.h"
#include "projects/home_screen.h"
#include "projects/project_pages.h"
#include "pricing/margin_tax_bar.h"
#include "pricing/pricing_holders.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/app_database.h"
#include "store/current_project.h"
#include "store/drafts/config_draft_service.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/recycle_bin/recycle_bin_repository.h"
#include "store/records/project_config.h"
#include "store/rows/computation_rows_notifier.h"
#include "tests/app/composed_container.h"
#include "tests/core/auth_test_helpers.h"
#include "tests/support/document_workers.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;

// The container exactly as the application composes it, with the data
// folder, the clock and the session store replaced.
class TestComposition : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    std::unique_ptr<AppContainer> compose()
    {
        return test::composedContainer(m_dir.path());
    }

private Q_SLOTS:
    void openingAProjectReachesEveryFollower()
    {
        auto c = compose();
        auto& config = c->get<ProjectConfigNotifier>();
        auto& projectId = c->get<CurrentProjectIdProvider>();
        auto& rows = c->get<ComputationRowsNotifier>();
        QSignalSpy idChanges(&projectId, &StateHolderBase::changed);

        ProjectConfig project = ProjectConfig::empty(c->get<Clock>());
        project.projectId = QStringLiteral("project-a");
        config.save(project);
        QCOMPARE(projectId.value(), QStringLiteral("project-a"));
        QCOMPARE(idChanges.count(), 1);

        // The rows holder follows: a row added now belongs to project A.
        QTRY_VERIFY(!rows.state().loading);
        rows.addRow({});
        QTRY_COMPARE(rows.state().rows.size(), 1);
        QCOMPARE(rows.state().rows.first().projectId, QStringLiteral("project-a"));

        // Saving the same project again wakes nothing that follows the id.
        config.save(project);
        QCOMPARE(idChanges.count(), 1);
        QCOMPARE(rows.state().rows.size(), 1);

        // The database file lives in the data folder under the roaming folder.
        QVERIFY(c->get<AppDatabase>().database().path().startsWith(m_dir.filePath("AppData")));
    }

    void totalsBarFollowsTheOpenProjectsRows()
    {
        auto c = compose();
        ProjectConfig project = ProjectConfig::empty(c->get<Clock>());
        project.projectId = QStringLiteral("project-t");
        project.currency = CurrencyType::usd;
        c->get<ProjectConfigNotifier>().save(project);
        auto& rows = c->get<ComputationRowsNotifier>();
        QTRY_VERIFY(!rows.state().loading);

        MarginTaxBar bar(*c);
        auto* total = bar.findChild<ShrinkToFitLabel*>(QStringLiteral("grandTotalAmount"));
        QCOMPARE(total->text(), QStringLiteral("0.00 USD"));

        // A row without measurements counts 1 under volume.
        rows.addRow({});
        QTRY_COMPARE(rows.state().rows.size(), 1);
        rows.updateRow(rows.state().rows.first().copyWith({.unitPrice = 12.5}));
        c->get<MarginPercentNotifier>().setMarginPercent(10);
        QCOMPARE(total->text(), QStringLiteral("13.75 USD"));

        // The display currency starts again with the next project.
        bar.selectDisplayCurrency(CurrencyType::eur);
        QVERIFY(c->get<DisplayCurrencyNotifier>().state().has_value());
        project.projectId = QStringLiteral("project-u");
        c->get<ProjectConfigNotifier>().save(project);
        QVERIFY(!c->get<DisplayCurrencyNotifier>().state().has_value());
    }

    void storeServicesFollowTheSignedInUser()
    {
        auto c = compose();
        // No backend in this build: the offline user is signed in.
        QCOMPARE(c->get<AuthNotifier>().state().status, AuthStatus::authenticated);
        QCOMPARE(currentUserIdForStore(*c), QStringLiteral("offline-user"));
        QCOMPARE(userScoped<ConfigDraftService>(*c)->userId(), QStringLiteral("offline-user"));
        QVERIFY(userScoped<RecycleBinRepository>(*c));
    }

    void openingAProjectCanBuildItsPages()
    {
        auto c = compose();
        const ProjectPages& pages = c->get<ProjectPages>();
        std::unique_ptr<QWidget> login(pages.login());
        QVERIFY(qobject_cast<LoginScreen*>(login.get()));
        std::unique_ptr<QWidget> workspace(pages.workspace({true, ProjectTab::workspace, false}));
        QVERIFY(workspace);
        // The workspace section is the grid, with the totals bar under it.
        auto* grid = workspace->findChild<ComputationGrid*>();
        QVERIFY(grid);
        QVERIFY(grid->findChild<MarginTaxBar*>());
        QVERIFY(dynamic_cast<DocumentsService*>(&c->get<ProjectDocuments>()));
        std::unique_ptr<QWidget> home(pages.home());
        QVERIFY(qobject_cast<HomeScreen*>(home.get()));
        ConfigDraft draft;
        draft.draftId = QStringLiteral("p1");
        draft.clientName = QStringLiteral("Awah");
        std::unique_ptr<QWidget> form(pages.dataForm(draft));
        auto* dataForm = qobject_cast<ProjectDataForm*>(form.get());
        QVERIFY(dataForm);
        QCOMPARE(dataForm->findChild<QLineEdit*>(QStringLiteral("clientNameField"))->text(), QStringLiteral("Awah"));
    }

    // A document made on a worker while the window, and the container with
    // it, go: it is still written into the export folder, chosen from the
    // user's folders as they were named when it started, and nothing asks
    // the container's folders once they have gone.
    void documentWrittenAfterTheContainerWent_data()
    {
        QTest::addColumn<bool>("workbook");
        QTest::newRow("quote PDF") << false;
        QTest::newRow("workbook") << true;
    }
    void documentWrittenAfterTheContainerWent()
    {
        QFETCH(bool, workbook);
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("Documents"))));
        auto watch = std::make_shared<test::FolderWatch>();
        auto c = compose();
        c->set<KnownFolders>(std::make_unique<test::WatchedFolders>(watch, root.path()));
        ProjectConfig project = ProjectConfig::empty(c->get<Clock>());
        project.projectId = QStringLiteral("project-d");
        project.clientName = QStringLiteral("Awa");
        c->get<ProjectConfigNotifier>().save(project);
        auto& rows = c->get<ComputationRowsNotifier>();
        QTRY_VERIFY(!rows.state().loading);
        rows.addRow({.basic = {.description = QStringLiteral("Enduit")}});
        rows.updateRow(rows.state().rows.first().copyWith({.unitPrice = 12.5}));

        auto done = std::make_shared<test::Outcome<test::Done>>();
        auto path = std::make_shared<test::Outcome<QString>>();
        {
            test::WorkerGate gate;
            if (workbook) {
                ExcelExportRequest request{c->get<ProjectConfigNotifier>().state().config, rows.state().rows,
                                           Translations(LanguageType::fr), 0, 0};
                test::detail::capture(gridCommandHooks(*c).exportExcelToFolder(nullptr, *c, request), path);
            } else {
                test::detail::capture(c->get<ProjectDocuments>().exportBillPdf(nullptr, *c), done);
            }
            c.reset();
            QVERIFY(watch->gone);
        }
        QTRY_VERIFY(workbook ? path->finished : done->finished);
        QCOMPARE(watch->askedAfterGone.load(), 0);
        QVERIFY(workbook ? path->ok() : done->ok());
        const QStringList written = QDir(root.filePath(QStringLiteral("Documents"))).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().endsWith(workbook ? QStringLiteral(".xlsx") : QStringLiteral(".pdf")));
    }

    // The gate's first page for a signed-in user is the home screen, which
    // loads from the composed store and reaches the pages it leads to.
    void theHomeScreenIsComposed()
    {
        auto c = compose();
        std::unique_ptr<QWidget> page(homePageBuilder(*c)());
        auto* home = qobject_cast<HomeScreen*>(page.get());
        QVERIFY(home);
        QTRY_VERIFY(!home->state().loading);
        QVERIFY(c->get<ExpiredPurgeFlag>().done);
        const HomePages& pages = c->get<HomePages>();
        for (const ui::PageBuilder& builder : {pages.settings, pages.history, pages.recycleBin, pages.dashboard}) {
            std::unique_ptr<QWidget> built(builder());
            QVERIFY(built);
        }
    }
};

QTEST_MAIN(TestComposition)
#include "tst_composition.moc"
