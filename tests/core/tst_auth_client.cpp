// The hosted-backend client and service against a local HTTP server that
// answers as the authentication backend does.

#include "auth_test_helpers.h"

#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/auth/auth_providers.h"
#include "core/auth/hosted_auth_client.h"
#include "core/auth/hosted_auth_service.h"
#include "core/clock.h"
#include "core/platform/secret_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

using namespace qd;
using qd::test::await;

namespace {

const QString kKey = QStringLiteral("public-test-key");
const QString kSessionKey = QStringLiteral("hosted-auth-session");
// FakeClock starts here in Rig, so the expiry times in these tests are written as offsets from one
// fixed instant and no result depends on the real time. kStartSecs is derived from it and must
// stay below it, because namespace-scope objects in one source file are initialised in order of
// definition.
const QDateTime kStart(QDate(2024, 1, 15), QTime(10, 0), Qt::UTC);
const qint64 kStartSecs = kStart.toSecsSinceEpoch();

// --- local server ----------------------------------------------------------

struct Request {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    // A body that is not a JSON object gives an empty object, so a wrong body shows up as a failed
    // comparison in the test.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // The query is part of the route: the password and refresh grants share the path
    // /auth/v1/token and differ in grant_type alone. on() and to() need the same spelling,
    // including the order of the query items.
    QString route() const
    {
        return query.isEmpty() ? path : path + QLatin1Char('?') + query.toString();
    }
};

// What the server does with one request: answer it, cut the connection without an answer, or keep
// the socket open until release(). For a dropped reply, status and body are unused.
struct Reply {
    enum class Mode { answer, drop, hold };
    Mode mode = Mode::answer;
    int status = 200;
    QByteArray body;

    static Reply json(int status, const QByteArray& body) { return {Mode::answer, status, body}; }
    static Reply dropped() { return {Mode::drop, 0, {}}; }
    // Answered only when the test releases it.
    static Reply held(int status, const QByteArray& body) { return {Mode::hold, status, body}; }
};

// Takes one request per connection, records it and looks up the reply by route. It has no thread
// of its own: it is driven by socket signals in the test's thread, so it makes progress only while
// an event loop runs there, as it does inside the QTRY_ macros.
class LocalAuthServer : public QObject {
    Q_OBJECT
public:
    LocalAuthServer()
    {
        // Port 0 lets the system pick a free port, so parallel test runs do not collide. authUrl()
        // reads the chosen port back, which is why it is of use only after this call.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every connection that is waiting, so none is left unread if several have
            // arrived by the time the slot runs.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                // The socket is still emitting its signal here, so it is deleted later, from the
                // event loop. A held reply can therefore outlive its socket, which is why m_held
                // stores a QPointer.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool listening() const { return m_server.isListening(); }
    QUrl authUrl() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/auth/v1").arg(m_server.serverPort()));
    }

    // A second call for the same route replaces the earlier reply. A route that was not set is
    // answered with 404.
    void on(const QString& route, const Reply& reply) { m_routes.insert(route, reply); }

    QList<Request> to(const QString& route) const
    {
        QList<Request> found;
        for (const Request& r : requests)
            if (r.route() == route)
                found.append(r);
        return found;
    }

    int heldCount() const { return int(m_held.size()); }
    // Answers the held requests. The list is emptied before the first answer goes out, so no
    // request can be answered twice. A QPointer is null once its socket has been deleted, for
    // example because the client gave up, and that entry is skipped.
    void release()
    {
        const auto held = std::exchange(m_held, {});
        for (const auto& [socket, reply] : held)
            if (socket)
                respond(socket, reply.status, reply.body);
    }

    QList<Request> requests;

private:
    // Runs each time bytes arrive and may find only part of a request. It collects them per socket
    // and returns until the header block and then the whole body are there; only a complete
    // request is recorded and answered.
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        // Splitting at the line feed leaves a carriage return at the end of each line; the
        // trimmed() calls take it off.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        // The request line carries just a path and query, such as
        // /auth/v1/token?grant_type=password. QUrl parses that as a relative URL, which gives both
        // parts.
        const QUrl target(QString::fromLatin1(first.value(1)));
        request.path = target.path();
        request.query = QUrlQuery(target);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // The first colon ends the name, so a value with a colon of its own, such as
            // host:port, stays whole. Lines without a name are passed over.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // A request without this header reads as length 0 and is complete as soon as its headers
        // are.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        // The 4 is the blank line that ends the headers. With headerEnd at 200 and a length of 50,
        // the request is complete at 254 bytes; below that the next readyRead tries again.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // This ends the life of the buffer reference, so everything needed from it has been copied
        // into request by now.
        m_buffers.remove(socket);
        // Recorded before the reply is chosen, so dropped, held and unrouted requests are visible
        // to the tests as well.
        requests.append(request);

        const Reply reply = m_routes.value(request.route(),
                                           Reply::json(404, R"({"code":404,"msg":"no route"})"));
        switch (reply.mode) {
        case Reply::Mode::answer: respond(socket, reply.status, reply.body); break;
        // abort() closes at once without sending a byte, which the client sees as a network
        // failure and not as an HTTP status.
        case Reply::Mode::drop: socket->abort(); break;
        case Reply::Mode::hold: m_held.append({QPointer<QTcpSocket>(socket), reply}); break;
        }
    }

    static void respond(QTcpSocket* socket, int status, const QByteArray& body)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
        if (!body.isEmpty())
            head += "Content-Type: application/json\r\n";
        // The connection is closed after each answer, so read() need not deal with a second
        // request on the same socket. An empty body is announced as length 0.
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + body);
        // Bytes still waiting to be written are sent before the socket closes; abort() here would
        // lose the answer.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Reply> m_routes;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<std::pair<QPointer<QTcpSocket>, Reply>> m_held;
};

// --- fakes and answers -----------------------------------------------------

class FakeSecretStore final : public SecretStore {
public:
    QHash<QString, QByteArray> values;
    // Each flag makes one operation throw SecretStoreError. The methods are coroutines, so the
    // exception is kept in the returned task and reaches the caller when it awaits the task, not
    // at the call. A failing operation leaves values untouched.
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;

    QCoro::Task<std::optional<QByteArray>> read(QString key) override
    {
        if (failReads)
            throw SecretStoreError(QStringLiteral("the store is locked"));
        const auto it = values.constFind(key);
        co_return it == values.constEnd() ? std::nullopt : std::optional(*it);
    }
    QCoro::Task<> write(QString key, QByteArray value) override
    {
        if (failWrites)
            throw SecretStoreError(QStringLiteral("the store is locked"));
        values.insert(key, value);
        // This makes the function a coroutine. Without it, the body would be an ordinary function
        // that returns no task.
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        if (failRemoves)
            throw SecretStoreError(QStringLiteral("the store is locked"));
        values.remove(key);
        co_return;
    }

    // The stored session as an object, empty if nothing is stored under the key or the value is
    // not a JSON object.
    QJsonObject session() const { return QJsonDocument::fromJson(values.value(kSessionKey)).object(); }
};

// The account as the backend describes it. Passing std::nullopt for identities leaves the key out,
// which is not the same as an empty array: the sign-up tests expect a different outcome for each.
QJsonObject account(const QJsonValue& metadata = QJsonObject{{"display_name", "Ada"}, {"lang", "fr"}},
                    const std::optional<QJsonArray>& identities = QJsonArray{QJsonObject{{"id", "i-1"}}})
{
    QJsonObject user{{"id", "u-ada"}, {"email", "ada@example.com"}, {"aud", "authenticated"},
                     {"user_metadata", metadata}};
    if (identities)
        user.insert(QStringLiteral("identities"), *identities);
    return user;
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Tests steer the expiry through expiresAt. expires_in stays at 3600 whatever is passed, so the
// two agree only when the session runs out one hour after it is received.
QJsonObject sessionObject(const QString& access, const QString& refresh, qint64 expiresAt,
                          const QJsonObject& user = account())
{
    return QJsonObject{{"access_token", access},   {"token_type", "bearer"},
                       {"expires_in", 3600},       {"expires_at", expiresAt},
                       {"refresh_token", refresh}, {"user", user}};
}

QByteArray sessionBody(const QString& access = QStringLiteral("a-1"),
                       const QString& refresh = QStringLiteral("r-1"),
                       qint64 expiresAt = kStartSecs + 3600, const QJsonObject& user = account())
{
    return json(sessionObject(access, refresh, expiresAt, user));
}

// The user that account() with its default arguments must turn into: the name comes from
// display_name in user_metadata. Change the two together.
const AppUser kAda{QStringLiteral("u-ada"), QStringLiteral("ada@example.com"), QStringLiteral("Ada")};

const QString kPasswordRoute = QStringLiteral("/auth/v1/token?grant_type=password");
const QString kRefreshRoute = QStringLiteral("/auth/v1/token?grant_type=refresh_token");
const QString kLogoutRoute = QStringLiteral("/auth/v1/logout?scope=local");

// One server, store and clock with a client and service on top. The client is given references to
// the store and the clock, so these are declared before it and outlive it.
struct Rig {
    LocalAuthServer server;
    FakeSecretStore store;
    FakeClock clock{kStart};
    std::unique_ptr<HostedAuthClient> client;
    std::unique_ptr<HostedAuthService> service;

    // initialize() is left to each test, so that a stored session or a failure flag can be put in
    // place before the client first reads the store.
    Rig()
    {
        HostedAuthClient::Options options;
        options.authUrl = server.authUrl();
        options.publicKey = kKey;
        options.allowInsecureLoopback = true;
        options.tickInterval = std::chrono::hours(1); // the tests run the ticks
        client = std::make_unique<HostedAuthClient>(options, store, clock);
        service = std::make_unique<HostedAuthService>(*client);
    }
    ~Rig()
    {
        // The service is built on *client, so it has to go first.
        service.reset();
        client.reset();
    }

    // Puts a session into the store as if an earlier run had left it; call it before initialize().
    // The token numbers tell sessions apart: a-0 and r-0 were stored, a-1 and r-1 come from a
    // sign-in, a-2 and r-2 from a refresh.
    void storeSession(qint64 expiresAt, const QString& refresh = QStringLiteral("r-0"))
    {
        store.values.insert(kSessionKey, json(sessionObject(QStringLiteral("a-0"), refresh, expiresAt)));
    }

    // Also sets the reply of the password route, replacing one the test has set there.
    bool signIn()
    {
        server.on(kPasswordRoute, Reply::json(200, sessionBody()));
        return await(service->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw"))).ok();
    }
};

} // namespace

// Lets Reply be a column in the test tables. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Reply)

class TestAuthClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rule behind the rows: https is accepted for a named host, plain http only for a loopback
    // host and only with the option switched on. The option does not open http to other hosts.
    void endpointRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loopbackAllowed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://auth.example.com/auth/v1" << false << true;
        QTest::newRow("http elsewhere, even in tests") << "http://auth.example.com/auth/v1" << true << false;
        QTest::newRow("http to 127.0.0.1 in tests") << "http://127.0.0.1:8080/auth/v1" << true << true;
        QTest::newRow("http to ::1 in tests") << "http://[::1]:8080/auth/v1" << true << true;
        QTest::newRow("http to localhost in tests") << "http://localhost:8080/auth/v1" << true << true;
        QTest::newRow("http to 127.0.0.1 otherwise") << "http://127.0.0.1:8080/auth/v1" << false << false;
        // The name starts with the loopback address but belongs to another host, so a check of the
        // prefix alone would wrongly accept it.
        QTest::newRow("look-alike host") << "http://127.0.0.1.example.com/auth/v1" << true << false;
        QTest::newRow("other scheme") << "ftp://auth.example.com/auth/v1" << true << false;
        QTest::newRow("no host") << "https:///auth/v1" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void endpointRules()
    {
        QFETCH(QString, url);
        QFETCH(bool, loopbackAllowed);
        QFETCH(bool, accepted);
        MemorySecretStore store;
        FakeClock clock;
        HostedAuthClient::Options options;
        options.authUrl = QUrl(url);
        options.publicKey = kKey;
        options.allowInsecureLoopback = loopbackAllowed;
        bool built = true;
        // The constructor refuses an endpoint by throwing std::invalid_argument. Another exception
        // type is not caught here and fails the test.
        try {
            HostedAuthClient client(options, store, clock);
        } catch (const std::invalid_argument&) {
            built = false;
        }
        QCOMPARE(built, accepted);
    }

    void signInSendsPasswordGrantAndKeepsSession()
    {
        Rig rig;
        QVERIFY(rig.server.listening());
        QVERIFY(await(rig.client->initialize()).ok());
        // Connected after initialize() and before the sign-in, so the count of 1 below belongs to
        // the sign-in.
        QSignalSpy users(rig.service.get(), &AuthService::userChanged);
        rig.server.on(kPasswordRoute, Reply::json(200, sessionBody()));

        const auto result = await(rig.service->signIn(QStringLiteral("ada@example.com"), QStringLiteral("s3cret")));
        QVERIFY(result.ok());
        QCOMPARE(*result.value, kAda);

        const QList<Request> sent = rig.server.to(kPasswordRoute);
        QCOMPARE(sent.size(), 1);
        const Request& r = sent.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.headers.value("apikey"), kKey.toUtf8());
        // Nobody is signed in yet, so the public key also serves as the bearer token. Once there
        // is a session, its access token takes that place, as the sign-out test checks.
        QCOMPARE(r.headers.value("authorization"), "Bearer " + kKey.toUtf8());
        QVERIFY(r.headers.value("content-type").startsWith("application/json"));
        QCOMPARE(r.json(), (QJsonObject{{"email", "ada@example.com"}, {"password", "s3cret"}}));

        QCOMPARE(rig.service->currentUser(), std::optional(kAda));
        QCOMPARE(users.count(), 1);
        QCOMPARE(users.at(0).at(0).value<std::optional<AppUser>>(), std::optional(kAda));
        const QJsonObject stored = rig.store.session();
        QCOMPARE(stored.value("access_token").toString(), QStringLiteral("a-1"));
        QCOMPARE(stored.value("refresh_token").toString(), QStringLiteral("r-1"));
        QCOMPARE(stored.value("expires_at").toInteger(), kStartSecs + 3600);
    }

    void signInFailures_data()
    {
        QTest::addColumn<Reply>("reply");
        // An empty optional means the error must carry no code at all, which differs from not
        // checking it.
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("message");
        const auto code = [](const char* c) { return std::optional<QString>(QString::fromLatin1(c)); };
        // The numeric code merely repeats the HTTP status; the text in error_code is the one to
        // report. In the next row code itself holds text and is used.
        QTest::newRow("wrong password")
            << Reply::json(400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})")
            << code("invalid_credentials") << "Invalid login credentials";
        QTest::newRow("code as text (newer servers)")
            << Reply::json(400, R"({"code":"email_not_confirmed","message":"Email not confirmed"})")
            << code("email_not_confirmed") << "Email not confirmed";
        QTest::newRow("rate limit")
            << Reply::json(429, R"({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})")
            << code("over_request_rate_limit") << "Request rate limit reached";
        // The value of error is not taken as a code: invalid_grant must not appear, and the text
        // comes from error_description.
        QTest::newRow("old body without code")
            << Reply::json(400, R"({"error":"invalid_grant","error_description":"Invalid login credentials"})")
            << std::optional<QString>() << "Invalid login credentials";
        QTest::newRow("weak password")
            << Reply::json(422, R"({"code":422,"error_code":"weak_password","msg":"Password is too weak","weak_password":{"reasons":["length"]}})")
            << code("weak_password") << "Password is too weak";
        // Without any code in the body, the weak_password object alone is enough to name the
        // failure.
        QTest::newRow("weak password, old body")
            << Reply::json(422, R"({"msg":"Password should be at least 6 characters","weak_password":{"reasons":["length"]}})")
            << code("weak_password") << "Password should be at least 6 characters";
        // The general code unexpected_failure gives way to email_send_failed, and the message is
        // the whole body as received, not the msg text.
        QTest::newRow("server failed to send e-mail")
            << Reply::json(500, R"({"code":500,"error_code":"unexpected_failure","msg":"Error sending confirmation email"})")
            << code("email_send_failed")
            << R"({"code":500,"error_code":"unexpected_failure","msg":"Error sending confirmation email"})";
        QTest::newRow("gateway timeout, not JSON")
            << Reply::json(504, "upstream request timeout") << code("server_error") << "upstream request timeout";
        QTest::newRow("dropped connection") << Reply::dropped() << code("network") << "";
        // The request succeeds here but names no account. The service itself reports this failure,
        // so it is the one row without a cause.
        QTest::newRow("answer without user")
            << Reply::json(200, "{}") << std::optional<QString>() << "Sign in failed: no user returned";
        // A complete session whose account cannot be used. The message ends in a colon and a
        // space, which the test takes as a prefix: some further text must follow, but its wording
        // is left open.
        QTest::newRow("display name that is no text")
            << Reply::json(200, sessionBody("a-1", "r-1", kStartSecs + 3600,
                                            account(QJsonObject{{"display_name", 42}})))
            << std::optional<QString>() << "Sign in failed: ";
    }
    void signInFailures()
    {
        QFETCH(Reply, reply);
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, message);
        Rig rig;
        QVERIFY(await(rig.client->initialize()).ok());
        rig.server.on(kPasswordRoute, reply);

        const auto result = await(rig.service->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
        const auto error = result.authError();
        QVERIFY2(error, "an AuthException");
        QCOMPARE(error->code(), code);
        // The text for a lost connection comes from the network layer, so it just has to be there.
        if (reply.mode == Reply::Mode::drop)
            QVERIFY(!error->message().isEmpty());
        else if (message.endsWith(QLatin1String(": ")))
            QVERIFY2(error->message().startsWith(message) && error->message().size() > message.size(),
                     qPrintable(error->message()));
        else
            QCOMPARE(error->message(), message);
        if (message == QLatin1String("Sign in failed: no user returned"))
            QCOMPARE(error->cause(), std::nullopt);
        else
            QVERIFY(error->cause());
        // Holds for the row with a full session too: its tokens must be neither kept in memory nor
        // written to the store.
        QVERIFY(!rig.client->currentSession());
        QVERIFY(rig.store.values.isEmpty());
    }

    void unreachableServerIsNetwork()
    {
        Rig rig;
        HostedAuthClient::Options options;
        options.authUrl = QUrl(QStringLiteral("http://127.0.0.1:1/auth/v1")); // nothing listens there
        options.publicKey = kKey;
        options.allowInsecureLoopback = true;
        // Replaces the client of the rig, from which only the store and clock are used. Client and
        // service are declared after the rig and so are destroyed before it.
        HostedAuthClient client(options, rig.store, rig.clock);
        HostedAuthService service(client);
        const auto result = await(service.resetPassword(QStringLiteral("ada@example.com")));
        QVERIFY(result.authError());
        QCOMPARE(result.authError()->code(), std::optional<QString>(QStringLiteral("network")));
    }

    void signUpSendsMetadataAndChallenge_data()
    {
        QTest::addColumn<std::optional<QString>>("displayName");
        QTest::addColumn<QJsonObject>("data");
        QTest::newRow("with a name") << std::optional<QString>(QStringLiteral("Ada Lovelace"))
                                     << QJsonObject{{"display_name", "Ada Lovelace"}, {"lang", "it"}};
        // Without a name the key is missing from the data; it is not sent as null or as empty
        // text.
        QTest::newRow("without a name") << std::optional<QString>() << QJsonObject{{"lang", "it"}};
    }
    void signUpSendsMetadataAndChallenge()
    {
        QFETCH(std::optional<QString>, displayName);
        QFETCH(QJsonObject, data);
        Rig rig;
        rig.server.on(QStringLiteral("/auth/v1/signup"), Reply::json(200, json(account())));
        // Two sign-ups with the same input, so that the challenges of both can be compared below.
        // The reply holds no session, so the first one signs nobody in.
        for (int i = 0; i < 2; ++i)
            QVERIFY(await(rig.service->signUp(displayName, QStringLiteral("ada@example.com"),
                                              QStringLiteral("it"), QStringLiteral("s3cret")))
                        .ok());

        const QList<Request> sent = rig.server.to(QStringLiteral("/auth/v1/signup"));
        QCOMPARE(sent.size(), 2);
        const QJsonObject body = sent.first().json();
        QCOMPARE(body.value("email").toString(), QStringLiteral("ada@example.com"));
        QCOMPARE(body.value("password").toString(), QStringLiteral("s3cret"));
        QCOMPARE(body.value("data").toObject(), data);
        QCOMPARE(body.value("code_challenge_method").toString(), QStringLiteral("s256"));
        // A SHA-256 digest has 32 bytes, or 256 bits. At 6 bits per character that takes 43
        // characters of URL-safe base64 without padding.
        static const QRegularExpression s256(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        const QString challenge = body.value("code_challenge").toString();
        QVERIFY2(s256.match(challenge).hasMatch(), qPrintable(challenge));
        // Equal input must still give a new challenge, so the secret behind it is made afresh for
        // each sign-up.
        QVERIFY(challenge != sent.last().json().value("code_challenge").toString());
    }

    void signUpOutcomes_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome"); // or the failure's code
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("confirmation needed: bare account")
            << Reply::json(200, json(account())) << "SignUpOutcome.confirmationSent" << false;
        // The backend answers 200 for an address that is already registered; the empty identities
        // list is the one sign of it. The next row shows that a missing list must not be read the
        // same way.
        QTest::newRow("account already there: empty identities")
            << Reply::json(200, json(account(QJsonObject{}, QJsonArray{}))) << "SignUpOutcome.alreadyRegistered" << false;
        QTest::newRow("no identity list does not count")
            << Reply::json(200, json(account(QJsonObject{}, std::nullopt))) << "SignUpOutcome.confirmationSent" << false;
        QTest::newRow("account wrapped in user")
            << Reply::json(200, json(QJsonObject{{"user", account()}, {"session", QJsonValue()}}))
            << "SignUpOutcome.confirmationSent" << false;
        QTest::newRow("confirmed at once: session")
            << Reply::json(200, sessionBody()) << "SignUpOutcome.signedIn" << true;
        QTest::newRow("no account in the answer") << Reply::json(200, "{}") << "Sign up failed: no user returned" << false;
        QTest::newRow("backend refuses")
            << Reply::json(422, R"({"code":422,"error_code":"user_already_exists","msg":"User already registered"})")
            << "user_already_exists" << false;
    }
    void signUpOutcomes()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, outcome);
        QFETCH(bool, signedIn);
        Rig rig;
        rig.server.on(QStringLiteral("/auth/v1/signup"), reply);
        const auto result = await(rig.service->signUp(std::nullopt, QStringLiteral("ada@example.com"),
                                                      QStringLiteral("fr"), QStringLiteral("s3cret")));
        if (outcome.startsWith(QLatin1String("SignUpOutcome."))) {
            QVERIFY(result.ok());
            QCOMPARE(textForm(result.value->outcome), outcome);
            // The result names a user only when the sign-up also signed in. In the other outcomes
            // the account in the answer is not passed on.
            QCOMPARE(bool(result.value->user), signedIn);
            if (signedIn)
                QCOMPARE(result.value->user->id, QStringLiteral("u-ada"));
        } else {
            const auto error = result.authError();
            QVERIFY(error);
            // Failure rows give either the message or the code: the answer without an account has
            // only a message to match, the refusal is matched by its code.
            QVERIFY(error->message() == outcome || error->code() == std::optional(outcome));
        }
        QCOMPARE(bool(rig.client->currentSession()), signedIn);
        QCOMPARE(rig.store.values.contains(kSessionKey), signedIn);
    }

    void emailRequests_data()
    {
        QTest::addColumn<bool>("resend");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<std::optional<QString>>("code"); // none: success
        const QJsonObject resendBody{{"type", "signup"}, {"email", "ada@example.com"}};
        const QJsonObject recoverBody{{"email", "ada@example.com"}};
        QTest::newRow("resend") << true << Reply::json(200, "{}") << resendBody << std::optional<QString>();
        QTest::newRow("recover, no redirect, no challenge")
            << false << Reply::json(200, "{}") << recoverBody << std::optional<QString>();
        QTest::newRow("resend too soon")
            << true << Reply::json(429, R"({"code":429,"error_code":"over_email_send_rate_limit","msg":"For security purposes, you can only request this after 42 seconds."})")
            << resendBody << std::optional<QString>(QStringLiteral("over_email_send_rate_limit"));
        // The body has no code, so email_send_failed is derived from the status and the text, as
        // for a failed sign-up mail.
        QTest::newRow("recover, mail server down")
            << false << Reply::json(500, R"({"msg":"Error sending recovery email"})") << recoverBody
            << std::optional<QString>(QStringLiteral("email_send_failed"));
    }
    void emailRequests()
    {
        QFETCH(bool, resend);
        QFETCH(Reply, reply);
        QFETCH(QJsonObject, body);
        QFETCH(std::optional<QString>, code);
        Rig rig;
        const QString route = resend ? QStringLiteral("/auth/v1/resend") : QStringLiteral("/auth/v1/recover");
        rig.server.on(route, reply);
        const auto result = resend ? await(rig.service->resendConfirmation(QStringLiteral("ada@example.com")))
                                   : await(rig.service->resetPassword(QStringLiteral("ada@example.com")));
        // Exactly one request, in the failure rows too: a refusal such as the rate limit must not
        // lead to a second attempt.
        QCOMPARE(rig.server.requests.size(), 1);
        QCOMPARE(rig.server.requests.first().route(), route); // no redirect address in the query
        QCOMPARE(rig.server.requests.first().json(), body);
        if (!code) {
            QVERIFY(result.ok());
        } else {
            QVERIFY(result.authError());
            QCOMPARE(result.authError()->code(), code);
        }
    }

    void signOutAlwaysEndsTheLocalSession_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("server agrees") << Reply::json(204, "");
        QTest::newRow("server error") << Reply::json(500, R"({"msg":"db down"})");
        QTest::newRow("session unknown to the server") << Reply::json(403, R"({"error_code":"session_not_found","msg":"Session not found"})");
        QTest::newRow("connection dropped") << Reply::dropped();
    }
    void signOutAlwaysEndsTheLocalSession()
    {
        QFETCH(Reply, reply);
        Rig rig;
        QVERIFY(await(rig.client->initialize()).ok());
        QVERIFY(rig.signIn());
        AuthNotifier auth(*rig.service, [] { return QStringLiteral("fr"); });
        // The notifier is made after the sign-in, so it has to take its first state from the
        // service and cannot wait for a change signal.
        QCOMPARE(textForm(auth.state().status), textForm(AuthStatus::authenticated));
        rig.server.on(kLogoutRoute, reply);

        QVERIFY(await(auth.signOut()).ok());
        // Comparing with an empty AuthState covers the error message as well: a server that
        // refuses or drops the logout must leave no complaint for the user.
        QCOMPARE(auth.state(), AuthState{});
        QCOMPARE(rig.service->currentUser(), std::nullopt);
        QVERIFY(!rig.store.values.contains(kSessionKey));
        const QList<Request> sent = rig.server.to(kLogoutRoute);
        // The count is left open because one row drops the connection, after which the request may
        // be sent again.
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.first().headers.value("authorization"), QByteArray("Bearer a-1"));
    }

    void signOutSaysWhenTheStoreKeepsTheSession()
    {
        Rig rig;
        QVERIFY(await(rig.client->initialize()).ok());
        QVERIFY(rig.signIn());
        AuthNotifier auth(*rig.service, [] { return QStringLiteral("fr"); });
        rig.server.on(kLogoutRoute, Reply::json(204, ""));
        // Set after the sign-in, so the session has been written and now cannot be removed. That
        // is what separates this test from storeWithoutAnswerKeepsTheSessionForThisRun.
        rig.store.failRemoves = true;

        QVERIFY(await(auth.signOut()).ok());
        // Signed out for this run, but the user is told the sign-out did not complete.
        QCOMPARE(textForm(auth.state().status), textForm(AuthStatus::unauthenticated));
        QCOMPARE(auth.state().user, std::nullopt);
        QVERIFY(auth.state().errorMessage);
        QCOMPARE(rig.service->currentUser(), std::nullopt);
    }

    void storedSessionIsTheFirstState()
    {
        LocalAuthServer server;
        auto store = std::make_unique<FakeSecretStore>();
        // Has to be in the store before initializeBackend(), which restores it. The server is
        // declared before the container and so outlives the client inside it.
        store->values.insert(kSessionKey, json(sessionObject("a-0", "r-0", kStartSecs + 3600)));
        AppContainer container;
        container.set<Clock>(std::make_unique<FakeClock>(kStart));
        container.set<SecretStore>(std::move(store));
        registerAuth(container, [] { return QStringLiteral("fr"); });

        // The path is cut off, which leaves scheme, host and port; the client has to add /auth/v1
        // itself. The logout at the end of the test arrives on that path and so proves it.
        BackendSettings settings{server.authUrl().toString(QUrl::RemovePath), kKey, true};
        QVERIFY(await(initializeBackend(container, settings)).ok());
        QVERIFY(dynamic_cast<HostedAuthService*>(&container.get<AuthService>()));
        AuthState restored;
        restored.status = AuthStatus::authenticated;
        restored.user = kAda;
        // Checked straight after initialisation, without running events in between: the restored
        // user must be there from the first state, with no signed-out moment before it.
        QCOMPARE(container.get<AuthNotifier>().state(), restored);
        QCOMPARE(container.get<CurrentUserIdProvider>().value(), std::optional<QString>(QStringLiteral("u-ada")));

        // A second initialisation keeps the one client.
        HostedAuthClient* client = &container.get<HostedAuthClient>();
        QVERIFY(await(initializeBackend(container, settings)).ok());
        QCOMPARE(&container.get<HostedAuthClient>(), client);

        // A fresh session needs nothing from the server, and requests go
        // below /auth/v1 of the endpoint.
        QCoreApplication::processEvents();
        // The server reads only while events run, so without the processEvents() call above an
        // empty list would prove little.
        QVERIFY(server.requests.isEmpty());
        server.on(kLogoutRoute, Reply::json(204, ""));
        QVERIFY(await(container.get<AuthNotifier>().signOut()).ok());
        QCOMPARE(server.to(kLogoutRoute).size(), 1);
    }

    void unreadableStoredSessionIsDropped_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("not JSON") << QByteArray("garbage");
        // Each row lacks something the client needs: readable JSON, a token to renew the session
        // with, or an id for the user.
        QTest::newRow("no refresh token") << json(QJsonObject{{"access_token", "a"}, {"user", account()}});
        QTest::newRow("account without id")
            << json(sessionObject("a", "r", kStartSecs + 3600, QJsonObject{{"email", "x@y"}}));
    }
    void unreadableStoredSessionIsDropped()
    {
        QFETCH(QByteArray, stored);
        Rig rig;
        rig.store.values.insert(kSessionKey, stored);
        QVERIFY(await(rig.client->initialize()).ok());
        QCOMPARE(rig.service->currentUser(), std::nullopt);
        // The bad entry is removed as well as ignored, so the next start does not meet it again.
        // Initialisation still succeeds.
        QVERIFY(!rig.store.values.contains(kSessionKey));
    }

    void storeWithoutAnswerKeepsTheSessionForThisRun()
    {
        Rig rig;
        // The store fails from the start: the restore finds nobody, and the sign-in lives in
        // memory alone.
        rig.store.failReads = true;
        rig.store.failWrites = true;
        QVERIFY(await(rig.client->initialize()).ok());
        QCOMPARE(rig.service->currentUser(), std::nullopt);
        QVERIFY(rig.signIn());
        QCOMPARE(rig.service->currentUser(), std::optional(kAda));
        QVERIFY(rig.store.values.isEmpty());

        // Nothing of this run can be in the store, so its silence is no
        // failure of the sign-out.
        AuthNotifier auth(*rig.service, [] { return QStringLiteral("fr"); });
        rig.store.failRemoves = true;
        rig.server.on(kLogoutRoute, Reply::json(204, ""));
        QVERIFY(await(auth.signOut()).ok());
        // No error message, although removing failed just as in
        // signOutSaysWhenTheStoreKeepsTheSession. There the write had worked, so a session really
        // stayed behind.
        QCOMPARE(auth.state(), AuthState{});
    }

    void refreshBeforeExpiry()
    {
        Rig rig;
        rig.storeSession(kStartSecs + 3600);
        QVERIFY(await(rig.client->initialize()).ok());
        // Connected after initialize(), so a signal from restoring the session is not counted.
        QSignalSpy users(rig.service.get(), &AuthService::userChanged);
        rig.server.on(kRefreshRoute, Reply::json(200, sessionBody("a-2", "r-2", kStartSecs + 7200)));

        // Far from expiry: nothing to do.
        QVERIFY(await(rig.client->refreshIfDue()).ok());
        // 3509 seconds after the start, 91 seconds are left and no refresh is due. At 3540
        // seconds, below, 60 are left and one is. The margin therefore lies between these two
        // values.
        rig.clock.set(kStart.addSecs(3600 - 91));
        QVERIFY(await(rig.client->refreshIfDue()).ok());
        QVERIFY(rig.server.requests.isEmpty());

        // Within the margin: the refresh token buys a new session.
        rig.clock.set(kStart.addSecs(3600 - 60));
        QVERIFY(await(rig.client->refreshIfDue()).ok());
        const QList<Request> sent = rig.server.to(kRefreshRoute);
        QCOMPARE(sent.size(), 1);
        // The token sent is the stored r-0. The answer brings r-2, which must replace it in the
        // store, or a later start would use the old one.
        QCOMPARE(sent.first().json(), (QJsonObject{{"refresh_token", "r-0"}}));
        QCOMPARE(rig.client->currentSession()->accessToken, QStringLiteral("a-2"));
        QCOMPARE(rig.store.session().value("refresh_token").toString(), QStringLiteral("r-2"));
        // The refresh is announced once even though the user is the same; the two calls that did
        // nothing announced nothing.
        QCOMPARE(users.count(), 1);
        QCOMPARE(users.at(0).at(0).value<std::optional<AppUser>>(), std::optional(kAda));

        // The new session is good for another hour.
        QVERIFY(await(rig.client->refreshIfDue()).ok());
        // The clock is at 3540 and the new session ends at 7200, so 3660 seconds are left and the
        // count stays at 1.
        QCOMPARE(rig.server.to(kRefreshRoute).size(), 1);
    }

    void expiredStoredSessionIsRefreshedAfterStart()
    {
        Rig rig;
        rig.storeSession(kStartSecs - 600);
        // Set before initialize(), because that call starts the refresh of a session that ran out
        // 600 seconds ago.
        rig.server.on(kRefreshRoute, Reply::json(200, sessionBody("a-2", "r-2", kStartSecs + 3600)));
        QVERIFY(await(rig.client->initialize()).ok());
        // Restored at once; the refresh follows without being waited for.
        QCOMPARE(rig.service->currentUser(), std::optional(kAda));
        // Nothing here awaits the refresh, so the macro runs the event loop until the new token is
        // in the store or its time limit passes.
        QTRY_COMPARE(rig.store.session().value("refresh_token").toString(), QStringLiteral("r-2"));
        QCOMPARE(rig.server.to(kRefreshRoute).size(), 1);
    }

    void refreshFailures_data()
    {
        QTest::addColumn<Reply>("reply");
        // A refused refresh token can buy no further session, so the session ends. A 503 or a lost
        // connection says nothing about the token, so the user stays signed in.
        QTest::addColumn<bool>("keepsSession");
        QTest::newRow("refresh token refused")
            << Reply::json(400, R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})")
            << false;
        QTest::newRow("server unavailable") << Reply::json(503, "Service Unavailable") << true;
        QTest::newRow("connection dropped") << Reply::dropped() << true;
    }
    void refreshFailures()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, keepsSession);
        Rig rig;
        // 30 seconds left: inside the refresh margin but not yet expired, so a kept session is
        // still valid in the rows that fail for other reasons.
        rig.storeSession(kStartSecs + 30);
        rig.server.on(kRefreshRoute, reply);
        QVERIFY(await(rig.client->initialize()).ok());
        AuthNotifier auth(*rig.service, [] { return QStringLiteral("fr"); });
        // The call reports success even when the refresh fails. Its outcome is seen in
        // currentSession(), the store and the state of the notifier.
        QVERIFY(await(rig.client->refreshIfDue()).ok());
        QVERIFY(!rig.server.to(kRefreshRoute).isEmpty());
        QCOMPARE(bool(rig.client->currentSession()), keepsSession);
        QCOMPARE(rig.store.values.contains(kSessionKey), keepsSession);
        QCOMPARE(textForm(auth.state().status),
                 textForm(keepsSession ? AuthStatus::authenticated : AuthStatus::unauthenticated));
    }

    // An account whose name is no text cannot be used: after a refresh it is
    // nobody signed in, and a stored one does not stop the start.
    void unusableAccountEndsTheSession()
    {
        // The number in place of the name is what makes the account unusable; id and e-mail are in
        // order.
        const QJsonObject unusable = account(QJsonObject{{"display_name", 42}});
        {
            Rig rig;
            rig.storeSession(kStartSecs + 30);
            rig.server.on(kRefreshRoute, Reply::json(200, sessionBody("a-2", "r-2", kStartSecs + 3600, unusable)));
            rig.server.on(kLogoutRoute, Reply::json(204, ""));
            QVERIFY(await(rig.client->initialize()).ok());
            AuthNotifier auth(*rig.service, [] { return QStringLiteral("fr"); });
            QCOMPARE(auth.state().user, std::optional(kAda));
            QVERIFY(await(rig.client->refreshIfDue()).ok());
            QCOMPARE(auth.state(), AuthState{});
            QVERIFY(!rig.client->currentSession());
            // The server is told to end the new session too, but refreshIfDue() does not wait for
            // that, so the test waits here.
            QTRY_COMPARE(rig.server.to(kLogoutRoute).size(), 1);
            QVERIFY(!rig.store.values.contains(kSessionKey));
        }
        {
            LocalAuthServer server;
            server.on(kLogoutRoute, Reply::json(204, ""));
            auto store = std::make_unique<FakeSecretStore>();
            // The container takes over the store below. This pointer stays valid for the checks
            // because the container lives to the end of the block.
            FakeSecretStore* stored = store.get();
            // An hour is left, so no refresh is due and the account is judged from the store
            // alone.
            store->values.insert(kSessionKey, json(sessionObject("a-0", "r-0", kStartSecs + 3600, unusable)));
            AppContainer container;
            container.set<Clock>(std::make_unique<FakeClock>(kStart));
            container.set<SecretStore>(std::move(store));
            registerAuth(container, [] { return QStringLiteral("fr"); });
            BackendSettings settings{server.authUrl().toString(QUrl::RemovePath), kKey, true};
            QVERIFY(await(initializeBackend(container, settings)).ok());
            QCOMPARE(container.get<AuthNotifier>().state(), AuthState{});
            QCOMPARE(container.get<CurrentUserIdProvider>().value(), std::nullopt);
            QTRY_COMPARE(server.to(kLogoutRoute).size(), 1);
            QVERIFY(!container.get<HostedAuthClient>().currentSession());
            QVERIFY(!stored->values.contains(kSessionKey));
        }
    }

    void refreshAnswerAfterSignOutIsIgnored()
    {
        Rig rig;
        rig.storeSession(kStartSecs + 30);
        rig.server.on(kRefreshRoute, Reply::held(200, sessionBody("a-2", "r-2", kStartSecs + 3600)));
        rig.server.on(kLogoutRoute, Reply::json(204, ""));
        QVERIFY(await(rig.client->initialize()).ok());
        // The task starts running at the call and is kept without being awaited, so the test can
        // act while the request is under way.
        auto refresh = rig.client->refreshIfDue();
        // The request has to reach the server before the sign-out; otherwise the two would not
        // overlap and the test would prove nothing.
        QTRY_COMPARE(rig.server.heldCount(), 1);

        QVERIFY(await(rig.service->signOut()).ok());
        // The answer is a valid new session, but it arrives after the user has signed out. Taking
        // it over would sign the user in again and write a-2 and r-2 to the store.
        rig.server.release();
        QVERIFY(await(std::move(refresh)).ok());
        QCOMPARE(rig.service->currentUser(), std::nullopt);
        QVERIFY(!rig.store.values.contains(kSessionKey));
    }
};

// Provides main() with the application object that sockets and timers need. The include below is
// required because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestAuthClient)
#include "tst_auth_client.moc"
