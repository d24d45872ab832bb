// A second start of the application while a first one opens a project
// file, each a process of its own on one data folder. The start finishes
// what an open killed before its commit left, and leaves alone what a
// running one is doing. The first instance is this test program started
// again with a child argument.

#include "app/composition.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "core/platform/secret_store.h"
#include "core/translations.h"
#include "core/ui/snack.h"
#include "documents/project_file_actions.h"
#include "store/app_database.h"
#include "store/photos/signatures.h"
#include "tests/support/child_lines.h"
#include "tests/core/auth_test_helpers.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 3 && QByteArray(argv[1]) == "--child-open") {
        // Named as the application names itself, not as its program file.
        QApplication::setApplicationName(QStringLiteral("Quorel Devis"));
        return childOpen(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    TestSecondStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_second_start.moc"
