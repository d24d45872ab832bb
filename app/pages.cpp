/*
 * Turns a container into closures that create a new home or login screen per call; the login
 * screen is handed the home builder.
 */
#include "app/pages.h"

#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/clock.h"
#include "core/screens/login_screen.h"
#include "core/translations.h"
#include "projects/home_screen.h"

namespace qd {

ui::PageBuilder homePageBuilder(AppContainer& container)
{
    // The closure keeps only this address, so the container must outlive it.
    AppContainer* c = &container;
    return [c] { return new HomeScreen(*c); };
}

ui::PageBuilder loginPageBuilder(AppContainer& container)
{
    AppContainer* c = &container;
    return [c] {
        return new LoginScreen(c->get<AuthNotifier>(), c->get<TranslationsProvider>(), c->get<Clock>(),
                               homePageBuilder(*c));
    };
}

} // namespace qd
