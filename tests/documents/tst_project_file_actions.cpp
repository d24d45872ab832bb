// Saving and opening project files from a screen: the dialogs the user
// sees (answered by a stand-in), the file written, the project stored and
// the message shown.

#include "core/platform/file_dialogs.h"
#include "core/platform/known_folders.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/snack.h"
#include "documents/pdf_layout.h"
#include "documents/pdf_progress_card.h"
#include "documents/project_file_actions.h"
#include "documents/project_file_repository.h"
#include "store/data_folder.h"
#include "store/photos/signatures.h"
#include "tests/core/auth_test_helpers.h"
#include "tests/store/tst_drafts_support.h"
#include "tests/support/document_workers.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <functional>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qd;
using namespace qd::test;

namespace {

// Answers the dialogs as the test says and records what they were asked.
class FakeFileDialogs final : public FileDialogs {
public:
    std::optional<QString> answer;
    std::function<void()> whileShown; // what happens while the dialog is up
    QStringList asked; // "open|<title>|<ext>" or "save|<title>|<name>|<ext>"

    std::optional<QString> openFile(QWidget*, const QString& title, const QString& extension) override
    {
        asked << QStringLiteral("open|%1|%2").arg(title, extension);
        if (whileShown)
            whileShown();
        return answer;
    }
    std::optional<QString> saveFile(QWidget*, const QString& title, const QString& suggestedName,
                                    const QString& extension) override
    {
        asked << QStringLiteral("save|%1|%2|%3").arg(title, suggestedName, extension);
        if (whileShown)
            whileShown();
        return answer;
    }
    QStringList openedIn; // the folder each dialog was asked to start in
    std::optional<QString> openFileIn(QWidget* parent, const QString& title, const QString& extension,
                                      const QString& directory) override
    {
        openedIn << directory;
        return openFile(parent, title, extension);
    }
    std::optional<QString> saveFileIn(QWidget* parent, const QString& title, const QString& directory,
                                      const QString& suggestedName, const QString& extension) override
    {
        openedIn << directory;
        return saveFile(parent, title, suggestedName, extension);
    }
};

struct ActionsRig : DraftsStore {
    FakeFileDialogs* dialogs = nullptr;
    QWidget window;
    QPointer<QWidget> screen;
    QTemporaryDir files;

    ActionsRig() : DraftsStore(account(QStringLiteral("alice")))
    {
        auto lang = std::make_unique<LanguageNotifier>();
        lang->setLanguage(LanguageType::en);
        container.set<LanguageNotifier>(std::move(lang));
        container.registerFactory<TranslationsProvider>(
            [](AppContainer& c) { return std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()); });
        auto fake = std::make_unique<FakeFileDialogs>();
        dialogs = fake.get();
        container.set<FileDialogs>(std::move(fake));
        registerProjectFileRepository(container);
        window.resize(800, 600);
        screen = new QWidget(&window);
        window.show();
    }

    QString tr(const char* key) { return container.get<TranslationsProvider>().state().tr(QString::fromLatin1(key)); }
    QString path(const QString& name) const { return files.filePath(name); }

    // The message shown on the window, "" when none.
    QString message() const
    {
        const ui::SnackBar* bar = ui::currentSnackBar(&window);
        return bar ? bar->text() : QString();
    }
    bool messageIsRed() const
    {
        const ui::SnackBar* bar = ui::currentSnackBar(&window);
        return bar && bar->background() == QColor::fromRgba(ui::kErrorRed);
    }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write a test file");
    }

    bool open(std::optional<QString> file)
    {
        const auto out = await(openProjectFile(screen, container, std::move(file)));
        if (!out.ok())
            qFatal("openProjectFile failed");
        return *out.value;
    }
    void save(const ConfigDraft& project)
    {
        if (!await(saveProjectFile(screen, container, project)).ok())
            qFatal("saveProjectFile failed");
    }
};

ConfigDraft draftNamed(const QString& id, const QString& client)
{
    ConfigDraft d;
    d.draftId = id;
    d.clientName = client;
    return d;
}

const QByteArray kValidFile = R"({"format": "quorel-devis-project", "version": 2, "project": {"client_name": "Z"},
 "rows": [{"description": "imported", "order_number": 1}]})";

} // namespace

class TestProjectFileActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openPickedFileImportsIt()
    {
        ActionsRig rig;
        rig.writeFile(QStringLiteral("in.qrdevis"), kValidFile);
        rig.dialogs->answer = rig.path(QStringLiteral("in.qrdevis"));
        QVERIFY(rig.open(std::nullopt));
        QCOMPARE(rig.dialogs->asked, QStringList{QStringLiteral("open|Open a Project File|qrdevis")});
        QCOMPARE(rig.message(), rig.tr("projectFileImported"));
        QCOMPARE(rig.count(QStringLiteral("config_drafts")), 1);
        QCOMPARE(rig.column(QStringLiteral("computation_rows"), QStringLiteral("description"),
                            QStringLiteral("imported"), QStringLiteral("order_number")),
                 sql::Value(1));
    }

    void openCancelledDoesNothing()
    {
        ActionsRig rig;
        QVERIFY(!rig.open(std::nullopt));
        QCOMPARE(rig.message(), QString());
        QCOMPARE(rig.count(QStringLiteral("config_drafts")), 0);
    }

    // Files that are not project files: the invalid-file message in red,
    // nothing stored.
    void openRefusals_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("hello");
        QTest::newRow("wrong marker") << QByteArray(kValidFile).replace("quorel-devis-project", "x");
        QTest::newRow("number for a text") << QByteArray(kValidFile).replace("\"imported\"", "1");
        QTest::newRow("text for a number") << QByteArray(kValidFile).replace("\"Z\"", "\"Z\", \"hourly_rate\": \"1\"");
        QTest::newRow("not utf-8") << QByteArray(kValidFile).replace("imported", "\xff\xfe");
    }
    void openRefusals()
    {
        QFETCH(QByteArray, content);
        ActionsRig rig;
        rig.writeFile(QStringLiteral("bad.qrdevis"), content);
        QVERIFY(!rig.open(rig.path(QStringLiteral("bad.qrdevis"))));
        QVERIFY(rig.dialogs->asked.isEmpty());
        QCOMPARE(rig.message(), rig.tr("projectFileInvalid"));
        QVERIFY(rig.messageIsRed());
        QCOMPARE(rig.count(QStringLiteral("config_drafts")), 0);
    }

    void openTooLargeIsInvalid()
    {
        ActionsRig rig;
        rig.writeFile(QStringLiteral("big.qrdevis"), kValidFile);
        QVERIFY(QFile::resize(rig.path(QStringLiteral("big.qrdevis")), kProjectFileMaxBytes + 1));
        QVERIFY(!rig.open(rig.path(QStringLiteral("big.qrdevis"))));
        QCOMPARE(rig.message(), rig.tr("projectFileInvalid"));
    }

    void openDatabaseFailureIsReported()
    {
        ActionsRig rig;
        rig.failWritesTo(QStringLiteral("computation_rows"));
        rig.writeFile(QStringLiteral("in.qrdevis"), kValidFile);
        QVERIFY(!rig.open(rig.path(QStringLiteral("in.qrdevis"))));
        QCOMPARE(rig.message(), rig.tr("errorOccurred"));
        QCOMPARE(rig.count(QStringLiteral("config_drafts")), 0);
    }

    // The open stores on a connection of its own: whatever step fails, the
    // store and the signature folder are as they were before, the earlier
    // project included, and the failure is reported.
    void failedOpenLeavesTheStoreAsItWas_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("none") << QString();
        QTest::newRow("the project record") << QStringLiteral("config_drafts");
        QTest::newRow("a row, after the zones") << QStringLiteral("computation_rows");
        QTest::newRow("the pricing, after the rows") << QStringLiteral("project_pricing");
        QTest::newRow("a signature file") << QStringLiteral("signature");
    }
    void failedOpenLeavesTheStoreAsItWas()
    {
        QFETCH(QString, failure);
        ActionsRig rig;
        QFile fixture(fixturePath(QStringLiteral("project_files/full.qrdevis")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        rig.writeFile(QStringLiteral("full.qrdevis"), fixture.readAll());
        QVERIFY(rig.open(rig.path(QStringLiteral("full.qrdevis"))));

        const QString folder = resolveDataDirectory(rig.get<KnownFolders>()) + QStringLiteral("/signatures");
        const auto dump = [&rig, &folder] {
            QStringList out;
            for (const char* table : {"config_drafts", "computation_rows", "zones", "project_pricing"})
                for (const sql::Row& row : rig.db().query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid")
                                                              .arg(QLatin1String(table))))
                    for (auto it = row.cbegin(); it != row.cend(); ++it)
                        out << QStringLiteral("%1.%2=%3").arg(QLatin1String(table), it.key(), it.value().debugText());
            return out + QDir(folder).entryList(QDir::Files);
        };
        const QStringList before = dump();
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);

        if (failure == QLatin1String("signature")) {
            // The folder's place taken by a file.
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
        } else if (!failure.isEmpty()) {
            rig.failWritesTo(failure);
        }
        const bool opened = rig.open(rig.path(QStringLiteral("full.qrdevis")));
        QCOMPARE(opened, failure.isEmpty());
        if (failure.isEmpty()) {
            QCOMPARE(rig.message(), rig.tr("projectFileImported"));
            QCOMPARE(rig.count(QStringLiteral("config_drafts")), 2);
            QCOMPARE(rig.count(QStringLiteral("computation_rows")), 6);
            QCOMPARE(rig.count(QStringLiteral("zones")), 4);
            QCOMPARE(rig.count(QStringLiteral("project_pricing")), 2);
            QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
            return;
        }
        QCOMPARE(rig.message(), rig.tr("errorOccurred"));
        if (failure == QLatin1String("signature")) {
            // The earlier project's files went with the folder, on purpose.
            QVERIFY(QFile::remove(folder));
            QCOMPARE(dump(), before.mid(0, before.size() - 2));
        } else {
            rig.allowWritesTo(failure);
            QCOMPARE(dump(), before);
        }
    }

    // The import and the file do not depend on the screen; only the
    // messages do.
    void screenClosedWhileDialogShown()
    {
        ActionsRig rig;
        rig.writeFile(QStringLiteral("in.qrdevis"), kValidFile);
        rig.dialogs->answer = rig.path(QStringLiteral("in.qrdevis"));
        rig.dialogs->whileShown = [&rig] { delete rig.screen.data(); };
        QVERIFY(rig.open(std::nullopt));
        QCOMPARE(rig.message(), QString());
        QCOMPARE(rig.count(QStringLiteral("config_drafts")), 1);

        const QString id = *rig.db().queryValue(QStringLiteral("SELECT draft_id FROM config_drafts")).text();
        rig.dialogs->answer = rig.path(QStringLiteral("out"));
        rig.save(draftNamed(id, QStringLiteral("Z")));
        QCOMPARE(rig.message(), QString());
        QVERIFY(QFile::exists(rig.path(QStringLiteral("out.qrdevis"))));
    }

    // The application quits (the window, and the container with it, go)
    // while the open's worker reads the file: the worker goes on with its
    // own copies (the file, the database file and the signatures folder),
    // stores the whole project and both signatures, and neither it nor the
    // open asks anything of the container's objects once they are gone.
    void quitDuringAnOpenWithSignatures()
    {
        QTemporaryDir data; // the user's folders outlive the application
        QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("Documents"))));
        auto watch = std::make_shared<FolderWatch>();
        std::optional<ActionsRig> rig(std::in_place);
        rig->container.set<KnownFolders>(std::make_unique<WatchedFolders>(watch, data.path()));
        const QString signatures = signaturesFolder(rig->get<KnownFolders>());
        const QString database = *rig->get<AppDatabase>().sharedFilePath();

        // A pipe in place of the file: the worker waits on it until the
        // window has gone.
        QFile fixture(fixturePath(QStringLiteral("project_files/full.qrdevis")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray content = fixture.readAll();
        const QString pipe = data.filePath(QStringLiteral("in.qrdevis"));
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        auto out = std::make_shared<Outcome<bool>>();
        detail::capture(openProjectFile(rig->screen, rig->container, pipe), out);
        QVERIFY(!out->finished);

        rig.reset();
        QVERIFY(watch->gone);
        QFile writer(pipe);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        QCOMPARE(writer.write(content), content.size());
        writer.close();
        documentWorkers().waitForDone();
        QTRY_VERIFY(out->finished);

        QCOMPARE(watch->askedAfterGone.load(), 0);
        QCOMPARE(watch->askedOffTheWindowThread.load(), 0);
        QVERIFY(out->ok());
        QCOMPARE(*out->value, true);
        const std::unique_ptr<sql::Database> db = sql::Database::open(database);
        const QString id = *db->queryValue(QStringLiteral("SELECT draft_id FROM config_drafts")).text();
        QCOMPARE(db->queryValue(QStringLiteral("SELECT COUNT(*) FROM computation_rows WHERE project_id = ?"), {id}),
                 sql::Value(3));
        QStringList expected{id + QStringLiteral("_client.img"), id + QStringLiteral("_technician.img")};
        QCOMPARE(QDir(signatures).entryList(QDir::Files, QDir::Name), expected);
    }

    // The same on a memory database, whose records are stored on the
    // window's thread a slice per turn: the application quits while the
    // worker reads the file, or between two slices. The open stops there,
    // answers false, asks nothing of the container once it has gone, and
    // leaves no signature file behind: the project's records went with the
    // database, and its signatures follow only the last slice. It ends
    // silently: a failure reported means it went on with what had gone.
    void quitDuringAMemoryOpen_data()
    {
        QTest::addColumn<bool>("duringSlices");
        QTest::newRow("while the file is read") << false;
        QTest::newRow("between two slices") << true;
    }
    void quitDuringAMemoryOpen()
    {
        QFETCH(bool, duringSlices);
        QTemporaryDir data;
        auto watch = std::make_shared<FolderWatch>();
        std::optional<ActionsRig> rig(std::in_place);
        rig->container.set<KnownFolders>(std::make_unique<WatchedFolders>(watch, data.path()));
        rig->container.registerFactory<AppDatabase>([](AppContainer& c) {
            return std::make_unique<AppDatabase>([] { return QStringLiteral(":memory:"); }, c.get<Clock>());
        });
        QVERIFY(!rig->get<AppDatabase>().sharedFilePath());
        const QString signatures = signaturesFolder(rig->get<KnownFolders>());
        const QString file = data.filePath(QStringLiteral("in.qrdevis"));
        const LogCapture log("default");
        auto out = std::make_shared<Outcome<bool>>();
        if (duringSlices) {
            // Enough rows for many slices, and both signatures.
            constexpr int kRows = 40000;
            QByteArray content = "{\"format\": \"quorel-devis-project\", \"version\": 2, "
                                 "\"project\": {\"client_name\": \"Z\"}, \"signatures\": "
                                 "{\"technician\": \"iVBORw0KGgp0ZWNo\", \"client\": \"/9j/4GpwZWctY2xpZW50\"}, "
                                 "\"rows\": [";
            for (int i = 1; i <= kRows; ++i)
                content += QByteArray(i > 1 ? ",\n" : "") + "{\"description\": \"Enduit " + QByteArray::number(i)
                    + "\", \"order_number\": " + QByteArray::number(i) + "}";
            rig->writeFile(QStringLiteral("big.qrdevis"), content + "]}");
            detail::capture(openProjectFile(rig->screen, rig->container, rig->path(QStringLiteral("big.qrdevis"))),
                            out);
            QDeadlineTimer deadline(60000);
            while (!out->finished && rig->count(QStringLiteral("computation_rows")) == 0 && !deadline.hasExpired())
                QTest::qWait(1);
            QVERIFY(!out->finished);
            QCOMPARE(rig->count(QStringLiteral("config_drafts")), 0);
            QVERIFY(rig->count(QStringLiteral("computation_rows")) < kRows);
            rig.reset();
        } else {
            // A pipe in place of the file, written once the window has gone.
            QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
            detail::capture(openProjectFile(rig->screen, rig->container, file), out);
            QVERIFY(!out->finished);
            rig.reset();
            QFile fixture(fixturePath(QStringLiteral("project_files/full.qrdevis")));
            QVERIFY(fixture.open(QIODevice::ReadOnly));
            const QByteArray content = fixture.readAll();
            QFile writer(file);
            QVERIFY(writer.open(QIODevice::WriteOnly));
            QCOMPARE(writer.write(content), content.size());
            writer.close();
        }
        QVERIFY(watch->gone);
        documentWorkers().waitForDone();
        QTRY_VERIFY(out->finished);
        QVERIFY(out->ok());
        QCOMPARE(*out->value, false);
        QCOMPARE(log.messages(), QStringList());
        QCOMPARE(watch->askedAfterGone.load(), 0);
        QCOMPARE(QDir(signatures).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The open's pending signature files go between their writing and the
    // commit (as when a start took them for a killed open's): the project
    // is stored without them, the lists reload, and the user is told just
    // that, in red: not to try again, which would open a second copy.
    void signaturesLostBeforeTheCommitAreReported()
    {
        ActionsRig rig;
        QFile fixture(fixturePath(QStringLiteral("project_files/full.qrdevis")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        rig.writeFile(QStringLiteral("full.qrdevis"), fixture.readAll());
        const QString folder = signaturesFolder(rig.get<KnownFolders>());
        // The window's connection reads: the open's commit waits for it.
        rig.db().exec(QStringLiteral("BEGIN"));
        rig.db().queryValue(QStringLiteral("SELECT COUNT(*) FROM config_drafts"));
        auto out = std::make_shared<Outcome<bool>>();
        detail::capture(openProjectFile(rig.screen, rig.container, rig.path(QStringLiteral("full.qrdevis"))), out);
        const QStringList pending{QStringLiteral("*.pending")};
        QDeadlineTimer deadline(4000);
        while (QDir(folder).entryList(pending, QDir::Files).size() < 2 && !deadline.hasExpired())
            QThread::msleep(2);
        const QStringList written = QDir(folder).entryList(pending, QDir::Files);
        QCOMPARE(written.size(), 2);
        for (const QString& name : written)
            QVERIFY(QFile::remove(QDir(folder).filePath(name)));
        rig.db().exec(QStringLiteral("COMMIT"));

        QTRY_VERIFY(out->finished);
        QVERIFY(out->ok());
        QCOMPARE(*out->value, true);
        QCOMPARE(rig.message(), rig.tr("projectFileSignaturesNotKept"));
        QVERIFY(rig.messageIsRed());
        QCOMPARE(rig.count(QStringLiteral("config_drafts")), 1);
        QCOMPARE(rig.count(QStringLiteral("computation_rows")), 3);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    // The open killed (kill -9) once it has written the signature files and
    // while it waits to commit (another connection reads the database): no
    // project, no signature under any project's name, and the next start
    // leaves nothing of them behind.
    void killedBeforeTheCommitLeavesNoSignature()
    {
        ActionsRig rig;
        const auto files = userScoped<ProjectFileRepository>(rig.container);
        auto& repository = dynamic_cast<SqliteProjectFileRepository&>(*files);
        const ProjectFileSchema schema = repository.projectFileSchema();
        QFile fixture(fixturePath(QStringLiteral("project_files/full.qrdevis")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const ParsedProjectFile parsed = parseProjectFile(fixture.readAll(), schema, repository.newImportStamp());
        const QString database = *rig.get<AppDatabase>().sharedFilePath();
        const QString folder = repository.signaturesFolder();

        // A reader holds the file: the commit waits for it.
        const std::unique_ptr<sql::Database> reader = sql::Database::open(database);
        reader->exec(QStringLiteral("BEGIN"));
        reader->queryValue(QStringLiteral("SELECT COUNT(*) FROM config_drafts"));
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            try {
                SqliteProjectFileRepository::storeProjectFileTo(database, folder, schema, parsed);
            } catch (...) {
            }
            _exit(0);
        }
        QDeadlineTimer deadline(4000);
        const QStringList pending{QStringLiteral("*.pending")};
        while (QDir(folder).entryList(pending, QDir::Files).size() < 2 && !deadline.hasExpired())
            QThread::msleep(2);
        ::kill(child, SIGKILL);
        QCOMPARE(QDir(folder).entryList(pending, QDir::Files).size(), 2);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status), "the open ended before it was killed");
        reader->exec(QStringLiteral("COMMIT"));

        QCOMPARE(rig.count(QStringLiteral("config_drafts")), 0);
        for (const SignatureRole role : kSignatureRoles)
            QCOMPARE(readSignatureImage(rig.get<KnownFolders>(), parsed.draftId, role), std::nullopt);
        settleInterruptedImports(rig.container);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    // A crash (a kill) between the signature files and the commit: the
    // files lie under their pending name, and the next start gives them
    // their own name when their project was stored, and removes them when
    // it was not, so no one's signature is left behind. A file that is not
    // pending is never touched.
    void startFinishesWhatACrashedOpenLeft()
    {
        ActionsRig rig;
        rig.putDraft(QStringLiteral("stored"), QStringLiteral("alice"));
        const QString folder = signaturesFolder(rig.get<KnownFolders>());
        // Never kept, never dropped (until the test ends): as a process
        // killed before its commit leaves them.
        std::vector<std::unique_ptr<PendingSignatures>> crashed;
        const auto crashAfterWriting = [&](const QString& projectId) {
            crashed.push_back(std::make_unique<PendingSignatures>(folder));
            crashed.back()->write(projectId, SignatureRole::technician, "technician of " + projectId.toUtf8());
            crashed.back()->write(projectId, SignatureRole::client, "client of " + projectId.toUtf8());
        };
        crashAfterWriting(QStringLiteral("never_committed"));
        crashAfterWriting(QStringLiteral("stored"));
        writeSignatureImage(rig.get<KnownFolders>(), QStringLiteral("other"), SignatureRole::client, "kept");
        // Not readable as signatures while pending.
        QCOMPARE(readSignatureImage(rig.get<KnownFolders>(), QStringLiteral("never_committed"), SignatureRole::client),
                 std::nullopt);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 5);

        settleInterruptedImports(rig.container);
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("other_client.img"), QStringLiteral("stored_client.img"),
                              QStringLiteral("stored_technician.img")}));
        QCOMPARE(readSignatureImage(rig.get<KnownFolders>(), QStringLiteral("stored"), SignatureRole::technician),
                 QByteArray("technician of stored"));
        QCOMPARE(readSignatureImage(rig.get<KnownFolders>(), QStringLiteral("other"), SignatureRole::client),
                 QByteArray("kept"));
        // Nothing is left for a later start.
        settleInterruptedImports(rig.container);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
    }

    // An open cut off after its commit (while another instance ran, so its
    // signatures stayed pending), then the user signed the stored project
    // again: the start after keeps the new signature, and the pending
    // file of the other role still takes its name.
    void pendingSignatureNeverReplacesANewerOne()
    {
        ActionsRig rig;
        rig.putDraft(QStringLiteral("stored"), QStringLiteral("alice"));
        const KnownFolders& folders = rig.get<KnownFolders>();
        const QString folder = signaturesFolder(folders);
        auto crashed = std::make_unique<PendingSignatures>(folder);
        crashed->write(QStringLiteral("stored"), SignatureRole::technician, "technician from the file");
        crashed->write(QStringLiteral("stored"), SignatureRole::client, "client from the file");
        writeSignatureImage(folders, QStringLiteral("stored"), SignatureRole::technician, "signed since");

        settleInterruptedImports(rig.container);
        QCOMPARE(readSignatureImage(folders, QStringLiteral("stored"), SignatureRole::technician),
                 QByteArray("signed since"));
        QCOMPARE(readSignatureImage(folders, QStringLiteral("stored"), SignatureRole::client),
                 QByteArray("client from the file"));
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("stored_client.img"), QStringLiteral("stored_technician.img")}));
    }

    void saveWritesTheFile_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("rows");
        QTest::newRow("extension appended") << "A & B" << "X" << "A_B.qrdevis" << "X.qrdevis" << 1;
        QTest::newRow("capitals kept") << "%%%" << "Y.QRDEVIS" << "projet.qrdevis" << "Y.QRDEVIS" << 1;
        // Its text goes to the file in several pieces.
        QTest::newRow("big project") << "Big" << "Z" << "Big.qrdevis" << "Z.qrdevis" << 2500;
    }
    void saveWritesTheFile()
    {
        QFETCH(QString, client);
        QFETCH(QString, chosen);
        QFETCH(QString, suggested);
        QFETCH(QString, written);
        QFETCH(int, rows);
        ActionsRig rig;
        rig.putDraft(QStringLiteral("p1"), QStringLiteral("alice"), QStringLiteral("pending"),
                     QStringLiteral("2025-01-01T10:00:00.000"), {}, client);
        {
            sql::Transaction transaction(rig.db());
            for (int i = 1; i <= rows; ++i)
                rig.putRow(QStringLiteral("r%1").arg(i), QStringLiteral("p1"), i, i * 1.5, {}, false,
                           QStringLiteral("Maçonnerie « %1 » ; enduit\n").arg(i).repeated(i % 7 + 1));
            transaction.commit();
        }
        rig.writeFile(written, "old content, replaced");
        rig.dialogs->answer = rig.path(chosen);
        rig.save(draftNamed(QStringLiteral("p1"), client));

        QCOMPARE(rig.dialogs->asked,
                 QStringList{QStringLiteral("save|Save the project (Quorel Devis file)|%1|qrdevis").arg(suggested)});
        QFile file(rig.path(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString expected =
            userScoped<ProjectFileRepository>(rig.container)->buildProjectFileJson(QStringLiteral("p1"));
        const QByteArray saved = file.readAll();
        QVERIFY(rows == 1 || saved.size() > 2 << 20); // three pieces at least
        QCOMPARE(QString::fromUtf8(saved), expected);
        QCOMPARE(rig.message(), QStringLiteral("Project saved: ") + written);
    }

    void saveCancelledWritesNothing()
    {
        ActionsRig rig;
        rig.putDraft(QStringLiteral("p1"), QStringLiteral("alice"));
        rig.save(draftNamed(QStringLiteral("p1"), QStringLiteral("A")));
        QCOMPARE(rig.dialogs->asked.size(), 1);
        QCOMPARE(rig.message(), QString());
        QVERIFY(QDir(rig.files.path()).isEmpty());
    }

    // Both dialogs open in the user's Documents folder, or at home when the
    // system names none or names one that is not there: never at the list
    // of drives the system shows when given no folder.
    void dialogsStartInDocuments_data()
    {
        QTest::addColumn<QString>("documents"); // "" none, else a folder under the test's own
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("expectDocuments");
        QTest::newRow("documents folder") << "Mes Documents" << true << true;
        QTest::newRow("none named") << "" << false << false;
        QTest::newRow("named but missing") << "Gone" << false << false;
    }
    void dialogsStartInDocuments()
    {
        QFETCH(QString, documents);
        QFETCH(bool, exists);
        QFETCH(bool, expectDocuments);
        ActionsRig rig;
        const QString folder = documents.isEmpty() ? QString() : rig.path(documents);
        if (exists)
            QVERIFY(QDir().mkpath(folder));
        rig.putDraft(QStringLiteral("p1"), QStringLiteral("alice")); // the database is open from here
        static_cast<FixedKnownFolders&>(rig.get<KnownFolders>()).setDocuments(folder);

        rig.open(std::nullopt);
        rig.save(draftNamed(QStringLiteral("p1"), QStringLiteral("A")));

        const QString expected = expectDocuments ? folder : QDir::homePath();
        QCOMPARE(rig.dialogs->openedIn, (QStringList{expected, expected}));
        QCOMPARE(rig.dialogs->asked.size(), 2);
    }

    void saveFailuresAreReported_data()
    {
        QTest::addColumn<QString>("draftId");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("project gone") << "missing" << "X";
        QTest::newRow("folder missing") << "p1" << "no/such/folder/X";
    }
    void saveFailuresAreReported()
    {
        QFETCH(QString, draftId);
        QFETCH(QString, chosen);
        ActionsRig rig;
        rig.putDraft(QStringLiteral("p1"), QStringLiteral("alice"));
        rig.dialogs->answer = rig.path(chosen);
        rig.save(draftNamed(draftId, QStringLiteral("A")));
        QCOMPARE(rig.message(), rig.tr("errorOccurred"));
        QVERIFY(rig.messageIsRed());
        QVERIFY(!QFile::exists(rig.path(QStringLiteral("X.qrdevis"))));
    }

    // A card built ahead of time stays hidden, and once shown sits where a
    // card shown at once sits, laid out the same, texts and share included.
    void cardBuiltHiddenShowsLikeOneShownAtOnce_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QString>("text");
        QTest::newRow("wide window") << 1280 << "Saving the project file";
        QTest::newRow("narrow window") << 300 << "Saving the project file";
        QTest::newRow("text on two lines")
            << 500 << "Saving the project file with a much longer translation than the card is wide";
    }
    void cardBuiltHiddenShowsLikeOneShownAtOnce()
    {
        QFETCH(int, windowWidth);
        QFETCH(QString, text);
        QWidget window;
        window.resize(windowWidth, 720);
        window.show();
        auto* now = new PdfProgressCard(&window, text);
        now->setProgress(250, 1000);
        auto* later = new PdfProgressCard(&window, text, PdfProgressCard::Shown::later);
        later->setProgress(250, 1000);
        QVERIFY(now->isVisible());
        QVERIFY(!later->isVisible());
        later->showOverWindow();
        QVERIFY(later->isVisible());
        // What a paint shows: every pending layout done.
        QCoreApplication::processEvents();
        QCOMPARE(later->geometry(), now->geometry());
        QVERIFY(later->geometry().bottom() < window.height());
        QVERIFY(later->width() <= std::max(200, windowWidth - 32));
        for (const char* name : {"pdfProgressText", "pdfProgressPercent"}) {
            const auto* shownAtOnce = now->findChild<QLabel*>(QLatin1String(name));
            const auto* shownLater = later->findChild<QLabel*>(QLatin1String(name));
            QVERIFY(shownAtOnce && shownLater);
            QCOMPARE(shownLater->text(), shownAtOnce->text());
            QCOMPARE(shownLater->geometry(), shownAtOnce->geometry());
        }
        QCOMPARE(later->findChild<QLabel*>(QStringLiteral("pdfProgressPercent"))->text(), QStringLiteral("25 %"));
        // A window resized after the card was built still gets it at its foot.
        window.resize(windowWidth + 100, 600);
        QCoreApplication::processEvents();
        QCOMPARE(later->geometry(), now->geometry());
    }
};

QTEST_MAIN(TestProjectFileActions)
#include "tst_project_file_actions.moc"
