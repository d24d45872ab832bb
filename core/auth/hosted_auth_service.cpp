/*
 * Turns the client's answers, events and failures into the application's own terms: accounts
 * become AppUser values and failures become AuthException. Each coroutine catches its failure,
 * leaves the handler and then throws the translated form. The session itself lives in the client:
 * it decides the current user, and its events drive userChanged. A session whose account cannot be
 * converted counts as nobody signed in, so the constructor, the event handler and the failure
 * paths of sign-in and sign-up end it through one helper. The client is held by reference and must
 * outlive the service.
 */
#include "core/auth/hosted_auth_service.h"

#include "core/guard.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

namespace qd {

namespace {

Q_LOGGING_CATEGORY(lcAuthService, "qd.auth")

// Texts inside lists and maps stay as written, unquoted and unescaped, so
// that a line end in them still breaks a match as it does at the top.
QString valueText(const QJsonValue& value)
{
    // Lists and maps are rendered by recursion: {"a": [1, "x"]} becomes {a: [1, x]}. Null and
    // undefined both give "null", also inside a list.
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items << valueText(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QJsonValue::Object: {
        QStringList entries;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            entries << it.key() + QStringLiteral(": ") + valueText(it.value());
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("null");
}

// Anything but the backend's own failures gets the operation's prefix.
AuthException prefixed(const QString& prefix, std::exception_ptr error)
{
    // The prefix goes only into the first argument; the bare text is passed on as the last one,
    // and no code is set.
    const QString text = errorText(error);
    return AuthException(prefix + text, std::nullopt, text);
}

// Throws the failure as an AuthException.
[[noreturn]] void throwAsAuth(std::exception_ptr failure, const QString& prefix,
                              bool keepAuthExceptions)
{
    // Rethrowing lets the catch clauses choose by type. An AuthException passes unchanged when the
    // caller keeps them, which stops "Sign in failed: no user returned" from getting its prefix
    // twice.
    try {
        std::rethrow_exception(failure);
    } catch (const AuthException&) {
        if (keepAuthExceptions)
            throw;
        throw prefixed(prefix, std::current_exception());
    } catch (const HostedAuthError& e) {
        throw toAuthException(e);
    } catch (...) {
        throw prefixed(prefix, std::current_exception());
    }
}

} // namespace

std::optional<AppUser> toAppUser(const std::optional<HostedUser>& user)
{
    if (!user)
        return std::nullopt;
    AppUser app;
    app.id = user->id;
    // A missing e-mail address becomes an empty string, so callers cannot tell the two apart.
    app.email = user->email.value_or(QString());
    const QJsonValue name = user->userMetadata.value(QLatin1String("display_name"));
    // An absent or null name leaves displayName as it was built; a number such as 5 throws instead
    // of being turned into text.
    if (name.isString())
        app.displayName = name.toString();
    else if (!name.isNull() && !name.isUndefined())
        throw std::invalid_argument("the account's \"display_name\" is not a text");
    return app;
}

QString classifyAuthServerError(const QString& text)
{
    QString subject = text;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isObject()) {
        const QJsonObject body = doc.object();
        // The first key that holds a value wins, even if a later one would match: "msg": "boom"
        // beside "message": "error sending email" ends as "server_error". A body that is no JSON
        // object is searched as a whole.
        for (const char* key : {"msg", "message", "error_description"}) {
            const QJsonValue v = body.value(QLatin1String(key));
            if (!v.isNull() && !v.isUndefined()) {
                subject = valueText(v);
                break;
            }
        }
    }
    // "." of the rule stops at line ends, all four of them.
    static const QRegularExpression sendFailure(
        QStringLiteral("error sending [^\\n\\r\\x{2028}\\x{2029}]*email"),
        QRegularExpression::CaseInsensitiveOption);
    // "Error sending confirmation email" matches despite its capital, but not when a line end
    // separates "sending" from "email".
    return sendFailure.match(subject).hasMatch() ? QStringLiteral("email_send_failed")
                                                 : QStringLiteral("server_error");
}

AuthException toAuthException(const HostedAuthError& error)
{
    std::optional<QString> code;
    // Only an Api failure can leave the code empty, namely when the client error carries none.
    switch (error.kind()) {
    case HostedAuthError::Kind::Network: code = QStringLiteral("network"); break;
    case HostedAuthError::Kind::ServerError: code = classifyAuthServerError(error.message()); break;
    case HostedAuthError::Kind::WeakPassword: code = QStringLiteral("weak_password"); break;
    case HostedAuthError::Kind::Api: code = error.code(); break;
    }
    return AuthException(error.message(), code, error.toString());
}

HostedAuthService::HostedAuthService(HostedAuthClient& client, QObject* parent)
    : AuthService(parent), m_client(client)
{
    // Passing `this` as context ends the connection with the service, so the lambda cannot run on
    // a destroyed object.
    connect(&m_client, &HostedAuthClient::authStateChanged, this,
            [this](HostedAuthEvent event, const std::optional<HostedSession>& session) {
                std::optional<AppUser> user;
                try {
                    user = toAppUser(session ? std::optional(session->user) : std::nullopt);
                } catch (const std::exception& e) {
                    // A sign-in or sign-up reports and ends its own unusable
                    // session. After a refresh the account we cannot read is
                    // nobody signed in, and must not stay stored for the next
                    // start.
                    qCWarning(lcAuthService) << "unusable account in the session:" << e.what();
                    if (event != HostedAuthEvent::tokenRefreshed)
                        return;
                    // A slot cannot wait, so the task is started and not awaited. `user` is still
                    // empty here, and listeners are told that nobody is signed in without waiting
                    // for the sign-out to finish.
                    endUnusableSession();
                }
                Q_EMIT userChanged(user);
            });
    // A session restored from an earlier run whose account cannot be read.
    if (!currentUser())
        endUnusableSession();
}

std::optional<AppUser> HostedAuthService::currentUser() const
{
    const auto& session = m_client.currentSession();
    try {
        return toAppUser(session ? std::optional(session->user) : std::nullopt);
    } catch (const std::exception&) {
        return std::nullopt; // the session is ended as soon as it is seen
    }
}

QCoro::Task<AppUser> HostedAuthService::signIn(QString email, QString password)
{
    const QString prefix = QStringLiteral("Sign in failed: ");
    // co_await is not allowed inside a catch handler, so the failure is carried out of it and
    // thrown after the clean-up.
    std::exception_ptr failure;
    try {
        const HostedAuthResponse answer = co_await m_client.signInWithPassword(email, password);
        // This must come before the dereference below, because toAppUser gives an empty optional
        // for an empty account.
        if (!answer.user)
            throw AuthException(prefix + QStringLiteral("no user returned"));
        co_return *toAppUser(answer.user);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await endUnusableSession();
    throwAsAuth(failure, prefix, true);
}

QCoro::Task<SignUpResult> HostedAuthService::signUp(std::optional<QString> displayName,
                                                    QString email, QString language,
                                                    QString password)
{
    const QString prefix = QStringLiteral("Sign up failed: ");
    std::exception_ptr failure;
    try {
        QJsonObject data;
        if (displayName)
            data.insert(QStringLiteral("display_name"), *displayName);
        data.insert(QStringLiteral("lang"), language);
        const HostedAuthResponse answer = co_await m_client.signUp(email, password, data);
        if (!answer.user)
            throw AuthException(prefix + QStringLiteral("no user returned"));
        // An address that already has an account comes back as an account
        // without identities, so that the answer does not tell who is registered.
        if (answer.user->identities && answer.user->identities->isEmpty())
            co_return SignUpResult{SignUpOutcome::alreadyRegistered, std::nullopt};
        // Must stay after the identities test: a registered address that comes back without a
        // session would otherwise pass for a sent confirmation. An account with no list at all,
        // unlike one with an empty list, also gets this far.
        if (!answer.session)
            co_return SignUpResult{SignUpOutcome::confirmationSent, std::nullopt};
        // The account is converted only in this branch, so an unreadable name fails a sign-up only
        // when a session came with it.
        co_return SignUpResult{SignUpOutcome::signedIn, toAppUser(answer.user)};
    } catch (...) {
        failure = std::current_exception();
    }
    co_await endUnusableSession();
    throwAsAuth(failure, prefix, true);
}

QCoro::Task<> HostedAuthService::endUnusableSession()
{
    const auto& session = m_client.currentSession();
    if (!session)
        co_return;
    try {
        // Called only to see whether it throws. A session with a readable account is left alone,
        // even when the sign-in that led here failed.
        toAppUser(session->user);
        co_return;
    } catch (const std::exception&) {
    }
    // A sign-in that failed must not leave a session behind that the next
    // start would restore.
    try {
        co_await m_client.signOut();
    } catch (const std::exception& e) {
        // Logged and not passed on, so that the caller can still report its own first failure.
        qCWarning(lcAuthService) << "an unusable session could not be ended:" << e.what();
    }
}

QCoro::Task<> HostedAuthService::signOut()
{
    std::exception_ptr failure;
    try {
        co_await m_client.signOut();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // With false, even an AuthException gets the prefix; a HostedAuthError still keeps its own
    // message and code.
    throwAsAuth(failure, QStringLiteral("Sign out failed: "), false);
}

QCoro::Task<> HostedAuthService::resetPassword(QString email)
{
    std::exception_ptr failure;
    try {
        co_await m_client.resetPasswordForEmail(email);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    throwAsAuth(failure, QStringLiteral("Password reset failed: "), false);
}

QCoro::Task<> HostedAuthService::resendConfirmation(QString email)
{
    std::exception_ptr failure;
    try {
        co_await m_client.resendSignUpConfirmation(email);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    throwAsAuth(failure, QStringLiteral("Resend failed: "), false);
}

} // namespace qd
