/*
 * Shows one of two pages in a stacked layout: the spinner or a navigator. The constructor asks for
 * the authentication holder once, then passes its current status and each later change to
 * rebuild(), which creates, keeps or drops the navigator. m_previous carries the last status
 * between those calls.
 */
#include "core/app/auth_gate.h"

#include "core/auth/auth_notifier.h"
#include "core/guard.h"
#include "core/ui/navigator.h"
#include "core/ui/spinner.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace qd {

AuthGate::AuthGate(std::function<AuthNotifier&()> auth, ui::PageBuilder home, ui::PageBuilder login,
                   QWidget* parent)
    : QWidget(parent), m_home(std::move(home)), m_login(std::move(login)), m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("authGate"));
    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("authLoading"));
    auto* column = new QVBoxLayout(m_loading);
    column->addWidget(new ui::Spinner(m_loading), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    AuthNotifier* notifier = nullptr;
    // The first read of the state sits inside the try as well, so a holder that is found but
    // unreadable also ends on the home screen, with no connection made.
    try {
        notifier = &auth();
        (void)notifier->state();
    } catch (...) {
        notifier = nullptr;
    }
    if (!notifier) {
        showNavigator(m_home);
        return;
    }
    connect(notifier, &StateHolderBase::changed, this,
            guardedSlot([this, notifier] { rebuild(notifier->state().status); }));
    rebuild(notifier->state().status);
}

bool AuthGate::isLoading() const { return m_stack->currentWidget() == m_loading; }

void AuthGate::showNavigator(const ui::PageBuilder& firstPage)
{
    m_navigator = new ui::Navigator(this);
    m_stack->addWidget(m_navigator);
    m_stack->setCurrentWidget(m_navigator);
    // The first page comes in without a transition.
    m_navigator->push(ui::makeRoute(firstPage, ui::TransitionType::fadeSlide, 0));
}

void AuthGate::rebuild(AuthStatus status)
{
    const std::optional<AuthStatus> previous = m_previous;
    m_previous = status;
    // With a navigator in place, authenticated followed by unauthenticated pops to the first page
    // and returns below: a gate that began on home stays on home.
    if (previous == AuthStatus::authenticated && status == AuthStatus::unauthenticated && m_navigator)
        m_navigator->popUntilFirst();

    if (status == AuthStatus::loading) {
        m_stack->setCurrentWidget(m_loading);
        if (m_navigator) {
            // The sign-in button that led here may still be on the call stack.
            m_stack->removeWidget(m_navigator);
            m_navigator->hide();
            m_navigator->deleteLater();
            // Cleared now, not when the deferred deletion runs, so a status arriving in between
            // builds a new navigator.
            m_navigator = nullptr;
        }
        return;
    }
    if (m_navigator)
        return;
    showNavigator(status == AuthStatus::authenticated ? m_home : m_login);
}

} // namespace qd
