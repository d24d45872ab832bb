#include "core/auth/auth_service.h"

#include <QTimer>

namespace qd {

OfflineAuthService::OfflineAuthService(QObject* parent) : AuthService(parent)
{
    // Its stream of users gives the offline user once, to whoever
    // subscribed while the service was being set up.
    QTimer::singleShot(0, this, [this] { Q_EMIT userChanged(offlineUser()); });
}

QCoro::Task<AppUser> OfflineAuthService::signIn(QString, QString)
{
    co_return offlineUser();
}

QCoro::Task<SignUpResult> OfflineAuthService::signUp(std::optional<QString>, QString, QString,
                                                     QString)
{
    co_return SignUpResult{SignUpOutcome::signedIn, offlineUser()};
}

QCoro::Task<> OfflineAuthService::signOut()
{
    co_return;
}

QCoro::Task<> OfflineAuthService::resetPassword(QString)
{
    co_return;
}

QCoro::Task<> OfflineAuthService::resendConfirmation(QString)
{
    co_return;
}

} // namespace qd
