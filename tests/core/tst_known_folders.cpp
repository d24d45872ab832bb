/*
 * Checks which folders the system lookup gives for a known environment, and how the fixed variant
 * answers when a folder is not set. The system tests build a home in a temporary folder, point the
 * environment variables at it through EnvironmentScope, and then ask the object from
 * createSystemKnownFolders. The variables belong to the whole process, so the scope object has to
 * live until the last question is asked.
 */
#include "core/platform/known_folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvironmentScope {
public:
    // Runs on an early return from a failed check too. A variable that did not exist is removed
    // again rather than left empty.
    ~EnvironmentScope()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }
    void set(const char* name, const QString& value)
    {
        // Has to come before the change, or the new value would be saved as the old one.
        remember(name);
        qputenv(name, value.toUtf8());
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }

private:
    void remember(const char* name)
    {
        // The first saved value is the one from before the test, so a second change to the same
        // name must not overwrite it.
        if (m_saved.contains(name))
            return;
        m_saved.insert(name, qEnvironmentVariableIsSet(name)
                                 ? std::optional<QByteArray>(qgetenv(name))
                                 : std::nullopt);
    }
    // Variable name to old value. No value means the variable was not set, which differs from set
    // but empty.
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace

class TestKnownFolders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roamingAppData_data()
    {
        QTest::addColumn<QString>("appData");      // "-" for unset
        QTest::addColumn<QString>("xdgDataHome");  // "-" for unset, relative to the temp folder
        QTest::addColumn<QString>("expected");     // relative to the temp folder, or absolute

        QTest::newRow("APPDATA wins") << "/srv/roaming" << "xdg" << "/srv/roaming";
        // An empty APPDATA counts as unset, not as a path.
        QTest::newRow("APPDATA empty: XDG data home") << "" << "xdg" << "xdg";
        QTest::newRow("APPDATA unset: XDG data home") << "-" << "xdg" << "xdg";
        QTest::newRow("neither: ~/.local/share") << "-" << "-" << "home/.local/share";
    }
    void roamingAppData()
    {
        QFETCH(QString, appData);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, expected);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QDir(tmp.path()).mkpath(QStringLiteral("home"));
        EnvironmentScope env;
        env.set("HOME", tmp.filePath(QStringLiteral("home")));
        if (appData == QLatin1String("-"))
            env.unset("APPDATA");
        else
            env.set("APPDATA", appData);
        if (xdgDataHome == QLatin1String("-"))
            env.unset("XDG_DATA_HOME");
        else
            env.set("XDG_DATA_HOME", tmp.filePath(xdgDataHome));

        const auto folders = createSystemKnownFolders();
        // An absolute path such as /srv/roaming is taken as it stands, while "xdg" is placed in
        // the temporary folder. The test does not create that folder, yet its path is expected all
        // the same.
        const QString want = expected.startsWith(QLatin1Char('/')) ? expected : tmp.filePath(expected);
        QCOMPARE(folders->roamingAppData(), want);
    }

    void documentsAndDownloadsFollowUserDirs()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString home = tmp.filePath(QStringLiteral("home"));
        const QString config = tmp.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Mes documents")));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Téléchargements")));
        QVERIFY(QDir().mkpath(config));
        EnvironmentScope env;
        env.set("HOME", home);
        env.set("XDG_CONFIG_HOME", config);
        // The same object answers before and after the file is written, so it must not hold on to
        // its first answers.
        const auto folders = createSystemKnownFolders();

        // No user-dirs file: the usual names in the home folder.
        QCOMPARE(folders->documents(), home + QStringLiteral("/Documents"));
        QCOMPARE(folders->downloads(), home + QStringLiteral("/Downloads"));

        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // The file is UTF-8, where c3 a9 is é. The c after it is spelled \x63 because a plain c
        // would be read as one more digit of the hex escape.
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n"
                   "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"\n");
        dirs.close();
        QCOMPARE(folders->documents(), home + QStringLiteral("/Mes documents"));
        QCOMPARE(folders->downloads(), home + QStringLiteral("/Téléchargements"));
    }

    void fixedFoldersFailLikeAMissingFolder()
    {
        // An empty path makes documents and downloads throw, while roamingAppData hands it back as
        // it is.
        FixedKnownFolders folders{QString(), QString(), QString()};
        QVERIFY_THROWS_EXCEPTION(KnownFolderError, folders.documents());
        QVERIFY_THROWS_EXCEPTION(KnownFolderError, folders.downloads());
        QCOMPARE(folders.roamingAppData(), QString());
        folders.setDocuments(QStringLiteral("/d"));
        QCOMPARE(folders.documents(), QStringLiteral("/d"));
    }
};

QTEST_GUILESS_MAIN(TestKnownFolders)
#include "tst_known_folders.moc"
