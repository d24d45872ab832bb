#pragma once

#include "core/auth/auth_service.h"
#include "core/auth/auth_types.h"
#include "core/state_holder.h"

#include <QMetaObject>
#include <QCoro/QCoroTask>
#include <functional>

namespace qd {

// Turns the service's answers into the authentication state that the gate
// and the screens watch.
class AuthNotifier : public StateHolder<AuthState> {
    Q_OBJECT
public:
    // `interfaceLanguageCode` answers the code of the current interface
    // language, sent with every sign-up.
    AuthNotifier(AuthService& service, std::function<QString()> interfaceLanguageCode,
                 QObject* parent = nullptr);

    QCoro::Task<> signIn(QString email, QString password);
    QCoro::Task<> signUp(std::optional<QString> displayName, QString email, QString password);
    // Failures other than AuthException reach the caller of these three.
    QCoro::Task<> resetPassword(QString email);
    // True when the e-mail was sent.
    QCoro::Task<bool> resendConfirmation(QString email);
    QCoro::Task<> signOut();

    // Clears the error and keeps the pending address.
    void clearError();
    // Clears the error and the pending address.
    void clearAll();

private:
    void subscribe();

    AuthService& m_service;
    std::function<QString()> m_languageCode;
    QMetaObject::Connection m_subscription;
};

// The signed-in user's id, or none; the stores filter projects by it.
// Announces a change only when the id itself changes.
class CurrentUserIdProvider : public DistinctValueHolder<std::optional<QString>> {
    Q_OBJECT
public:
    explicit CurrentUserIdProvider(const AuthNotifier& auth, QObject* parent = nullptr);
};

} // namespace qd
