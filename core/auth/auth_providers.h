#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace qd {

class AppContainer;
class AuthService;

// Where the hosted backend is; both empty in a build without one.
struct BackendSettings {
    QString endpoint;  // the backend's base URL; the authentication API is below /auth/v1
    QString publicKey; // its public client key
    bool allowInsecureLoopback = false; // tests only: plain http to 127.0.0.1
};

// The settings this build was made with.
BackendSettings buildBackendSettings();

// Sets up the process's one hosted-backend client in the container and
// restores the session of an earlier run. Throws when the build has no
// backend or its endpoint is not acceptable; the application then works
// as the offline user.
QCoro::Task<> initializeBackend(AppContainer& container,
                                BackendSettings settings = buildBackendSettings());

// The hosted service when the client exists, else the offline one.
std::unique_ptr<AuthService> authServiceProvider(AppContainer& container);

// Registers the session store, the service, the authentication state and
// the current user id. `interfaceLanguageCode` answers the code of the
// current interface language.
void registerAuth(AppContainer& container, std::function<QString()> interfaceLanguageCode);

} // namespace qd
