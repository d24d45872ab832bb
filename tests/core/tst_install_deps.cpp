// The dependency installer as a user without root and without sudo meets
// it: one line that says what to do, and no package manager started.

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two levels above the fixture folder. The script under test is found from here as
// scripts/install-deps.
const QString kSourceRoot = qd::test::fixturePath(QStringLiteral("../.."));

void writeTool(const QString& dir, const QString& name, const QByteArray& body)
{
    QFile f(dir + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class TestInstallDeps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutRootOrSudoSaysWhatToDo_data()
    {
        QTest::addColumn<bool>("hasSudo");
        QTest::addColumn<bool>("missing");
        QTest::newRow("no sudo, packages missing") << false << true;
        QTest::newRow("sudo, packages missing") << true << true;
        QTest::newRow("no sudo, nothing missing") << false << false;
    }
    void withoutRootOrSudoSaysWhatToDo()
    {
        QFETCH(bool, hasSudo);
        QFETCH(bool, missing);
        // A PATH of stand-ins: an ordinary user, a package database that
        // lacks everything (or has it all), a package manager that records
        // being called, and sudo only when asked for.
        QTemporaryDir tools;
        const QString log = tools.filePath(QStringLiteral("calls.log"));
        // Prints 1000 whatever the arguments, so the script takes its user for one other than
        // root, even when the tests run as root.
        writeTool(tools.path(), QStringLiteral("id"), "echo 1000");
        writeTool(tools.path(), QStringLiteral("dpkg-query"),
                  missing ? QByteArray("exit 1") : QByteArray("printf 'install ok installed'"));
        writeTool(tools.path(), QStringLiteral("apt-get"), "echo apt-get \"$@\" >> '" + log.toLocal8Bit() + "'");
        if (hasSudo)
            writeTool(tools.path(), QStringLiteral("sudo"), "echo sudo >> '" + log.toLocal8Bit() + "'; \"$@\"");
        // The PATH holds this one folder, so the real tools the script needs are linked into it.
        for (const char* tool : {"grep", "basename", "dirname"})
            QVERIFY(QFile::link(QStandardPaths::findExecutable(QString::fromLatin1(tool)),
                                tools.filePath(QString::fromLatin1(tool))));

        QProcess run;
        // Starts empty rather than as a copy of the test's environment. Bash is therefore looked
        // up through the test's own PATH and started by its full path.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), tools.path());
        run.setProcessEnvironment(env);
        run.start(QStandardPaths::findExecutable(QStringLiteral("bash")),
                  {QDir(kSourceRoot).filePath(QStringLiteral("scripts/install-deps"))});
        QVERIFY(run.waitForFinished(30000));
        const QString errors = QString::fromLocal8Bit(run.readAllStandardError()).trimmed();
        QFile calls(log);
        const QString called = calls.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(calls.readAll()) : QString();

        if (!missing) {
            QCOMPARE(run.exitCode(), 0);
            QVERIFY(called.isEmpty());
            return;
        }
        if (hasSudo) {
            QCOMPARE(run.exitCode(), 0);
            QVERIFY2(called.contains(QStringLiteral("sudo\napt-get install")), qPrintable(called));
            return;
        }
        QCOMPARE(run.exitCode(), 1);
        QVERIFY2(called.isEmpty(), qPrintable(called));
        // The text was trimmed above, so a line break still in it means a second line.
        QVERIFY2(!errors.contains(QLatin1Char('\n')), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("run it as root")), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("install sudo")), qPrintable(errors));
        QVERIFY(!errors.contains(QStringLiteral("command not found")));
    }
};

QTEST_MAIN(TestInstallDeps)
#include "tst_install_deps.moc"
