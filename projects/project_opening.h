#pragma once

// Opening a project from a list: a project of an account asks for a sign-in
// first; a finished project, or one whose bill of quantities was started,
// opens in the workspace; any other in its set-up form.

#include "store/records/config_draft.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace qd {

class AppContainer;
struct AuthState;

// True when an account, not the built-in offline user, is signed in (an
// authenticated state without a user counts as signed in).
bool isSignedInToAccount(const AuthState& auth);
bool isSignedInToAccount(AppContainer& container);

// True when the project belongs to an account and no account is signed in.
bool isLoginRequiredFor(const AuthState& auth, const ConfigDraft& draft);
bool isLoginRequiredFor(AppContainer& container, const ConfigDraft& draft);

// Asks to sign in; on yes, while the screen exists, pushes the login screen
// without waiting for it. Completes when the question is closed.
QCoro::Task<> showLoginRequiredDialog(QWidget* screen, AppContainer& container);

// Opens the project in its saved step on the screen's navigator and
// completes when the opened page has left (or the sign-in question has
// closed, or at once when the screen is gone). Before the workspace opens,
// the project becomes the open project; when that cannot be stored the
// opening stops with the save error, so the workspace never shows another
// project's data.
QCoro::Task<> openProjectInSavedStep(QWidget* screen, AppContainer& container, ConfigDraft draft);

} // namespace qd
