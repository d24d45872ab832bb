#pragma once

#include "core/auth/auth_types.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <optional>

namespace qd {

// The one way the application signs in, signs up, signs out and asks for
// the e-mails of the account flows.
class AuthService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<AppUser> currentUser() const = 0;

    virtual QCoro::Task<AppUser> signIn(QString email, QString password) = 0;
    // `language` is a language code; the display name may be none.
    virtual QCoro::Task<SignUpResult> signUp(std::optional<QString> displayName, QString email,
                                             QString language, QString password) = 0;
    virtual QCoro::Task<> signOut() = 0;
    virtual QCoro::Task<> resetPassword(QString email) = 0;
    virtual QCoro::Task<> resendConfirmation(QString email) = 0;

Q_SIGNALS:
    // The user after every authentication event, none when signed out.
    void userChanged(const std::optional<qd::AppUser>& user);
};

// Always signed in as the built-in offline user; never fails.
class OfflineAuthService final : public AuthService {
    Q_OBJECT
public:
    explicit OfflineAuthService(QObject* parent = nullptr);

    std::optional<AppUser> currentUser() const override { return offlineUser(); }
    QCoro::Task<AppUser> signIn(QString email, QString password) override;
    QCoro::Task<SignUpResult> signUp(std::optional<QString> displayName, QString email,
                                     QString language, QString password) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> resetPassword(QString email) override;
    QCoro::Task<> resendConfirmation(QString email) override;
};

} // namespace qd
