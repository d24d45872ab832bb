#pragma once

#include "core/enums.h"

#include <QString>
#include <optional>

namespace qd {

struct AppUser {
    QString id;
    QString email;                      // empty when the account has none
    std::optional<QString> displayName; // the account's "display_name" metadata

    bool operator==(const AppUser&) const = default;
};

// The built-in user of a build without a hosted backend.
inline constexpr char16_t kOfflineUserId[] = u"offline-user";
AppUser offlineUser();

struct SignUpResult {
    SignUpOutcome outcome = SignUpOutcome::confirmationSent;
    std::optional<AppUser> user; // only with signedIn

    bool operator==(const SignUpResult&) const = default;
};

// The fields a copy may set. Status and last e-mail are carried over when
// left out; the error and the pending address are dropped when left out.
struct AuthStateChanges {
    std::optional<AuthStatus> status = std::nullopt;
    std::optional<QString> errorMessage = std::nullopt;
    std::optional<QString> errorCode = std::nullopt;
    std::optional<QString> pendingEmail = std::nullopt;
    std::optional<QString> lastEmail = std::nullopt;
};

struct AuthState {
    AuthStatus status = AuthStatus::unauthenticated;
    std::optional<AppUser> user;
    std::optional<QString> errorMessage;
    std::optional<QString> errorCode;
    std::optional<QString> pendingEmail;
    std::optional<QString> lastEmail;

    // The user is always carried over, so a plain copy only clears the error
    // and the pending address.
    AuthState copyWith(const AuthStateChanges& changes = {}) const;

    bool operator==(const AuthState&) const = default;
};

} // namespace qd
