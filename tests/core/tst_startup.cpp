/*
 * Checks what happens at program start: finding a project file among the arguments, registering
 * the file type in the Windows registry, running external programs and showing the error
 * placeholder. Registration goes through a process runner, so a fake one records the commands and
 * the registry is not touched. It first queries the stored open command and writes its four
 * entries only if that does not match. The project file found is kept in state shared by the whole
 * process, so it is cleared before each test.
 */
#include "core/app/startup.h"
#include "core/ui/error_placeholder.h"
#include "core/platform/process_runner.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;

namespace {

struct Call {
    QString program;
    QStringList arguments;
};

// Stands in for the real runner. It answers "query" with the scripted exit code and output, and
// lets every other command succeed without output.
class FakeRunner : public platform::ProcessRunner {
public:
    QList<Call> calls;
    bool canStart = true;
    int queryExitCode = 0;
    QByteArray queryOutput;

    QCoro::Task<platform::ProcessResult> run(QString program, QStringList arguments) override
    {
        // Recorded before the start is refused, so a program that cannot start still counts as one
        // call.
        calls.append({program, arguments});
        platform::ProcessResult r;
        r.started = canStart;
        if (!canStart)
            co_return r;
        // Asking for the first argument this way gives an empty string for an empty list instead
        // of failing.
        if (arguments.value(0) == QLatin1String("query")) {
            r.exitCode = queryExitCode;
            r.standardOutput = queryOutput;
        } else {
            r.exitCode = 0;
        }
        co_return r;
    }
};

// Creates the file or overwrites it, so data rows can prepare the same folder again and again.
void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{}");
}

// The blanks in this path are the reason why the registered command has to put it in quotes.
const QString kExe = QStringLiteral("C:\\Program Files\\Quorel Devis\\pavanel_app.exe");
const QString kReg = QStringLiteral("C:\\Windows\\System32\\reg.exe");

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Runs before each data row too. Otherwise a file found by one row would show up in a later
    // row that expects none.
    void init() { setPendingProjectFile(std::nullopt); }

    void argumentScan_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected"); // empty: none remembered
        const QString d = m_dir.path() + QLatin1Char('/');
        // The first argument has the wrong ending and the second names no file. The third matches
        // despite its mixed letter case and wins over the fourth, which would match as well.
        QTest::newRow("first existing match, case kept")
            << QStringList{d + "notes.txt", d + "missing.QRDEVIS", d + "job.QrDevis", d + "b.qrdevis"}
            << d + "job.QrDevis";
        QTest::newRow("bare extension naming nothing") << QStringList{".qrdevis"} << QString();
        QTest::newRow("folder is not a file") << QStringList{d + "folder.qrdevis"} << QString();
        // The option is passed over, and the path is remembered as it was given, not made
        // absolute.
        QTest::newRow("relative path from the working folder") << QStringList{"-x", "b.qrdevis"} << "b.qrdevis";
        QTest::newRow("no arguments") << QStringList{} << QString();
        QTest::newRow("extension in the middle") << QStringList{d + "b.qrdevis.txt"} << QString();
    }
    void argumentScan()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        touch(m_dir.filePath("notes.txt"));
        touch(m_dir.filePath("job.QrDevis"));
        touch(m_dir.filePath("b.qrdevis"));
        touch(m_dir.filePath("b.qrdevis.txt"));
        QDir(m_dir.path()).mkpath("folder.qrdevis");
        const QString previous = QDir::currentPath();
        // Relative arguments are looked up from here. The old folder is restored before the
        // comparisons, because a failing one leaves the test at once and the setting holds for the
        // whole process.
        QDir::setCurrent(m_dir.path());
        findStartupProjectFile(arguments);
        QDir::setCurrent(previous);
        QCOMPARE(pendingProjectFile().value_or(QString()), expected);
        // Reading the pending file leaves it in place, taking it removes it. The second check must
        // therefore still find it and the third must not.
        if (!expected.isEmpty()) {
            QCOMPARE(takePendingProjectFile().value_or(QString()), expected);
            QVERIFY(!pendingProjectFile());
        }
    }

    void registrationCurrentWritesNothing()
    {
        FakeRunner runner;
        // Imitates the output of the query: the key, then the default value holding the quoted
        // program and "%1". It names the current program, so the query stays the only call.
        runner.queryOutput = QByteArray("\r\nHKEY_CURRENT_USER\\Software\\Classes\\QuorelDevis.Project\\shell\\open\\command\r\n"
                                        "    (Default)    REG_SZ    \"") + kExe.toLocal8Bit() + "\" \"%1\"\r\n";
        QCoro::waitFor(registerFileAssociation(runner, kExe, kReg));
        QCOMPARE(runner.calls.size(), 1);
        QCOMPARE(runner.calls[0].program, kReg);
        QCOMPARE(runner.calls[0].arguments,
                 (QStringList{"query", "HKCU\\Software\\Classes\\QuorelDevis.Project\\shell\\open\\command", "/ve"}));
    }

    void registrationRewritesAllFour_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("never registered") << 1 << QByteArray("ERROR: The system was unable to find the specified registry key");
        // The key exists but names another folder, so the exit code alone is not enough to skip
        // the writing.
        QTest::newRow("moved program") << 0 << QByteArray("(Default) REG_SZ \"D:\\Old\\pavanel_app.exe\" \"%1\"");
        // The bare path in lower case, without quotes or "%1", does not count as the current
        // registration.
        QTest::newRow("other letter case") << 0 << kExe.toLower().toLocal8Bit();
    }
    void registrationRewritesAllFour()
    {
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        FakeRunner runner;
        runner.queryExitCode = exitCode;
        runner.queryOutput = output;
        QCoro::waitFor(registerFileAssociation(runner, kExe, kReg));
        // One query and four writes.
        QCOMPARE(runner.calls.size(), 5);
        const QString root = QStringLiteral("HKCU\\Software\\Classes\\");
        // The order matters for the comparison below: the extension pointing to the project type,
        // then the type's name, its icon and its open command.
        const QList<QStringList> expected{
            {"add", root + ".qrdevis", "/ve", "/d", "QuorelDevis.Project", "/f"},
            {"add", root + "QuorelDevis.Project", "/ve", "/d", "Projet Quorel Devis", "/f"},
            {"add", root + "QuorelDevis.Project\\DefaultIcon", "/ve", "/d", "\"" + kExe + "\",0", "/f"},
            {"add", root + "QuorelDevis.Project\\shell\\open\\command", "/ve", "/d",
             "\"" + kExe + "\" \"%1\"", "/f"},
        };
        for (int i = 0; i < 4; ++i) {
            // Index 0 holds the query, so the writes start at 1.
            QCOMPARE(runner.calls[i + 1].program, kReg);
            QCOMPARE(runner.calls[i + 1].arguments, expected[i]);
        }
    }

    // The path is built as the application builds it: resolved, with the
    // platform's separators, and found again by the next start's query.
    void registrationWritesTheResolvedNativePath()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Quorel Devis/bin")));
        touch(m_dir.filePath(QStringLiteral("Quorel Devis/bin/pavanel_app.exe")));
        // The detour through ".." names the same file and must be gone from the registered path.
        const QString started = m_dir.path() + QStringLiteral("/Quorel Devis/bin/../bin/pavanel_app.exe");
        const QString path = registryProgramPath(started);
        // The expected path starts from the canonical folder, because the temporary folder may
        // itself be reached through a link.
        QCOMPARE(path, QDir::toNativeSeparators(QDir(m_dir.path()).canonicalPath()
                                                + QStringLiteral("/Quorel Devis/bin/pavanel_app.exe")));
        QVERIFY(!path.contains(QStringLiteral("..")));
#ifdef Q_OS_WIN
        QVERIFY(!path.contains(QLatin1Char('/')));
#endif
        FakeRunner first;
        first.queryExitCode = 1;
        QCoro::waitFor(registerFileAssociation(first, path, kReg));
        QCOMPARE(first.calls.size(), 5);
        const QString command = QLatin1Char('"') + path + QStringLiteral("\" \"%1\"");
        // The last write is the open command. Its arguments are "add", the key, "/ve", "/d" and
        // then the value, at index 4.
        QCOMPARE(first.calls[4].arguments.value(4), command);

        FakeRunner next;
        // Feeds the command just written back as the registry's answer. A single call then shows
        // that the next start recognises its own entry and does not write again.
        next.queryOutput = QByteArray("    (Default)    REG_SZ    ") + command.toLocal8Bit();
        QCoro::waitFor(registerFileAssociation(next, registryProgramPath(started), kReg));
        QCOMPARE(next.calls.size(), 1);
    }

    void registrationEndsSilentlyWithoutReg()
    {
        FakeRunner runner;
        runner.canStart = false;
        QCoro::waitFor(registerFileAssociation(runner, kExe, kReg));
        // The query could not start, so none of the four writes is tried.
        QCOMPARE(runner.calls.size(), 1);

        // No system folder (not Windows): nothing is started at all.
        FakeRunner none;
        QCoro::waitFor(registerFileAssociation(none, kExe, platform::systemProgramPath("reg.exe")));
#ifndef Q_OS_WIN
        QCOMPARE(none.calls.size(), 0);
#endif
    }

    void realRunnerReportsUnstartableProgram()
    {
        auto runner = platform::createProcessRunner();
        const auto missing = QCoro::waitFor(runner->run(m_dir.filePath("no-such-program"), {}));
        // A missing program is reported in the result, not thrown.
        QVERIFY(!missing.started);
#ifndef Q_OS_WIN
        const auto echo = QCoro::waitFor(runner->run("/bin/sh", {"-c", "printf 'a b'; exit 3"}));
        QVERIFY(echo.started);
        // An exit code other than zero still counts as started; the two are reported separately.
        QCOMPARE(echo.exitCode, 3);
        QCOMPARE(echo.standardOutput, QByteArray("a b"));
#endif
    }

    void errorPlaceholderText()
    {
        // Built without a parent, so the test owns the widget and has to delete it.
        std::unique_ptr<QWidget> box(ui::buildErrorPlaceholder());
        auto* text = box->findChild<QLabel*>("errorPlaceholderText");
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("Something went wrong"));
        QCOMPARE(box->layout()->contentsMargins(), QMargins(16, 16, 16, 16));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
