// The sign-up screen and its confirmation view driven as the user drives
// them, over a scripted authentication service and a fake clock.

#include "screen_test_rig.h"

#include "core/screens/login_screen.h"
#include "core/screens/signup_screen.h"

#include <QPushButton>
#include <QTimer>

using namespace qd;
using namespace qd::test;

namespace {

const QString kEmail = QStringLiteral("new@example.com");
// Exactly ten characters, the shortest length the form accepts; the nine-character row of the
// validation test is refused.
const QString kPassword = QStringLiteral("0123456789");

// The sign-up screen on the root navigator, above the gate's navigator.
struct SignUpRig : ScreenRig {
    // Becomes null when the screen is destroyed, which is how the tests see that it closed.
    QPointer<SignUpScreen> screen;

    SignUpRig() { screen = open(); }

    // Pushes a new screen and returns it without touching the field, so a test that reopens the
    // screen has to assign the result itself. The builder writes into a local variable by
    // reference and must therefore run before this method returns.
    SignUpScreen* open()
    {
        SignUpScreen* built = nullptr;
        root->push(ui::AppPageRoute{[this, &built]() -> QWidget* {
            built = new SignUpScreen(auth, translations, clock);
            return built;
        }});
        settle();
        return built;
    }

    // Types into the four fields and does not submit, so a test can look at the form first and
    // then choose between the button and Enter.
    void fill(const QString& name, const QString& email, const QString& password, const QString& confirm)
    {
        type(screen, "nameField", name);
        type(screen, "emailField", email);
        type(screen, "passwordField", password);
        type(screen, "confirmField", confirm);
    }

    // A sign-up that leaves the confirmation pending.
    void signUpPending()
    {
        // The answer has to be scripted before the click, since the service may reply during it.
        // No user comes with this outcome, so nobody is signed in.
        service.signUpResult = {SignUpOutcome::confirmationSent, std::nullopt};
        fill(QString(), kEmail, kPassword, kPassword);
        click(screen, "createAccountButton");
        // The pending address in the shared state is what the later steps build on: the
        // confirmation view shows it, a resend uses it, and a reopened screen finds it again.
        QCOMPARE(auth.state().pendingEmail, kEmail);
    }

    // The form and the confirmation view both contain an "authErrorText", so tests search inside
    // one of these two parts to learn where an error is shown.
    QWidget* formCard() const { return child<QWidget>(screen, "signUpFormCard"); }
    QWidget* checkView() const { return child<QWidget>(screen, "checkEmailView"); }
    // Found by name on the screen, even while no countdown runs, so tests can ask whether it is
    // active at any time before the screen closes.
    QTimer* countdown() const { return child<QTimer>(screen, "resendCountdownTimer"); }

    // One second passes on the clock and the countdown timer fires.
    void secondPasses()
    {
        // The clock moves before the tick because the screen works out the remaining seconds from
        // the clock. In the other order the tick would still show the old number.
        clock.advanceSecs(1);
        // A stopped timer would still pass on the signal sent by hand below, so without this check
        // a countdown that ended too early would go unnoticed.
        QVERIFY(countdown()->isActive());
        // Sends the timer's signal directly, so a minute of countdown takes no real time.
        QVERIFY(QMetaObject::invokeMethod(countdown(), "timeout"));
        settle();
    }

    ui::BusyButton* resendButton() const { return child<ui::BusyButton>(screen, "resendButton"); }
    // Builds the expected label from the translated pattern: for 35 the "{s}" in it becomes "35".
    QString resendIn(int seconds) const
    {
        return t().tr(QStringLiteral("resendEmailIn")).replace(QStringLiteral("{s}"), QString::number(seconds));
    }
};

} // namespace

// Each test builds its own rig, so scripted answers, the clock and the pending address do not
// carry over from one test or data row to the next.
class TestSignUpScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validation_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("emailError");    // keys; empty for none
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("confirmError");
        // Two empty passwords are equal, so the confirmation has no error of its own and the
        // missing password is reported once.
        QTest::newRow("all empty") << "" << "" << "" << "emailRequired" << "passwordRequired" << "";
        // An address of blanks counts as missing, not as malformed.
        QTest::newRow("blank address") << "  " << kPassword << kPassword << "emailRequired" << "" << "";
        QTest::newRow("no at sign") << "new.example.com" << kPassword << kPassword << "invalidEmail" << "" << "";
        QTest::newRow("nine characters") << kEmail << "012345678" << "012345678" << "" << "passwordTooShort" << "";
        QTest::newRow("exactly ten") << kEmail << kPassword << kPassword << "" << "" << "";
        // Blanks in a password count like other characters. If it were trimmed, this row would
        // fail as empty and the next one as nine characters long.
        QTest::newRow("ten blanks count") << kEmail << "          " << "          " << "" << "" << "";
        QTest::newRow("nine and a blank") << kEmail << "012345678 " << "012345678 " << "" << "" << "";
        QTest::newRow("letter case differs") << kEmail << "Abcdefghij" << "abcdefghij" << "" << "" << "passwordsDoNotMatch";
        QTest::newRow("confirmation missing") << kEmail << kPassword << "" << "" << "" << "passwordsDoNotMatch";
        // The length check and the comparison are independent, so one submission can show both
        // errors.
        QTest::newRow("short and different") << kEmail << "short" << "other" << "" << "passwordTooShort" << "passwordsDoNotMatch";
    }
    void validation()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QFETCH(QString, confirmError);
        SignUpRig rig;
        rig.fill(QString(), email, password, confirm);
        // Errors wait for the first submission. The fields are already filled here, in some rows
        // with invalid values, and still nothing is shown.
        QCOMPARE(shown(rig.screen, "passwordError"), std::nullopt); // not while typing
        click(rig.screen, "createAccountButton");
        // Turns a key from the data row into what the helper reports: an empty key becomes "not
        // shown", any other key its translated text.
        const auto expected = [&](const QString& key) {
            return key.isEmpty() ? std::nullopt : std::optional<QString>(rig.t().tr(key));
        };
        QCOMPARE(shown(rig.screen, "emailError"), expected(emailError));
        QCOMPARE(shown(rig.screen, "passwordError"), expected(passwordError));
        QCOMPARE(shown(rig.screen, "confirmError"), expected(confirmError));
        const bool valid = emailError.isEmpty() && passwordError.isEmpty() && confirmError.isEmpty();
        // Invalid input stops at the form. A single error is enough to keep the request from the
        // service.
        QCOMPARE(rig.service.count(QStringLiteral("signUp")), valid ? 1 : 0);
    }

    void sentValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("displayName");
        QTest::newRow("no name") << "" << std::optional<QString>();
        // Blanks are trimmed first and an empty result is sent as no name, not as an empty string.
        QTest::newRow("blank name is none") << "   " << std::optional<QString>();
        QTest::newRow("name trimmed") << "  Ada Lovelace " << std::optional<QString>(QStringLiteral("Ada Lovelace"));
    }
    void sentValues()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, displayName);
        SignUpRig rig;
        // Changed after the screen was built, so the "it" expected below shows that the language
        // in force at submission is sent.
        rig.language.setLanguage(LanguageType::it);
        // The address loses its outer blanks, the password keeps them. With them it has 11
        // characters (1 + 4 + 1 + 4 + 1) and passes the length rule.
        rig.fill(name, QStringLiteral(" new@example.com  "), QStringLiteral(" pass word "), QStringLiteral(" pass word "));
        pressEnter(rig.screen, "confirmField");
        const auto call = rig.service.last(QStringLiteral("signUp"));
        QVERIFY(call);
        QCOMPARE(call->displayName, displayName);
        // The fake service records the address, the language and the password in this order; the
        // name is kept apart because it may be absent.
        QCOMPARE(call->arguments, (QStringList{kEmail, QStringLiteral("it"), QStringLiteral(" pass word ")}));
    }

    void enterMovesThroughTheFields()
    {
        SignUpRig rig;
        pressEnter(rig.screen, "nameField");
        // Focus may arrive a little later through the event loop, so the check is repeated until
        // it holds or times out.
        QTRY_VERIFY(child<QLineEdit>(rig.screen, "emailField")->hasFocus());
        pressEnter(rig.screen, "emailField");
        QTRY_VERIFY(child<QLineEdit>(rig.screen, "passwordField")->hasFocus());
        pressEnter(rig.screen, "passwordField");
        QTRY_VERIFY(child<QLineEdit>(rig.screen, "confirmField")->hasFocus());
        // Three presses of Enter have only moved the focus. A submission would have marked the
        // empty address.
        QCOMPARE(shown(rig.screen, "emailError"), std::nullopt);
        pressEnter(rig.screen, "confirmField");
        // In the last field Enter submits, and the empty form now shows its errors.
        QCOMPARE(shown(rig.screen, "emailError"), rig.tr("emailRequired"));
    }

    void eachPasswordHasItsOwnEye()
    {
        SignUpRig rig;
        auto* password = child<authui::PasswordField>(rig.screen, "passwordField");
        auto* confirm = child<authui::PasswordField>(rig.screen, "confirmField");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(confirm->echoMode(), QLineEdit::Password);
        // Only the confirmation is revealed. The password field must stay masked, so the two
        // toggles cannot share one state.
        confirm->visibilityToggle()->trigger();
        QCOMPARE(confirm->echoMode(), QLineEdit::Normal);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
    }

    void createButtonIsBusyWhileLoading()
    {
        SignUpRig rig;
        // Keeps the request unanswered, so the loading state lasts long enough to be checked. It
        // has to be set before the click.
        rig.service.hold = true;
        rig.fill(QString(), kEmail, kPassword, kPassword);
        click(rig.screen, "createAccountButton");
        auto* button = child<ui::BusyButton>(rig.screen, "createAccountButton");
        QCOMPARE(rig.auth.state().status, AuthStatus::loading);
        QVERIFY(!button->isEnabled());
        QVERIFY(button->indicator()->isVisible());
        rig.service.release();
        ScreenRig::settle();
        // The same button object is checked before and after the answer, so the form has to keep
        // it instead of building a new one.
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), rig.tr("createAccount"));
    }

    void refusalsShowOnTheForm_data()
    {
        QTest::addColumn<SignUpOutcome>("outcome");
        // When a code is present the service fails and the row's outcome plays no part, so
        // "confirmationSent" is just a filler in those two rows.
        QTest::addColumn<std::optional<QString>>("code"); // of a failure instead of an outcome
        QTest::addColumn<QString>("key");
        QTest::newRow("already registered") << SignUpOutcome::alreadyRegistered << std::optional<QString>()
                                            << "authErrAlreadyRegistered";
        QTest::newRow("weak password") << SignUpOutcome::confirmationSent
                                       << std::optional<QString>(QStringLiteral("weak_password")) << "authErrWeakPassword";
        QTest::newRow("e-mail not sent") << SignUpOutcome::confirmationSent
                                         << std::optional<QString>(QStringLiteral("email_send_failed")) << "authErrEmailSend";
    }
    void refusalsShowOnTheForm()
    {
        QFETCH(SignUpOutcome, outcome);
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, key);
        SignUpRig rig;
        rig.service.signUpResult = {outcome, std::nullopt};
        // Set after the result, and it takes precedence: the test expects the error text for the
        // code, not the confirmation view.
        if (code)
            rig.service.failWith(QStringLiteral("refused"), code);
        rig.fill(QString(), kEmail, kPassword, kPassword);
        click(rig.screen, "createAccountButton");
        QVERIFY(shown(rig.screen, "signUpFormCard"));
        QCOMPARE(shown(rig.screen, "checkEmailView"), std::nullopt);
        // Searched inside the form card, so an error shown in the confirmation view would not
        // satisfy the check.
        QCOMPARE(shown(rig.formCard(), "authErrorText"), rig.t().tr(key));
        // The countdown belongs to a confirmation that was sent. A refused sign-up must not start
        // it.
        QVERIFY(!rig.countdown()->isActive());
    }

    void confirmationViewAndCountdown()
    {
        SignUpRig rig;
        rig.signUpPending();
        QCOMPARE(shown(rig.screen, "signUpFormCard"), std::nullopt);
        QVERIFY(shown(rig.screen, "checkEmailView"));
        QCOMPARE(shown(rig.screen, "checkEmailTitle"), rig.tr("checkEmailTitle"));
        const QString body = *shown(rig.screen, "checkEmailBody");
        // Checks the substitution by itself first and prints the whole text if it fails; the exact
        // comparison follows.
        QVERIFY2(body.contains(kEmail) && !body.contains(QStringLiteral("{email}")), qPrintable(body));
        QCOMPARE(body, rig.tr("checkEmailBody").replace(QStringLiteral("{email}"), kEmail));
        QCOMPARE(shown(rig.screen, "checkEmailHint"), rig.tr("checkEmailHint"));

        QCOMPARE(rig.resendButton()->text(), rig.resendIn(60));
        QVERIFY(!rig.resendButton()->isEnabled());
        // The button is disabled during the countdown, so this click must not reach the service.
        click(rig.screen, "resendButton");
        QCOMPARE(rig.service.count(QStringLiteral("resendConfirmation")), 0);

        rig.secondPasses();
        QCOMPARE(rig.resendButton()->text(), rig.resendIn(59));
        // A tick without a second passing changes nothing.
        QVERIFY(QMetaObject::invokeMethod(rig.countdown(), "timeout"));
        QCOMPARE(rig.resendButton()->text(), rig.resendIn(59));
        // From 59 seconds, 58 more ticks lead to 1, the last value at which the button is still
        // locked.
        for (int i = 0; i < 58; ++i)
            rig.secondPasses();
        QCOMPARE(rig.resendButton()->text(), rig.resendIn(1));
        QVERIFY(!rig.resendButton()->isEnabled());
        // The sixtieth second ends the countdown: the label loses its number, the button opens and
        // the timer stops instead of running on at zero.
        rig.secondPasses();
        QCOMPARE(rig.resendButton()->text(), rig.tr("resendEmail"));
        QVERIFY(rig.resendButton()->isEnabled());
        QVERIFY(!rig.countdown()->isActive());
        QCOMPARE(rig.screen->resendSecondsLeft(), 0);
    }

    // A timer that fell behind does not show seconds that already passed.
    void countdownFollowsTheClock()
    {
        SignUpRig rig;
        rig.signUpPending();
        rig.clock.advanceSecs(24);
        rig.secondPasses();
        // One tick covers all the time that passed: 60 - 24 - 1 = 35. Counting ticks would give
        // 59.
        QCOMPARE(rig.resendButton()->text(), rig.resendIn(35));
        // By the next tick 24 + 1 + 120 + 1 = 146 seconds have passed, far beyond 60. The
        // countdown has to end there and not show a negative number.
        rig.clock.advanceSecs(120);
        rig.secondPasses();
        QCOMPARE(rig.resendButton()->text(), rig.tr("resendEmail"));
        QVERIFY(!rig.countdown()->isActive());
    }

    void successfulResendRestartsTheCountdown()
    {
        SignUpRig rig;
        rig.signUpPending();
        // With the second added by the next call, exactly 60 seconds have passed and the button is
        // open.
        rig.clock.advanceSecs(59);
        rig.secondPasses();
        QVERIFY(rig.resendButton()->isEnabled());

        // Set after the sign-up, so that only the resend is held and its busy state can be seen.
        rig.service.hold = true;
        click(rig.screen, "resendButton");
        QVERIFY(rig.screen->isResending());
        // Locked by the running request this time, not by the countdown, so a second click cannot
        // send another e-mail.
        QVERIFY(!rig.resendButton()->isEnabled());
        QVERIFY(rig.resendButton()->indicator()->isVisible());
        rig.service.hold = false;
        rig.service.release();
        ScreenRig::settle();

        // The address comes from the pending sign-up and is the only argument.
        QCOMPARE(rig.service.last(QStringLiteral("resendConfirmation"))->arguments, QStringList{kEmail});
        QCOMPARE(rig.snackText(), rig.tr("confirmationResent"));
        QVERIFY(!rig.screen->isResending());
        // The fake clock has not moved since the answer, so the new countdown stands at exactly
        // its full 60 seconds.
        QCOMPARE(rig.resendButton()->text(), rig.resendIn(60));
        QVERIFY(!rig.resendButton()->isEnabled());
        QVERIFY(rig.countdown()->isActive());
        rig.secondPasses();
        QCOMPARE(rig.resendButton()->text(), rig.resendIn(59));
    }

    void failedResendKeepsTheViewWithoutCountdown()
    {
        SignUpRig rig;
        rig.signUpPending();
        // Jumps past the end in one step: with the second added below, 61 seconds have passed.
        rig.clock.advanceSecs(60);
        rig.secondPasses();
        // Scripted after the sign-up, which would otherwise be refused and never reach the
        // confirmation view.
        rig.service.failWith(QStringLiteral("slow down"), QStringLiteral("over_email_send_rate_limit"));
        click(rig.screen, "resendButton");
        QVERIFY(shown(rig.screen, "checkEmailView"));
        QCOMPARE(shown(rig.checkView(), "authErrorText"), rig.tr("authErrRateLimit"));
        QVERIFY(rig.snackText().isEmpty());
        // A failed resend sent no e-mail, so no waiting time starts and the user can try again at
        // once.
        QVERIFY(!rig.countdown()->isActive());
        QCOMPARE(rig.resendButton()->text(), rig.tr("resendEmail"));
        QVERIFY(rig.resendButton()->isEnabled());
        // The next resend clears the banner first.
        rig.service.hold = true;
        click(rig.screen, "resendButton");
        // The request is still held here, so the banner goes away when the resend starts, not when
        // its answer arrives.
        QCOMPARE(shown(rig.checkView(), "authErrorText"), std::nullopt);
        rig.service.succeed();
        // Lets the held request finish before the rig is destroyed.
        rig.service.release();
        ScreenRig::settle();
    }

    void unexpectedResendFailureReleasesTheButton()
    {
        SignUpRig rig;
        rig.signUpPending();
        rig.clock.advanceSecs(60);
        rig.secondPasses();
        // An error of another kind than the coded refusals above. It is written to the log, and
        // the screen still has to leave its resending state.
        rig.service.otherError = true;
        QTest::ignoreMessage(QtDebugMsg, "[save] socket closed");
        click(rig.screen, "resendButton");
        QVERIFY(!rig.screen->isResending());
        // If the resending state were reset only after a success or a coded refusal, the button
        // would stay locked for good here.
        QVERIFY(rig.resendButton()->isEnabled());
        QVERIFY(!rig.countdown()->isActive());
    }

    void useAnotherAddressKeepsWhatWasTyped()
    {
        SignUpRig rig;
        rig.service.signUpResult = {SignUpOutcome::confirmationSent, std::nullopt};
        // Filled by hand because the rig's helper leaves the name empty, and the name must survive
        // the way back too.
        rig.fill(QStringLiteral("Ada"), kEmail, kPassword, kPassword);
        click(rig.screen, "createAccountButton");
        QVERIFY(shown(rig.screen, "checkEmailView"));
        click(rig.screen, "useAnotherEmailButton");
        // Dropping the pending address from the shared state goes along with the return to the
        // form, and the fields keep their text.
        QCOMPARE(rig.auth.state().pendingEmail, std::nullopt);
        QVERIFY(shown(rig.screen, "signUpFormCard"));
        QCOMPARE(shown(rig.screen, "checkEmailView"), std::nullopt);
        QCOMPARE(child<QLineEdit>(rig.screen, "nameField")->text(), QStringLiteral("Ada"));
        QCOMPARE(child<QLineEdit>(rig.screen, "emailField")->text(), kEmail);
        QCOMPARE(child<QLineEdit>(rig.screen, "passwordField")->text(), kPassword);
        QCOMPARE(child<QLineEdit>(rig.screen, "confirmField")->text(), kPassword);
    }

    // Back arrow, the view's "Sign In" and the link at the bottom all close
    // the screen without signing in.
    void closingButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("pending");
        QTest::newRow("back arrow") << "backButton" << false;
        QTest::newRow("sign-in link") << "signInLink" << false;
        QTest::newRow("back arrow while pending") << "backButton" << true;
        // This button is part of the confirmation view, so it has no row without a pending
        // sign-up.
        QTest::newRow("view's sign-in") << "checkEmailSignInButton" << true;
        QTest::newRow("link while pending") << "signInLink" << true;
    }
    void closingButtons()
    {
        QFETCH(QString, button);
        QFETCH(bool, pending);
        SignUpRig rig;
        if (pending)
            rig.signUpPending();
        click(rig.screen, qPrintable(button));
        // The screen has to be destroyed, not just hidden, for this pointer to be null.
        QVERIFY(!rig.screen);
        // The one page left is the gate's navigator, which lies beneath the screen.
        QCOMPARE(rig.root->depth(), 1);
        QCOMPARE(rig.service.count(QStringLiteral("signIn")), 0);
        QCOMPARE(rig.auth.state().status, AuthStatus::unauthenticated);
    }

    void signedInAtOnceClosesTheScreen()
    {
        SignUpRig rig;
        // This outcome carries a user, so the sign-up signs in at once and skips the confirmation
        // view.
        rig.service.signUpResult = {SignUpOutcome::signedIn,
                                    AppUser{QStringLiteral("u-2"), kEmail, QStringLiteral("Ada")}};
        rig.fill(QStringLiteral("Ada"), kEmail, kPassword, kPassword);
        click(rig.screen, "createAccountButton");
        QCOMPARE(rig.auth.state().status, AuthStatus::authenticated);
        QVERIFY(!rig.screen);
        QCOMPARE(rig.root->depth(), 1);
    }

    void signInElsewhereClosesTheScreen()
    {
        SignUpRig rig;
        rig.signUpPending();
        // The account confirmed through the link of the e-mail.
        rig.service.userChanged(AppUser{QStringLiteral("u-2"), kEmail, std::nullopt});
        ScreenRig::settle();
        // No button was pressed on the screen. It closes because it follows the authentication
        // state, whoever changed it.
        QVERIFY(!rig.screen);
        QCOMPARE(rig.root->depth(), 1);
    }

    // Opened while a user is signed in, the screen stays until a new
    // sign-in; a state that stays signed in does not close it.
    void onlyANewSignInCloses()
    {
        // The plain rig opens no screen, so a user can be signed in before the screen is built.
        ScreenRig rig;
        rig.service.userChanged(AppUser{QStringLiteral("u-1"), kEmail, std::nullopt});
        QCOMPARE(rig.auth.state().status, AuthStatus::authenticated);
        QPointer<SignUpScreen> screen;
        rig.root->push(ui::AppPageRoute{[&]() -> QWidget* {
            screen = new SignUpScreen(rig.auth, rig.translations, rig.clock);
            return screen;
        }});
        rig.auth.clearError();
        ScreenRig::settle();
        QVERIFY(screen);
        // Signing out does not close the screen either, but it makes the next sign-in a new one.
        rig.service.userChanged(std::nullopt);
        ScreenRig::settle();
        QVERIFY(screen);
        // The same user as before. What closes the screen is the change from signed out to signed
        // in, not a different account.
        rig.service.userChanged(AppUser{QStringLiteral("u-1"), kEmail, std::nullopt});
        ScreenRig::settle();
        QVERIFY(!screen);
    }

    void closingStopsTheCountdownAndReopeningStartsWithout()
    {
        SignUpRig rig;
        rig.signUpPending();
        // Taken while the screen is open. Afterwards it tells whether the timer went away with the
        // screen, leaving no tick to reach a deleted object.
        QPointer<QTimer> timer = rig.countdown();
        QVERIFY(timer->isActive());
        click(rig.screen, "backButton");
        QVERIFY(!rig.screen);
        QVERIFY(!timer);

        // The address is still pending; the new screen may resend at once.
        rig.screen = rig.open();
        QVERIFY(shown(rig.screen, "checkEmailView"));
        // The pending address lives in the shared state, the countdown in the screen. A new screen
        // therefore shows the view with no seconds left, although the clock has not moved.
        QCOMPARE(rig.screen->resendSecondsLeft(), 0);
        QVERIFY(!rig.countdown()->isActive());
        QCOMPARE(rig.resendButton()->text(), rig.tr("resendEmail"));
        QVERIFY(rig.resendButton()->isEnabled());
    }
};

QTEST_MAIN(TestSignUpScreen)
#include "tst_signup_screen.moc"
#include "moc_fake_auth_service.cpp"
