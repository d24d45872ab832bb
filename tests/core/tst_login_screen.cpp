// The login screen driven as the user drives it, over a scripted
// authentication service.

#include "screen_test_rig.h"

#include "core/screens/login_screen.h"
#include "core/screens/signup_screen.h"

#include "core/app/app_theme.h"
#include "core/ui/colors.h"

#include <QApplication>
#include <QPushButton>

using namespace qd;
using namespace qd::test;

namespace {

// Object name by which the tests recognise the home page on top of a navigator.
const QString kHome = QStringLiteral("homePage");

// Makes a new page on each call, so comparing pointers tells a home page that was kept from one
// that was built again.
QWidget* buildHome()
{
    auto* home = new QLabel(QStringLiteral("home"));
    home->setObjectName(kHome);
    return home;
}

// The login screen as the gate's first page.
struct LoginRig : ScreenRig {
    // Turns null when the screen is deleted, which is how the tests see that it has left the
    // navigator.
    QPointer<LoginScreen> screen;

    // The ScreenRig base is complete by now, so its navigator and authentication state can be
    // used.
    LoginRig() { screen = open(); }

    // Pushes one more login page onto the inner navigator and returns it. The screen member stays
    // with the page from the constructor, so a test can open a later page and compare.
    LoginScreen* open()
    {
        LoginScreen* built = nullptr;
        // The builder writes to a local variable through a reference, so it has to run before
        // open() returns.
        inner->push(ui::AppPageRoute{[this, &built]() -> QWidget* {
            built = new LoginScreen(auth, translations, clock, buildHome);
            return built;
        }});
        settle();
        return built;
    }

    // Goes through the fields and the button, so the screen's own checks apply and a bad entry
    // does not reach the service.
    void signInWith(const QString& email, const QString& password)
    {
        type(screen, "emailField", email);
        type(screen, "passwordField", password);
        click(screen, "signInButton");
    }

    // A sign-in refused with the given code (or none), as the service says.
    void failSignIn(const std::optional<QString>& code, const QString& email = QStringLiteral("ada@example.com"))
    {
        // The failure is set up before the click that needs it, and succeed() afterwards lets
        // later requests through. A test that wants another failure must therefore ask for it
        // after this call.
        service.failWith(QStringLiteral("Refused by the server"), code);
        signInWith(email, QStringLiteral("secret"));
        service.succeed();
    }
};

} // namespace

// Each test builds its own rig, finds the widgets by object name, and works them as a user would.
// Results are read in three places: what the screen shows, what the service was asked, and the
// state held by auth. Expected texts are looked up by translation key, so rewording a text does
// not break a test.
class TestLoginScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorMessageByCode_data()
    {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("key");
        // Lets the rows pass a plain string or nullopt, where the column needs exactly
        // std::optional<QString>.
        const auto row = [](const char* name, std::optional<QString> code, const char* key) {
            QTest::newRow(name) << code << QString::fromLatin1(key);
        };
        row("invalid_credentials", QStringLiteral("invalid_credentials"), "authErrInvalidCredentials");
        row("email_not_confirmed", QStringLiteral("email_not_confirmed"), "authErrEmailNotConfirmed");
        // Several codes may share a text: both rate limits give the same one, as do the two for an
        // address already in use.
        row("over_email_send_rate_limit", QStringLiteral("over_email_send_rate_limit"), "authErrRateLimit");
        row("over_request_rate_limit", QStringLiteral("over_request_rate_limit"), "authErrRateLimit");
        row("user_already_exists", QStringLiteral("user_already_exists"), "authErrAlreadyRegistered");
        row("email_exists", QStringLiteral("email_exists"), "authErrAlreadyRegistered");
        row("weak_password", QStringLiteral("weak_password"), "authErrWeakPassword");
        row("email_address_invalid", QStringLiteral("email_address_invalid"), "invalidEmail");
        row("network", QStringLiteral("network"), "authErrNetwork");
        row("email_send_failed", QStringLiteral("email_send_failed"), "authErrEmailSend");
        row("server_error", QStringLiteral("server_error"), "authErrServer");
        // From here on nothing matches. Codes are compared exactly, so another case or a leading
        // blank leads to the generic text, as do an empty code and none.
        row("unknown code", QStringLiteral("session_expired"), "authErrGeneric");
        row("case differs", QStringLiteral("Invalid_Credentials"), "authErrGeneric");
        row("blank around", QStringLiteral(" network"), "authErrGeneric");
        row("empty", QString(), "authErrGeneric");
        row("none", std::nullopt, "authErrGeneric");
    }
    void errorMessageByCode()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, key);
        for (LanguageType lang : {LanguageType::en, LanguageType::fr, LanguageType::it}) {
            const Translations t(lang);
            QCOMPARE(authErrorMessage(t, code), t.tr(key));
        }
    }

    // Fields are checked on submission; the e-mail is trimmed and the
    // password sent exactly as typed.
    void validationAndTrimming_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");    // key, or empty for none
        QTest::addColumn<QString>("passwordError"); // key, or empty for none
        QTest::addColumn<QString>("sentEmail");     // empty: no sign-in
        // Both errors show at once: a bad address does not stop the check of the password.
        QTest::newRow("both empty") << "" << "" << "emailRequired" << "passwordRequired" << "";
        QTest::newRow("blank address") << "   " << "secret" << "emailRequired" << "" << "";
        QTest::newRow("no at sign") << "ada.example.com" << "secret" << "invalidEmail" << "" << "";
        QTest::newRow("no password") << "ada@example.com" << "" << "" << "passwordRequired" << "";
        // The address check is a loose one: with an at sign in it, even "a@" is sent.
        QTest::newRow("minimal address") << "a@" << "x" << "" << "" << "a@";
        QTest::newRow("trimmed address, password as typed")
            << "  ada@example.com \t" << " pass word " << "" << "" << "ada@example.com";
        // A password of blanks counts as filled in, while an address of blanks is trimmed to
        // nothing and counts as missing.
        QTest::newRow("blank password has no length rule") << "ada@example.com" << "   " << "" << "" << "ada@example.com";
    }
    void validationAndTrimming()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QFETCH(QString, sentEmail);
        LoginRig rig;
        QVERIFY(rig.screen);
        rig.signInWith(email, password);

        // No key means no error on show, which shown() reports as nullopt. An empty string would
        // not compare equal to that.
        const auto expected = [&](const QString& key) {
            return key.isEmpty() ? std::nullopt : std::optional<QString>(rig.t().tr(key));
        };
        QCOMPARE(shown(rig.screen, "emailError"), expected(emailError));
        QCOMPARE(shown(rig.screen, "passwordError"), expected(passwordError));
        if (sentEmail.isEmpty()) {
            // One wrong field is enough to keep the request from being made at all.
            QCOMPARE(rig.service.count(QStringLiteral("signIn")), 0);
        } else {
            const auto call = rig.service.last(QStringLiteral("signIn"));
            QVERIFY(call);
            // The service lists the address first, then the password, so this checks the trimming
            // of the one and the untouched blanks of the other.
            QCOMPARE(call->arguments, (QStringList{sentEmail, password}));
            QCOMPARE(rig.auth.state().status, AuthStatus::authenticated);
        }
    }

    void errorsShowOnlyOnSubmissionAndStayUntilTheNext()
    {
        LoginRig rig;
        type(rig.screen, "emailField", QStringLiteral("not an address"));
        QCOMPARE(shown(rig.screen, "emailError"), std::nullopt);
        click(rig.screen, "signInButton");
        QCOMPARE(shown(rig.screen, "emailError"), rig.tr("invalidEmail"));
        // The field carries a property of its own besides the error text, and the two have to
        // change together.
        QVERIFY(child<QLineEdit>(rig.screen, "emailField")->property("invalid").toBool());
        // Typing does not re-check; the next submission does.
        type(rig.screen, "emailField", QStringLiteral("ada@example.com"));
        QCOMPARE(shown(rig.screen, "emailError"), rig.tr("invalidEmail"));
        click(rig.screen, "signInButton");
        QCOMPARE(shown(rig.screen, "emailError"), std::nullopt);
        QVERIFY(!child<QLineEdit>(rig.screen, "emailField")->property("invalid").toBool());
        // The second submission checks both fields again: the address is now good, but the
        // password is still empty.
        QCOMPARE(shown(rig.screen, "passwordError"), rig.tr("passwordRequired"));
    }

    void enterMovesOnThenSubmits()
    {
        LoginRig rig;
        type(rig.screen, "emailField", QStringLiteral("ada@example.com"));
        pressEnter(rig.screen, "emailField");
        // Enter in the address field only moves on. Submitting here would show up as a sign-in or
        // as a password error.
        QCOMPARE(rig.service.count(QStringLiteral("signIn")), 0);
        // Focus may arrive only after some events have been handled, so this waits for it instead
        // of checking once.
        QTRY_VERIFY(child<QLineEdit>(rig.screen, "passwordField")->hasFocus());
        type(rig.screen, "passwordField", QStringLiteral("secret"));
        pressEnter(rig.screen, "passwordField");
        QCOMPARE(rig.service.count(QStringLiteral("signIn")), 1);
    }

    // The banner shows the text of the code, never the failure's message;
    // only an unconfirmed address offers the resend.
    void bannerFollowsTheStateError_data()
    {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("resendOffered");
        QTest::newRow("wrong password") << std::optional<QString>(QStringLiteral("invalid_credentials"))
                                        << "authErrInvalidCredentials" << false;
        QTest::newRow("not confirmed") << std::optional<QString>(QStringLiteral("email_not_confirmed"))
                                       << "authErrEmailNotConfirmed" << true;
        QTest::newRow("no code") << std::optional<QString>() << "authErrGeneric" << false;
    }
    void bannerFollowsTheStateError()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, key);
        QFETCH(bool, resendOffered);
        LoginRig rig;
        QCOMPARE(shown(rig.screen, "authErrorText"), std::nullopt);
        QCOMPARE(shown(rig.screen, "resendConfirmationButton"), std::nullopt);
        rig.failSignIn(code);
        // The state keeps the service's message, but the screen goes by the code. With the two
        // texts different, a banner that showed the message would fail on the next line.
        QCOMPARE(rig.auth.state().errorMessage, QStringLiteral("Refused by the server"));
        QCOMPARE(shown(rig.screen, "authErrorText"), rig.t().tr(key));
        // The button counts as not shown unless the code is email_not_confirmed, although the
        // banner itself is there in all three rows.
        QCOMPARE(shown(rig.screen, "resendConfirmationButton").has_value(), resendOffered);
        // A new attempt clears the banner first.
        rig.signInWith(QStringLiteral("ada@example.com"), QStringLiteral("right"));
        // failSignIn left the service answering normally, so this attempt succeeds and no new
        // error takes the place of the old one.
        QCOMPARE(shown(rig.screen, "authErrorText"), std::nullopt);
    }

    void unexpectedFailureShowsTheGenericText()
    {
        LoginRig rig;
        // Makes the service fail with something other than an AuthException. The state then gets a
        // fixed message, and the banner falls back to the generic text.
        rig.service.otherError = true;
        rig.signInWith(QStringLiteral("ada@example.com"), QStringLiteral("secret"));
        QCOMPARE(rig.auth.state().errorMessage, QStringLiteral("An unexpected error occurred"));
        QCOMPARE(shown(rig.screen, "authErrorText"), rig.tr("authErrGeneric"));
    }

    void signInButtonIsBusyWhileAnyAttemptRuns()
    {
        LoginRig rig;
        auto* button = child<ui::BusyButton>(rig.screen, "signInButton");
        QCOMPARE(button->text(), rig.tr("signIn"));
        // Keeps the request open until release(), so that the loading state lasts long enough to
        // be looked at.
        rig.service.hold = true;
        // A sign-up started elsewhere counts too.
        rig.auth.signUp(std::nullopt, QStringLiteral("new@example.com"), QStringLiteral("0123456789"));
        QCOMPARE(rig.auth.state().status, AuthStatus::loading);
        QVERIFY(!button->isEnabled());
        // The indicator takes the place of the label, which has to come back once the attempt is
        // over.
        QVERIFY(button->text().isEmpty());
        QVERIFY(button->indicator()->isVisible());
        // Enter in the password field does not start a second attempt.
        type(rig.screen, "emailField", QStringLiteral("ada@example.com"));
        type(rig.screen, "passwordField", QStringLiteral("secret"));
        pressEnter(rig.screen, "passwordField");
        // The button is disabled, but Enter takes another way in, so it needs the same guard. Both
        // fields are filled in correctly, so validation is not what stops it.
        QCOMPARE(rig.service.count(QStringLiteral("signIn")), 0);
        rig.service.release();
        ScreenRig::settle();
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), rig.tr("signIn"));
        QVERIFY(!button->indicator()->isVisible());
    }

    // The gate drops its navigator, and the login screen with it, as soon
    // as the status turns to loading; the sign-in still finishes.
    void screenRemovedDuringSignIn()
    {
        LoginRig rig;
        // Without the hold the request could finish at once, and the screen would not be gone
        // while it is still running.
        rig.service.hold = true;
        // Deletes the navigator right inside the signal, not later from the event loop, so
        // whatever the screen is still doing at that moment must not touch it afterwards. The
        // check on inner keeps a second loading signal from deleting it twice.
        QObject::connect(&rig.auth, &StateHolderBase::changed, &rig.window, [&rig] {
            if (rig.auth.state().status == AuthStatus::loading && rig.inner)
                delete rig.inner.data();
        });
        rig.signInWith(QStringLiteral("ada@example.com"), QStringLiteral("secret"));
        QVERIFY(!rig.screen);
        rig.service.release();
        ScreenRig::settle();
        // The authentication state belongs to the rig and not to the screen, so the answer still
        // has somewhere to go.
        QCOMPARE(rig.auth.state().status, AuthStatus::authenticated);
        QCOMPARE(rig.auth.state().lastEmail, QStringLiteral("ada@example.com"));
    }

    void passwordVisibilityToggle()
    {
        LoginRig rig;
        auto* field = child<authui::PasswordField>(rig.screen, "passwordField");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(field->placeholderText(), QStringLiteral("••••••••"));
        // Triggering the action stands for a press on the eye. The second press must lead back to
        // hidden text.
        field->visibilityToggle()->trigger();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        field->visibilityToggle()->trigger();
        QCOMPARE(field->echoMode(), QLineEdit::Password);
    }

    void forgotPassword_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("answer"); // 0 sent, 1 AuthException, 2 other failure
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("banner");
        QTest::newRow("no address") << "  " << 0 << "enterEmailFirst" << false;
        QTest::newRow("sent") << " ada@example.com " << 0 << "passwordResetSent" << false;
        QTest::newRow("refused") << "ada@example.com" << 1 << "passwordResetFailed" << true;
        QTest::newRow("unexpected failure") << "ada@example.com" << 2 << "passwordResetFailed" << false;
    }
    void forgotPassword()
    {
        QFETCH(QString, email);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, banner);
        LoginRig rig;
        // An earlier error is cleared before the request.
        rig.failSignIn(QStringLiteral("invalid_credentials"));
        type(rig.screen, "emailField", email);
        // Set up only now, because failSignIn above ends by switching the service back to success.
        if (answer == 1)
            rig.service.failWith(QStringLiteral("rate"), QStringLiteral("over_email_send_rate_limit"));
        rig.service.otherError = answer == 2;
        // Must be announced before the click that causes it. It is also a check: the test fails if
        // the message does not come.
        if (answer == 2)
            QTest::ignoreMessage(QtDebugMsg, "[auth] password reset: socket closed");
        click(rig.screen, "forgotPasswordButton");

        QCOMPARE(rig.snackText(), rig.t().tr(message));
        const int calls = rig.service.count(QStringLiteral("resetPassword"));
        // Without an address the user is only asked for one, and the service is left alone.
        if (email.trimmed().isEmpty()) {
            QCOMPARE(calls, 0);
            return;
        }
        QCOMPARE(calls, 1);
        QCOMPARE(rig.service.last(QStringLiteral("resetPassword"))->arguments, QStringList{email.trimmed()});
        // The refused request shows its own rate limit text, not the wrong credentials from
        // before. In the other two rows the banner is gone, and an unexpected failure is told by
        // the snack message alone.
        QCOMPARE(shown(rig.screen, "authErrorText"),
                 banner ? std::optional<QString>(rig.tr("authErrRateLimit")) : std::nullopt);
    }

    void resendConfirmation()
    {
        LoginRig rig;
        // The blanks around the address are meant: they have to be gone from the request for the
        // resend further down.
        rig.failSignIn(QStringLiteral("email_not_confirmed"), QStringLiteral(" ada@example.com "));
        QVERIFY(shown(rig.screen, "resendConfirmationButton"));

        // Nothing to resend to without an address.
        type(rig.screen, "emailField", QStringLiteral("   "));
        click(rig.screen, "resendConfirmationButton");
        // The click had no effect on the offer either: the same button is used again below.
        QCOMPARE(rig.service.count(QStringLiteral("resendConfirmation")), 0);

        type(rig.screen, "emailField", QStringLiteral(" ada@example.com "));
        rig.service.hold = true;
        click(rig.screen, "resendConfirmationButton");
        auto* button = child<QPushButton>(rig.screen, "resendConfirmationButton");
        // While the request is open the button is disabled, so a second click cannot send another
        // e-mail.
        QVERIFY(rig.screen->isResending());
        QVERIFY(!button->isEnabled());
        rig.service.hold = false;
        rig.service.release();
        ScreenRig::settle();
        // The address comes from the field as it is now, trimmed, just as for a sign-in.
        QCOMPARE(rig.service.last(QStringLiteral("resendConfirmation"))->arguments,
                 QStringList{QStringLiteral("ada@example.com")});
        QCOMPARE(rig.snackText(), rig.tr("confirmationResent"));
        QVERIFY(!rig.screen->isResending());
        // The error that led to the resend is cleared when the resend succeeds.
        QCOMPARE(shown(rig.screen, "authErrorText"), std::nullopt);
    }

    void failedResendShowsItsErrorAndAllowsAnother()
    {
        LoginRig rig;
        rig.failSignIn(QStringLiteral("email_not_confirmed"));
        // Comes after failSignIn, whose last step would otherwise undo it.
        rig.service.failWith(QStringLiteral("slow down"), QStringLiteral("over_email_send_rate_limit"));
        click(rig.screen, "resendConfirmationButton");
        QCOMPARE(rig.service.count(QStringLiteral("resendConfirmation")), 1);
        // The new code replaces email_not_confirmed, and the failure shows in the banner, not as a
        // snack message.
        QCOMPARE(shown(rig.screen, "authErrorText"), rig.tr("authErrRateLimit"));
        QVERIFY(rig.snackText().isEmpty());
        QVERIFY(!rig.screen->isResending());
        // The resend is only offered for an unconfirmed address.
        QCOMPARE(shown(rig.screen, "resendConfirmationButton"), std::nullopt);
    }

    // A failure the notifier does not turn into state goes to the handler
    // of unexpected failures; the button comes back either way.
    void unexpectedResendFailureReleasesTheButton()
    {
        LoginRig rig;
        rig.failSignIn(QStringLiteral("email_not_confirmed"));
        rig.service.otherError = true;
        // The prefix differs from that of a failed password reset, which shows that this failure
        // went through another handler.
        QTest::ignoreMessage(QtDebugMsg, "[save] socket closed");
        click(rig.screen, "resendConfirmationButton");
        QCOMPARE(rig.service.count(QStringLiteral("resendConfirmation")), 1);
        // The flag has to be taken back on failure too, or the button would stay disabled with
        // nothing left running.
        QVERIFY(!rig.screen->isResending());
        QVERIFY(child<QPushButton>(rig.screen, "resendConfirmationButton")->isEnabled());
        QVERIFY(rig.snackText().isEmpty());
    }

    void emailStartsWithTheLastAttempt()
    {
        LoginRig rig;
        rig.failSignIn(QStringLiteral("invalid_credentials"), QStringLiteral("ada@example.com"));
        // A second page, built after the failure. It has its address from lastEmail in the state
        // and not from the first page, and the password is not carried over.
        LoginScreen* again = rig.open();
        QCOMPARE(child<QLineEdit>(again, "emailField")->text(), QStringLiteral("ada@example.com"));
        QVERIFY(child<QLineEdit>(again, "passwordField")->text().isEmpty());

        type(again, "passwordField", QStringLiteral("secret"));
        click(again, "signInButton");
        QCOMPARE(rig.auth.state().status, AuthStatus::authenticated);
        rig.auth.signOut();
        ScreenRig::settle();
        // Signing out forgets the address, so the page opened next starts empty.
        QCOMPARE(rig.auth.state().lastEmail, std::nullopt);
        LoginScreen* afterSignOut = rig.open();
        QVERIFY(child<QLineEdit>(afterSignOut, "emailField")->text().isEmpty());
    }

    void continueWithoutAccountOnTheFirstPage()
    {
        LoginRig rig;
        rig.failSignIn(QStringLiteral("invalid_credentials"));
        click(rig.screen, "continueWithoutAccountButton");
        // The login page was the only one, so there is nothing to go back to: home takes its place
        // and the depth stays 1.
        QVERIFY(!rig.screen);
        QCOMPARE(rig.inner->depth(), 1);
        QCOMPARE(rig.inner->topPage()->objectName(), kHome);
        QCOMPARE(rig.auth.state().status, AuthStatus::unauthenticated);
        // Moving on clears the error but not the last address, which a later login page can still
        // fill in.
        QCOMPARE(rig.auth.state().errorCode, std::nullopt);
        QCOMPARE(rig.auth.state().lastEmail, QStringLiteral("ada@example.com"));
    }

    void continueWithoutAccountAboveTheHomeScreen()
    {
        // The plain rig, because LoginRig would put a login page at the bottom, where this test
        // needs the home page.
        ScreenRig rig;
        rig.inner->push(ui::AppPageRoute{buildHome});
        QWidget* home = rig.inner->topPage();
        QPointer<LoginScreen> login;
        rig.inner->push(ui::AppPageRoute{[&]() -> QWidget* {
            login = new LoginScreen(rig.auth, rig.translations, rig.clock, buildHome);
            return login;
        }});
        click(login, "continueWithoutAccountButton");
        QVERIFY(!login);
        QCOMPARE(rig.inner->depth(), 1);
        // The same widget as before, so the login page was taken off and no second home page was
        // built.
        QCOMPARE(rig.inner->topPage(), home);
    }

    // Sign-up opens on the application's root navigator, above the gate,
    // after the error and the pending address are dropped.
    void openSignUpAboveTheGate()
    {
        LoginRig rig;
        // A sign-up that waits for confirmation is what leaves a pending address in the state. The
        // click on the link must then clear it.
        rig.service.signUpResult = {SignUpOutcome::confirmationSent, std::nullopt};
        rig.auth.signUp(std::nullopt, QStringLiteral("new@example.com"), QStringLiteral("0123456789"));
        ScreenRig::settle();
        QCOMPARE(rig.auth.state().pendingEmail, QStringLiteral("new@example.com"));
        click(rig.screen, "signUpLink");
        QCOMPARE(rig.auth.state().pendingEmail, std::nullopt);
        // The gate and the sign-up page above it. The inner navigator keeps its single page, so
        // the login screen is still there underneath.
        QCOMPARE(rig.root->depth(), 2);
        QVERIFY(qobject_cast<SignUpScreen*>(rig.root->topPage()));
        QCOMPARE(rig.inner->depth(), 1);
        QVERIFY(rig.screen);
    }

    void textsFollowTheInterfaceLanguage()
    {
        LoginRig rig;
        // The banner is already up when the language changes, so its text has to be made anew from
        // the code, along with the labels and the hint.
        rig.failSignIn(QStringLiteral("network"));
        rig.language.setLanguage(LanguageType::it);
        const Translations it(LanguageType::it);
        QCOMPARE(child<ui::BusyButton>(rig.screen, "signInButton")->text(), it.tr(QStringLiteral("signIn")));
        QCOMPARE(shown(rig.screen, "loginTitle"), it.tr(QStringLiteral("appTitle")));
        QCOMPARE(shown(rig.screen, "authErrorText"), it.tr(QStringLiteral("authErrNetwork")));
        QCOMPARE(child<QLineEdit>(rig.screen, "emailField")->placeholderText(), it.tr(QStringLiteral("emailHint")));
    }

    // The root view switches the application's theme; the screen redraws
    // in the new colours, its icons too.
    void followsTheThemeBrightness()
    {
        LoginRig rig;
        auto* card = child<QWidget>(rig.screen, "loginCard");
        auto* password = child<authui::PasswordField>(rig.screen, "passwordField");
        // Inside the card's margin and border, left of the fields.
        const auto cardPixel = [card] { return card->grab().toImage().pixelColor(14, card->height() / 2); };
        // Reads the icon's colour from the first fully opaque pixel, row by row from the top.
        // Pixels at the smoothed edges are partly transparent and are passed over. If none is
        // opaque the result is white, which matches neither of the colours expected below.
        const auto eyeColour = [password] {
            const QImage eye = password->visibilityToggle()->icon().pixmap(20, 20).toImage();
            QColor darkest = Qt::white;
            for (int y = 0; y < eye.height(); ++y)
                for (int x = 0; x < eye.width(); ++x)
                    if (eye.pixelColor(x, y).alpha() == 255)
                        return eye.pixelColor(x, y).rgb();
            return darkest.rgb();
        };
        // The page is the blue gradient in both themes, not the window's colour.
        const auto cornerIsBlue = [&rig] {
            const QColor corner = rig.screen->grab().toImage().pixelColor(2, 2);
            // Loose limits, since a gradient has no single colour. They still rule out both card
            // colours: white has a red of 255, and the dark card's blue is only 0x2A.
            return corner.blue() > 150 && corner.red() < 40;
        };
        QVERIFY(cornerIsBlue());
        QCOMPARE(cardPixel(), QColor(0xFFFFFFFF));
        // Read before the switch, because the icon is drawn again in the other theme's colour.
        const QRgb lightEye = eyeColour();
        applyAppTheme(true);
        ScreenRig::settle();
        const QColor dark = cardPixel();
        const QRgb darkEye = eyeColour();
        QVERIFY(cornerIsBlue());
        // The theme is that of the whole application. The colours read in the dark are compared
        // only after the light theme is back, so a mismatch there does not leave the dark one on
        // for later tests.
        applyAppTheme(false);
        ScreenRig::settle();
        QCOMPARE(dark, QColor(0xFF1E1E2A));
        QCOMPARE(darkEye, QColor(0xFFA0A0B0).rgb());
        QCOMPARE(lightEye, QColor(0xFF6B7280).rgb());
        // Switching back has to redraw the card as well, not just the first change.
        QCOMPARE(cardPixel(), QColor(0xFFFFFFFF));
    }
};

// The screens are widgets, so this main creates a full QApplication.
QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
#include "moc_fake_auth_service.cpp"
