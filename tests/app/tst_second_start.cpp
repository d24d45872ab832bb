// A second start of the application on the data folder of a running one,
// each a process of its own. The start finishes what an open killed before
// its commit left, and leaves alone what a running one is doing; a row one
// of them stores shows in the other when it opens the project again. The
// other instance is this test program started again with a child argument.

#include "app/composition.h"
#include "app/pages.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "core/platform/secret_store.h"
#include "core/translations.h"
#include "core/ui/snack.h"
#include "core/ui/navigator.h"
#include "core/ui/page_route.h"
#include "documents/project_file_actions.h"
#include "projects/home_screen_parts.h"
#include "store/app_database.h"
#include "store/drafts/config_draft_service.h"
#include "store/drafts/config_drafts_repository.h"
#include "store/photos/signatures.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/records/project_config.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_repository.h"
#include "tests/support/child_lines.h"
#include "tests/core/auth_test_helpers.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <cstdio>

using namespace qd;

namespace {

// The container as the application composes it, on the data folder under
// root.
std::unique_ptr<AppContainer> composed(const QString& root)
{
    auto c = std::make_unique<AppContainer>();
    composeContainer(*c);
    c->set<KnownFolders>(std::make_unique<FixedKnownFolders>(root + QStringLiteral("/Documents"),
                                                             root + QStringLiteral("/Downloads"),
                                                             root + QStringLiteral("/AppData")));
    c->set<SecretStore>(std::make_unique<MemorySecretStore>());
    return c;
}

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The child: a start on the data folder, then an open of the file; says
// "imported", or what the open showed instead.
int childOpen(const QString& root, const QString& file)
{
    auto c = composed(root);
    finishInterruptedWork(*c);
    QWidget window;
    window.resize(800, 600);
    window.show();
    const auto out = test::await(openProjectFile(&window, *c, file));
    const ui::SnackBar* bar = ui::currentSnackBar(&window);
    const QString message = bar ? bar->text() : QString();
    const bool imported = out.ok() && *out.value
        && message == c->get<TranslationsProvider>().state().tr(QStringLiteral("projectFileImported"));
    say(imported ? QStringLiteral("imported") : QStringLiteral("not imported: ") + message);
    return 0;
}

// The child: a start on the data folder, the project opened, one row added
// in it; says "added".
int childAddRow(const QString& root, const QString& projectId)
{
    auto c = composed(root);
    finishInterruptedWork(*c);
    ProjectConfig project = ProjectConfig::empty(c->get<Clock>());
    project.projectId = projectId;
    c->get<ProjectConfigNotifier>().save(project);
    auto& rows = c->get<ComputationRowsNotifier>();
    QDeadlineTimer deadline(30000);
    while (rows.state().rows.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qsizetype before = rows.state().rows.size();
    rows.addRow({.basic = {.description = QStringLiteral("Ajout du second")}});
    say(rows.state().rows.size() == before + 1 && !rows.state().error ? QStringLiteral("added")
                                                                        : QStringLiteral("not added"));
    return 0;
}

QStringList idsOf(const QList<ComputationRow>& rows)
{
    QStringList ids;
    for (const ComputationRow& row : rows)
        ids << row.id;
    return ids;
}

// The first recent project's card on the home page shown, once listed.
QAbstractButton* firstRecentCard(ui::Navigator& nav)
{
    QWidget* home = nav.topPage();
    if (!home || home->objectName() != QLatin1String("homeScreen"))
        return nullptr;
    const QList<RecentProjectCard*> cards = home->findChildren<RecentProjectCard*>();
    return cards.isEmpty() ? nullptr : cards.first();
}

} // namespace

class TestSecondStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first instance's open waits to commit, its signature files
    // written under their pending name, while this process starts on the
    // same data folder. This start's connection reads from before the
    // commit, so it sees the store without the project, exactly as a start
    // that came just before the commit would. While the first runs, its
    // files are left alone and the project gets both signatures; once it
    // was killed, the start removes them.
    void secondStartDuringAnOpen_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("the first still opening") << false;
        QTest::newRow("the first killed while opening") << true;
    }
    void secondStartDuringAnOpen()
    {
        QFETCH(bool, killed);
        QTemporaryDir root;
        QFile fixture(test::fixturePath(QStringLiteral("project_files/full.qrdevis")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray content = fixture.readAll();
        const QString file = root.filePath(QStringLiteral("full.qrdevis"));
        {
            QFile copy(file);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            QCOMPARE(copy.write(content), content.size());
        }
        auto c = composed(root.path());
        const QString folder = signaturesFolder(c->get<KnownFolders>());
        sql::Database& db = c->get<AppDatabase>().database();
        db.exec(QStringLiteral("BEGIN"));
        db.queryValue(QStringLiteral("SELECT COUNT(*) FROM config_drafts"));

        QProcess first;
        first.setProgram(QCoreApplication::applicationFilePath());
        first.setArguments({QStringLiteral("--child-open"), root.path(), file});
        first.setProcessChannelMode(QProcess::SeparateChannels);
        first.start();
        QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
        const QStringList pending{QStringLiteral("*.pending")};
        QDeadlineTimer deadline(60000);
        while (QDir(folder).entryList(pending, QDir::Files).size() < 2 && !deadline.hasExpired()
               && first.state() == QProcess::Running)
            QThread::msleep(2);
        QCOMPARE(QDir(folder).entryList(pending, QDir::Files).size(), 2);
        if (killed) {
            first.kill();
            QVERIFY(first.waitForFinished());
        }
        // Its mark as old as a long-running instance's: age alone frees none.
        const QDir instances(root.filePath(QStringLiteral("AppData/Quorel Software/Data/instances")));
        const QStringList marks = instances.entryList({QStringLiteral("*.lock")}, QDir::Files);
        QCOMPARE(marks.size(), 1);
        {
            QFile mark(instances.filePath(marks.first()));
            QVERIFY(mark.open(QIODevice::ReadWrite));
            QVERIFY(mark.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        }

        finishInterruptedWork(*c);
        const QStringList afterStart = QDir(folder).entryList(QDir::Files);
        db.exec(QStringLiteral("COMMIT"));
        if (killed) {
            QCOMPARE(afterStart, QStringList());
            QCOMPARE(db.queryValue(QStringLiteral("SELECT COUNT(*) FROM config_drafts")), sql::Value(0));
            return;
        }
        QCOMPARE(afterStart.size(), 2);
        QVERIFY(test::waitForLine(first, "imported"));
        QVERIFY(first.waitForFinished());
        QCOMPARE(first.exitCode(), 0);
        const QString id = *db.queryValue(QStringLiteral("SELECT draft_id FROM config_drafts")).text();
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{id + QStringLiteral("_client.img"), id + QStringLiteral("_technician.img")}));
        QCOMPARE(readSignatureImage(c->get<KnownFolders>(), id, SignatureRole::client),
                 QByteArray::fromBase64("/9j/4GpwZWctY2xpZW50"));
        QCOMPARE(readSignatureImage(c->get<KnownFolders>(), id, SignatureRole::technician),
                 QByteArray::fromBase64("iVBORw0KGgp0ZWNo"));
    }

    // Two windows on one data folder: the first shows the project, adds a
    // row of its own and goes home; the second starts, opens the same
    // project and adds a row. When the first opens the project again from
    // home, it shows the second's row, and its undo (whose last list
    // predates that row) takes nothing back. Before, the first went on
    // showing its own rows, the second's missing though stored.
    void rowOfASecondInstanceShowsWhenOpenedAgain()
    {
        ui::setAnimationSpeedFactor(0.0);
        QTemporaryDir root;
        auto c = composed(root.path());
        ConfigDraft draft = newConfigDraft(QStringLiteral("shared-project"), currentUserIdForStore(*c),
                                           CurrencyType::eur, c->get<Clock>().now());
        draft.clientName = QStringLiteral("Dupont");
        draft.lastStep = QStringLiteral("metrics");
        QVERIFY(c->get<ConfigDraftsRepository>().saveDraft(draft));
        ComputationRow first;
        first.id = QStringLiteral("first-row");
        first.projectId = draft.draftId;
        first.orderNumber = 1;
        first.description = QStringLiteral("Dalle");
        c->get<ComputationRowsRepository>().insert(first);

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* nav = new ui::Navigator(&window);
        layout->addWidget(nav);
        window.resize(1280, 720);
        window.show();
        nav->push(ui::fadeThroughRoute(homePageBuilder(*c)));
        const auto openFromHome = [&] {
            QAbstractButton* card = nullptr;
            QTRY_VERIFY((card = firstRecentCard(*nav)));
            card->click();
            QTRY_COMPARE(nav->topPage()->objectName(), QStringLiteral("projectWorkspacePage"));
        };
        openFromHome();
        auto& rows = c->get<ComputationRowsNotifier>();
        QTRY_COMPARE(idsOf(rows.state().rows), QStringList{first.id});
        rows.addRow({.basic = {.description = QStringLiteral("Ajout du premier")}});
        QCOMPARE(rows.state().rows.size(), 2);
        const QStringList ownRows = idsOf(rows.state().rows);
        auto* home = nav->topPage()->findChild<QAbstractButton*>(QStringLiteral("workspaceHome"));
        QVERIFY(home);
        home->click();
        QTRY_VERIFY(firstRecentCard(*nav));

        QProcess second;
        second.setProgram(QCoreApplication::applicationFilePath());
        second.setArguments({QStringLiteral("--child-add-row"), root.path(), draft.draftId});
        second.start();
        QVERIFY2(second.waitForStarted(), qPrintable(second.errorString()));
        QVERIFY(test::waitForLine(second, "added"));
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.exitCode(), 0);
        sql::Database& db = c->get<AppDatabase>().database();
        const std::optional<QString> added = db.queryValue(
            QStringLiteral("SELECT row_id FROM computation_rows WHERE description = ? AND is_deleted = 0"),
            {QStringLiteral("Ajout du second")}).text();
        QVERIFY(added);
        const QStringList stored = ownRows + QStringList{*added};

        openFromHome();
        QTRY_COMPARE(idsOf(rows.state().rows), stored);
        rows.undo();
        QCOMPARE(idsOf(rows.state().rows), stored);
        const auto live = db.query(QStringLiteral("SELECT row_id FROM computation_rows WHERE project_id = ? "
                                                  "AND is_deleted = 0 ORDER BY order_number"),
                                   {draft.draftId});
        QStringList liveIds;
        for (const sql::Row& row : live)
            liveIds << *row.value(QStringLiteral("row_id")).text();
        QCOMPARE(liveIds, stored);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 3 && QByteArray(argv[1]) == "--child-open") {
        // Named as the application names itself, not as its program file.
        QApplication::setApplicationName(QStringLiteral("Quorel Devis"));
        return childOpen(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc > 3 && QByteArray(argv[1]) == "--child-add-row") {
        QApplication::setApplicationName(QStringLiteral("Quorel Devis"));
        return childAddRow(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    TestSecondStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_second_start.moc"
