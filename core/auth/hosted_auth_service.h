#pragma once

#include "core/auth/auth_service.h"
#include "core/auth/hosted_auth_client.h"
#include "core/errors.h"

namespace qd {

// The account of the server as the application sees it; none for none.
// Throws std::invalid_argument when "display_name" holds anything but a
// text or null.
std::optional<AppUser> toAppUser(const std::optional<HostedUser>& user);

// The code of a server error (status 500 or above) from its body:
// "email_send_failed" when the server could not send an e-mail, else
// "server_error".
QString classifyAuthServerError(const QString& text);

// A client failure as the screens expect it, with a code they can translate.
AuthException toAuthException(const HostedAuthError& error);

class HostedAuthService final : public AuthService {
    Q_OBJECT
public:
    explicit HostedAuthService(HostedAuthClient& client, QObject* parent = nullptr);

    std::optional<AppUser> currentUser() const override;
    QCoro::Task<AppUser> signIn(QString email, QString password) override;
    QCoro::Task<SignUpResult> signUp(std::optional<QString> displayName, QString email,
                                     QString language, QString password) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> resetPassword(QString email) override;
    QCoro::Task<> resendConfirmation(QString email) override;

private:
    QCoro::Task<> endUnusableSession();

    HostedAuthClient& m_client;
};

} // namespace qd
