// The real process runner: environment values reach the program unchanged,
// and a program still running after its time is ended before the runner
// answers.

#include "core/platform/process_runner.h"
#include "tests/core/auth_test_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>


using namespace qd;
using namespace qd::test;

class TestProcessRunner : public QObject {
    Q_OBJECT

private Q_SLOTS:
#ifdef Q_OS_WIN
    void unixShellOnly() { QSKIP("these cases drive /bin/sh"); }
#else
    void environmentReachesTheProgramUnchanged()
    {
        auto runner = platform::createProcessRunner();
        platform::ProcessOptions options;
        // Quotes, a command substitution, a newline, a pipe and an accented letter: any shell
        // evaluation or wrong encoding on the way would alter the output.
        const QString awkward = QString::fromUtf8("Zoé \"Dupont\" & 'Fils'; $(rm -rf /)\nligne 2 | x");
        options.extraEnvironment = {{QStringLiteral("QR_VALUE"), awkward}, {QStringLiteral("QR_EMPTY"), QString()}};
        // The form ${QR_EMPTY-unset} prints "unset" only when the variable is absent, so the null
        // QString must arrive as a variable that is set but empty. That leaves nothing between the
        // two bars in the expected text.
        const auto out = await(runner->runWithOptions(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("printf '%s|%s|%s' \"$QR_VALUE\" \"${QR_EMPTY-unset}\" \"$HOME\"")},
            options));
        QVERIFY(out.ok());
        QVERIFY(out.value->started);
        QCOMPARE(out.value->exitCode, 0);
        QVERIFY(!out.value->timedOut);
        // The inherited environment is kept beside the added values.
        QCOMPARE(QString::fromUtf8(out.value->standardOutput),
                 awkward + QStringLiteral("||") + qEnvironmentVariable("HOME"));
    }

    void programPastItsTimeIsEnded()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        auto runner = platform::createProcessRunner();
        platform::ProcessOptions options;
        options.timeoutMs = 300;
        QElapsedTimer clock;
        clock.start();
        // The shell writes its own pid and then exec replaces it with sleep under that same pid,
        // so the file names the very process the runner must end. The extra "sh" fills $0, which
        // makes pidFile $1.
        const auto out = await(runner->runWithOptions(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$1\"; exec sleep 30"), QStringLiteral("sh"), pidFile},
            options));
        QVERIFY(out.ok());
        QVERIFY(out.value->started);
        QVERIFY(out.value->timedOut);
        QCOMPARE(out.value->exitCode, -1);
        // Far above the 300 ms limit to allow for slow machines, yet below the 30 s sleep, so
        // passing means the program did not run to its natural end.
        QVERIFY(clock.elapsed() < 20000);
        QFile f(pidFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const qint64 pid = f.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        // Gone, not a zombie left for later: the runner has reaped it.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    }

    void programWithinItsTimeAnswersItsExitCode()
    {
        auto runner = platform::createProcessRunner();
        platform::ProcessOptions options;
        options.timeoutMs = 20000;
        const auto out = await(
            runner->runWithOptions(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")}, options));
        QVERIFY(out.ok());
        QVERIFY(!out.value->timedOut);
        QCOMPARE(out.value->exitCode, 7);
    }

    // A runner that cannot pass an environment does not start the program
    // without it.
    void runnerWithoutOptionsRefusesThem()
    {
        // Overrides run() alone, so runWithOptions() is the inherited default and the counter
        // shows whether it went on to run().
        struct PlainRunner final : platform::ProcessRunner {
            int started = 0;
            QCoro::Task<platform::ProcessResult> run(QString, QStringList) override
            {
                ++started;
                co_return platform::ProcessResult{true, 0, {}, false};
            }
        } plain;
        platform::ProcessOptions withEnvironment;
        withEnvironment.extraEnvironment = {{QStringLiteral("A"), QStringLiteral("b")}};
        // The refusal comes back as a result with started false, not as an exception, so the task
        // itself is still ok.
        const auto refused = await(plain.runWithOptions(QStringLiteral("/bin/true"), {}, withEnvironment));
        QVERIFY(refused.ok());
        QVERIFY(!refused.value->started);
        QCOMPARE(plain.started, 0);
        // With default options there is nothing to lose, so the call is passed on to run() and the
        // count goes from 0 to 1.
        const auto plainRun = await(plain.runWithOptions(QStringLiteral("/bin/true"), {}, {}));
        QVERIFY(plainRun.value->started);
        QCOMPARE(plain.started, 1);
    }
#endif
};

QTEST_MAIN(TestProcessRunner)
#include "tst_process_runner.moc"
