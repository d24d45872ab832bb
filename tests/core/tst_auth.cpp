// Authentication state, the offline service and the conversions of the
// hosted service, against a scripted service.

#include "auth_test_helpers.h"

#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/auth/auth_providers.h"
#include "core/auth/auth_service.h"
#include "core/auth/hosted_auth_client.h"
#include "core/auth/hosted_auth_service.h"
#include "core/clock.h"
#include "core/platform/secret_store.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <stdexcept>

using namespace qd;
using qd::test::await;

// Test data columns store their values in a QVariant, so a type used with addColumn and QFETCH
// must be known to the meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(qd::AuthStateChanges)
Q_DECLARE_METATYPE(qd::HostedAuthError::Kind)

namespace {

const AppUser kAda{QStringLiteral("u-ada"), QStringLiteral("ada@example.com"), QStringLiteral("Ada")};
// Has no display name and another id than kAda, so a test that starts with kBob and ends with kAda
// shows that the user was really replaced.
const AppUser kBob{QStringLiteral("u-bob"), QStringLiteral("bob@example.com"), std::nullopt};
const QString kEmail = QStringLiteral("new@example.com");

// Lets a test look at the state while an operation is under way.
class Gate : public QObject {
    Q_OBJECT
public:
    // Resumes the calls waiting at this moment. The signal is not remembered: a call that reaches
    // hold() later waits for the next open().
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// How the next operation ends: with its preset result, with the AuthException in authError, or
// with a std::runtime_error, which stands for a failure the notifier has no text for.
enum class Answer { ok, authError, otherError };

// Every operation takes the same path: hold() waits for the gate if there is one, then fail()
// throws what answer asks for, and only then is the preset result returned. Since answer is read
// after the wait, a test can still change it while a call is held.
class FakeAuthService final : public AuthService {
    Q_OBJECT
public:
    std::optional<AppUser> current;
    Answer answer = Answer::ok;
    AuthException authError{QStringLiteral("Invalid login credentials"),
                            QStringLiteral("invalid_credentials")};
    AppUser signInUser = kAda;
    SignUpResult signUpResult{SignUpOutcome::signedIn, kAda};
    // Not owned. While it is null, hold() returns without waiting; when set, it must live until
    // the held calls have resumed.
    Gate* gate = nullptr;

    struct SignUpCall {
        std::optional<QString> displayName;
        QString email, language, password;
    };
    // Stays empty until the first signUp, so a test can tell a call that never came from one with
    // wrong arguments.
    std::optional<SignUpCall> lastSignUp;

    std::optional<AppUser> currentUser() const override { return current; }

    QCoro::Task<AppUser> signIn(QString, QString) override
    {
        co_await hold();
        fail();
        co_return signInUser;
    }
    QCoro::Task<SignUpResult> signUp(std::optional<QString> displayName, QString email,
                                     QString language, QString password) override
    {
        // Recorded before the wait and before a possible throw, so the arguments can be checked
        // even in the rows where the sign-up fails.
        lastSignUp = SignUpCall{displayName, email, language, password};
        co_await hold();
        fail();
        co_return signUpResult;
    }
    QCoro::Task<> signOut() override { co_await hold(); fail(); }
    QCoro::Task<> resetPassword(QString) override { co_await hold(); fail(); }
    QCoro::Task<> resendConfirmation(QString) override { co_await hold(); fail(); }

    // Sends an event without touching current. Tests use it to play a change that comes from the
    // service itself, outside any operation.
    void report(const std::optional<AppUser>& user) { Q_EMIT userChanged(user); }

private:
    QCoro::Task<> hold()
    {
        if (gate)
            co_await qCoro(gate, &Gate::opened);
    }
    void fail() const
    {
        if (answer == Answer::authError)
            throw authError;
        if (answer == Answer::otherError)
            throw std::runtime_error("disk on fire");
    }
};

// Sets every field, with absent as the default for the optional ones, so a comparison covers the
// whole state. A leftover error or address then fails the test even if the test is about something
// else.
AuthState makeState(AuthStatus status, std::optional<AppUser> user = std::nullopt,
                    std::optional<QString> message = std::nullopt,
                    std::optional<QString> code = std::nullopt,
                    std::optional<QString> pending = std::nullopt,
                    std::optional<QString> last = std::nullopt)
{
    AuthState s;
    s.status = status;
    s.user = std::move(user);
    s.errorMessage = std::move(message);
    s.errorCode = std::move(code);
    s.pendingEmail = std::move(pending);
    s.lastEmail = std::move(last);
    return s;
}

// A notifier over the fake, speaking Italian to the sign-up.
struct Rig {
    // Declared before the notifier, which is given a reference to it: members are destroyed in
    // reverse order, so the notifier goes first.
    FakeAuthService service;
    std::unique_ptr<AuthNotifier> notifier;

    explicit Rig(std::optional<AppUser> current = std::nullopt)
    {
        // Must come before the notifier is made, because the notifier takes its first state from
        // currentUser().
        service.current = std::move(current);
        // The language is handed over as a function; signUp() of the notifier has no language
        // argument, so the "it" that reaches the service can only come from here.
        notifier = std::make_unique<AuthNotifier>(service, [] { return QStringLiteral("it"); });
    }
    const AuthState& state() const { return notifier->state(); }

    // Leaves the state with a pending confirmation and an error of a resend.
    void pendingWithError()
    {
        // The sign-up comes first because it is what fills pendingEmail; the refused resend then
        // adds the error beside it.
        service.signUpResult = {SignUpOutcome::confirmationSent, std::nullopt};
        QVERIFY(await(notifier->signUp(std::nullopt, kEmail, QStringLiteral("pw"))).ok());
        service.answer = Answer::authError;
        service.authError = AuthException(QStringLiteral("Too many e-mails"),
                                          QStringLiteral("over_email_send_rate_limit"));
        const auto sent = await(notifier->resendConfirmation(kEmail));
        // A refused resend is not an exception for the caller: the task finishes normally with
        // false, and the reason is found in the state.
        QVERIFY(sent.ok() && !*sent.value);
        QCOMPARE(state(), makeState(AuthStatus::unauthenticated, std::nullopt,
                                    QStringLiteral("Too many e-mails"),
                                    QStringLiteral("over_email_send_rate_limit"), kEmail, kEmail));
        // Only the answer goes back to ok. The pending result and the "Too many e-mails" exception
        // stay set, so a test that wants another failure has to set authError again.
        service.answer = Answer::ok;
    }
};

HostedUser hostedUser(const QByteArray& json)
{
    // Text that is not a JSON object would give an empty object here, without an error, so a
    // typing mistake in a row shows up only as missing fields.
    return HostedUser::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

class TestAuth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The enum name and the value are joined by a dot. describe() prints the status through the
    // same function, so these texts also appear in failure messages.
    void textForms_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("authenticated") << textForm(AuthStatus::authenticated) << "AuthStatus.authenticated";
        QTest::newRow("unauthenticated") << textForm(AuthStatus::unauthenticated) << "AuthStatus.unauthenticated";
        QTest::newRow("loading") << textForm(AuthStatus::loading) << "AuthStatus.loading";
        QTest::newRow("signedIn") << textForm(SignUpOutcome::signedIn) << "SignUpOutcome.signedIn";
        QTest::newRow("confirmationSent") << textForm(SignUpOutcome::confirmationSent) << "SignUpOutcome.confirmationSent";
        QTest::newRow("alreadyRegistered") << textForm(SignUpOutcome::alreadyRegistered) << "SignUpOutcome.alreadyRegistered";
    }
    void textForms()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // Two kinds of fields are told apart. Status, user and last address are carried over unless a
    // change is given; error message, error code and pending address are dropped unless they are
    // passed again.
    void copyWithRules_data()
    {
        QTest::addColumn<AuthStateChanges>("changes");
        QTest::addColumn<AuthState>("expected");
        // The user is fixed to kAda because no row changes it: in each row it has to come through
        // from the base state.
        const auto full = [](AuthStatus st, std::optional<QString> msg, std::optional<QString> code,
                             std::optional<QString> pending, QString last) {
            return makeState(st, kAda, msg, code, pending, last);
        };
        // With no changes at all, "e", "c" and "p" of the base disappear, while the status, the
        // user and "l@x" remain.
        QTest::newRow("plain copy clears error and pending")
            << AuthStateChanges{} << full(AuthStatus::authenticated, {}, {}, {}, "l@x");
        QTest::newRow("status given, rest carried or cleared")
            << AuthStateChanges{.status = AuthStatus::loading}
            << full(AuthStatus::loading, {}, {}, {}, "l@x");
        QTest::newRow("new error keeps status and last address")
            << AuthStateChanges{.errorMessage = "m", .errorCode = "k"}
            << full(AuthStatus::authenticated, "m", "k", {}, "l@x");
        QTest::newRow("pending kept only when passed again")
            << AuthStateChanges{.pendingEmail = "p@x"}
            << full(AuthStatus::authenticated, {}, {}, "p@x", "l@x");
        QTest::newRow("last address replaced")
            << AuthStateChanges{.lastEmail = "n@x"} << full(AuthStatus::authenticated, {}, {}, {}, "n@x");
    }
    void copyWithRules()
    {
        QFETCH(AuthStateChanges, changes);
        QFETCH(AuthState, expected);
        // Every field is filled, so both a value lost by mistake and one kept by mistake make a
        // difference.
        const AuthState base = makeState(AuthStatus::authenticated, kAda, QStringLiteral("e"),
                                         QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("l@x"));
        QCOMPARE(base.copyWith(changes), expected);
    }

    void offlineServiceIsAlwaysTheOfflineUser()
    {
        OfflineAuthService service;
        // The spy is connected before the event loop first runs. The service reports its user
        // later, from the loop, and an event sent before the connection would be missed.
        QSignalSpy events(&service, &AuthService::userChanged);
        const AppUser offline = *service.currentUser();
        QCOMPARE(offline.id, QStringLiteral("offline-user"));
        QCOMPARE(offline.displayName, std::optional<QString>(QStringLiteral("Offline")));
        QVERIFY(!offline.email.isEmpty());

        // The address and password are made up on purpose: the offline service accepts whatever it
        // gets and answers with its own user, not with one built from the arguments.
        const auto signedIn = await(service.signIn(QStringLiteral("x@y"), QStringLiteral("wrong")));
        QVERIFY(signedIn.ok());
        QCOMPARE(*signedIn.value, offline);
        const auto signedUp = await(service.signUp(QStringLiteral("Ada"), kEmail, "en", "pw"));
        QVERIFY(signedUp.ok());
        // The extra parentheses keep the commas inside the braces from being read by the macro as
        // separate arguments.
        QCOMPARE(*signedUp.value, (SignUpResult{SignUpOutcome::signedIn, offline}));
        QVERIFY(await(service.signOut()).ok());
        QVERIFY(await(service.resetPassword(kEmail)).ok());
        QVERIFY(await(service.resendConfirmation(kEmail)).ok());
        // Checked after signOut(): signing out succeeds but the user remains.
        QCOMPARE(service.currentUser(), std::optional(offline));

        // Its stream gives the offline user once.
        QTRY_COMPARE(events.count(), 1);
        // One more turn of the loop gives a second event the chance to arrive. Without it, the
        // count of 1 would only show that the first one came.
        QCoreApplication::processEvents();
        QCOMPARE(events.count(), 1);
        QCOMPARE(events.at(0).at(0).value<std::optional<AppUser>>(), std::optional(offline));
    }

    // In both cases the last address is absent: an existing session does not fill it, only an
    // operation that was given an address does.
    void initialStateFollowsCurrentUser()
    {
        Rig signedIn(kAda);
        QCOMPARE(signedIn.state(), makeState(AuthStatus::authenticated, kAda));
        Rig signedOut;
        QCOMPARE(signedOut.state(), makeState(AuthStatus::unauthenticated));
    }

    void signIn_data()
    {
        QTest::addColumn<bool>("wasSignedIn");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<AuthState>("expected");
        QTest::newRow("success") << false << Answer::ok
                                 << makeState(AuthStatus::authenticated, kAda, {}, {}, {}, kEmail);
        // Starts with kBob signed in. A refusal leaves no user and keeps the address that was
        // tried, so the earlier session does not survive a failed sign-in.
        QTest::newRow("refused, drops the earlier user")
            << true << Answer::authError
            << makeState(AuthStatus::unauthenticated, std::nullopt, "Invalid login credentials",
                         "invalid_credentials", {}, kEmail);
        // The notifier shows a fixed text without a code; the words of the exception, "disk on
        // fire", do not reach the state.
        QTest::newRow("unexpected failure")
            << true << Answer::otherError
            << makeState(AuthStatus::unauthenticated, std::nullopt, "An unexpected error occurred",
                         {}, {}, kEmail);
    }
    void signIn()
    {
        QFETCH(bool, wasSignedIn);
        QFETCH(Answer, answer);
        QFETCH(AuthState, expected);
        Rig rig(wasSignedIn ? std::optional(kBob) : std::nullopt);
        rig.service.answer = answer;
        // Holds in all rows: sign-in turns both kinds of failure into state and lets no exception
        // through. The password reset, the resend and the sign-out differ, as they pass an
        // unexpected failure on.
        QVERIFY(await(rig.notifier->signIn(kEmail, QStringLiteral("pw"))).ok());
        QCOMPARE(rig.state(), expected);
    }

    void signInPassesThroughLoadingAndItsOwnResultWins()
    {
        Rig rig(kBob);
        // An error of a failed sign-out, with the user still there.
        rig.service.answer = Answer::authError;
        // Puts an error into the state before the sign-in, so that the check of the loading state
        // also shows the error being cleared.
        QVERIFY(await(rig.notifier->signOut()).ok());
        QCOMPARE(rig.state(), makeState(AuthStatus::authenticated, kBob, "Invalid login credentials",
                                        "invalid_credentials"));

        Gate gate;
        rig.service.gate = &gate;
        rig.service.answer = Answer::ok;
        // The task is kept and not awaited yet. It runs at once up to the gate, which is why the
        // loading state can be checked on the next line without running the event loop.
        auto task = rig.notifier->signIn(kEmail, QStringLiteral("pw"));
        // While loading, kBob is still the user; the error is gone and the new address is already
        // recorded.
        QCOMPARE(rig.state(), makeState(AuthStatus::loading, kBob, {}, {}, {}, kEmail));

        // An event of the service meanwhile replaces the whole state ...
        rig.service.report(kBob);
        // The address recorded by the sign-in is gone as well, since an event carries over nothing
        // from the state before it.
        QCOMPARE(rig.state(), makeState(AuthStatus::authenticated, kBob));

        // ... and the operation's own final state replaces it in turn.
        gate.open();
        // Opening the gate comes first, because await() on a held task would run until its time
        // limit.
        QVERIFY(await(std::move(task)).ok());
        // The address is back although the event had removed it, so the final state does not rely
        // on what the loading state stored.
        QCOMPARE(rig.state(), makeState(AuthStatus::authenticated, kAda, {}, {}, {}, kEmail));
    }

    void signUp_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<SignUpOutcome>("outcome");
        QTest::addColumn<AuthState>("expected");
        // The service reports a known address as a normal answer, not as an exception. The
        // notifier makes it an error with a message and a code of its own, so the screens can
        // treat it like a refusal.
        QTest::newRow("already registered")
            << Answer::ok << SignUpOutcome::alreadyRegistered
            << makeState(AuthStatus::unauthenticated, std::nullopt,
                         "An account already exists for this address", "user_already_exists", {}, kEmail);
        // The one outcome that fills the pending address. There is no user yet and no error.
        QTest::newRow("confirmation sent")
            << Answer::ok << SignUpOutcome::confirmationSent
            << makeState(AuthStatus::unauthenticated, std::nullopt, {}, {}, kEmail, kEmail);
        QTest::newRow("signed in") << Answer::ok << SignUpOutcome::signedIn
                                   << makeState(AuthStatus::authenticated, kAda, {}, {}, {}, kEmail);
        // The outcome column plays no part here and in the next row: fail() throws before the
        // service can return its result.
        QTest::newRow("refused") << Answer::authError << SignUpOutcome::signedIn
                                 << makeState(AuthStatus::unauthenticated, std::nullopt,
                                              "Invalid login credentials", "invalid_credentials", {}, kEmail);
        QTest::newRow("unexpected failure")
            << Answer::otherError << SignUpOutcome::signedIn
            << makeState(AuthStatus::unauthenticated, std::nullopt, "An unexpected error occurred",
                         {}, {}, kEmail);
    }
    void signUp()
    {
        QFETCH(Answer, answer);
        QFETCH(SignUpOutcome, outcome);
        QFETCH(AuthState, expected);
        // Every row starts with kBob signed in, so each expected state also shows that a sign-up
        // drops the earlier user, whatever its result.
        Rig rig(kBob);
        rig.service.answer = answer;
        // Only a sign-up that signs in brings a user with it; the other two outcomes carry none.
        rig.service.signUpResult = {outcome, outcome == SignUpOutcome::signedIn ? std::optional(kAda)
                                                                                 : std::nullopt};
        QVERIFY(await(rig.notifier->signUp(QStringLiteral("Ada L"), kEmail, QStringLiteral("pw"))).ok());
        QCOMPARE(rig.state(), expected);
        // Checked before the fields are read, since reading through an empty optional would be
        // undefined.
        QVERIFY(rig.service.lastSignUp);
        QCOMPARE(rig.service.lastSignUp->displayName, std::optional<QString>(QStringLiteral("Ada L")));
        QCOMPARE(rig.service.lastSignUp->email, kEmail);
        QCOMPARE(rig.service.lastSignUp->language, QStringLiteral("it"));
        QCOMPARE(rig.service.lastSignUp->password, QStringLiteral("pw"));
    }

    void resetPassword_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<AuthState>("expected");
        QTest::addColumn<bool>("rethrown");
        // The state after a sign-up that waits for confirmation. It is the starting point of all
        // rows and also the expected end of those where the reset must leave the state alone.
        const AuthState pending = makeState(AuthStatus::unauthenticated, std::nullopt, {}, {}, kEmail, kEmail);
        QTest::newRow("sent: untouched") << Answer::ok << pending << false;
        // The pending address is dropped because the error is set without passing it again, which
        // is the copyWith rule.
        QTest::newRow("refused: error, pending dropped")
            << Answer::authError
            << makeState(AuthStatus::unauthenticated, std::nullopt, "Invalid login credentials",
                         "invalid_credentials", {}, kEmail)
            << false;
        // The state keeps no trace of the failure, so the caller is the only one who can report
        // it.
        QTest::newRow("unexpected: reaches the caller") << Answer::otherError << pending << true;
    }
    void resetPassword()
    {
        QFETCH(Answer, answer);
        QFETCH(AuthState, expected);
        QFETCH(bool, rethrown);
        Rig rig;
        rig.service.signUpResult = {SignUpOutcome::confirmationSent, std::nullopt};
        QVERIFY(await(rig.notifier->signUp(std::nullopt, kEmail, QStringLiteral("pw"))).ok());
        // Made after the sign-up, so that the changes of the preparation are not counted.
        QSignalSpy changes(rig.notifier.get(), &StateHolderBase::changed);

        rig.service.answer = answer;
        const auto done = await(rig.notifier->resetPassword(kEmail));
        QCOMPARE(bool(done.error), rethrown);
        QCOMPARE(rig.state(), expected);
        // Only a refusal announces a change, and just once. A sent reset gives no signal either,
        // so a screen learns of success from the finished task and not from the state.
        QCOMPARE(changes.count(), answer == Answer::authError ? 1 : 0);
    }

    // All rows start with a pending address and the error "Too many e-mails". Unlike the password
    // reset, a resend keeps the pending address even when it is refused.
    void resendConfirmation_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("rethrown");
        QTest::addColumn<AuthState>("expected");
        QTest::newRow("sent: error cleared, pending kept")
            << Answer::ok << true << false
            << makeState(AuthStatus::unauthenticated, std::nullopt, {}, {}, kEmail, kEmail);
        QTest::newRow("refused: error, pending kept")
            << Answer::authError << false << false
            << makeState(AuthStatus::unauthenticated, std::nullopt, "Weak", "weak_password", kEmail, kEmail);
        // The earlier error is still in place: an unexpected failure leaves the state as it was
        // before the call. The sent column is not compared in this row.
        QTest::newRow("unexpected: reaches the caller")
            << Answer::otherError << false << true
            << makeState(AuthStatus::unauthenticated, std::nullopt, "Too many e-mails",
                         "over_email_send_rate_limit", kEmail, kEmail);
    }
    void resendConfirmation()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, sent);
        QFETCH(bool, rethrown);
        QFETCH(AuthState, expected);
        Rig rig;
        rig.pendingWithError();
        rig.service.answer = answer;
        // Another text than the one pendingWithError() left. "Weak" in the state means the error
        // was replaced, "Too many e-mails" that it was not touched.
        rig.service.authError = AuthException(QStringLiteral("Weak"), QStringLiteral("weak_password"));
        const auto result = await(rig.notifier->resendConfirmation(kEmail));
        QCOMPARE(bool(result.error), rethrown);
        // After an exception the outcome holds no value, so there is nothing to read.
        if (!rethrown)
            QCOMPARE(*result.value, sent);
        QCOMPARE(rig.state(), expected);
    }

    void signOut_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("rethrown");
        QTest::addColumn<AuthState>("expected");
        const AuthState signedIn = makeState(AuthStatus::authenticated, kAda, {}, {}, {}, kEmail);
        // Even the last address goes, which clearAll() would keep.
        QTest::newRow("success forgets everything") << Answer::ok << false << AuthState{};
        // The user stays signed in and the error is added beside the session, so a failed sign-out
        // does not look like a successful one.
        QTest::newRow("refused keeps the status")
            << Answer::authError << false
            << makeState(AuthStatus::authenticated, kAda, "Invalid login credentials",
                         "invalid_credentials", {}, kEmail);
        QTest::newRow("unexpected: reaches the caller") << Answer::otherError << true << signedIn;
    }
    void signOut()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, rethrown);
        QFETCH(AuthState, expected);
        Rig rig;
        // Signing in through the notifier, rather than starting with a user, also records the last
        // address. Only then can the success row show that it is forgotten.
        QVERIFY(await(rig.notifier->signIn(kEmail, QStringLiteral("pw"))).ok());
        rig.service.answer = answer;
        const auto done = await(rig.notifier->signOut());
        QCOMPARE(bool(done.error), rethrown);
        QCOMPARE(rig.state(), expected);
    }

    // The two calls run one after the other on the same state: the first removes the message and
    // code, the second the pending address. The last address outlives both.
    void clearErrorKeepsPendingClearAllDropsIt()
    {
        Rig rig;
        rig.pendingWithError();
        rig.notifier->clearError();
        QCOMPARE(rig.state(), makeState(AuthStatus::unauthenticated, std::nullopt, {}, {}, kEmail, kEmail));
        rig.notifier->clearAll();
        QCOMPARE(rig.state(), makeState(AuthStatus::unauthenticated, std::nullopt, {}, {}, {}, kEmail));
    }

    void serviceEventsReplaceTheWholeState()
    {
        Rig rig;
        rig.pendingWithError();
        // The event arrives while an error, a pending address and a last address are all set, and
        // none of them remains.
        rig.service.report(kAda);
        QCOMPARE(rig.state(), makeState(AuthStatus::authenticated, kAda));
        rig.notifier->clearAll();
        // An event without a user leads back to the default state, just as a successful sign-out
        // does.
        rig.service.report(std::nullopt);
        QCOMPARE(rig.state(), AuthState{});
    }

    void currentUserIdAnnouncesOnlyNewIds()
    {
        Rig rig;
        // Declared after the rig and so destroyed before it, because it follows the rig's
        // notifier.
        CurrentUserIdProvider id(*rig.notifier);
        QSignalSpy changes(&id, &StateHolderBase::changed);
        QCOMPARE(id.value(), std::nullopt);

        rig.service.report(kAda);
        QCOMPARE(id.value(), std::optional(kAda.id));
        // From no id to "u-ada" is one change; the count is a running total for the rest of the
        // test.
        QCOMPARE(changes.count(), 1);

        // Same id, other details: nothing for the stores to rebuild.
        AppUser renamed = kAda;
        renamed.displayName = QStringLiteral("Ada Lovelace");
        rig.service.report(renamed);
        // The name changed and the state was cleared, but the id is still "u-ada", so the count
        // has to stay at 1.
        rig.notifier->clearAll();
        QCOMPARE(changes.count(), 1);

        rig.service.report(std::nullopt);
        QCOMPARE(id.value(), std::nullopt);
        // Losing the id counts as a change too: the total goes from 1 to 2.
        QCOMPARE(changes.count(), 2);
    }

    // Each row gives settings that initializeBackend() refuses. The application must then still
    // start, with the offline user signed in, instead of being left without an authentication
    // service.
    void withoutBackendTheContainerGivesTheOfflineUser_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("key");
        QTest::newRow("no endpoint") << QString() << QString();
        QTest::newRow("no key") << "https://auth.example.com" << QString();
        // The endpoint has to use https; here the scheme is what differs from the accepted form.
        QTest::newRow("plain http") << "http://auth.example.com" << "public";
        // {"alg":"HS256","typ":"JWT"} . {"role":"service_role"} . signature
        QTest::newRow("service key") << "https://auth.example.com"
                                     << "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJyb2xlIjoic2VydmljZV9yb2xlIn0.c2ln";
        QTest::newRow("secret key") << "https://auth.example.com" << "sb_secret_abc123";
    }
    void withoutBackendTheContainerGivesTheOfflineUser()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        AppContainer container;
        container.set<Clock>(std::make_unique<FakeClock>());
        container.set<SecretStore>(std::make_unique<MemorySecretStore>());
        // Registered before the backend is set up, and the service is asked for only afterwards:
        // the same registration gives the offline or the hosted service, depending on how the
        // setup ended.
        registerAuth(container, [] { return QStringLiteral("fr"); });

        const auto init = await(initializeBackend(container, BackendSettings{endpoint, key}));
        // The refusal comes as an exception of the task, which await() catches and keeps in the
        // outcome.
        QVERIFY(init.error);
        // A client left behind after a refusal would make the container look as if it had a
        // backend.
        QVERIFY(!container.has<HostedAuthClient>());

        // The cast is made on a pointer, so another type gives null and a failed check rather than
        // an exception.
        QVERIFY(dynamic_cast<OfflineAuthService*>(&container.get<AuthService>()));
        QCOMPARE(container.get<AuthNotifier>().state(),
                 makeState(AuthStatus::authenticated, offlineUser()));
        QCOMPARE(container.get<CurrentUserIdProvider>().value(),
                 std::optional<QString>(QStringLiteral("offline-user")));
    }

    void publicKeyAndHttpsEndpointMakeTheHostedService()
    {
        AppContainer container;
        container.set<Clock>(std::make_unique<FakeClock>());
        container.set<SecretStore>(std::make_unique<MemorySecretStore>());
        registerAuth(container, [] { return QStringLiteral("fr"); });
        // {"role":"anon"}: the public key. Nothing is stored, so nothing is sent.
        const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJyb2xlIjoiYW5vbiJ9.c2ln");
        // The endpoint ends with a slash here, unlike in the refused rows, and is accepted in this
        // form too.
        const auto init = await(initializeBackend(
            container, BackendSettings{QStringLiteral("https://auth.example.com/"), anonKey}));
        QVERIFY(init.ok());
        QVERIFY(container.has<HostedAuthClient>());
        QVERIFY(dynamic_cast<HostedAuthService*>(&container.get<AuthService>()));
        // With no stored session the hosted service starts signed out, while the offline one
        // starts with a user.
        QCOMPARE(container.get<AuthNotifier>().state(), AuthState{});
        QCOMPARE(container.get<CurrentUserIdProvider>().value(), std::nullopt);
    }

    // A missing or null address becomes an empty text and a missing or null name becomes none, but
    // a name of another JSON type is an error. In the failing rows the last two columns are
    // fillers that are not compared.
    void toAppUser_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("email");
        QTest::addColumn<std::optional<QString>>("displayName");
        QTest::newRow("full") << QByteArray(R"({"id":"u1","email":"a@x","user_metadata":{"display_name":"Ada","lang":"fr"}})")
                              << false << "a@x" << std::optional<QString>("Ada");
        QTest::newRow("metadata without name") << QByteArray(R"({"id":"u1","email":"a@x","user_metadata":{"lang":"fr"}})")
                                               << false << "a@x" << std::optional<QString>();
        QTest::newRow("no metadata, no address") << QByteArray(R"({"id":"u1"})") << false << ""
                                                 << std::optional<QString>();
        QTest::newRow("null address and name")
            << QByteArray(R"({"id":"u1","email":null,"user_metadata":{"display_name":null}})") << false << ""
            << std::optional<QString>();
        QTest::newRow("name is a number") << QByteArray(R"({"id":"u1","user_metadata":{"display_name":42}})")
                                          << true << "" << std::optional<QString>();
        QTest::newRow("name is an object") << QByteArray(R"({"id":"u1","user_metadata":{"display_name":{}}})")
                                           << true << "" << std::optional<QString>();
    }
    void toAppUser()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(QString, email);
        QFETCH(std::optional<QString>, displayName);
        // An absent user stays absent instead of failing. The qd:: is needed because the slot of
        // the same name hides the function inside this class; the next two conversions are called
        // in the same way.
        QCOMPARE(qd::toAppUser(std::nullopt), std::nullopt);
        const HostedUser user = hostedUser(json);
        if (fails) {
            // The number 42 is refused and not turned into the text "42".
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, qd::toAppUser(user));
            return;
        }
        QCOMPARE(qd::toAppUser(user), std::optional(AppUser{QStringLiteral("u1"), email, displayName}));
    }

    // The rows fix two steps. First the text is chosen: msg, then message, then error_description,
    // otherwise the whole body. Then that text is searched, in any letter case, for "error
    // sending" followed by "email" on the same line. A match gives email_send_failed, anything
    // else server_error.
    void classifyAuthServerError_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("code");
        QTest::newRow("msg in capitals") << R"({"msg":"ERROR SENDING CONFIRMATION EMAIL"})" << "email_send_failed";
        QTest::newRow("only error_description") << R"({"error_description":"timeout"})" << "server_error";
        // A null counts as absent, so the search goes on to the next key.
        QTest::newRow("null msg falls to message")
            << R"({"msg":null,"message":"Error sending recovery email"})" << "email_send_failed";
        // The message would match, but it is not looked at once msg has a value; the keys are not
        // searched together.
        QTest::newRow("msg wins over message")
            << R"({"msg":"database down","message":"Error sending recovery email"})" << "server_error";
        QTest::newRow("message wins over error_description")
            << R"({"message":"oops","error_description":"error sending email"})" << "server_error";
        // The key "detail" is not one of the three, so the raw body is matched, braces and quotes
        // included.
        QTest::newRow("no known key: raw text matched")
            << R"({"detail":"error sending email"})" << "email_send_failed";
        QTest::newRow("number value") << R"({"msg":500})" << "server_error";
        QTest::newRow("not JSON") << "Error sending magic link email" << "email_send_failed";
        QTest::newRow("JSON but not an object") << R"(["error sending email"])" << "email_send_failed";
        // The phrase may stand anywhere in the text, with words before and after it and between
        // its two parts.
        QTest::newRow("match inside a longer text")
            << "upstream: Error sending invite email: 535" << "email_send_failed";
        QTest::newRow("line feed breaks the match") << "error sending\nemail" << "server_error";
        QTest::newRow("carriage return breaks the match") << "error sending\r email" << "server_error";
        // There is a blank after "sending" here, so only the Unicode line separator can stop the
        // match.
        QTest::newRow("line separator breaks the match")
            << QStringLiteral("error sending \u2028email") << "server_error";
        QTest::newRow("no blank after sending") << "error sendingemail" << "server_error";
        // In the raw string, \n is two characters and becomes a line feed only when the JSON is
        // parsed. Matching the unparsed body would find the phrase on one line and give the wrong
        // code.
        QTest::newRow("line feed inside a listed msg breaks the match")
            << R"({"msg":["error sending the\nconfirmation email"]})" << "server_error";
        QTest::newRow("listed msg matched on its text")
            << R"({"msg":["error sending confirmation email"]})" << "email_send_failed";
        // The same holds for an object as the value: its parsed texts count, not their escaped
        // form.
        QTest::newRow("line feed inside a nested message breaks the match")
            << R"({"message":{"detail":"Error sending an\r\nemail"}})" << "server_error";
        QTest::newRow("empty") << "" << "server_error";
    }
    void classifyAuthServerError()
    {
        QFETCH(QString, body);
        QFETCH(QString, code);
        QCOMPARE(qd::classifyAuthServerError(body), code);
    }

    void toAuthException_data()
    {
        QTest::addColumn<HostedAuthError::Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<QString>>("serverCode");
        QTest::addColumn<std::optional<QString>>("code");
        using K = HostedAuthError::Kind;
        // The kind is looked at before the text: this message would otherwise be classified as
        // email_send_failed.
        QTest::newRow("unreachable, whatever the message")
            << K::Network << "Error sending confirmation email" << std::optional<QString>()
            << std::optional<QString>("network");
        // The code sent by the server, "unexpected_failure", is replaced by the one found from the
        // message, which says more about the cause.
        QTest::newRow("server error about e-mail")
            << K::ServerError << R"({"msg":"Error sending confirmation email"})"
            << std::optional<QString>("unexpected_failure") << std::optional<QString>("email_send_failed");
        QTest::newRow("other server error") << K::ServerError << "Bad gateway" << std::optional<QString>()
                                            << std::optional<QString>("server_error");
        // The code comes from the kind alone, as the server gave none.
        QTest::newRow("weak password") << K::WeakPassword << "Password is too weak"
                                       << std::optional<QString>() << std::optional<QString>("weak_password");
        QTest::newRow("backend code") << K::Api << "Invalid login credentials"
                                      << std::optional<QString>("invalid_credentials")
                                      << std::optional<QString>("invalid_credentials");
        // An absent code stays absent; none is made up for it.
        QTest::newRow("no code") << K::Api << "Bad request" << std::optional<QString>() << std::optional<QString>();
    }
    void toAuthException()
    {
        QFETCH(HostedAuthError::Kind, kind);
        QFETCH(QString, message);
        QFETCH(std::optional<QString>, serverCode);
        QFETCH(std::optional<QString>, code);
        // The status is 503 in every row, so the different codes can only come from the kind, the
        // message and the server's code.
        const HostedAuthError failure(kind, message, 503, serverCode);
        const AuthException e = qd::toAuthException(failure);
        QCOMPARE(e.code(), code);
        // The message is passed on unchanged, even when it is a JSON body; only the code is worked
        // out.
        QCOMPARE(e.message(), message);
        // The full text of the original failure is kept as the cause, so the server's own code is
        // not lost when another one replaces it.
        QCOMPARE(e.cause(), std::optional(failure.toString()));
    }

    void pkceChallengeFollowsRfc7636()
    {
        // The example of RFC 7636, appendix B.
        QCOMPARE(pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        const QString a = makePkceVerifier();
        const QString b = makePkceVerifier();
        // Two calls in a row must differ, since a verifier that repeats would no longer tie a
        // challenge to one sign-in.
        QVERIFY(a != b);
        // The length limits and the characters tested below are those the RFC allows for a
        // verifier.
        QVERIFY(a.size() >= 43 && a.size() <= 128);
        static const QRegularExpression unreserved(QStringLiteral("^[A-Za-z0-9._~-]+$"));
        QVERIFY(unreserved.match(a).hasMatch());
    }
};

// Creates the application object before the slots run; the waits in await() need its event loop.
QTEST_MAIN(TestAuth)
#include "tst_auth.moc"
