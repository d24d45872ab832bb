// Two processes on one database file, and the move of a database left in
// Documents by a writer that was killed mid-transaction. The second process
// is this test program started again with a child argument.

#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "store/app_database.h"
#include "store/data_folder.h"
#include "store/drafts/config_draft_service.h"
#include "store/drafts/config_drafts_repository.h"
#include "store/sqlite/database.h"
#include "tests/support/child_lines.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

using namespace qd;

namespace {

const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);

// Writes a new project through the store, as the application does.
void saveProject(AppDatabase& app, const Clock& clock, const QString& id)
{
    SqliteConfigDraftsRepository drafts(app, clock);
    if (!drafts.saveDraft(newConfigDraft(id, QString(), CurrencyType::eur, clock.now())))
        throw std::runtime_error("the project was not stored");
}

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// --- the child's parts ---

// Holds a write transaction (with a project written in it) for `ms`.
int childHold(const QString& path, int ms)
{
    FakeClock clock(kNow);
    AppDatabase app([path] { return path; }, clock);
    sql::Database& db = app.database();
    sql::Transaction transaction(db);
    saveProject(app, clock, QStringLiteral("held-by-child"));
    say("holding");
    QThread::msleep(ulong(ms));
    transaction.commit();
    say("committed");
    return 0;
}

// Opens the database (schema check and repair included) and writes once.
int childWrite(const QString& path, const QString& id)
{
    FakeClock clock(kNow);
    AppDatabase app([path] { return path; }, clock);
    saveProject(app, clock, id);
    say("written");
    return 0;
}

// Commits kRows rows, then changes every one of them in a transaction that
// never ends. The page cache is far smaller than the changes, so SQLite
// spills changed pages into the file and keeps their committed form in the
// journal, until the parent kills the process.
constexpr int kRows = 2000;

int childDieMidWrite(const QString& path)
{
    std::unique_ptr<sql::Database> db = sql::Database::open(path);
    db->execScript(QStringLiteral("PRAGMA cache_size = 8;"
                                  "CREATE TABLE kept (id INTEGER PRIMARY KEY, payload TEXT NOT NULL)"));
    {
        sql::Transaction committed(*db);
        const QString payload = QStringLiteral("committed") + QString(500, QLatin1Char('x'));
        for (int i = 0; i < kRows; ++i)
            db->exec(QStringLiteral("INSERT INTO kept (payload) VALUES (?)"), {payload});
        committed.commit();
    }
    sql::Transaction transaction(*db);
    db->exec(QStringLiteral("UPDATE kept SET payload = 'changed' || substr(payload, 10)"));
    say("dirty");
    QThread::sleep(120);
    return 1;
}

int runChild(const QStringList& args)
{
    try {
        const QString mode = args.value(1);
        if (mode == QLatin1String("--child-hold"))
            return childHold(args.value(2), args.value(3).toInt());
        if (mode == QLatin1String("--child-write"))
            return childWrite(args.value(2), args.value(3));
        if (mode == QLatin1String("--child-die-mid-write"))
            return childDieMidWrite(args.value(2));
    } catch (const std::exception& e) {
        std::fprintf(stdout, "failed: %s\n", e.what());
        std::fflush(stdout);
        return 2;
    }
    return 3;
}

// --- the parent's helpers ---


void startChild(QProcess& process, const QStringList& args)
{
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
}

QStringList projectIds(sql::Database& db)
{
    QStringList ids;
    for (const sql::Row& row : db.query(QStringLiteral("SELECT draft_id FROM config_drafts ORDER BY draft_id")))
        ids << row.value(QStringLiteral("draft_id")).text().value_or(QString());
    return ids;
}

std::unique_ptr<sql::Database> readable(const QString& path)
{
    std::unique_ptr<sql::Database> db = sql::Database::open(path);
    return db;
}

} // namespace

class TestStoreProcesses : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The other process holds a write transaction for a second while this
    // one opens the same file and writes: the open and the write wait for
    // the lock and succeed.
    void writingWhileAnotherProcessHoldsTheWriteLock()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("pavanel.db"));
        FakeClock clock(kNow);
        {
            AppDatabase first([path] { return path; }, clock);
            first.database(); // the schema exists before the child starts
        }

        QProcess child;
        startChild(child, {QStringLiteral("--child-hold"), path, QStringLiteral("1000")});
        QVERIFY(test::waitForLine(child, "holding"));

        AppDatabase app([path] { return path; }, clock);
        QVERIFY_THROWS_NO_EXCEPTION(saveProject(app, clock, QStringLiteral("written-by-parent")));
        // The write could only get the lock once the child had committed.
        QCOMPARE(projectIds(app.database()),
                 (QStringList{QStringLiteral("held-by-child"), QStringLiteral("written-by-parent")}));

        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // This process holds the write transaction for a second while the other
    // one opens the file and writes.
    void anotherProcessWritesWhileThisOneHoldsTheWriteLock()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("pavanel.db"));
        FakeClock clock(kNow);
        AppDatabase app([path] { return path; }, clock);
        sql::Database& db = app.database();

        QProcess child;
        {
            sql::Transaction transaction(db);
            saveProject(app, clock, QStringLiteral("held-by-parent"));
            startChild(child, {QStringLiteral("--child-write"), path, QStringLiteral("written-by-child")});
            QThread::msleep(1000);
            // Still waiting for the lock, not failed.
            QCOMPARE(child.state(), QProcess::Running);
            transaction.commit();
        }

        QVERIFY(test::waitForLine(child, "written"));
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(projectIds(db),
                 (QStringList{QStringLiteral("held-by-parent"), QStringLiteral("written-by-child")}));
    }

    // An open that finds nothing to repair takes no write lock: it succeeds
    // while another connection holds one for longer than the open would
    // wait for it.
    void openWithNothingToRepairWritesNothing()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("pavanel.db"));
        FakeClock clock(kNow);
        AppDatabase first([path] { return path; }, clock);
        sql::Database& holder = first.database();
        holder.exec(QStringLiteral("INSERT INTO config_drafts (draft_id, status, created_at, updated_at) "
                                   "VALUES ('old', 'draft', 'x', 'x')"));
        {
            AppDatabase repairing([path] { return path; }, clock);
            QCOMPARE(repairing.database().queryValue(
                         QStringLiteral("SELECT status FROM config_drafts WHERE draft_id = 'old'")),
                     sql::Value(QStringLiteral("pending")));
        }

        sql::Transaction transaction(holder);
        holder.exec(QStringLiteral("UPDATE config_drafts SET city = 'Lyon'"));
        AppDatabase second([path] { return path; }, clock);
        QVERIFY_THROWS_NO_EXCEPTION(second.database());
        QCOMPARE(second.database().userVersion(), kSchemaVersion);
        transaction.commit();
    }

    // The old database's writer was killed in the middle of a transaction:
    // the move rolls the journal back first, so the moved file holds what
    // was committed, intact, and only then is the Documents copy deleted.
    void moveWithAHotJournal()
    {
        QTemporaryDir tmp;
        const QString documents = tmp.filePath(QStringLiteral("Documents"));
        QVERIFY(QDir().mkpath(documents));
        const QString old = documents + QStringLiteral("/pavanel.db");

        QProcess writer;
        startChild(writer, {QStringLiteral("--child-die-mid-write"), old});
        QVERIFY(test::waitForLine(writer, "dirty"));
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        QVERIFY(QFileInfo(old + QStringLiteral("-journal")).size() > 0);

        // Without its journal the file does not hold the committed state.
        const QString bare = tmp.filePath(QStringLiteral("bare.db"));
        QVERIFY(QFile::copy(old, bare));
        {
            bool intactAndCommitted = false;
            try {
                auto db = readable(bare);
                intactAndCommitted =
                    db->queryValue(QStringLiteral("PRAGMA integrity_check")) == sql::Value(QStringLiteral("ok"))
                    && db->queryValue(QStringLiteral("SELECT COUNT(*) FROM kept WHERE payload LIKE 'committed%'"))
                        == sql::Value(kRows);
            } catch (const sql::SqliteError&) {
            }
            QVERIFY(!intactAndCommitted);
        }

        FixedKnownFolders folders(documents, tmp.filePath(QStringLiteral("Downloads")),
                                  tmp.filePath(QStringLiteral("AppData")));
        const QString moved = resolveDataFilePath(folders, QStringLiteral("pavanel.db"));

        QVERIFY(!QFile::exists(old));
        QVERIFY(!QFile::exists(old + QStringLiteral("-journal")));
        QVERIFY(!QFile::exists(moved + QStringLiteral(".migrating")));
        auto db = readable(moved);
        QCOMPARE(db->queryValue(QStringLiteral("PRAGMA integrity_check")), sql::Value(QStringLiteral("ok")));
        QCOMPARE(db->queryValue(QStringLiteral("SELECT COUNT(*) FROM kept")), sql::Value(kRows));
        QCOMPARE(db->queryValue(QStringLiteral("SELECT COUNT(*) FROM kept WHERE payload LIKE 'committed%'")),
                 sql::Value(kRows));
    }

    // When the copy cannot be made, the Documents copy stays where it is.
    void failedMoveKeepsTheDocumentsCopy()
    {
        QTemporaryDir tmp;
        const QString documents = tmp.filePath(QStringLiteral("Documents"));
        QVERIFY(QDir().mkpath(documents));
        const QString old = documents + QStringLiteral("/pavanel.db");
        {
            auto db = sql::Database::open(old);
            db->execScript(QStringLiteral("CREATE TABLE kept (id INTEGER PRIMARY KEY)"));
        }
        FixedKnownFolders folders(documents, tmp.filePath(QStringLiteral("Downloads")),
                                  tmp.filePath(QStringLiteral("AppData")));
        const QString target = resolveDataDirectory(folders) + QStringLiteral("/pavanel.db");
        // A folder where the temporary copy should go: it can be neither
        // removed as a stale copy nor written.
        QVERIFY(QDir().mkpath(target + QStringLiteral(".migrating/inside")));

        QCOMPARE(resolveDataFilePath(folders, QStringLiteral("pavanel.db")), target);
        QVERIFY(QFile::exists(old));
        QVERIFY(!QFile::exists(target));
        // A later call, after the application made a new file there, still
        // keeps it.
        QVERIFY(QDir(target + QStringLiteral(".migrating")).removeRecursively());
        { auto fresh = sql::Database::open(target); fresh->execScript(QStringLiteral("CREATE TABLE t (x)")); }
        resolveDataFilePath(folders, QStringLiteral("pavanel.db"));
        QVERIFY(QFile::exists(old));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]).startsWith("--child-"))
        return runChild(app.arguments());
    TestStoreProcesses test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_store_processes.moc"
