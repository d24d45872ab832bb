/*
 * Builds the SQL owner condition and its arguments as separate pieces, which must be called with
 * the same user id so that placeholders and values match in number.
 */
#include "store/drafts/owner_scope.h"

#include "core/auth/auth_types.h"

namespace qd {

bool isOfflineUserScope(const QString& userId)
{
    return userId.isEmpty() || userId == QStringView(kOfflineUserId);
}

QString userScopeWhereClause(const QString& userId)
{
    return isOfflineUserScope(userId) ? QStringLiteral("user_id IN ('', 'offline-user')")
                                      : QStringLiteral("user_id = ?");
}

sql::Params userScopeWhereArgs(const QString& userId)
{
    if (isOfflineUserScope(userId))
        return {};
    return {userId};
}

QString historyWhereClause(const QString& userId)
{
    // The parentheses matter: AND binds tighter than OR, so without them the first status would
    // match deleted projects and other owners' too.
    return QStringLiteral("(status = ? OR status = ?) AND ") + userScopeWhereClause(userId)
        + QStringLiteral(" AND is_deleted = 0");
}

sql::Params historyQueryArgs(const QString& firstStatus, const QString& secondStatus,
                             const QString& userId)
{
    // Statuses come first, as in the clause: three values for "u1", two for ''.
    return sql::Params{firstStatus, secondStatus} + userScopeWhereArgs(userId);
}

} // namespace qd
