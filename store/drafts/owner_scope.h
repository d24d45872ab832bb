#pragma once

// Which projects a user id sees. Offline work and signed-out work share one
// pool (owner '' or "offline-user"); an account sees only its own projects.
// The clauses are constant SQL; the user id only ever travels as a bound
// argument.

#include "store/sqlite/database.h"

#include <QString>

namespace qd {

// True for '' and "offline-user".
bool isOfflineUserScope(const QString& userId);

// "user_id IN ('', 'offline-user')" in the offline scope, else
// "user_id = ?".
QString userScopeWhereClause(const QString& userId);
// No argument in the offline scope, else the user id.
sql::Params userScopeWhereArgs(const QString& userId);

// "(status = ? OR status = ?) AND <scope> AND is_deleted = 0".
QString historyWhereClause(const QString& userId);
// The two status keys, then the scope's arguments.
sql::Params historyQueryArgs(const QString& firstStatus, const QString& secondStatus,
                             const QString& userId);

} // namespace qd
