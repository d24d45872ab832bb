/*
 * Keeps the authentication state in step with the service by two paths. Events from userChanged
 * replace the state with the user they carry, while each account action awaits the service and
 * writes its own result, turning an AuthException into an error message and code. Sign-in and
 * sign-up pass through a loading status first; the other actions touch the state only once the
 * answer is in. CurrentUserIdProvider sits downstream and reduces each state to the user's id.
 */
#include "core/auth/auth_notifier.h"

#include "core/errors.h"
#include "core/guard.h"

#include <QPointer>

namespace qd {

namespace {

const QString kUnexpected = QStringLiteral("An unexpected error occurred");

// Runs in the constructor's initialiser list, so a user the service already knows is shown from
// the start, before the first event.
AuthState initialState(const AuthService& service)
{
    AuthState state;
    state.user = service.currentUser();
    state.status = state.user ? AuthStatus::authenticated : AuthStatus::unauthenticated;
    return state;
}

// Starts from an empty state, not a copy, so the user and any pending address are gone after a
// failed attempt. Message and code may both be none: signUp uses that form for an unconfirmed
// account.
AuthState failedAttempt(std::optional<QString> message, std::optional<QString> code,
                        const QString& email)
{
    AuthState state;
    state.status = AuthStatus::unauthenticated;
    state.errorMessage = std::move(message);
    state.errorCode = std::move(code);
    state.lastEmail = email;
    return state;
}

} // namespace

AuthNotifier::AuthNotifier(AuthService& service, std::function<QString()> interfaceLanguageCode,
                           QObject* parent)
    : StateHolder(initialState(service), parent),
      m_service(service),
      m_languageCode(std::move(interfaceLanguageCode))
{
    subscribe();
}

void AuthNotifier::subscribe()
{
    // Dropping the earlier connection first keeps a repeated call from handling each event twice.
    if (m_subscription)
        disconnect(m_subscription);
    // Every event replaces the whole state; the context object ends the
    // subscription with this holder.
    m_subscription = connect(&m_service, &AuthService::userChanged, this,
                             guardedSlot([this](const std::optional<AppUser>& user) {
                                 AuthState next;
                                 next.user = user;
                                 next.status = user ? AuthStatus::authenticated
                                                    : AuthStatus::unauthenticated;
                                 setState(std::move(next));
                             }));
}

QCoro::Task<> AuthNotifier::signIn(QString email, QString password)
{
    // The holder can be destroyed while the request is pending; the pointer then reads null and
    // the result is discarded. After the await only locals may be used until it has been checked.
    QPointer<AuthNotifier> self(this);
    // The copy drops the last attempt's error and pending address, but a user already present
    // stays during loading.
    setState(state().copyWith({.status = AuthStatus::loading, .lastEmail = email}));
    AuthState next;
    try {
        const AppUser user = co_await m_service.signIn(email, password);
        next.status = AuthStatus::authenticated;
        next.user = user;
        next.lastEmail = email;
    } catch (const AuthException& e) {
        next = failedAttempt(e.message(), e.code(), email);
    } catch (...) {
        next = failedAttempt(kUnexpected, std::nullopt, email);
    }
    if (self)
        setState(std::move(next));
}

QCoro::Task<> AuthNotifier::signUp(std::optional<QString> displayName, QString email,
                                   QString password)
{
    QPointer<AuthNotifier> self(this);
    setState(state().copyWith({.status = AuthStatus::loading, .lastEmail = email}));
    AuthState next;
    try {
        // Without a callback the language falls back to "fr".
        const QString language = m_languageCode ? m_languageCode() : QStringLiteral("fr");
        const SignUpResult result = co_await m_service.signUp(displayName, email, language, password);
        switch (result.outcome) {
        case SignUpOutcome::alreadyRegistered:
            next = failedAttempt(QStringLiteral("An account already exists for this address"),
                                 QStringLiteral("user_already_exists"), email);
            break;
        // No error and a pending address together tell this outcome apart from a failure, though
        // both are unauthenticated.
        case SignUpOutcome::confirmationSent:
            next = failedAttempt(std::nullopt, std::nullopt, email);
            next.pendingEmail = email;
            break;
        case SignUpOutcome::signedIn:
            next.status = AuthStatus::authenticated;
            next.user = result.user;
            next.lastEmail = email;
            break;
        }
    } catch (const AuthException& e) {
        next = failedAttempt(e.message(), e.code(), email);
    } catch (...) {
        next = failedAttempt(kUnexpected, std::nullopt, email);
    }
    if (self)
        setState(std::move(next));
}

QCoro::Task<> AuthNotifier::resetPassword(QString email)
{
    QPointer<AuthNotifier> self(this);
    try {
        // Success leaves the state untouched; a failure keeps status and user and sets the error.
        co_await m_service.resetPassword(email);
    } catch (const AuthException& e) {
        if (self)
            setState(state().copyWith({.errorMessage = e.message(), .errorCode = e.code()}));
    }
}

QCoro::Task<bool> AuthNotifier::resendConfirmation(QString email)
{
    QPointer<AuthNotifier> self(this);
    try {
        co_await m_service.resendConfirmation(email);
    } catch (const AuthException& e) {
        if (self)
            setState(state().copyWith({.errorMessage = e.message(),
                                       .errorCode = e.code(),
                                       .pendingEmail = state().pendingEmail}));
        co_return false;
    }
    // Clears the error of an earlier try. The pending address is passed on explicitly because
    // copyWith would otherwise drop it.
    if (self)
        setState(state().copyWith({.pendingEmail = state().pendingEmail}));
    co_return true;
}

QCoro::Task<> AuthNotifier::signOut()
{
    QPointer<AuthNotifier> self(this);
    try {
        co_await m_service.signOut();
    } catch (const AuthException& e) {
        // The user and status are carried over, so a failed sign-out still shows the account as
        // signed in.
        if (self)
            setState(state().copyWith({.errorMessage = e.message(), .errorCode = e.code()}));
        co_return;
    }
    // The default state is unauthenticated and forgets the last e-mail as well.
    if (self)
        setState(AuthState{});
}

void AuthNotifier::clearError()
{
    setState(state().copyWith({.pendingEmail = state().pendingEmail}));
}

void AuthNotifier::clearAll()
{
    setState(state().copyWith());
}

CurrentUserIdProvider::CurrentUserIdProvider(const AuthNotifier& auth, QObject* parent)
    : DistinctValueHolder(auth.state().user ? std::optional(auth.state().user->id) : std::nullopt, parent)
{
    // Each state change computes the id anew; going from loading to authenticated with the same
    // user gives the same id.
    connect(&auth, &AuthNotifier::changed, this, guardedSlot([this, source = &auth] {
                const auto& user = source->state().user;
                update(user ? std::optional(user->id) : std::nullopt);
            }));
}

} // namespace qd
