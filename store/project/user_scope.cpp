/*
 * Keeps entries built per user in step with the current user id. The scope is itself built on
 * first read, and each per-user factory hands it a drop action for its own entry. An id change
 * runs those actions and only then emits the signal, so a listener that reads an entry gets a
 * newly built one.
 */
#include "store/project/user_scope.h"

#include "core/auth/auth_notifier.h"
#include "core/guard.h"

namespace qd {

namespace {
// Never a null text: '' is a real owner value, bound and compared as such.
QString storeForm(const std::optional<QString>& id)
{
    return id.value_or(QStringLiteral(""));
}
} // namespace

QString currentUserIdForStore(AppContainer& container)
{
    return storeForm(container.get<CurrentUserIdProvider>().value());
}

UserScopedEntries::UserScopedEntries(AppContainer& container,
                                     const CurrentUserIdProvider& currentUser, QObject* parent)
    : QObject(parent), m_container(container), m_userId(storeForm(currentUser.value()))
{
    connect(&currentUser, &StateHolderBase::changed, this,
            guardedSlot([this, source = &currentUser] {
                const QString next = storeForm(source->value());
                // An absent id and '' are equal here, so moving between them drops nothing.
                if (next == m_userId)
                    return;
                // Set before the drops and the signal, because the factories build with this id.
                m_userId = next;
                for (const auto& [type, drop] : m_drops)
                    drop();
                Q_EMIT userIdChanged(m_userId);
            }));
}

void registerUserScope(AppContainer& container)
{
    container.registerFactory<UserScopedEntries>([](AppContainer& c) {
        return std::make_unique<UserScopedEntries>(c, c.get<CurrentUserIdProvider>());
    });
}

} // namespace qd
