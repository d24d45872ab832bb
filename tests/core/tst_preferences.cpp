/*
 * Checks the preference file and the notifiers built on it against a real JSON file in a temporary
 * directory. A case seeds the file with raw bytes or leaves it absent, builds a PreferencesFile on
 * its path, and then compares notifier state or the JSON left on disk. Notifiers start from
 * defaults and take stored values on a later turn of the event loop, so cases that expect loaded
 * values turn the loop first, while a user's choice is expected on disk as soon as the setter
 * returns.
 */
#include "core/preferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;

class TestPreferences : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // filePath() only joins names, so nothing exists here until a test or a save writes it.
    QString path() const { return m_dir.filePath(QStringLiteral("pavanel_prefs.json")); }
    PreferencesFile file() const
    {
        const QString p = path();
        return PreferencesFile([p] { return p; });
    }
    void writeRaw(const QByteArray& bytes)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readRaw()
    {
        QFile f(path());
        // A missing file reads as empty bytes, which stored() then turns into an empty object.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonObject stored() { return QJsonDocument::fromJson(readRaw()).object(); }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no row sees the file left
    // by the previous one.
    void init() { QFile::remove(path()); }

    void defaultsWithoutFile()
    {
        PreferencesFile prefs = file();
        DefaultCurrencyNotifier currency(prefs);
        ThemeModeNotifier theme(prefs);
        AutoGroupSectionsNotifier group(prefs);
        PanelFoldNotifier measures(prefs, PanelFold::measures);
        // Turns the loop so the deferred load has run; the comparisons below then cover a load
        // that found no file, not just the initial values.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(currency.state(), CurrencyType::eur);
        QCOMPARE(theme.state(), ThemeMode::light);
        QCOMPARE(group.state(), true);
        QCOMPARE(measures.state(), false);
        QCOMPARE(loadDefaultCurrency(prefs), CurrencyType::eur);
        // Reading must not create the file as a side effect.
        QVERIFY(!QFile::exists(path()));
    }

    void storedValuesLoadAfterStart_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("currency");
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("group");
        QTest::newRow("fcfa dark off") << QByteArray(R"({"defaultCurrency":"fcfa","themeMode":"dark","autoGroupSections":false})")
                                       << int(CurrencyType::fcfa) << int(ThemeMode::dark) << false;
        // Currency names match in any case, so "Usd" gives usd, while theme names must match
        // exactly, so "Dark" falls back to light. The absent autoGroupSections key gives true.
        QTest::newRow("upper-cased currency, exact theme")
            << QByteArray(R"({"defaultCurrency":"Usd","themeMode":"Dark"})") << int(CurrencyType::usd)
            << int(ThemeMode::light) << true;
        QTest::newRow("unknown currency, system theme")
            << QByteArray(R"({"defaultCurrency":"cfa","themeMode":"system"})") << int(CurrencyType::eur)
            << int(ThemeMode::system) << true;
        // No conversion is attempted: the string "false" is not a boolean, so grouping stays at
        // its default of true.
        QTest::newRow("wrong JSON types count as missing")
            << QByteArray(R"({"defaultCurrency":3,"themeMode":true,"autoGroupSections":"false"})")
            << int(CurrencyType::eur) << int(ThemeMode::light) << true;
        QTest::newRow("malformed file") << QByteArray("{not json") << int(CurrencyType::eur)
                                        << int(ThemeMode::light) << true;
        QTest::newRow("not an object") << QByteArray("[1,2]") << int(CurrencyType::eur) << int(ThemeMode::light)
                                       << true;
    }
    void storedValuesLoadAfterStart()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, currency);
        QFETCH(int, theme);
        QFETCH(bool, group);
        writeRaw(json);
        PreferencesFile prefs = file();
        DefaultCurrencyNotifier c(prefs);
        ThemeModeNotifier t(prefs);
        AutoGroupSectionsNotifier g(prefs);
        // Defaults first; the stored value arrives with the next turn of the loop.
        QCOMPARE(c.state(), CurrencyType::eur);
        QCOMPARE(t.state(), ThemeMode::light);
        QCoreApplication::processEvents();
        QCOMPARE(int(c.state()), currency);
        QCOMPARE(int(t.state()), theme);
        QCOMPARE(g.state(), group);
    }

    void choiceBeforeLoadWinsAndIsSaved()
    {
        writeRaw(R"({"themeMode":"light"})");
        PreferencesFile prefs = file();
        ThemeModeNotifier theme(prefs);
        QSignalSpy spy(&theme, &StateHolderBase::changed);
        // The load is still pending here. When it runs it must notice the user's choice and not
        // put the stored light back.
        theme.setThemeMode(ThemeMode::dark);
        QVERIFY(theme.userChanged());
        QCoreApplication::processEvents();
        QCOMPARE(theme.state(), ThemeMode::dark);
        // One signal for the switch to dark; a late load that applied the stored value would have
        // added another.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(stored().value("themeMode").toString(), QStringLiteral("dark"));
    }

    void quickWritesKeepEveryKey()
    {
        writeRaw(R"({"companyLogo":"x.png","nested":{"a":1}})");
        PreferencesFile prefs = file();
        PanelFoldNotifier notes(prefs, PanelFold::notes);
        PanelFoldNotifier photos(prefs, PanelFold::photos);
        DefaultCurrencyNotifier currency(prefs);
        // The loop does not turn between these three calls, so each save has to read what the
        // previous one wrote and merge its own key into it. Keys the notifiers do not know, such
        // as companyLogo, must survive too.
        notes.toggle();
        photos.toggle();
        currency.setPreferredCurrency(CurrencyType::fcfa);
        const QJsonObject o = stored();
        QCOMPARE(o.value("foldPanelNotes"), QJsonValue(true));
        QCOMPARE(o.value("foldPanelPhotos"), QJsonValue(true));
        QCOMPARE(o.value("defaultCurrency"), QJsonValue("fcfa"));
        QCOMPARE(o.value("companyLogo"), QJsonValue("x.png"));
        QCOMPARE(o.value("nested").toObject().value("a"), QJsonValue(1));
        QCOMPARE(loadDefaultCurrency(prefs), CurrencyType::fcfa);
        // Folding back stores an explicit false; the key is not removed.
        notes.toggle();
        QCOMPARE(stored().value("foldPanelNotes"), QJsonValue(false));
    }

    void unreadableFileIsNeverReplaced()
    {
        // A file that exists but cannot be parsed stays as it is: replacing
        // it with a one-key object would lose the user's other choices.
        const QByteArray broken = R"({"themeMode":"dark","defaultCurrency":)";
        writeRaw(broken);
        PreferencesFile prefs = file();
        AutoGroupSectionsNotifier group(prefs);
        // The default true flips to false in memory even though the save is dropped, so the choice
        // still holds for the session.
        group.toggleAutoGroupSections();
        QCOMPARE(group.state(), false);
        QCOMPARE(readRaw(), broken);

        // A missing file is simply created.
        QFile::remove(path());
        // The same notifier now goes from false to true, and this save succeeds because there is
        // no unparsable content to protect.
        group.toggleAutoGroupSections();
        QCOMPARE(stored().value("autoGroupSections"), QJsonValue(true));
    }

    void failingPathResolverIsSilent()
    {
        // An exception from the resolver must not escape: reading yields an empty object, saving
        // does nothing, and the notifier still changes state.
        PreferencesFile prefs([]() -> QString { throw std::runtime_error("no folder"); });
        QCOMPARE(prefs.readPreferences(), QJsonObject());
        prefs.savePreference(QStringLiteral("themeMode"), QStringLiteral("dark"));
        ThemeModeNotifier theme(prefs);
        theme.setThemeMode(ThemeMode::dark);
        QCOMPARE(theme.state(), ThemeMode::dark);
    }

    void foldKeys()
    {
        PreferencesFile prefs = file();
        // These strings are the keys in stored files, so renaming one would make a saved fold
        // count as missing. The order follows kPanelFolds.
        const QStringList expected{"foldEditPanel", "foldPanelMeasures", "foldPanelNotes", "foldPanelPhotos"};
        QStringList keys;
        for (PanelFold p : kPanelFolds)
            keys << PanelFoldNotifier(prefs, p).key();
        QCOMPARE(keys, expected);
    }
};

QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
