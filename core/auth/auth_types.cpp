/*
 * Builds the fixed offline user and derives each new authentication state from the one before.
 */
#include "core/auth/auth_types.h"

namespace qd {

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
    // A missing value keeps the old address, so a copy can replace it but not clear it.
    next.lastEmail = changes.lastEmail ? changes.lastEmail : lastEmail;
    return next;
}

} // namespace qd
