/*
 * Talks to the authentication server over JSON and owns the one session of the process, in memory
 * and in the credential store. Requests go through post, which sorts failures into kinds; answers
 * with a session go through adopt, which replaces the session, announces it and then stores it. A
 * timer started by initialize calls refreshIfDue to renew the session shortly before it expires.
 * The generation counter changes with every session change, which lets a refresh notice that its
 * answer has come too late.
 */
#include "core/auth/hosted_auth_client.h"

#include "core/clock.h"
#include "core/platform/secret_store.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>
#include <QUrlQuery>
#include <memory>
#include <stdexcept>

namespace qd {

namespace {

Q_LOGGING_CATEGORY(lcAuth, "qd.auth")

const QString kSessionKey = QStringLiteral("hosted-auth-session");

// A reply can resume the waiting coroutine from inside its own finished signal, so it must not be
// deleted on the spot; the event loop does it later.
struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};

// Without a status, or with a 2xx one, refreshIfDue treats this error as temporary and keeps the
// session.
HostedAuthError invalidAnswer(std::optional<int> status = std::nullopt)
{
    return HostedAuthError(HostedAuthError::Kind::Api,
                           QStringLiteral("Unexpected answer from the authentication server"), status);
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Connection, TLS and proxy failures; the HTTP status errors start at 200.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// An old-style refusal of a weak password: no code, but a list of reasons.
bool hasWeakPasswordReasons(const QJsonObject& body)
{
    const QJsonValue weak = body.value(QLatin1String("weak_password"));
    if (!weak.isObject())
        return false;
    const QJsonValue reasons = weak.toObject().value(QLatin1String("reasons"));
    if (!reasons.isArray() || reasons.toArray().isEmpty())
        return false;
    // A single entry that is not a string disqualifies the whole list, and the answer is then
    // reported as an ordinary refusal.
    for (const QJsonValue& r : reasons.toArray())
        if (!r.isString())
            return false;
    return true;
}

HostedAuthError refusal(int status, const QByteArray& data)
{
    // The raw body is the fallback message, so an answer that is not JSON is still shown in full.
    // The first non-empty string among the keys below replaces it: {"msg":"Bad","error":"x"} gives
    // "Bad".
    QString message = QString::fromUtf8(data);
    std::optional<QString> code;
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (doc.isObject()) {
        const QJsonObject body = doc.object();
        for (const char* key : {"msg", "message", "error_description", "error"}) {
            const QJsonValue v = body.value(QLatin1String(key));
            if (v.isString() && !v.toString().isEmpty()) {
                message = v.toString();
                break;
            }
        }
        // Newer servers send the code as "code", older ones as "error_code";
        // a numeric "code" is the HTTP status again.
        for (const char* key : {"error_code", "code"}) {
            // Requiring a string skips the numeric form: {"code":422,"error_code":"x"} gives "x",
            // while {"code":422} alone leaves the code empty.
            const QJsonValue v = body.value(QLatin1String(key));
            if (v.isString() && !v.toString().isEmpty()) {
                code = v.toString();
                break;
            }
        }
        // Both forms of the weak-password refusal end up with the same kind and code, so callers
        // need to test for one only. The list of reasons counts only when the server sent no code.
        if (code == QLatin1String("weak_password") || (!code && hasWeakPasswordReasons(body)))
            return HostedAuthError(HostedAuthError::Kind::WeakPassword, message, status,
                                   QStringLiteral("weak_password"));
    }
    // Reached with an empty message only when the body itself was empty.
    if (message.isEmpty())
        message = QStringLiteral("Request failed with status %1").arg(status);
    return HostedAuthError(HostedAuthError::Kind::Api, message, status, code);
}

// Accepts three shapes: a session with its user, a user wrapped in "user", and a bare user. An
// answer that fits none gives a response with neither, which callers must allow for; one that fits
// but lacks a required field throws from fromJson.
HostedAuthResponse parseAuthResponse(const QJsonObject& answer, const QDateTime& now)
{
    HostedAuthResponse response;
    if (answer.contains(QLatin1String("access_token"))) {
        if (answer.value(QLatin1String("user")).isObject()) {
            response.session = HostedSession::fromJson(answer, now);
            response.user = response.session->user;
        }
    } else if (answer.value(QLatin1String("user")).isObject()) {
        response.user = HostedUser::fromJson(answer.value(QLatin1String("user")).toObject());
    } else if (answer.contains(QLatin1String("id"))) {
        // An account that still has to confirm its address comes back bare.
        response.user = HostedUser::fromJson(answer);
    }
    return response;
}

QList<std::pair<QString, QString>> grant(const char* type)
{
    return {{QStringLiteral("grant_type"), QString::fromLatin1(type)}};
}

QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

// --- value types -----------------------------------------------------------

HostedUser HostedUser::fromJson(const QJsonObject& object)
{
    HostedUser user;
    const QJsonValue id = object.value(QLatin1String("id"));
    // The id is the one required field; a missing e-mail, metadata or identity list just leaves
    // its field at the default.
    if (!id.isString() || id.toString().isEmpty())
        throw invalidAnswer();
    user.id = id.toString();
    const QJsonValue email = object.value(QLatin1String("email"));
    if (email.isString())
        user.email = email.toString();
    user.userMetadata = object.value(QLatin1String("user_metadata")).toObject();
    const QJsonValue identities = object.value(QLatin1String("identities"));
    if (identities.isArray())
        user.identities = identities.toArray();
    // The whole object is kept so that toJson can write it back and a stored session is read by
    // the same parser as a server's answer.
    user.raw = object;
    return user;
}

QJsonObject HostedSession::toJson() const
{
    // The expiry is written as an absolute time, because a relative lifetime would start afresh
    // each time the stored session is loaded.
    return QJsonObject{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("expires_at"), expiresAt.toSecsSinceEpoch()},
        {QStringLiteral("user"), user.raw},
    };
}

HostedSession HostedSession::fromJson(const QJsonObject& object, const QDateTime& now)
{
    HostedSession session;
    const QJsonValue access = object.value(QLatin1String("access_token"));
    const QJsonValue refresh = object.value(QLatin1String("refresh_token"));
    // Both tokens and the user are required, since a session without a refresh token could not be
    // renewed. The error makes initialize drop a damaged stored session.
    if (!access.isString() || access.toString().isEmpty() || !refresh.isString()
        || refresh.toString().isEmpty() || !object.value(QLatin1String("user")).isObject())
        throw invalidAnswer();
    session.accessToken = access.toString();
    session.refreshToken = refresh.toString();
    // The absolute time wins over the relative one. With only expires_in of 3600 and a clock at
    // 12:00, the session expires at 13:00 UTC.
    const QJsonValue expiresAt = object.value(QLatin1String("expires_at"));
    const QJsonValue expiresIn = object.value(QLatin1String("expires_in"));
    if (expiresAt.isDouble())
        session.expiresAt = QDateTime::fromSecsSinceEpoch(qint64(expiresAt.toDouble()), Qt::UTC);
    else if (expiresIn.isDouble())
        session.expiresAt = now.toUTC().addSecs(qint64(expiresIn.toDouble()));
    else
        session.expiresAt = now.toUTC(); // unknown lifetime: refresh at the next tick
    session.user = HostedUser::fromJson(object.value(QLatin1String("user")).toObject());
    return session;
}

HostedAuthError::HostedAuthError(Kind kind, QString message, std::optional<int> status,
                                 std::optional<QString> code)
    : m_kind(kind), m_message(std::move(message)), m_status(status), m_code(std::move(code))
{
    // Built in the body because toString reads the members set just above.
    m_what = toString().toStdString();
}

// Status and code appear only when present, as in "HostedAuthError(Bad, status: 400, code: x)".
QString HostedAuthError::toString() const
{
    QString text = QStringLiteral("HostedAuthError(") + m_message;
    if (m_status)
        text += QStringLiteral(", status: %1").arg(*m_status);
    if (m_code)
        text += QStringLiteral(", code: ") + *m_code;
    return text + QLatin1Char(')');
}

QString makePkceVerifier()
{
    // 48 bytes are 384 bits, or exactly 64 base64 characters of 6 bits, so no padding arises.
    QByteArray bytes(48, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return base64Url(bytes); // 64 characters of the unreserved set
}

QString pkceChallenge(const QString& verifier)
{
    // The 32-byte digest becomes 43 characters once the padding is left off.
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

// --- client ----------------------------------------------------------------

HostedAuthClient::HostedAuthClient(Options options, SecretStore& store, const Clock& clock,
                                   QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_store(store), m_clock(clock)
{
    const QUrl& url = m_options.authUrl;
    const bool secure = url.scheme() == QLatin1String("https");
    const bool localTest = m_options.allowInsecureLoopback
        && url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
    if (!url.isValid() || url.host().isEmpty() || !(secure || localTest))
        throw std::invalid_argument("the authentication endpoint must be an https URL");

    // Created only after the endpoint has been accepted. The timer is set up here but does not run
    // until initialize starts it.
    m_network = new QNetworkAccessManager(this);
    m_ticker = new QTimer(this);
    m_ticker->setInterval(m_options.tickInterval);
    connect(m_ticker, &QTimer::timeout, this, [this] { refreshIfDue(); });
}

HostedAuthClient::~HostedAuthClient() = default;

QCoro::Task<> HostedAuthClient::initialize()
{
    // Three results are told apart: an empty value means nothing was stored, a value is parsed,
    // and an exception means the store cannot be used in this run.
    std::optional<QByteArray> stored;
    try {
        stored = co_await m_store.read(kSessionKey);
    } catch (const std::exception& e) {
        // No credential store (none on this system, or it is locked): the
        // session lives in memory for this run and is never written.
        qCInfo(lcAuth) << "the credential store did not answer; sessions last for this run only:"
                       << e.what();
        m_storeAnswers = false;
    }
    // A coroutine cannot await inside a catch block, so the handler only sets this flag and the
    // removal follows after it.
    bool unreadable = false;
    if (stored) {
        try {
            const QJsonDocument doc = QJsonDocument::fromJson(*stored);
            if (!doc.isObject())
                throw invalidAnswer();
            // An expired session is accepted too, as its refresh token may still work. Restoring
            // emits no event, so whoever needs the user at start-up has to read the session.
            m_session = HostedSession::fromJson(doc.object(), m_clock.now());
            ++m_generation;
        } catch (const std::exception&) {
            unreadable = true;
        }
    }
    if (unreadable) {
        qCInfo(lcAuth) << "the stored session could not be read and is dropped";
        co_await forgetStored();
    }
    // Runs even without a session, since one may come later through a sign-in; until then each
    // tick returns at once.
    m_ticker->start();
    // A session that expired while the application was closed is refreshed
    // right after start-up, without holding it up.
    QTimer::singleShot(0, this, [this] { refreshIfDue(); });
}

QCoro::Task<QJsonObject> HostedAuthClient::post(QString path,
                                                QList<std::pair<QString, QString>> query,
                                                QJsonObject body, std::optional<QString> bearer)
{
    QUrl url = m_options.authUrl;
    // The path is joined with exactly one slash: "/auth/v1" and "token" give "/auth/v1/token",
    // with or without a slash at the end of the base.
    QString base = url.path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    url.setPath(base + path);
    if (!query.isEmpty()) {
        QUrlQuery q;
        q.setQueryItems(query);
        url.setQuery(q);
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json;charset=UTF-8"));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("apikey", m_options.publicKey.toUtf8());
    // Only signOut passes a bearer, the access token of the session being ended; the other
    // requests send the public key here as well.
    request.setRawHeader("Authorization",
                         "Bearer " + bearer.value_or(m_options.publicKey).toUtf8());
    // Credentials are never carried to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(m_options.transferTimeout.count()));

    // The pointer owns the reply through every exit below, including the throws.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    // Waiting for a signal that has already fired would never resume.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray data = reply->readAll();
    // Must come before the status checks: a connection lost halfway may have delivered a 200
    // already, and without any status there is nothing to compare.
    if (!statusAttr.isValid() || isTransportError(reply->error()))
        throw HostedAuthError(HostedAuthError::Kind::Network, reply->errorString());
    const int status = statusAttr.toInt();
    if (status >= 500)
        throw HostedAuthError(HostedAuthError::Kind::ServerError, QString::fromUtf8(data), status);
    // Redirects are not followed, so a 302 ends here as a refusal, like a 400.
    if (status < 200 || status >= 300)
        throw refusal(status, data);
    // Some requests succeed without a body; their callers get an empty object instead of a parse
    // error.
    if (data.trimmed().isEmpty())
        co_return QJsonObject{};
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (!doc.isObject())
        throw invalidAnswer(status);
    co_return doc.object();
}

QCoro::Task<HostedAuthResponse> HostedAuthClient::signInWithPassword(QString email,
                                                                     QString password)
{
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    const QJsonObject answer = co_await post(QStringLiteral("token"), grant("password"), body);
    HostedAuthResponse response = parseAuthResponse(answer, m_clock.now());
    // An answer without a session is returned as it is and leaves the current session alone.
    // Otherwise the caller resumes only after the attempt to store the session, while listeners
    // have heard of it earlier.
    if (response.session)
        co_await adopt(*response.session, HostedAuthEvent::signedIn);
    co_return response;
}

QCoro::Task<HostedAuthResponse> HostedAuthClient::signUp(QString email, QString password,
                                                         QJsonObject data)
{
    // The verifier would only serve to redeem a code from an incoming link,
    // which this application does not receive; the address is confirmed in
    // the browser and the user then signs in with the password.
    const QString verifier = makePkceVerifier();
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("data"), data},
                           {QStringLiteral("code_challenge"), pkceChallenge(verifier)},
                           {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}};
    const QJsonObject answer = co_await post(QStringLiteral("signup"), {}, body);
    HostedAuthResponse response = parseAuthResponse(answer, m_clock.now());
    // A session comes back only when the account can be used at once; with an address still to be
    // confirmed there is just a user and nothing is adopted.
    if (response.session)
        co_await adopt(*response.session, HostedAuthEvent::signedIn);
    co_return response;
}

QCoro::Task<> HostedAuthClient::resendSignUpConfirmation(QString email)
{
    const QJsonObject body{{QStringLiteral("type"), QStringLiteral("signup")},
                           {QStringLiteral("email"), email}};
    co_await post(QStringLiteral("resend"), {}, body);
}

QCoro::Task<> HostedAuthClient::resetPasswordForEmail(QString email)
{
    const QJsonObject body{{QStringLiteral("email"), email}};
    co_await post(QStringLiteral("recover"), {}, body);
}

QCoro::Task<> HostedAuthClient::signOut()
{
    // Copied first because dropSession clears the member, and the logout request below still needs
    // its access token.
    const std::optional<HostedSession> previous = m_session;
    dropSession();
    // Memory and store are cleared before the server is contacted, so a slow or unreachable server
    // cannot keep the session alive here.
    const bool removed = co_await forgetStored();
    if (previous) {
        const QList<std::pair<QString, QString>> scope{
            {QStringLiteral("scope"), QStringLiteral("local")}};
        try {
            co_await post(QStringLiteral("logout"), scope, QJsonObject{}, previous->accessToken);
        } catch (const HostedAuthError& e) {
            qCInfo(lcAuth) << "the server did not confirm the sign-out:" << e.message();
        } catch (const std::exception& e) {
            qCInfo(lcAuth) << "the server did not confirm the sign-out:" << e.what();
        }
    }
    // Thrown last so that a store failure does not prevent the logout request. A server failure is
    // only logged, but a session left in the store would come back at the next start.
    if (!removed)
        throw HostedAuthError(HostedAuthError::Kind::Api,
                              QStringLiteral("The session could not be removed from the credential store"));
}

QCoro::Task<> HostedAuthClient::refreshIfDue()
{
    // Ticks can arrive while a refresh is waiting for its answer; the flag keeps them from sending
    // the same refresh token twice.
    if (m_refreshing || !m_session)
        co_return;
    const qint64 margin = m_options.refreshMargin.count();
    // With a margin of 30 seconds, a session with 31 seconds left waits and one with 30 is
    // refreshed. An expired one gives a negative number and is refreshed too.
    if (m_clock.now().secsTo(m_session->expiresAt) > margin)
        co_return;

    m_refreshing = true;
    // Clears the flag on every way out, early returns and exceptions included; otherwise no later
    // tick could refresh.
    const auto done = qScopeGuard([this] { m_refreshing = false; });
    // If the refresh starts at generation 4 and a sign-out makes it 5, the comparison after the
    // wait fails and the late answer cannot bring the old session back.
    const quint64 generation = m_generation;
    const QString refreshToken = m_session->refreshToken;
    bool refused = false;
    const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
    try {
        const QJsonObject answer =
            co_await post(QStringLiteral("token"), grant("refresh_token"), body);
        if (generation != m_generation)
            co_return; // signed out or in again meanwhile
        const HostedAuthResponse response = parseAuthResponse(answer, m_clock.now());
        // The error carries no status, so the handler below keeps the session and a later tick
        // tries again.
        if (!response.session)
            throw invalidAnswer();
        co_await adopt(*response.session, HostedAuthEvent::tokenRefreshed);
    } catch (const HostedAuthError& e) {
        if (generation != m_generation)
            co_return;
        // Only a refusal of the refresh token ends the session; anything
        // else is tried again at the next tick.
        if (!e.status() || *e.status() < 400 || *e.status() >= 500) {
            // A 503 or a lost connection, which has no status, ends here; a 400 goes on to the
            // sign-out.
            qCInfo(lcAuth) << "session refresh failed, retrying later:" << e.message();
            co_return;
        }
        qCInfo(lcAuth) << "the server refused the session refresh; signing out:" << e.message();
        // Only noted here, because the removal below has to be awaited and a catch block does not
        // allow that.
        refused = true;
    } catch (const std::exception& e) {
        qCInfo(lcAuth) << "session refresh failed:" << e.what();
    }
    // Nothing is awaited between the generation check and this point, so the session dropped is
    // the one that was refused.
    if (refused) {
        dropSession();
        co_await forgetStored();
    }
}

QCoro::Task<> HostedAuthClient::adopt(HostedSession session, HostedAuthEvent event)
{
    // The counter and the session change together before the signal, so a listener that asks the
    // client already finds the new session. Storing comes last and its failure does not undo the
    // sign-in.
    ++m_generation;
    m_session = std::move(session);
    Q_EMIT authStateChanged(event, m_session);
    co_await persist();
}

QCoro::Task<> HostedAuthClient::persist()
{
    if (!m_storeAnswers)
        co_return;
    try {
        // Writes whatever the session is at this moment, and removes the entry when there is none.
        if (m_session) {
            const QByteArray json = QJsonDocument(m_session->toJson()).toJson(QJsonDocument::Compact);
            co_await m_store.write(kSessionKey, json);
        } else {
            co_await m_store.remove(kSessionKey);
        }
    } catch (const std::exception& e) {
        // The session stays usable in memory, so the error goes no further than the log.
        qCInfo(lcAuth) << "the session could not be stored; it lasts for this run only:" << e.what();
    }
}

// False means an entry may still be in the store. signOut turns that into an error; the other
// callers go on regardless.
QCoro::Task<bool> HostedAuthClient::forgetStored()
{
    if (!m_storeAnswers)
        co_return true; // nothing of ours can be in it
    try {
        co_await m_store.remove(kSessionKey);
        co_return true;
    } catch (const std::exception& e) {
        qCWarning(lcAuth) << "the stored session could not be removed:" << e.what();
    }
    co_return false;
}

void HostedAuthClient::dropSession()
{
    // The change of generation makes a pending refresh discard its answer. Only memory is cleared
    // here, so callers follow up with forgetStored.
    ++m_generation;
    m_session.reset();
    Q_EMIT authStateChanged(HostedAuthEvent::signedOut, std::nullopt);
}

} // namespace qd
