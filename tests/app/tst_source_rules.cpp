// The two checks that keep the source tree in shape, run on small trees that
// break them: no file includes a layer above its own (scripts/check-layers),
// and all Windows code is compiled by the Windows check
// (scripts/check-windows-sources), which needs it in *_win.cpp files.

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Resolved once, before main runs. canonicalPath removes the ".." parts and follows symbolic
// links; it gives an empty string when the folder does not exist.
const QString kSourceRoot = QDir(qd::test::fixturePath(QStringLiteral("../.."))).canonicalPath();

using Files = QList<QPair<QString, QByteArray>>;

// Creates the missing parent folders first, because QFile does not make them, and counts a short
// write as a failure. The file closes when f goes out of scope, so the text is on disk before a
// script reads the tree.
bool writeFile(const QString& root, const QString& path, const QByteArray& text)
{
    const QString full = QDir(root).filePath(path);
    if (!QDir().mkpath(QFileInfo(full).path()))
        return false;
    QFile f(full);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Gives the bytes of a file of the real source tree, or an empty array when it cannot be opened,
// so an unreadable file and an empty one look alike to the caller.
QByteArray sourceText(const QString& path)
{
    QFile f(QDir(kSourceRoot).filePath(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The defaults stand for a script that gave no result: it did not start, ran too long or crashed.
// As -1 is neither the 0 nor the 1 the tests expect, such a run fails whether the case should pass
// or not.
struct Outcome {
    int exitCode = -1;
    QString errors;
};

// Runs one of the scripts on another source tree.
Outcome runScript(const QString& script, const QString& tree)
{
    QProcess run;
    // The script is an argument of bash, so it needs no execute permission. Without bash on PATH
    // the program name is empty and the start fails, which the wait below reports.
    run.start(QStandardPaths::findExecutable(QStringLiteral("bash")),
              {QDir(kSourceRoot).filePath(QStringLiteral("scripts/") + script), tree});
    // False after two minutes and also when the process did not start. A script still running is
    // killed by the destructor of run.
    if (!run.waitForFinished(120000))
        return {};
    // The exit code means nothing after a crash, so it is not passed on.
    if (run.exitStatus() != QProcess::NormalExit)
        return {};
    return {run.exitCode(), QString::fromLocal8Bit(run.readAllStandardError())};
}

} // namespace

class TestSourceRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thisTreeKeepsItsLayers()
    {
        // The real tree is examined here, not a temporary one, so a wrong include in the sources
        // fails this test with the script's errors as its message.
        const Outcome out = runScript(QStringLiteral("check-layers"), kSourceRoot);
        QVERIFY2(out.exitCode == 0, qPrintable(out.errors));
    }

    // The rows fix parts of the layer order: pricing may include boq and store, and app may
    // include documents and core, while core may not reach store, boq not documents, documents not
    // app, and app not runner.
    void includesPointDown_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("projects includes pricing")
            << "projects/workspace_screen.cpp" << QByteArray("#include \"pricing/pricing_totals.h\"\n") << false;
        QTest::newRow("core includes store, angle brackets")
            << "core/app/x.h" << QByteArray("#pragma once\n#include <store/app_database.h>\n") << false;
        // Blanks before and after the # are valid to the preprocessor, so the script has to see
        // through them.
        QTest::newRow("spaced directive") << "boq/grid.h" << QByteArray("  #  include \"documents/quote_pdf.h\"\n")
                                          << false;
        QTest::newRow("a library includes the application")
            << "documents/x.cpp" << QByteArray("#include \"app/composition.h\"\n") << false;
        QTest::newRow("the application includes the runner")
            << "app/composition.cpp" << QByteArray("#include \"runner/host_window.h\"\n") << false;
        QTest::newRow("pricing includes boq and store")
            << "pricing/x.cpp" << QByteArray("#include \"boq/grid.h\"\n#include \"store/rows/computation_row.h\"\n")
            << true;
        QTest::newRow("same layer") << "store/a.cpp" << QByteArray("#include \"store/interfaces/estimate_rows.h\"\n")
                                    << true;
        QTest::newRow("application includes every library")
            << "app/composition.cpp" << QByteArray("#include \"documents/x.h\"\n#include \"core/y.h\"\n") << true;
        QTest::newRow("commented out") << "core/x.cpp" << QByteArray("// #include \"pricing/x.h\"\n") << true;
        QTest::newRow("a Qt header named like a folder") << "core/x.cpp" << QByteArray("#include <QtCore/QString>\n")
                                                         << true;
    }
    void includesPointDown()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, text);
        QFETCH(bool, allowed);
        // A new folder for each row, removed at its end, keeps the file of one case out of the
        // next.
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        // This header breaks no rule, so the file of the case is the sole possible offender in the
        // tree.
        QVERIFY(writeFile(tree.path(), QStringLiteral("core/base.h"), "#pragma once\n"));
        // The headers named in the text are not written, so the verdict has to come from the
        // include paths themselves.
        QVERIFY(writeFile(tree.path(), path, text));

        const Outcome out = runScript(QStringLiteral("check-layers"), tree.path());
        if (allowed) {
            QVERIFY2(out.exitCode == 0, qPrintable(out.errors));
        } else {
            // Comparing with exactly 1 keeps the -1 of a script that did not finish from passing
            // as a violation found.
            QCOMPARE(out.exitCode, 1);
            QVERIFY2(out.errors.contains(path + QStringLiteral(":")), qPrintable(out.errors));
        }
    }

    void windowsCodeIsCompiled_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("named"); // the file the failure names

        const QByteArray folders = sourceText(QStringLiteral("core/platform/windows_folders_win.cpp"));
        const QByteArray theme = sourceText(QStringLiteral("core/platform/system_theme_win.cpp"));
        // Without this check a moved source would give empty text to the rows below. A failure
        // here leaves the data function before a row is added.
        QVERIFY(!folders.isEmpty() && !theme.isEmpty());
        // The copies are edited and the originals stay as read. If the wording searched for is no
        // longer in the source, replace changes nothing and the row, which expects a failure,
        // reports it.
        QByteArray syntax = theme;
        syntax.replace("return nullptr; }", "return nullptr }");
        QByteArray misspelt = folders;
        misspelt.replace("RegGetValueW(", "RegGetValueX(");
        QByteArray unused = folders;
        unused.replace("DWORD value = 0;", "DWORD value = 0;\n    int unused = 0;");

        QTest::newRow("the Windows sources as they are")
            << Files{{"core/platform/windows_folders_win.cpp", folders}, {"core/platform/system_theme_win.cpp", theme}}
            << true << QString();
        QTest::newRow("syntax error in a Windows source")
            << Files{{"core/platform/windows_folders_win.cpp", folders}, {"core/platform/system_theme_win.cpp", syntax}}
            << false << "core/platform/system_theme_win.cpp";
        QTest::newRow("misspelt Win32 call") << Files{{"core/platform/windows_folders_win.cpp", misspelt}} << false
                                             << "core/platform/windows_folders_win.cpp";
        QTest::newRow("a warning") << Files{{"core/platform/windows_folders_win.cpp", unused}} << false
                                   << "core/platform/windows_folders_win.cpp";

        // Windows code in an ordinary file is never compiled by the check.
        const QByteArray winBlock = "#include <QString>\n"
                                    "#ifdef Q_OS_WIN\n"
                                    "// The roaming folder.\n"
                                    "QString folder() { return {}; }\n"
                                    "#else\n"
                                    "#define QD_X 1\n"
                                    "#endif\n";
        QTest::newRow("code in #ifdef Q_OS_WIN")
            << Files{{"core/platform/windows_folders_win.cpp", folders}, {"core/platform/known_folders.cpp", winBlock}}
            << false << "core/platform/known_folders.cpp:2:";
        const QByteArray elseBlock = "#if !defined(_WIN32)\n"
                                     "#define QD_SEP '/'\n"
                                     "#else\n"
                                     "constexpr char kSep = '\\\\';\n"
                                     "#define QD_SEP kSep\n"
                                     "#endif\n";
        // The condition is negated, so the Windows part begins at the #else, the third line.
        QTest::newRow("code in the other branch")
            << Files{{"core/platform/windows_folders_win.cpp", folders}, {"store/photos/photo_files.cpp", elseBlock}}
            << false << "store/photos/photo_files.cpp:3:";
        const QByteArray nested = "void f()\n{\n"
                                  "#if defined(__GNUC__)\n"
                                  "    g();\n"
                                  "#elif defined(Q_OS_WIN)\n"
                                  "    h();\n"
                                  "#endif\n}\n";
        // The #elif is the fifth line, after the function head, its brace, the #if and the call of
        // g.
        QTest::newRow("code in an #elif for Windows")
            << Files{{"core/platform/windows_folders_win.cpp", folders}, {"runner/x.h", nested}} << false
            << "runner/x.h:5:";
        QTest::newRow("a one-line export macro")
            << Files{{"core/platform/windows_folders_win.cpp", folders},
                     {"core/app/app_entry.h", sourceText(QStringLiteral("core/app/app_entry.h"))}}
            << true << QString();
        QTest::newRow("a compiler's own intrinsic")
            << Files{{"core/platform/windows_folders_win.cpp", folders},
                     {"store/rows/prefetch.h", sourceText(QStringLiteral("store/rows/prefetch.h"))}}
            << true << QString();
        // The same text as in the failing known_folders.cpp row passes here, so the folder tests/
        // makes the difference.
        QTest::newRow("a test's Windows expectation")
            << Files{{"core/platform/windows_folders_win.cpp", folders}, {"tests/core/tst_x.cpp", winBlock}} << true
            << QString();
    }
    void windowsCodeIsCompiled()
    {
        QFETCH(Files, files);
        QFETCH(bool, passes);
        QFETCH(QString, named);
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        for (const auto& [path, text] : files)
            QVERIFY(writeFile(tree.path(), path, text));

        const Outcome out = runScript(QStringLiteral("check-windows-sources"), tree.path());
        if (passes) {
            QVERIFY2(out.exitCode == 0, qPrintable(out.errors));
        } else {
            QCOMPARE(out.exitCode, 1);
            // Where named ends in a line number, the script must point at the right directive as
            // well as at the right file.
            QVERIFY2(out.errors.contains(named), qPrintable(out.errors));
        }
    }
};

// The test runs scripts and has no widgets, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestSourceRules)
#include "tst_source_rules.moc"
