/*
 * Wires the authentication objects into the container and decides between the hosted and the
 * offline service. The presence of a HostedAuthClient entry is the switch: initializeBackend puts
 * it there, and authServiceProvider looks for it. Since the container keeps the first AuthService
 * it builds, initializeBackend has to get that far before anything asks for the service, and
 * registerAuth has to come earlier still unless a SecretStore is already available.
 */
#include "core/auth/auth_providers.h"

#include "core/app/app_title.h"
#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/auth/hosted_auth_client.h"
#include "core/auth/hosted_auth_service.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/platform/keychain_secret_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace qd {

namespace {

// A key that opens the backend to anyone holding the application must never
// be built in: refuse the secret (service) keys, in both of their forms.
bool isSecretKey(const QString& key)
{
    if (key.startsWith(QLatin1String("sb_secret_")))
        return true;
    // The other form is a token of three dot-separated parts whose middle part is base64url JSON.
    // A payload of {"role":"service_role"} is refused; a part that does not decode to an object
    // yields an empty role and passes.
    const QStringList parts = key.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    const QByteArray payload = QByteArray::fromBase64(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QJsonObject claims = QJsonDocument::fromJson(payload).object();
    return claims.value(QLatin1String("role")).toString() == QLatin1String("service_role");
}

} // namespace

BackendSettings buildBackendSettings()
{
    return BackendSettings{QStringLiteral(QD_AUTH_ENDPOINT), QStringLiteral(QD_AUTH_PUBLIC_KEY)};
}

QCoro::Task<> initializeBackend(AppContainer& container, BackendSettings settings)
{
    // A second call must not replace the client, since a service may already refer to it.
    if (container.has<HostedAuthClient>())
        co_return;
    const QString endpoint = settings.endpoint.trimmed();
    if (endpoint.isEmpty() || settings.publicKey.isEmpty())
        throw AppException(QStringLiteral("No hosted backend is configured"));
    if (isSecretKey(settings.publicKey))
        throw AppException(QStringLiteral("The hosted backend's key is a secret key, not a public one"));

    HostedAuthClient::Options options;
    options.authUrl = QUrl(endpoint);
    QString path = options.authUrl.path();
    // Trailing slashes go first, so a path of "/base//" becomes "/base/auth/v1" and "/" becomes
    // "/auth/v1".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    options.authUrl.setPath(path + QStringLiteral("/auth/v1"));
    options.publicKey = settings.publicKey;
    options.allowInsecureLoopback = settings.allowInsecureLoopback;

    std::unique_ptr<HostedAuthClient> client;
    try {
        // Fetching the store and the clock here creates them before the client is entered, so the
        // container destroys them after the client that refers to them.
        client = std::make_unique<HostedAuthClient>(options, container.get<SecretStore>(),
                                                    container.get<Clock>());
    } catch (const std::invalid_argument& e) {
        throw AppException(QStringLiteral("The hosted backend cannot be used"),
                           QString::fromUtf8(e.what()));
    }
    HostedAuthClient& ready = *client;
    // Entered before the stored session is read, so the hosted service is chosen even while
    // initialize is still waiting.
    container.set(std::move(client));
    co_await ready.initialize();
}

std::unique_ptr<AuthService> authServiceProvider(AppContainer& container)
{
    if (container.has<HostedAuthClient>())
        return std::make_unique<HostedAuthService>(container.get<HostedAuthClient>());
    return std::make_unique<OfflineAuthService>();
}

void registerAuth(AppContainer& container, std::function<QString()> interfaceLanguageCode)
{
    // A store already set or registered, such as a test's fake, is kept.
    if (!container.canProvide<SecretStore>())
        container.registerFactory<SecretStore>([](AppContainer&) {
            return std::make_unique<KeychainSecretStore>(QString::fromUtf8(kAppTitle));
        });
    container.registerFactory<AuthService>(authServiceProvider);
    container.registerFactory<AuthNotifier>([language = std::move(interfaceLanguageCode)](
                                                AppContainer& c) {
        // The callback is copied, not moved, because the factory can run again after the entry is
        // removed.
        return std::make_unique<AuthNotifier>(c.get<AuthService>(), language);
    });
    container.registerFactory<CurrentUserIdProvider>([](AppContainer& c) {
        return std::make_unique<CurrentUserIdProvider>(c.get<AuthNotifier>());
    });
}

} // namespace qd
