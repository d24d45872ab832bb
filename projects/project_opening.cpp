/*
 * Checks whether the sign-in state lets a project be opened, picks the page for it and pushes that
 * page on the screen's navigator. The sign-in tests are plain functions of AuthState, with
 * overloads that read the state from the container. openProjectInSavedStep asks for a sign-in
 * first; for the workspace it then stores the project as the open one before pushing, because the
 * workspace builder receives flags and not the draft.
 */
#include "projects/project_opening.h"

#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/screens/auth_widgets.h"
#include "core/translations.h"
#include "core/ui/navigator.h"
#include "core/ui/save_error.h"
#include "projects/project_dialogs.h"
#include "projects/project_pages.h"
#include "store/drafts/config_draft_service.h"
#include "store/project/price_analysis_repository.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/records/project_config.h"

#include <QPointer>

namespace qd {

namespace {
bool isOfflineOwner(const QString& userId)
{
    // An empty owner id counts as offline too, so such a project opens without a sign-in.
    return userId.isEmpty() || userId == QStringView(kOfflineUserId);
}

bool isReadOnly(const ConfigDraft& draft)
{
    return draft.status == ConfigStatus::archived || draft.status == ConfigStatus::completed;
}

// Whether the project has live rows; a failing count reads as none.
bool hasLiveRows(AppContainer& container, const QString& projectId)
{
    try {
        return userScoped<ConfigDraftService>(container)->countProjectRows(projectId) > 0;
    } catch (...) {
        // Falling back to false sends an unfinished project to its data form instead of stopping
        // the opening.
        return false;
    }
}
} // namespace

bool isSignedInToAccount(const AuthState& auth)
{
    if (auth.status != AuthStatus::authenticated)
        return false;
    return !auth.user || auth.user->id != QStringView(kOfflineUserId);
}

bool isSignedInToAccount(AppContainer& container)
{
    return isSignedInToAccount(container.get<AuthNotifier>().state());
}

bool isLoginRequiredFor(const AuthState& auth, const ConfigDraft& draft)
{
    if (isSignedInToAccount(auth))
        return false;
    return !isOfflineOwner(draft.userId);
}

bool isLoginRequiredFor(AppContainer& container, const ConfigDraft& draft)
{
    return isLoginRequiredFor(container.get<AuthNotifier>().state(), draft);
}

QCoro::Task<> showLoginRequiredDialog(QWidget* screen, AppContainer& container)
{
    // The QPointer turns null when the screen is destroyed, which can happen while the question is
    // open.
    QPointer<QWidget> self = screen;
    if (!self)
        co_return;
    const std::optional<bool> answer =
        co_await LoginRequiredDialog::ask(screen, container.get<TranslationsProvider>().state());
    // An empty optional differs from true just as false does, so a missing answer pushes nothing.
    if (answer != true || !self)
        co_return;
    ui::Navigator* nav = ui::Navigator::of(self);
    if (!nav)
        co_return;
    nav->push(authui::standardRoute(container.get<ProjectPages>().login));
}

QCoro::Task<> openProjectInSavedStep(QWidget* screen, AppContainer& container, ConfigDraft draft)
{
    QPointer<QWidget> self = screen;
    if (!self)
        co_return;
    if (isLoginRequiredFor(container, draft)) {
        co_await showLoginRequiredDialog(screen, container);
        co_return;
    }
    const bool readOnly = isReadOnly(draft);
    const bool atMeasurements = draft.lastStep == QLatin1String("metrics");
    // The row count comes last, so the store is queried for it just when neither the step nor the
    // status has decided.
    const bool toWorkspace = atMeasurements || readOnly || hasLiveRows(container, draft.draftId);
    const ProjectPages& pages = container.get<ProjectPages>();

    ui::AppPageRoute route;
    if (toWorkspace) {
        try {
            // The list's copy may predate the last change of the price analysis.
            container.get<ProjectConfigNotifier>().save(
                withStoredPriceAnalysis(container.get<PriceAnalysisRepository>(), ProjectConfig::fromDraft(draft)));
        } catch (...) {
            // Opening now would show whatever project was open before.
            ui::reportSaveError(self, container.get<TranslationsProvider>().state(), std::current_exception());
            co_return;
        }
        // The lambda holds copies of the builder and the opening, so it does not depend on this
        // function's locals when the route builds its page.
        route = ui::fadeSlideRoute([builder = pages.workspace, opening = workspaceRouteFor(draft, readOnly)] {
            return builder(opening);
        });
    } else {
        route = ui::fadeSlideRoute([builder = pages.dataForm, draft] { return builder(draft); });
    }
    if (!self)
        co_return;
    ui::Navigator* nav = ui::Navigator::of(self);
    if (!nav)
        co_return;
    co_await ui::waitForPage(nav->push(route));
}

} // namespace qd
