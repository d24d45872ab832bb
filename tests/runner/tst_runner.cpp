/*
 * Tests the runner both in process, by calling entryArguments, HostWindow, startApplication and
 * PluginRegistry directly, and from outside, by running a copy of the built program with QProcess.
 * The process tests first fill a folder with installRunner, then judge the exit code together with
 * the error output or a JSON report read back from a path they chose. The macros QD_RUNNER_PATH
 * and QD_PROBE_APP_PATH give the files to copy, so the build has to define both.
 */
#include "core/platform/plugin_registry.h"
#include "runner/host_window.h"
#include "runner/runner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd::runner;

namespace {
// find<CameraPlugin>() is given no id, so the type has to supply it; registering with the same
// constant keeps the two in step.
struct CameraPlugin : QObject {
    static constexpr const char* kInterfaceId = "qd.camera";
};
} // namespace

class TestRunner : public QObject {
    Q_OBJECT

    // A copy of the real program in a temporary folder, with data/ as given.
    static QString installRunner(const QTemporaryDir& dir, bool withProbeLibrary)
    {
        const QString program = dir.filePath(QStringLiteral("pavanel_app"));
        if (!QFile::copy(QStringLiteral(QD_RUNNER_PATH), program))
            return {};
        // QProcess can start the copy only with the owner's execute bit; setting it here does not
        // depend on the permissions of the source file.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Made in both cases, so that without the probe library the folder exists but is empty.
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        // The library has to be named libapp.so in the copy. A failed copy returns an empty path,
        // which callers check before they start a process.
        if (withProbeLibrary
            && !QFile::copy(QStringLiteral(QD_PROBE_APP_PATH), dir.filePath(QStringLiteral("data/libapp.so"))))
            return {};
        return program;
    }

private Q_SLOTS:
    void argumentsDropProgramPath_data()
    {
        QTest::addColumn<QByteArrayList>("argv");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QByteArrayList{"prog"} << QStringList{};
        QTest::newRow("path with blanks") << QByteArrayList{"prog", "/home/a b/x.qrdevis"}
                                          << QStringList{"/home/a b/x.qrdevis"};
        QTest::newRow("empty argument stays") << QByteArrayList{"prog", "", "x"} << QStringList{"", "x"};
        QTest::newRow("non-ASCII")
            << QByteArrayList{"prog", QString::fromUtf8("Métré_€_città.qrdevis").toUtf8()}
            << QStringList{QString::fromUtf8("Métré_€_città.qrdevis")};
    }
    void argumentsDropProgramPath()
    {
        QFETCH(QByteArrayList, argv);
        QFETCH(QStringList, expected);
        // The pointers refer into the byte arrays of argv, which must stay alive and unchanged
        // until entryArguments returns.
        std::vector<char*> raw;
        for (auto& a : argv)
            raw.push_back(a.data());
        const QStringList args = entryArguments(int(raw.size()), raw.data());
        QCOMPARE(args, expected);
        // A null and an empty QString compare equal, so the comparison above cannot tell them
        // apart; this loop can.
        for (const auto& a : args)
            QVERIFY(!a.isNull());
    }

    void hostWindowTitleAndGeometry()
    {
        HostWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorel Devis"));
        QCOMPARE(window.size(), QSize(1280, 720));
        QCOMPARE(window.pos(), QPoint(10, 10));
        QVERIFY(window.layout());
        QCOMPARE(window.layout()->contentsMargins(), QMargins());
    }

    void missingLibraryReportedWithoutStarting()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        HostWindow window;
        qd::PluginRegistry plugins;
        // The temporary folder has no data subfolder, so the call must come back with ok false and
        // an error that names it.
        const LoadResult r = startApplication(dir.path(), {}, &window, &plugins);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("data")), qPrintable(r.error));
    }

    void programWithEmptyDataFolderExitsOne()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = installRunner(dir, false);
        QVERIFY(!program.isEmpty());
        QProcess p;
        p.start(program, {});
        // Also false when the process could not be started, so a failed start stops the test here.
        QVERIFY(p.waitForFinished(30000));
        // The exit code has a meaning only after a normal exit, so this is settled first.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("cannot load the application library")), qPrintable(err));
    }

    void programHandsArgumentsToLibraryAndExitsZeroOnClose()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = installRunner(dir, true);
        QVERIFY(!program.isEmpty());
        const QString out = dir.filePath(QStringLiteral("probe.json"));
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        // Added to the system environment, not put in its place, so that the process keeps the
        // variables it needs to run.
        env.insert(QStringLiteral("QD_PROBE_OUT"), out);
        p.setProcessEnvironment(env);
        const QStringList args{QStringLiteral("/tmp/a b/x.qrdevis"), QString(""),
                               QString::fromUtf8("Devis_Société.qrdevis")};
        p.start(program, args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);

        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject report = QJsonDocument::fromJson(f.readAll()).object();
        QStringList received;
        for (const auto& v : report.value(QStringLiteral("args")).toArray())
            received << v.toString();
        QCOMPARE(received, args);
        QCOMPARE(report.value(QStringLiteral("title")).toString(), QStringLiteral("Quorel Devis"));
        QVERIFY(report.value(QStringLiteral("hasLayout")).toBool());
        QVERIFY(report.value(QStringLiteral("hasPlugins")).toBool());
    }

    void pluginRegistryKeepsOrderAndFindsByInterface()
    {
        qd::PluginRegistry registry;
        QObject deepLinks;
        CameraPlugin camera;
        // Both plugins are locals passed by address, so the test keeps their ownership.
        registry.registerPlugin("qd.deepLinks", &deepLinks);
        registry.registerPlugin(CameraPlugin::kInterfaceId, &camera);
        QCOMPARE(registry.entries().size(), 2);
        QCOMPARE(registry.entries().at(0).interfaceId, QByteArray("qd.deepLinks"));
        QCOMPARE(registry.find<CameraPlugin>(), &camera);
        QCOMPARE(registry.find("qd.printing"), nullptr);
    }
};

QTEST_MAIN(TestRunner)
#include "tst_runner.moc"
