// Where the file dialogs open, and what reaches the runner's dialogs
// through the plug-in registry.

#include "core/platform/file_dialogs.h"
#include "core/platform/known_folders.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;

namespace {

// The runner's dialogs, as the registry holds them: they remember what
// they were asked.
class RecordingPlugin final : public FileDialogsPlugin {
public:
    using FileDialogsPlugin::FileDialogsPlugin;
    // Each call adds one line of text, so comparing this list once shows which methods ran, in
    // what order and with which arguments. The unnamed parameters, the parent widget and the file
    // extensions, are not recorded.
    QStringList asked;
    std::optional<QString> openFile(QWidget*, const QString& title, const QString&) override
    {
        asked << QStringLiteral("open:%1").arg(title);
        return QStringLiteral("/picked/a.qrdevis");
    }
    std::optional<QString> saveFile(QWidget*, const QString& title, const QString& name, const QString&) override
    {
        asked << QStringLiteral("save:%1:%2").arg(title, name);
        return std::nullopt;
    }
    QStringList openFiles(QWidget*, const QString& title, const QString&) override
    {
        asked << QStringLiteral("openMany:%1").arg(title);
        return {QStringLiteral("/picked/1.jpg"), QStringLiteral("/picked/2.jpg")};
    }
    // The folder variants write ":in" plus the folder, unlike openFile and saveFile, so a call
    // that lost its folder on the way would leave a different text.
    std::optional<QString> openFileIn(QWidget*, const QString& title, const QString&, const QString& folder) override
    {
        asked << QStringLiteral("open:%1:in %2").arg(title, folder);
        return QStringLiteral("/picked/a.qrdevis");
    }
    std::optional<QString> saveFileIn(QWidget*, const QString& title, const QString& folder, const QString& name,
                                      const QString&) override
    {
        asked << QStringLiteral("save:%1:in %2:%3").arg(title, folder, name);
        return std::nullopt;
    }
};

// The fallback handed to fileDialogsFrom. It picks nothing, so if it answered in place of the
// plug-in, the test's first comparison with "/picked/a.qrdevis" would fail. It overrides only two
// methods and takes the rest from FileDialogs.
class NoDialogs final : public FileDialogs {
public:
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startFolder_data()
    {
        QTest::addColumn<QString>("documents"); // under the test's folder; "" when the OS names none
        QTest::addColumn<QString>("make");      // "dir", "file" or ""
        QTest::addColumn<bool>("isDocuments");
        QTest::newRow("documents") << "Documents" << "dir" << true;
        QTest::newRow("accented name") << "Mes Données" << "dir" << true;
        QTest::newRow("none named") << "" << "" << false;
        QTest::newRow("named, not there") << "Documents" << "" << false;
        QTest::newRow("a file of that name") << "Documents" << "file" << false;
    }
    void startFolder()
    {
        QFETCH(QString, documents);
        QFETCH(QString, make);
        QFETCH(bool, isDocuments);
        // A fresh folder for each row, deleted at the end of it, so the rows that share the name
        // "Documents" never see what another row made.
        QTemporaryDir root;
        // An empty name must stay an empty path: filePath("") would give a path based on the root
        // folder, and the "none named" row would no longer test a system that names no folder.
        const QString path = documents.isEmpty() ? QString() : root.filePath(documents);
        if (make == QLatin1String("dir"))
            QVERIFY(QDir().mkpath(path));
        // Opening for writing creates the file. The path then exists without being a folder, so a
        // start folder chosen on existence alone would fail this row.
        if (make == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const FixedKnownFolders folders(path, root.filePath(QStringLiteral("Downloads")), QString());
        // The home folder is expected whenever the documents path is empty, missing or not a
        // folder. The Downloads path given above is not a substitute.
        QCOMPARE(fileDialogStartFolder(folders), isDocuments ? path : QDir::homePath());
    }

    // The application's dialogs are the runner's: the start folder and a
    // pick of several files reach them unchanged.
    void pluginGetsTheFolderAndSeveralFiles()
    {
        PluginRegistry registry;
        RecordingPlugin plugin;
        // The registry is given the address of a local. The dialogs are declared after the plug-in
        // and so are destroyed before it.
        registry.registerPlugin(FileDialogsPlugin::kInterfaceId, &plugin);
        const auto dialogs = fileDialogsFrom(registry, [] { return std::make_unique<NoDialogs>(); });
        const QString folder = QStringLiteral("/home/awa/Documents");
        QCOMPARE(dialogs->openFileIn(nullptr, QStringLiteral("Open"), QStringLiteral("qrdevis"), folder),
                 std::optional<QString>(QStringLiteral("/picked/a.qrdevis")));
        QCOMPARE(dialogs->saveFileIn(nullptr, QStringLiteral("Save"), folder, QStringLiteral("A_B.qrdevis"),
                                     QStringLiteral("qrdevis")),
                 std::nullopt);
        QCOMPARE(dialogs->openFiles(nullptr, QStringLiteral("Photos"), QStringLiteral("jpg png")),
                 (QStringList{QStringLiteral("/picked/1.jpg"), QStringLiteral("/picked/2.jpg")}));
        // saveFileIn takes the folder before the name, and the log keeps that order, so swapped
        // arguments would show here.
        QCOMPARE(plugin.asked, (QStringList{QStringLiteral("open:Open:in /home/awa/Documents"),
                                            QStringLiteral("save:Save:in /home/awa/Documents:A_B.qrdevis"),
                                            QStringLiteral("openMany:Photos")}));
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"
