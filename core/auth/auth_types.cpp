#include "core/auth/auth_types.h"

namespace qd {

QString toString(AuthStatus status)
{
    switch (status) {
    case AuthStatus::authenticated: return QStringLiteral("AuthStatus.authenticated");
    case AuthStatus::loading: return QStringLiteral("AuthStatus.loading");
    case AuthStatus::unauthenticated: break;
    }
    return QStringLiteral("AuthStatus.unauthenticated");
}

QString toString(SignUpOutcome outcome)
{
    switch (outcome) {
    case SignUpOutcome::signedIn: return QStringLiteral("SignUpOutcome.signedIn");
    case SignUpOutcome::alreadyRegistered: return QStringLiteral("SignUpOutcome.alreadyRegistered");
    case SignUpOutcome::confirmationSent: break;
    }
    return QStringLiteral("SignUpOutcome.confirmationSent");
}

AppUser offlineUser()
{
    return AppUser{QString::fromUtf16(kOfflineUserId), QStringLiteral("offline@localhost"),
                   QStringLiteral("Offline")};
}

AuthState AuthState::copyWith(const AuthStateChanges& changes) const
{
    AuthState next;
    next.status = changes.status.value_or(status);
    next.user = user;
    next.errorMessage = changes.errorMessage;
    next.errorCode = changes.errorCode;
    next.pendingEmail = changes.pendingEmail;
    next.lastEmail = changes.lastEmail ? changes.lastEmail : lastEmail;
    return next;
}

} // namespace qd
