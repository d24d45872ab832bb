#pragma once

#include "core/enums.h"
#include "core/ui/page_route.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QStackedLayout;

namespace qd {

class AuthNotifier;
namespace ui {
class Navigator;
}

// Chooses the first page from the authentication state: a spinner while it
// loads, otherwise a navigator that starts on the home screen (signed in) or
// the login screen (signed out). The navigator survives a change between
// signed in and signed out; a pass through loading builds a new one. When a
// signed-in user signs out, the navigator returns to its first page.
class AuthGate : public QWidget {
    Q_OBJECT
public:
    // `auth` answers the authentication holder; it may throw when the state
    // cannot be read, and the gate then starts on the home screen.
    AuthGate(std::function<AuthNotifier&()> auth, ui::PageBuilder home, ui::PageBuilder login,
             QWidget* parent = nullptr);

    ui::Navigator* navigator() const { return m_navigator; }
    bool isLoading() const;

private:
    void rebuild(AuthStatus status);
    void showNavigator(const ui::PageBuilder& firstPage);

    ui::PageBuilder m_home;
    ui::PageBuilder m_login;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    QPointer<ui::Navigator> m_navigator;
    std::optional<AuthStatus> m_previous;
};

} // namespace qd
