// The "system" theme mode follows the desktop: the root view over a fake
// source, the platform-palette reading, and the desktop portal's colour
// scheme read over a private D-Bus with a fake portal on it.

#include "root_app_container.h"

#include "core/app/app_theme.h"
#include "core/app/root_app.h"
#include "core/app_container.h"
#include "core/auth/auth_providers.h"
#include "core/clock.h"
#include "core/platform/system_theme.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/page_route.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#ifdef Q_OS_LINUX
#include "core/platform/system_theme_portal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QThread>
#endif

using namespace qd;

namespace {

// A desktop whose preference the test sets by hand. The container owns it after makeContainer(),
// while the test keeps the raw pointer to drive it, so that pointer is valid only as long as the
// container lives.
class FakeSystemTheme final : public platform::SystemThemeSource {
public:
    // Setting this directly changes the answer without a signal, which suits a state that exists
    // before the root view does.
    bool dark = false;
    bool prefersDark() const override { return dark; }
    void desktopSwitchesTo(bool d)
    {
        // The value changes before the signal goes out, because a listener that asks prefersDark()
        // from its slot must get the new answer.
        dark = d;
        Q_EMIT changed();
    }
};

// The application's palette is what applyAppTheme() replaces, so this shows which theme is in
// force: 0xFF121218 for dark, 0xFFFAFAFA for light.
QRgb windowColour() { return QApplication::palette().color(QPalette::Window).rgba(); }

#ifdef Q_OS_LINUX
// The settings interface of the desktop portal, answering "color-scheme"
// the way the portal does: the value inside one more variant.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Written by the test's thread and read by Read() in the portal's thread, hence atomic.
    std::atomic<uint> scheme{0};

public Q_SLOTS:
    // The outer QDBusVariant is the method's return type and the inner one is the extra layer. An
    // unknown namespace or key gets an empty string in the same wrapping, not a D-Bus error.
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(scheme))));
    }
};

// A private session bus for the test, its own dbus-daemon.
struct PrivateBus {
    // The process is a member, so the bus lives exactly as long as this object. The test declares
    // it first to have it outlast the connections.
    QProcess daemon;
    QString address;

    bool start()
    {
        // With --nofork the daemon stays the process that QProcess started, so the kill() in the
        // destructor reaches it. --print-address=1 writes the address to standard output, where it
        // is read below.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(5000))
            return false;
        // Waits for a complete line, at most 50 times 100 ms, or 5 seconds. If none comes,
        // readLine() yields nothing useful and the empty address makes start() return false.
        for (int i = 0; i < 50 && !daemon.canReadLine(); ++i)
            daemon.waitForReadyRead(100);
        address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    ~PrivateBus()
    {
        // Runs on early returns from a failed QVERIFY too, so a failing test leaves no daemon
        // behind.
        daemon.kill();
        daemon.waitForFinished(3000);
    }
};
#endif

} // namespace

// The root view tests run over FakeSystemTheme, while the palette, polling and portal tests call
// the platform functions directly. The theme they change is global to the application, so
// cleanup() returns to light after each one.
class TestSystemTheme : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Takes ownership of `desktop`. The containers share the one directory m_dir, so the tests set
    // the theme mode themselves instead of counting on a fresh default.
    std::unique_ptr<AppContainer> makeContainer(FakeSystemTheme* desktop)
    {
        auto c = test::makeRootAppContainer(m_dir.path());
        // The source has to be in place before RootApp is built from this container.
        c->set<platform::SystemThemeSource>(std::unique_ptr<platform::SystemThemeSource>(desktop));
        return c;
    }

    // The host owns the layout and the root view. Callers declare the host after the container, so
    // the view is destroyed before the container it refers to.
    static RootApp* showRoot(AppContainer& c, QWidget& host)
    {
        auto* layout = new QVBoxLayout(&host);
        auto* root = new RootApp(c, [] { return new QLabel(QStringLiteral("home")); },
                                 [] { return new QLabel(QStringLiteral("login")); });
        layout->addWidget(root);
        host.show();
        return root;
    }

private Q_SLOTS:
    void init() { ui::setAnimationSpeedFactor(0.0); }
    void cleanup() { applyAppTheme(false); }

    // Dark chosen in the app, then "system" on a light desktop: light.
    void systemModeFollowsTheDesktopNotTheAppsOwnPalette()
    {
        auto* desktop = new FakeSystemTheme;
        auto c = makeContainer(desktop);
        QWidget host;
        RootApp* root = showRoot(*c, host);
        auto& mode = c->get<ThemeModeNotifier>();
        mode.setThemeMode(ThemeMode::dark);
        QVERIFY(root->isDark());
        QCOMPARE(windowColour(), 0xFF121218u);
        mode.setThemeMode(ThemeMode::system);
        // The application's own palette was dark a moment ago. A source that read that palette
        // would answer dark here and keep the application there for good.
        QVERIFY(!root->isDark());
        QVERIFY(!ui::isDarkTheme());
        QCOMPARE(windowColour(), 0xFFFAFAFAu);
    }

    // A desktop that changes while the application runs is followed in
    // "system" mode only.
    void aChangeWhileRunningIsFollowed()
    {
        auto* desktop = new FakeSystemTheme;
        auto c = makeContainer(desktop);
        c->get<ThemeModeNotifier>().setThemeMode(ThemeMode::system);
        QWidget host;
        RootApp* root = showRoot(*c, host);
        QVERIFY(!root->isDark());
        desktop->desktopSwitchesTo(true);
        QVERIFY(root->isDark());
        QCOMPARE(windowColour(), 0xFF121218u);
        // The colour helpers have to switch along with the palette, not just the window
        // background.
        QCOMPARE(ui::cardColor().rgba(), 0xFF1E1E2Au);
        desktop->desktopSwitchesTo(false);
        QVERIFY(!root->isDark());

        c->get<ThemeModeNotifier>().setThemeMode(ThemeMode::light);
        desktop->desktopSwitchesTo(true);
        // The desktop did change and did signal, but an explicit light mode outranks it.
        QVERIFY(!root->isDark());
        QCOMPARE(windowColour(), 0xFFFAFAFAu);
    }

    // A stored "system" on a dark desktop starts dark.
    void storedSystemModeStartsWithTheDesktop()
    {
        auto* desktop = new FakeSystemTheme;
        desktop->dark = true;
        auto c = makeContainer(desktop);
        c->get<ThemeModeNotifier>().setThemeMode(ThemeMode::system);
        QWidget host;
        RootApp* root = showRoot(*c, host);
        QVERIFY(root->isDark());
        QCOMPARE(windowColour(), 0xFF121218u);
    }

    // The platform palette (light here) is read under the application's own
    // dark one, which stays in place.
    void platformPaletteIsReadUnderTheAppsPalette()
    {
        applyAppTheme(false);
        QVERIFY(!platform::platformPaletteIsDark());
        applyAppTheme(true);
        QVERIFY(!platform::platformPaletteIsDark());
        QCOMPARE(windowColour(), 0xFF121218u);
        // Qt sets this attribute when an application installs its own palette. Reading the
        // platform's palette must leave it set as well as the colours.
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_SetPalette));

        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0xFF202020));
        dark.setColor(QPalette::WindowText, QColor(0xFFF0F0F0));
        QVERIFY(platform::isDarkPalette(dark));
        QVERIFY(!platform::isDarkPalette(buildAppPalette(false)));
    }

    // The polled source reads again when the platform reports a theme
    // change, and announces only a different answer.
    void polledSourceRereadsOnThemeChange()
    {
        bool desktopDark = false;
        // Counts calls of the reader: one when the source is created, one after the first event
        // and one for the pair of events below, 3 in total.
        int reads = 0;
        auto source = platform::createPolledThemeSource([&] {
            ++reads;
            return desktopDark;
        });
        QSignalSpy spy(source.get(), &platform::SystemThemeSource::changed);
        QWidget window;
        window.show();
        QEvent themeChange(QEvent::ThemeChange);
        QCoreApplication::sendEvent(&window, &themeChange);
        QTRY_COMPARE(reads, 2);
        // The second read gave the same answer as the first, so no signal is due.
        QCOMPARE(spy.count(), 0);
        desktopDark = true;
        // Two events in a row lead to a single further read, which is why the count ends at 3 and
        // not at 4.
        QCoreApplication::sendEvent(&window, &themeChange);
        QCoreApplication::sendEvent(&window, &themeChange);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(reads, 3);
        QVERIFY(source->prefersDark());
    }

#ifdef Q_OS_LINUX
    void portalColourScheme()
    {
        PrivateBus bus;
        QVERIFY2(bus.start(), "dbus-daemon (package dbus-daemon) is needed for this test");
        QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("client"));
        QVERIFY(client.isConnected());
        // Captured by reference, so a later change of this variable alters what the fallback
        // answers.
        bool fallbackDark = true;
        const auto fallback = [&] { return fallbackDark; };

        // Nobody owns the portal's name: no source, the caller falls back.
        QVERIFY(!platform::createPortalThemeSource(client, fallback, 2000));

        QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("portal"));
        QThread thread;
        FakePortal portal;
        portal.scheme = 1;
        // In a thread of its own the portal can answer even while the test's thread is busy inside
        // createPortalThemeSource().
        portal.moveToThread(&thread);
        thread.start();
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllSlots));
        // The name is claimed after the object is registered, so whoever finds the name also finds
        // the object behind it.
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        auto source = platform::createPortalThemeSource(client, fallback, 5000);
        QVERIFY(source);
        QVERIFY(source->prefersDark());
        QSignalSpy spy(source.get(), &platform::SystemThemeSource::changed);

        const auto announce = [&](const QString& key, uint value) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                             QStringLiteral("org.freedesktop.portal.Settings"),
                                                             QStringLiteral("SettingChanged"));
            // The signal carries its value in a single variant, unlike the reply of Read() with
            // its two layers.
            signal << QStringLiteral("org.freedesktop.appearance") << key
                   << QVariant::fromValue(QDBusVariant(QVariant(value)));
            QVERIFY(service.send(signal));
        };
        // "Prefer light" while the application runs.
        announce(QStringLiteral("color-scheme"), 2);
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(!source->prefersDark());
        // Another setting changes nothing.
        announce(QStringLiteral("accent-color"), 1);
        // "No preference" leaves it to the fallback (dark here).
        announce(QStringLiteral("color-scheme"), 0);
        // Signals from one connection arrive in order, so a count of 2 here also proves that
        // "accent-color" before it was not announced.
        QTRY_COMPARE(spy.count(), 2);
        QVERIFY(source->prefersDark());
        fallbackDark = false;
        // No signal came in between: with no preference stated, the fallback is asked at the time
        // of the call and its answer is not kept.
        QVERIFY(!source->prefersDark());

        // At start, "prefer light" reads light whatever the fallback says.
        portal.scheme = 2;
        fallbackDark = true;
        auto light = platform::createPortalThemeSource(client, fallback, 5000);
        QVERIFY(light);
        QVERIFY(!light->prefersDark());

        // The object is withdrawn first so that no new call reaches it. The thread must then have
        // ended before the portal and the QThread are destroyed at the end of this scope.
        service.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        thread.quit();
        thread.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
#endif
};

QTEST_MAIN(TestSystemTheme)
#include "tst_system_theme.moc"
