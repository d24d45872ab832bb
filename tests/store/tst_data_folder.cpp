/*
 * Checks where the program keeps its data, how an older file in Documents is moved there, and how
 * running instances notice one another. Home gives a test its own Documents and roaming folders in
 * a temporary folder, so no real user folder is touched. The move tests lay out files, resolve the
 * path and compare what is left on both sides, often a second time to show that repeating changes
 * nothing. The tests of marks need a second live process, so this program can start itself in a
 * child role, which main() handles before any test runs.
 */
#include "core/platform/known_folders.h"
#include "store/data_folder.h"
#include "tests/support/child_lines.h"

#include <QDir>
#include <QDirIterator>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace qd;

namespace {

// The one file name used for the move; the temporary copy and the marker are named after its new
// path with a suffix.
const QString kName = QStringLiteral("pavanel.db");

// Creates the parent folders too, so a test can place a file in a folder that does not exist yet.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

// The file's content, or "<none>" when there is no file.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as missing as well. An empty file gives an empty array,
    // so the two cases stay distinct.
    if (!f.open(QIODevice::ReadOnly))
        return "<none>";
    return f.readAll();
}

// A home of its own for each test: Documents and a roaming folder in a
// temporary folder.
struct Home {
    // First, because the paths below are built from it in the order of declaration. It is also
    // destroyed last and then removes everything inside.
    QTemporaryDir tmp;
    QString documents = tmp.filePath(QStringLiteral("Documents"));
    // Just a name at this point: the constructor creates Documents and nothing else, so tests can
    // see whether the code makes this folder itself.
    QString roaming = tmp.filePath(QStringLiteral("AppData/Roaming"));
    QString data = roaming + QStringLiteral("/Quorel Software/Data");
    FixedKnownFolders folders{documents, tmp.filePath(QStringLiteral("Downloads")), roaming};

    Home() { QDir().mkpath(documents); }
    QString oldFile() const { return documents + QLatin1Char('/') + kName; }
    QString newFile() const { return data + QLatin1Char('/') + kName; }
    // Searches the whole temporary folder, so a data folder created in an unexpected place is
    // found as well.
    bool anyFolderNamed(const QString& name) const
    {
        QDirIterator it(tmp.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (QFileInfo(it.next()).fileName() == name)
                return true;
        return false;
    }
};

// The child's part: marks the data folder given (Documents, roaming
// folder) as another running instance does, says so, and runs until its
// input closes.
int childMark(const QStringList& args)
{
    // The arguments follow the program name and the switch: Documents, then the roaming folder.
    // Documents also serves as the download folder, which plays no part here.
    FixedKnownFolders folders(args.value(2), args.value(2), args.value(3));
    // The child starts first and must be alone. Otherwise it ends with code 2 and never prints the
    // line its parent waits for.
    if (markDataFolderInUse(folders) != DataFolderUse::alone)
        return 2;
    std::fputs("marked\n", stdout);
    // Output to a pipe is buffered, so without the flush the parent would not see the line while
    // the child is still running.
    std::fflush(stdout);
    QFile input;
    // Blocks until the parent closes the pipe, which keeps the process, and so its mark, alive for
    // as long as the test needs it.
    if (input.open(stdin, QIODevice::ReadOnly))
        input.readAll();
    return 0;
}

} // namespace

class TestDataFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutAppDataDocumentsIsUsedAndNothingMoves()
    {
        Home home;
        // An empty path stands for a roaming folder that the system does not report.
        home.folders.setRoamingAppData(QString());
        writeFile(home.oldFile(), "old");
        QCOMPARE(resolveDataDirectory(home.folders), home.documents);
        QCOMPARE(resolveDataFilePath(home.folders, kName), home.oldFile());
        QCOMPARE(contentOf(home.oldFile()), QByteArray("old"));
        // Falling back to Documents must not leave a half-made data folder behind.
        QVERIFY(!home.anyFolderNamed(QStringLiteral("Quorel Software")));
    }

    void dataFolderIsCreatedWithItsParentsOnce()
    {
        Home home;
        // Neither the roaming folder nor its parent exists yet, so the call has to create the
        // whole chain.
        QVERIFY(!QFileInfo::exists(home.roaming));
        QCOMPARE(resolveDataDirectory(home.folders), home.data);
        QVERIFY(QFileInfo(home.data).isDir());
        // A file placed between the two calls shows that the second one leaves an existing folder
        // and its contents alone.
        writeFile(home.data + QStringLiteral("/keep.txt"), "kept");
        QCOMPARE(resolveDataDirectory(home.folders), home.data);
        QCOMPARE(contentOf(home.data + QStringLiteral("/keep.txt")), QByteArray("kept"));
        QCOMPARE(resolveDataFilePath(home.folders, QStringLiteral("pavanel_prefs.json")),
                 home.data + QStringLiteral("/pavanel_prefs.json"));
    }

    void uncreatableDataFolderFallsBackToDocuments()
    {
        Home home;
        // A file where a parent folder should be: the folder cannot be made.
        writeFile(home.roaming, "not a folder");
        // With the fallback the old place is also the resolved place, so the file has to stay
        // where it is.
        writeFile(home.oldFile(), "old");
        QCOMPARE(resolveDataDirectory(home.folders), home.documents);
        QCOMPARE(resolveDataFilePath(home.folders, kName), home.oldFile());
        QCOMPARE(contentOf(home.oldFile()), QByteArray("old"));
    }

    void missingDocumentsFolderIsTheOneFailure()
    {
        Home home;
        // The roaming folder is still set, yet resolving fails: Documents is required even when
        // the data folder itself could be found.
        home.folders.setDocuments(QString());
        QVERIFY_THROWS_EXCEPTION(KnownFolderError, resolveDataDirectory(home.folders));
        QVERIFY_THROWS_EXCEPTION(KnownFolderError, resolveDataFilePath(home.folders, kName));
    }

    void dataFolderThatIsDocumentsIsComparedLikeWindows()
    {
        Home home;
        // Documents differs from the data folder only in letter case and a
        // trailing separator: the same folder on Windows, so nothing moves
        // (here it is another folder, which shows whether a move was tried).
        const QString documents = home.roaming + QStringLiteral("/quorel software/DATA/");
        home.folders.setDocuments(documents);
        // Both folders are created, so a move would be possible wherever the file system tells
        // upper from lower case.
        QDir().mkpath(home.data);
        writeFile(documents + kName, "old");
        QCOMPARE(resolveDataFilePath(home.folders, kName), home.newFile());
        // The answer is the path in the data folder, but no file has been moved there.
        QVERIFY(!QFileInfo::exists(home.newFile()));
        QCOMPARE(contentOf(documents + kName), QByteArray("old"));
    }

    void sameFolder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("identical") << "/x/Documents" << "/x/Documents" << true;
        QTest::newRow("case") << "/Users/Ana/Documents" << "/users/ana/DOCUMENTS" << true;
        QTest::newRow("separators and trailing") << "C:\\Users\\Ana\\Documents\\" << "c:/users/ana/documents" << true;
        QTest::newRow("dot segments") << "/x/a/../Documents/." << "/x/Documents" << true;
        // The "@" is replaced by the temporary folder, which is the current folder during the
        // comparison. A relative path must therefore be made absolute before it is compared.
        QTest::newRow("relative") << "sub/Documents" << "@/sub/documents" << true;
        QTest::newRow("other folder") << "/x/Documents" << "/x/Document" << false;
        // Only ASCII letters are compared without regard to case, so these two count as different
        // folders.
        QTest::newRow("non-ASCII letters keep case") << "/x/Été" << "/x/été" << false;
    }
    void sameFolder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QTemporaryDir tmp;
        const QString previous = QDir::currentPath();
        // The current folder belongs to the whole process. It is restored before the comparison
        // below, because a failing QCOMPARE returns at once and would leave later tests in a
        // deleted folder.
        QDir::setCurrent(tmp.path());
        b.replace(QLatin1Char('@'), tmp.path());
        const bool result = isSameFolder(a, b);
        QDir::setCurrent(previous);
        QCOMPARE(result, same);
    }

    // One move situation per row. Contents: "" for no file; a "/" before a
    // temporary copy's content makes it a folder that cannot be replaced.
    void move_data()
    {
        // The first four columns describe the folders before the call, the last three what must be
        // found afterwards.
        QTest::addColumn<QByteArray>("documentsCopy");
        QTest::addColumn<QByteArray>("dataCopy");
        QTest::addColumn<QByteArray>("temporary");
        QTest::addColumn<bool>("movedMarker");
        QTest::addColumn<QByteArray>("documentsAfter");
        QTest::addColumn<QByteArray>("dataAfter");
        QTest::addColumn<bool>("temporaryAfter");

        QTest::newRow("only in Documents: moved")
            << QByteArray("old") << QByteArray() << QByteArray() << false
            << QByteArray("<none>") << QByteArray("old") << false;
        // The leftover "half" must not end up as the data file: the copy starts again from the
        // whole original.
        QTest::newRow("stale temporary copy: replaced, then moved")
            << QByteArray("old") << QByteArray() << QByteArray("half") << false
            << QByteArray("<none>") << QByteArray("old") << false;
        // The marker says that the data copy came from a completed copy, so the original in
        // Documents is no longer needed.
        QTest::newRow("both, data copy from an earlier move: Documents copy deleted")
            << QByteArray("old") << QByteArray("moved") << QByteArray() << true
            << QByteArray("<none>") << QByteArray("moved") << false;
        // Differs from the case above just by the missing marker. Without it the data copy may be
        // a new file that never held the old data, so nothing is deleted.
        QTest::newRow("both, data copy made after a failed move: both kept")
            << QByteArray("old") << QByteArray("fresh") << QByteArray() << false
            << QByteArray("old") << QByteArray("fresh") << false;
        QTest::newRow("only in the data folder: untouched")
            << QByteArray() << QByteArray("data") << QByteArray() << false
            << QByteArray("<none>") << QByteArray("data") << false;
        // Nothing can be written under the temporary name, so the move fails before anything in
        // Documents is touched.
        QTest::newRow("copy fails: Documents copy kept")
            << QByteArray("old") << QByteArray() << QByteArray("/blocked") << false
            << QByteArray("old") << QByteArray("<none>") << true;
    }
    void move()
    {
        QFETCH(QByteArray, documentsCopy);
        QFETCH(QByteArray, dataCopy);
        QFETCH(QByteArray, temporary);
        QFETCH(bool, movedMarker);
        QFETCH(QByteArray, documentsAfter);
        QFETCH(QByteArray, dataAfter);
        QFETCH(bool, temporaryAfter);

        Home home;
        QDir().mkpath(home.data);
        // The copy is first written under this name, so an interrupted copy is not mistaken for
        // the data file.
        const QString tempPath = home.newFile() + QStringLiteral(".migrating");
        if (!documentsCopy.isEmpty())
            writeFile(home.oldFile(), documentsCopy);
        if (!dataCopy.isEmpty())
            writeFile(home.newFile(), dataCopy);
        // A folder that contains a file can be neither overwritten nor removed like a file, which
        // makes the copy fail.
        if (temporary.startsWith('/'))
            writeFile(tempPath + QStringLiteral("/inside"), temporary);
        else if (!temporary.isEmpty())
            writeFile(tempPath, temporary);
        // The marker is empty; its presence is all that counts.
        if (movedMarker)
            writeFile(home.newFile() + QStringLiteral(".migrated"), QByteArray());

        // The new path is the answer in each situation, even when the copy failed and no file is
        // there.
        QCOMPARE(resolveDataFilePath(home.folders, kName), home.newFile());
        QCOMPARE(contentOf(home.oldFile()), documentsAfter);
        QCOMPARE(contentOf(home.newFile()), dataAfter);
        QCOMPARE(QFileInfo::exists(tempPath), temporaryAfter);
        // No marker is left in any of the rows, whether the test placed one, the move made one, or
        // none was needed.
        QVERIFY(!QFileInfo::exists(home.newFile() + QStringLiteral(".migrated")));

        // A second call finds nothing more to do.
        QCOMPARE(resolveDataFilePath(home.folders, kName), home.newFile());
        QCOMPARE(contentOf(home.oldFile()), documentsAfter);
        QCOMPARE(contentOf(home.newFile()), dataAfter);
    }

    void failedMoveThenNewFileNeverLosesTheDocumentsCopy()
    {
        Home home;
        QDir().mkpath(home.data);
        writeFile(home.oldFile(), "years of projects");
        const QString blocker = home.newFile() + QStringLiteral(".migrating/inside");
        writeFile(blocker, "x");

        const QString path = resolveDataFilePath(home.folders, kName);
        // The failed move leaves no partial file at the path, so the caller sees a missing file
        // and creates its own.
        QVERIFY(!QFileInfo::exists(path));
        // The caller goes on and creates a new, empty file there.
        writeFile(path, "empty database");

        // Later calls, also once the obstacle is gone, keep the old data.
        QCOMPARE(resolveDataFilePath(home.folders, kName), path);
        // From here on a copy would succeed, and that is the risky moment: a move now would
        // replace the new file, and a clean-up would delete the only copy of the old data.
        QVERIFY(QDir(home.newFile() + QStringLiteral(".migrating")).removeRecursively());
        QCOMPARE(resolveDataFilePath(home.folders, kName), path);
        QCOMPARE(contentOf(home.oldFile()), QByteArray("years of projects"));
        QCOMPARE(contentOf(path), QByteArray("empty database"));
    }

    // Another instance's mark in the data folder: one that a dead process
    // left, or that names no holder or another computer, is removed once
    // old enough to have been written whole; a fresh one is left, as it
    // may be a start writing it now. A running holder's mark is the second
    // start's test.
    void marksOfOtherInstances_data()
    {
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<int>("ageSecs");
        QTest::addColumn<bool>("alone");
        // A null array means no mark at all, while the empty but non-null arrays further down mean
        // a mark file without content.
        QTest::newRow("none") << QByteArray() << 0 << true;
        // Age does not matter here: the mark names a process of this computer that has ended, so
        // it can go at once.
        QTest::newRow("a dead process's") << QByteArray("dead") << 0 << true;
        QTest::newRow("torn by a power cut") << QByteArray("") << 3600 << true;
        QTest::newRow("another computer's name") << QByteArray("other host") << 3600 << true;
        // The same content as the torn mark, but zero seconds old. It counts as another instance,
        // so the answer is "shared".
        QTest::newRow("being written") << QByteArray("") << 0 << false;
        QTest::newRow("another computer's, just written") << QByteArray("other host") << 5 << false;
    }
    void marksOfOtherInstances()
    {
        QFETCH(QByteArray, mark);
        QFETCH(int, ageSecs);
        QFETCH(bool, alone);
        Home home;
        const QString instances = home.data + QStringLiteral("/instances");
        const QString other = instances + QStringLiteral("/other.lock");
        if (!mark.isNull()) {
            QByteArray content;
            if (mark == "dead") {
                // A process that has ended: its id is free.
                QProcess ended;
                // A real process is started and left to end, which gives an id that was valid on
                // this computer and is now free.
                ended.start(QStringLiteral("sleep"), {QStringLiteral("0.05")});
                QVERIFY(ended.waitForStarted());
                // Read before waiting for the end, because QProcess answers 0 once the process has
                // finished.
                const qint64 pid = ended.processId();
                QVERIFY(ended.waitForFinished());
                content = QByteArray::number(pid) + '\n'
                          + QCoreApplication::applicationName().toUtf8() + '\n'
                          + QSysInfo::machineHostName().toUtf8() + '\n';
            } else if (!mark.isEmpty()) {
                // The three lines are process id, program name and computer name; here the last
                // one is a computer other than this one.
                content = "4242\nQuorel Devis\n" + mark + '\n';
            }
            writeFile(other, content);
            QFile file(other);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Sets the file's time back by the age of the row, since the age is judged by the
            // modification time. Without this each mark would look newly written.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSecs),
                                     QFileDevice::FileModificationTime));
        }
        QCOMPARE(markDataFolderInUse(home.folders), alone ? DataFolderUse::alone : DataFolderUse::shared);
        const QStringList left = QDir(instances).entryList({QStringLiteral("*.lock")}, QDir::Files);
        // The call adds its own mark: one file remains if the other mark was removed, two if it
        // was left.
        QCOMPARE(left.size(), alone ? 1 : 2);
        QCOMPARE(left.contains(QStringLiteral("other.lock")), !alone);
        // Its own mark stays while it runs, and is not counted twice.
        QCOMPARE(markDataFolderInUse(home.folders), alone ? DataFolderUse::alone : DataFolderUse::shared);
    }

    // A running instance's mark, as old as one that has run for days, is
    // left in place and counted (age alone frees none); once that instance
    // has ended, it goes.
    void markOfAnotherInstance_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("running for two days") << true;
        QTest::newRow("killed") << false;
    }
    void markOfAnotherInstance()
    {
        QFETCH(bool, running);
        Home home;
        QProcess other;
        // Starts this same test program again; the switch makes main() take the child's part.
        other.setProgram(QCoreApplication::applicationFilePath());
        other.setArguments({QStringLiteral("--child-mark"), home.documents, home.roaming});
        other.start();
        QVERIFY2(other.waitForStarted(), qPrintable(other.errorString()));
        // Waits until the child has said that its mark is written. Looking into the folder earlier
        // might find it empty.
        QVERIFY(test::waitForLine(other, "marked"));
        const QDir instances(home.data + QStringLiteral("/instances"));
        const QStringList marks = instances.entryList({QStringLiteral("*.lock")}, QDir::Files);
        QCOMPARE(marks.size(), 1);
        {
            QFile mark(instances.filePath(marks.first()));
            QVERIFY(mark.open(QIODevice::ReadWrite));
            // Far older than the age at which an unreadable mark is removed, so the running case
            // shows that a live holder outweighs age.
            QVERIFY(mark.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        }
        if (!running) {
            // Killed, not closed, so the child gets no chance to remove its mark and leaves it
            // behind as a crash would.
            other.kill();
            // The process must be fully gone before the next check, or its id could still count as
            // running.
            QVERIFY(other.waitForFinished());
        }

        QCOMPARE(markDataFolderInUse(home.folders), running ? DataFolderUse::shared : DataFolderUse::alone);
        const QStringList left = instances.entryList({QStringLiteral("*.lock")}, QDir::Files);
        QCOMPARE(left.size(), running ? 2 : 1);
        QCOMPARE(left.contains(marks.first()), running);
        if (running) {
            // Closing its input ends the child's read. Exit code 0 then shows that it went through
            // its normal path to the end.
            other.closeWriteChannel();
            QVERIFY(other.waitForFinished());
            QCOMPARE(other.exitCode(), 0);
        }
    }
};

// Written out instead of using a Qt Test macro, because the program has two roles and must choose
// between them first.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Checked before Qt Test sees the arguments, as it would reject the unknown switch. The
    // application object already exists, so the child has an application name like its parent.
    if (argc > 1 && QByteArray(argv[1]) == "--child-mark")
        return childMark(app.arguments());
    TestDataFolder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_data_folder.moc"
