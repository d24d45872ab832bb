#pragma once

// Entries built for the signed-in user: the project lists, the recycle bin
// and the project-file import file projects under the current user id, so
// they are built anew whenever that id changes.

#include "core/app_container.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>

namespace qd {

class CurrentUserIdProvider;

// The current user id as the stores take it: '' when nobody is signed in,
// "offline-user" for the built-in offline user.
QString currentUserIdForStore(AppContainer& container);

// Drops the user-bound entries from the container when the current user id
// changes, so that the next read builds them with the new id, then
// announces the change. Lists loaded through an old entry stay as they are
// until their screen reloads on userIdChanged.
class UserScopedEntries : public QObject {
    Q_OBJECT
public:
    UserScopedEntries(AppContainer& container, const CurrentUserIdProvider& currentUser,
                      QObject* parent = nullptr);

    // The id the live entries were built for ('' when signed out).
    const QString& userId() const { return m_userId; }

    // Drops the container's entry T at every change of user.
    template <typename T>
    void track()
    {
        m_drops.try_emplace(typeid(T), [this] { m_container.remove<T>(); });
    }

Q_SIGNALS:
    // After the entries were dropped: reading one now gives the new user's.
    void userIdChanged(const QString& userId);

private:
    AppContainer& m_container;
    QString m_userId;
    std::map<std::type_index, std::function<void()>> m_drops;
};

// Registers T as a user-bound entry: `build` makes it for the current user
// id ('' when signed out), and it is built anew after the id changes. The
// container holds it as std::shared_ptr<T>; read it with userScoped<T>()
// and keep that pointer for work that waits, so that a change of user in
// the meantime does not pull the object away from under it.
template <typename T>
void registerUserScoped(AppContainer& container,
                        std::function<std::shared_ptr<T>(AppContainer&, const QString& userId)> build)
{
    container.registerFactory<std::shared_ptr<T>>([build = std::move(build)](AppContainer& c) {
        UserScopedEntries& scope = c.get<UserScopedEntries>();
        scope.track<std::shared_ptr<T>>();
        return std::make_unique<std::shared_ptr<T>>(build(c, scope.userId()));
    });
}

template <typename T>
std::shared_ptr<T> userScoped(AppContainer& container)
{
    return container.get<std::shared_ptr<T>>();
}

// Registers the UserScopedEntries entry itself.
void registerUserScope(AppContainer& container);

} // namespace qd
