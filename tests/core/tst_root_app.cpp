/*
 * Tests the application shell: the gate that chooses between login and home, the frame's minimum
 * width and focus handling, the root widget's reaction to theme and language, and the start
 * sequence. Most cases build a container over a temporary directory, often with a fake auth
 * service, and drive the real notifiers. Pages are labels known by their object names, which the
 * checks read back from the navigator. Auth coroutines go through run(), which spins the event
 * loop until they finish. Theme, locale and the pending project file outlive a single case, so the
 * cases that change them also reset them.
 */
#include "root_app_container.h"

#include "core/app/app_frame.h"
#include "core/app/auth_gate.h"
#include "core/app/main_sequence.h"
#include "core/app/root_app.h"
#include "core/app/startup.h"
#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/auth/auth_providers.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/currency_selector.h"
#include "core/ui/navigator.h"
#include "core/ui/style.h"
#include "core/app/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <qcoro/qcorosignal.h>

using namespace qd;

namespace {

// Answers sign-in at once: the password "ok" signs in, anything else fails.
class FakeAuthService final : public AuthService {
public:
    // Filling this before the notifier is first requested makes a test start signed in.
    std::optional<AppUser> user;

    std::optional<AppUser> currentUser() const override { return user; }
    QCoro::Task<AppUser> signIn(QString email, QString password) override
    {
        // Thrown before user is assigned, so a failed sign-in leaves an already seeded user in
        // place.
        if (password != QLatin1String("ok"))
            throw AuthException(QStringLiteral("Invalid login credentials"), QStringLiteral("invalid_credentials"));
        // No userChanged is emitted here, unlike in signOut(); the notifier learns of the new user
        // from the returned value.
        user = AppUser{QStringLiteral("u1"), email, std::nullopt};
        co_return *user;
    }
    QCoro::Task<SignUpResult> signUp(std::optional<QString>, QString, QString, QString) override
    {
        co_return SignUpResult{};
    }
    QCoro::Task<> signOut() override
    {
        // Cleared before the signal, so a slot that calls currentUser() already finds nobody.
        user.reset();
        Q_EMIT userChanged(std::nullopt);
        co_return;
    }
    QCoro::Task<> resetPassword(QString) override { co_return; }
    QCoro::Task<> resendConfirmation(QString) override { co_return; }
};

QWidget* namedPage(const char* name)
{
    auto* page = new QLabel(QString::fromLatin1(name));
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

// A missing navigator or page gives an empty name, so a comparison fails with a readable message
// instead of dereferencing null.
QString topName(ui::Navigator* nav) { return nav && nav->topPage() ? nav->topPage()->objectName() : QString(); }
QString firstName(ui::Navigator* nav) { return nav && nav->pageAt(0) ? nav->pageAt(0)->objectName() : QString(); }

// Runs a task to its end from ordinary test code. If the task throws, the flag is never set and
// the wait below fails by timeout.
void run(QCoro::Task<> task)
{
    bool done = false;
    // The task and the flag are parameters, not captures: the closure is a temporary that dies
    // with this statement, while the coroutine may still be suspended and use them. The flag's
    // reference holds because run() waits for it.
    [](QCoro::Task<> t, bool& d) -> QCoro::Task<> {
        co_await std::move(t);
        d = true;
    }(std::move(task), done);
    QTRY_VERIFY(done);
}

} // namespace

class TestRootApp : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // The container takes ownership of the service; tests keep the raw pointer only to seed it.
    // With null, the registration made by makeRootAppContainer() stays.
    std::unique_ptr<AppContainer> makeContainer(FakeAuthService* service)
    {
        auto c = test::makeRootAppContainer(m_dir.path());
        if (service)
            c->set<AuthService>(std::unique_ptr<AuthService>(service));
        return c;
    }

private Q_SLOTS:
    // With a factor of zero page transitions take no time, so depth and top page can be compared
    // right after a push or a sign-out.
    void init() { ui::setAnimationSpeedFactor(0.0); }

    void gateStartsOnLoginThenNewNavigatorAfterSignIn()
    {
        auto* service = new FakeAuthService;
        auto c = makeContainer(service);
        AuthNotifier& auth = c->get<AuthNotifier>();
        // The gate receives a function that returns the notifier, not the notifier itself, so it
        // can also handle a lookup that throws, as unreadableStateStartsOnHome() does.
        AuthGate gate([&]() -> AuthNotifier& { return auth; }, [] { return namedPage("home"); },
                      [] { return namedPage("login"); });
        QCOMPARE(firstName(gate.navigator()), QStringLiteral("login"));

        // Sign-in passes through loading: a new navigator starts on home.
        QPointer<ui::Navigator> before = gate.navigator();
        run(auth.signIn(QStringLiteral("a@b.c"), QStringLiteral("ok")));
        QVERIFY(!gate.isLoading());
        // The pointer goes null if the old navigator has been deleted, so a new one that happened
        // to reuse its address could not be mistaken for it.
        QVERIFY(gate.navigator() != before.data());
        QCOMPARE(firstName(gate.navigator()), QStringLiteral("home"));
        // Home is the root of the new stack, not a page pushed over login, so there is nothing to
        // go back to.
        QCOMPARE(gate.navigator()->depth(), 1);
    }

    void signOutKeepsNavigatorAndReturnsToFirstPage()
    {
        auto* service = new FakeAuthService;
        service->user = AppUser{QStringLiteral("u1"), QStringLiteral("a@b.c"), std::nullopt};
        auto c = makeContainer(service);
        AuthNotifier& auth = c->get<AuthNotifier>();
        AuthGate gate([&]() -> AuthNotifier& { return auth; }, [] { return namedPage("home"); },
                      [] { return namedPage("login"); });
        ui::Navigator* nav = gate.navigator();
        QCOMPARE(firstName(nav), QStringLiteral("home"));
        // Two pushes make the stack home, settings, history, three deep; sign-out has to bring it
        // back to one.
        nav->push(ui::slideRightRoute([] { return namedPage("settings"); }));
        nav->push(ui::slideRightRoute([] { return namedPage("history"); }));
        run(auth.signOut());
        QCOMPARE(auth.state().status, AuthStatus::unauthenticated);
        // Signing out does not rebuild the navigator the way signing in does. It pops to the
        // existing first page, which is still home although the status is now unauthenticated.
        QCOMPARE(gate.navigator(), nav);
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(topName(nav), QStringLiteral("home"));
    }

    void failedSignInShowsLoginFirst()
    {
        auto* service = new FakeAuthService;
        service->user = AppUser{QStringLiteral("u1"), QStringLiteral("a@b.c"), std::nullopt};
        auto c = makeContainer(service);
        AuthNotifier& auth = c->get<AuthNotifier>();
        AuthGate gate([&]() -> AuthNotifier& { return auth; }, [] { return namedPage("home"); },
                      [] { return namedPage("login"); });
        // Login is opened from home, so the stack is two deep before the attempt.
        gate.navigator()->push(ui::slideRightRoute([] { return namedPage("login"); }));
        // The attempt ends in a fresh stack with login at the bottom. The fake still holds its
        // seeded user, so the page follows the failed sign-in and not currentUser().
        run(auth.signIn(QStringLiteral("a@b.c"), QStringLiteral("wrong")));
        QCOMPARE(gate.navigator()->depth(), 1);
        QCOMPARE(firstName(gate.navigator()), QStringLiteral("login"));
    }

    void unreadableStateStartsOnHome()
    {
        // The accessor throws instead of returning a notifier; the gate must absorb this and still
        // offer a usable first page.
        AuthGate gate([]() -> AuthNotifier& { throw std::runtime_error("unconvertible account"); },
                      [] { return namedPage("home"); }, [] { return namedPage("login"); });
        QCOMPARE(firstName(gate.navigator()), QStringLiteral("home"));
    }

    void frameKeeps320Pixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<bool>("scrolls");
        // Below the minimum the content stays at 320 and the missing 20 pixels are reached by
        // scrolling.
        QTest::newRow("300") << 300 << 320 << true;
        // The boundary itself: exactly 320 fits, so no scroll bar may appear.
        QTest::newRow("320") << 320 << 320 << false;
        QTest::newRow("800") << 800 << 800 << false;
    }
    void frameKeeps320Pixels()
    {
        QFETCH(int, width);
        QFETCH(int, contentWidth);
        QFETCH(bool, scrolls);
        AppFrame frame(new QWidget);
        frame.resize(width, 400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Polled, because the layout may still be settling when the window is first exposed.
        QTRY_COMPARE(frame.content()->width(), contentWidth);
        QCOMPARE(frame.horizontalScrollBar()->isVisible(), scrolls);
    }

    // A click on a button or on a control that takes no focus leaves the
    // focus in the field being edited; empty space clears it; another
    // field takes it.
    void frameFocusTable_data()
    {
        // The target is an object name looked up among the content's children. The currency
        // selector is given no name in this test, so its row relies on the one it sets itself.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("focusAfter"); // object name, empty: nothing has the focus
        QTest::newRow("button") << "button" << "field";
        QTest::newRow("text button") << "textButton" << "field";
        QTest::newRow("currency selector") << "currencySelector" << "field";
        QTest::newRow("empty space") << "empty" << "";
        QTest::newRow("a label") << "label" << "";
        QTest::newRow("another field") << "other" << "other";
    }
    void frameFocusTable()
    {
        QFETCH(QString, target);
        QFETCH(QString, focusAfter);
        applyAppTheme(false);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* field = new QLineEdit(content);
        field->setObjectName("field");
        auto* other = new QLineEdit(content);
        other->setObjectName("other");
        auto* button = new QPushButton(QStringLiteral("Save"), content);
        button->setObjectName("button");
        auto* textButton = new QPushButton(QStringLiteral("Cancel"), content);
        textButton->setObjectName("textButton");
        ui::setKind(textButton, ui::kind::text);
        // This counter and chosen below record that the click was delivered, so a frame that kept
        // the focus by swallowing clicks would fail.
        int pressed = 0;
        connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
        CurrencyType chosen = CurrencyType::eur;
        auto* selector = new ui::CurrencySelector(CurrencyType::eur, [&chosen](CurrencyType c) { chosen = c; }, content);
        auto* label = new QLabel(QStringLiteral("Total"), content);
        label->setObjectName("label");
        auto* empty = new QWidget(content);
        empty->setObjectName("empty");
        empty->setMinimumHeight(60);
        // The element type is spelled out because the pointers have different classes, and a plain
        // braced list could not deduce a common one.
        for (QWidget* w : std::initializer_list<QWidget*>{field, other, button, textButton, selector, label, empty})
            column->addWidget(w);
        AppFrame frame(content);
        frame.resize(600, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Keyboard focus exists only in the active window, and some platforms do not activate a
        // shown window by themselves.
        QApplication::setActiveWindow(&frame);
        field->setFocus();
        // Each row must start with the field focused; otherwise "focus stays in the field" would
        // prove nothing.
        QTRY_VERIFY(field->hasFocus());

        auto* clicked = content->findChild<QWidget*>(target);
        QVERIFY(clicked);
        // The selector holds several chips, so the click aims at the usd one. It starts on eur,
        // which makes a change to usd proof that the chip reacted.
        const QPoint at = clicked == selector ? selector->chipRect(CurrencyType::usd).center() : clicked->rect().center();
        QTest::mouseClick(clicked, Qt::LeftButton, {}, at);
        // Null when nothing has the focus; it is turned into an empty name to match the empty
        // expectation in the table.
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(focus ? focus->objectName() : QString(), focusAfter);
        // The controls still did their work.
        if (target == QLatin1String("button"))
            QCOMPARE(pressed, 1);
        if (target == QLatin1String("currencySelector"))
            QCOMPARE(chosen, CurrencyType::usd);
        // Buttons remain reachable from the keyboard.
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
    }

    void rootFollowsThemeAndLanguage()
    {
        auto c = makeContainer(new FakeAuthService);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* root = new RootApp(*c, [] { return namedPage("home"); }, [] { return namedPage("login"); });
        layout->addWidget(root);
        host.show();
        QVERIFY(!ui::isDarkTheme());
        // rgba() puts alpha in the top byte, so 0xFF means the colour is opaque.
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), 0xFFFAFAFAu);
        // The loop does not turn between the setter and the checks, so the root must apply the
        // theme within the call, to both the application palette and the ui colours.
        c->get<ThemeModeNotifier>().setThemeMode(ThemeMode::dark);
        QVERIFY(ui::isDarkTheme());
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), 0xFF121218u);
        QCOMPARE(ui::backgroundColor().rgba(), 0xFF121218u);

        // A default-constructed QLocale reflects the application-wide default, which is what the
        // root changes. French is in force before any language is chosen.
        QCOMPARE(QLocale().language(), QLocale::French);
        c->get<LanguageNotifier>().setLanguage(LanguageType::it);
        QCOMPARE(QLocale().language(), QLocale::Italian);
        c->get<LanguageNotifier>().setLanguage(LanguageType::en);
        QCOMPARE(QLocale().language(), QLocale::English);
        // The gate sits on the application's navigator, its single page.
        QCOMPARE(root->navigator()->depth(), 1);
        QCOMPARE(root->navigator()->topPage(), root->gate());
        // Palette and locale belong to the whole process, so they are put back for the cases that
        // follow.
        c->get<ThemeModeNotifier>().setThemeMode(ThemeMode::light);
        c->get<LanguageNotifier>().setLanguage(LanguageType::fr);
    }

    void startOrderWaitsForBackendThenShowsRoot()
    {
        // No fake here: the container keeps its own auth service, which leads to the offline user
        // checked at the end.
        auto c = makeContainer(nullptr);
        QWidget host;
        new QVBoxLayout(&host);
        QObject gateSignal;
        bool backendDone = false;
        StartupSteps steps;
        steps.initializeBackend = [&]() -> QCoro::Task<> {
            // Suspends the backend step until the test renames gateSignal, so the moment it
            // finishes is under the test's control.
            co_await qCoro(&gateSignal, &QObject::objectNameChanged);
            // Set before the throw, so the flag shows that the step ran to its end, while the
            // exception shows that a failing backend does not stop the start.
            backendDone = true;
            throw std::runtime_error("no endpoint");
        };
        // The extension is in upper case on purpose of the check: the argument must still be
        // recognised as a project file.
        const QString project = m_dir.filePath(QStringLiteral("Chantier.QRDEVIS"));
        QFile f(project);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Clears any earlier value, so the comparison after the call can only see what runMain()
        // stored.
        setPendingProjectFile(std::nullopt);
        // The first argument is not a project and must be passed over. The task is kept in a
        // variable while the start is suspended on the backend.
        auto task = runMain(*c, {QStringLiteral("--x"), project}, &host, steps, [] { return namedPage("home"); },
                            [] { return namedPage("login"); });
        // Checked before the loop turns, so the project path has to be recorded before runMain()
        // first waits.
        QCOMPARE(pendingProjectFile().value_or(QString()), project);
        QCoreApplication::processEvents();
        // The loop has turned but the backend step is still waiting, so no root may have been
        // built yet.
        QVERIFY(!host.findChild<RootApp*>());
        // The name goes from empty to "go"; setting an unchanged name would emit no signal and the
        // start would never resume.
        gateSignal.setObjectName(QStringLiteral("go"));
        QTRY_VERIFY(host.findChild<RootApp*>());
        QVERIFY(backendDone);
        // Without a backend client the user is the built-in offline user.
        const AuthState& state = c->get<AuthNotifier>().state();
        // Signed in without any call to signIn(), which is why the gate opens on home.
        QCOMPARE(state.status, AuthStatus::authenticated);
        QCOMPARE(state.user->id, QStringLiteral("offline-user"));
        QCOMPARE(firstName(host.findChild<RootApp*>()->gate()->navigator()), QStringLiteral("home"));
    }
};

QTEST_MAIN(TestRootApp)
#include "tst_root_app.moc"
