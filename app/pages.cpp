#include "app/pages.h"

#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/clock.h"
#include "core/screens/login_screen.h"
#include "core/translations.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qd {

ui::PageBuilder homePageBuilder(AppContainer& container)
{
    // Until the home screen exists: a plain page with the application's title.
    AppContainer* c = &container;
    return [c] {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("homePage"));
        auto* column = new QVBoxLayout(page);
        auto* title = new QLabel(c->get<TranslationsProvider>().state().tr(QStringLiteral("appTitle")), page);
        title->setObjectName(QStringLiteral("homeTitle"));
        QFont f = title->font();
        f.setPointSize(22);
        f.setWeight(QFont::DemiBold);
        title->setFont(f);
        column->addWidget(title, 0, Qt::AlignCenter);
        return page;
    };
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
