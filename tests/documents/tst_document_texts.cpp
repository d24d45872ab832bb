// File names and dates of exported documents, and the choice of the folder
// they land in. The folders live in a temporary tree; a folder that cannot
// take a file is a missing one or a plain file in its place (the tests may
// run as root, for whom permissions do not stop a write).

#include "core/platform/known_folders.h"
#include "documents/document_texts.h"
#include "documents/export_folder.h"
#include "store/data_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;

namespace {

// The state a test wants a candidate folder in before the choice is made. With missing the known
// folders still name a path, though nothing exists there; with unknown they have no path at all.
// The code under test treats the two differently for Documents, so they need separate values.
enum class Folder { writable, missing, plainFile, unknown };

// Makes the path what the case asks for; answers the path to hand to the
// known folders ('' for a folder the system does not have).
QString prepare(const QTemporaryDir& tmp, const QString& name, Folder kind)
{
    const QString path = tmp.filePath(name);
    switch (kind) {
    // mkpath also creates missing parents, and succeeds if the folder is already there.
    case Folder::writable: QDir().mkpath(path); break;
    case Folder::missing: break;
    // The braces are required: without them the later case label would jump past the
    // initialisation of f, which does not compile. Opening for writing is enough to create the
    // file, and f closes it when the block ends.
    case Folder::plainFile: {
        QFile f(path);
        // Stops the whole run, since a case whose setup failed would be testing a missing path
        // instead of a plain file.
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        break;
    }
    case Folder::unknown: return {};
    }
    return path;
}

} // namespace

// The data tables hold their cells by meta type, and this makes Folder usable as a column. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Folder)

class TestDocumentTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with fileName() by the _data suffix and runs that test once for each row.
    // The rows fix the rule for the client's part: ASCII letters, digits and underscores stay,
    // each blank becomes one underscore, and the rest is dropped.
    void fileName_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("name");

        // The two blanks around the dropped ampersand each leave an underscore, hence two in a
        // row; runs are not merged.
        QTest::newRow("ampersand") << "Metre_" << "Dupont & Fils" << "Metre_Dupont__Fils_20260105.pdf";
        QTest::newRow("accents dropped") << "Metre_" << "Société Générale" << "Metre_Socit_Gnrale_20260105.pdf";
        QTest::newRow("empty name") << "Metre_" << "" << "Metre__20260105.pdf";
        QTest::newRow("digits and underscore kept") << "Summary_" << "SARL_2B 44" << "Summary_SARL_2B_44_20260105.pdf";
        QTest::newRow("no-break space") << "Metre_" << QStringLiteral("Jean\u00A0Martin") << "Metre_Jean_Martin_20260105.pdf";
        QTest::newRow("tab") << "BoQ_" << "Jean\tMartin" << "BoQ_Jean_Martin_20260105.pdf";
        QTest::newRow("line break") << "Metre_" << "Jean\nMartin" << "Metre_Jean_Martin_20260105.pdf";
        QTest::newRow("narrow no-break space") << "Metre_" << QStringLiteral("A\u202FB") << "Metre_A_B_20260105.pdf";
        QTest::newRow("blanks around kept as underscores") << "Metre_" << " Ab " << "Metre__Ab__20260105.pdf";
        // Dots go as well as separators, so a client name can neither climb out of the folder nor
        // add an extension.
        QTest::newRow("path characters") << "Metre_" << "..\\a/b:c*?\"<>|" << "Metre_abc_20260105.pdf";
        QTest::newRow("non-latin letters and emoji") << "Devis_" << QStringLiteral("Ωmega 🏗 Ltd")
                                                    << "Devis_mega__Ltd_20260105.pdf";
        // U+FF11 is a digit to Unicode but is dropped, so a test such as QChar::isDigit would be
        // too wide here.
        QTest::newRow("full-width digits") << "Metre_" << QStringLiteral("A\uFF11") << "Metre_A_20260105.pdf";
    }
    void fileName()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, client);
        QTEST(exportFileName(prefix, client, QDate(2026, 1, 5), QStringLiteral("pdf")), "name");
    }

    void fileNameDateAndExtension()
    {
        // The extension is passed without its dot, and the underscore before the client comes from
        // the prefix.
        QCOMPARE(exportFileName(QStringLiteral("BoQ_"), QStringLiteral("X"), QDate(2025, 12, 31), QStringLiteral("xlsx")),
                 QStringLiteral("BoQ_X_20251231.xlsx"));
    }

    void documentDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded day and month") << QDate(2026, 1, 5) << "05/01/2026";
        QTest::newRow("two digits") << QDate(2025, 3, 14) << "14/03/2025";
        QTest::newRow("end of year") << QDate(1999, 12, 31) << "31/12/1999";
        QTest::newRow("leap day") << QDate(2024, 2, 29) << "29/02/2024";
        // The year is padded to four digits, so 987 reads 0987.
        QTest::newRow("early year padded") << QDate(987, 6, 7) << "07/06/0987";
        QTest::newRow("invalid") << QDate() << "";
    }
    void documentDate()
    {
        QFETCH(QDate, date);
        QTEST(formatDateDdMmYyyy(date), "text");
    }

    void probeLeavesNothingBehind()
    {
        QTemporaryDir tmp;
        QVERIFY(canWriteToFolder(tmp.path()));
        QVERIFY(!QFile::exists(tmp.filePath(QString::fromLatin1(kExportProbeFileName))));
        // Hidden entries are listed too, so a leftover under a dot name or any other name would be
        // counted. This has to run before the plain file below is created in the same folder.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);

        QVERIFY(!canWriteToFolder(tmp.filePath(QStringLiteral("missing"))));
        QVERIFY(!canWriteToFolder(QString()));
        const QString file = prepare(tmp, QStringLiteral("plain"), Folder::plainFile);
        QVERIFY(!canWriteToFolder(file));

        // A probe left over by an interrupted run is replaced, then removed.
        QFile stale(tmp.filePath(QString::fromLatin1(kExportProbeFileName)));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("something longer");
        stale.close();
        QVERIFY(canWriteToFolder(tmp.path()));
        QVERIFY(!QFile::exists(stale.fileName()));
    }

    // The expected column holds a word, not a path, because the temporary tree has a new path for
    // each row.
    void exportFolder_data()
    {
        QTest::addColumn<Folder>("documents");
        QTest::addColumn<Folder>("downloads");
        QTest::addColumn<QString>("expected");

        // Both folders could take the file here, so this row is the one that proves Documents is
        // preferred.
        QTest::newRow("documents first") << Folder::writable << Folder::writable << "documents";
        QTest::newRow("documents missing") << Folder::missing << Folder::writable << "downloads";
        QTest::newRow("documents a plain file") << Folder::plainFile << Folder::writable << "downloads";
        QTest::newRow("no downloads on the system") << Folder::plainFile << Folder::unknown << "data";
        QTest::newRow("downloads missing") << Folder::plainFile << Folder::missing << "data";
        QTest::newRow("documents only") << Folder::writable << Folder::unknown << "documents";
    }
    void exportFolder()
    {
        QFETCH(Folder, documents);
        QFETCH(Folder, downloads);
        QFETCH(QString, expected);
        QTemporaryDir tmp;
        // AppData is only named, not created. In the rows that end in the data folder, the isDir
        // check below therefore also shows that the folder was made along the way.
        FixedKnownFolders folders(prepare(tmp, QStringLiteral("Documents"), documents),
                                  prepare(tmp, QStringLiteral("Downloads"), downloads),
                                  tmp.filePath(QStringLiteral("AppData")));
        const QString chosen = chooseExportFolder(folders);
        // Any word other than documents or downloads is checked against the data folder, so a new
        // row must spell those two exactly.
        const QString want = expected == QLatin1String("documents") ? folders.documents()
                             : expected == QLatin1String("downloads") ? folders.downloads()
                                                                      : resolveDataDirectory(folders);
        QCOMPARE(chosen, want);
        QVERIFY(QFileInfo(chosen).isDir());
        QVERIFY(!QFile::exists(QDir(chosen).filePath(QString::fromLatin1(kExportProbeFileName))));
    }

    void noWritableFolderAnswersTheDataFolder()
    {
        // Documents and the application-data folder are plain files: the data
        // folder falls back to Documents, which still cannot take a file. The
        // answer is that folder anyway, and a write into it fails.
        QTemporaryDir tmp;
        FixedKnownFolders folders(prepare(tmp, QStringLiteral("Documents"), Folder::plainFile), QString(),
                                  prepare(tmp, QStringLiteral("AppData"), Folder::plainFile));
        const QString chosen = chooseExportFolder(folders);
        QCOMPARE(chosen, resolveDataDirectory(folders));
        QFile out(QDir(chosen).filePath(QStringLiteral("Metre_X_20260105.pdf")));
        // The open fails because the parent in the path is a plain file, which holds for root as
        // well.
        QVERIFY(!out.open(QIODevice::WriteOnly));
    }

    // An unnamed Documents folder is an error even though Downloads could take the file. That
    // differs from a Documents path that is merely missing, where the choice moves on to
    // Downloads.
    void documentsTheSystemCannotNameIsRaised()
    {
        QTemporaryDir tmp;
        FixedKnownFolders folders(QString(), prepare(tmp, QStringLiteral("Downloads"), Folder::writable),
                                  tmp.filePath(QStringLiteral("AppData")));
        QVERIFY_THROWS_EXCEPTION(KnownFolderError, chooseExportFolder(folders));
    }
};

// Supplies main() with a QCoreApplication, which is enough for files, dates and text, so the test
// runs without a display.
QTEST_GUILESS_MAIN(TestDocumentTexts)
#include "tst_document_texts.moc"
