#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QTimer;

namespace qd {

class Clock;
class SecretStore;

// An account as the authentication server describes it. The raw object is
// kept so that a stored session gives back exactly what the server sent.
struct HostedUser {
    QString id;
    std::optional<QString> email;
    QJsonObject userMetadata;
    std::optional<QJsonArray> identities; // none when the server sent no list
    QJsonObject raw;

    // Throws HostedAuthError when the object is no account.
    static HostedUser fromJson(const QJsonObject& object);
};

struct HostedSession {
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;
    HostedUser user;

    QJsonObject toJson() const;
    // `now` gives the expiry when the server only sent a lifetime.
    static HostedSession fromJson(const QJsonObject& object, const QDateTime& now);
};

// What sign-in and sign-up answer: an account, and a session when the
// account may already be used.
struct HostedAuthResponse {
    std::optional<HostedSession> session;
    std::optional<HostedUser> user;
};

// A failure of the client. `Network`: the server could not be reached (no
// HTTP status). `ServerError`: it answered 5xx; the message is the raw body.
// `WeakPassword`: the password was refused as too weak. `Api`: any other
// refusal, with the server's own error code when it sent one.
class HostedAuthError : public std::exception {
public:
    enum class Kind { Network, ServerError, WeakPassword, Api };

    HostedAuthError(Kind kind, QString message, std::optional<int> status = std::nullopt,
                    std::optional<QString> code = std::nullopt);

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    std::optional<int> status() const { return m_status; }
    const std::optional<QString>& code() const { return m_code; }
    bool isRetryable() const { return m_kind == Kind::Network || m_kind == Kind::ServerError; }

    // "HostedAuthError(<message>, status: <n>, code: <code>)"
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    QString m_message;
    std::optional<int> m_status;
    std::optional<QString> m_code;
    std::string m_what;
};

enum class HostedAuthEvent { signedIn, signedOut, tokenRefreshed };

// PKCE (RFC 7636): a fresh verifier and the S256 challenge derived from it.
QString makePkceVerifier();
QString pkceChallenge(const QString& verifier);

// Our client of the hosted backend's authentication REST API. It keeps the
// current session in memory and in the secret store, and refreshes it
// before it expires on a ticker of its own.
class HostedAuthClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QUrl authUrl;      // root of the authentication API, e.g. https://host/auth/v1
        QString publicKey; // the public (anonymous) client key, never a service key
        // Plain http is accepted only towards this machine, and only when set
        // (tests); everything else must be https.
        bool allowInsecureLoopback = false;
        std::chrono::seconds tickInterval{30};
        std::chrono::seconds refreshMargin{90}; // refresh when expiring sooner
        std::chrono::milliseconds transferTimeout{30000};
    };

    // Throws std::invalid_argument when the URL is not acceptable.
    HostedAuthClient(Options options, SecretStore& store, const Clock& clock,
                     QObject* parent = nullptr);
    ~HostedAuthClient() override;

    // Restores the session stored by an earlier run, without waiting for the
    // network, and starts the refresh ticker. A stored session that cannot be
    // read is dropped; this never fails.
    QCoro::Task<> initialize();

    const std::optional<HostedSession>& currentSession() const { return m_session; }

    QCoro::Task<HostedAuthResponse> signInWithPassword(QString email, QString password);
    // Sends a PKCE challenge with the account data.
    QCoro::Task<HostedAuthResponse> signUp(QString email, QString password, QJsonObject data);
    // Sends the sign-up confirmation e-mail again.
    QCoro::Task<> resendSignUpConfirmation(QString email);
    // The password-recovery e-mail, without a redirect address.
    QCoro::Task<> resetPasswordForEmail(QString email);
    // Ends the session on this machine at once; revoking it on the server is
    // best effort. Fails only when the stored session could not be removed
    // from a store that answered at start.
    QCoro::Task<> signOut();

    // One step of the refresh schedule: refreshes the session when it
    // expires within the margin. Never fails.
    QCoro::Task<> refreshIfDue();

Q_SIGNALS:
    void authStateChanged(qd::HostedAuthEvent event, const std::optional<qd::HostedSession>& session);

private:
    QCoro::Task<QJsonObject> post(QString path, QList<std::pair<QString, QString>> query,
                                  QJsonObject body, std::optional<QString> bearer = std::nullopt);
    QCoro::Task<> adopt(HostedSession session, HostedAuthEvent event);
    QCoro::Task<> persist();
    QCoro::Task<bool> forgetStored();
    void dropSession();

    Options m_options;
    SecretStore& m_store;
    const Clock& m_clock;
    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_ticker = nullptr;
    std::optional<HostedSession> m_session;
    quint64 m_generation = 0; // changes with every new or dropped session
    bool m_refreshing = false;
    bool m_storeAnswers = true; // false when the store failed to answer at start
};

} // namespace qd
