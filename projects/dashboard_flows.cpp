// The projects dashboard's flows: loading the entries, and the actions on
// a project (open, send, duplicate, archive, delete), on a new project and
// on a project file, each followed by a reload.

#include "projects/dashboard_screen.h"

#include "core/app_container.h"
#include "core/ui/page_route.h"
#include "core/ui/save_error.h"
#include "projects/history_screen.h"
#include "projects/list_page_kit.h"
#include "projects/project_actions.h"
#include "projects/project_opening.h"
#include "projects/project_pages.h"
#include "store/drafts/config_draft_service.h"
#include "store/interfaces/project_documents.h"
#include "store/project/user_scope.h"

#include <QDebug>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace qd {

// Each call takes a new generation number and only the latest may publish its result, so
// overlapping reloads settle on the one started last. The entries are read before the single
// suspension and stored only after the check that follows it.
QCoro::Task<> ProjectsDashboardScreen::load()
{
    // Turns null when the screen is destroyed, which can happen while the coroutine is suspended;
    // the plain this pointer would give no sign of it. The other flows guard themselves the same
    // way.
    QPointer<ProjectsDashboardScreen> self = this;
    const quint64 generation = ++m_generation;
    m_state.loading = true;
    if (m_body)
        m_body->showLoading(true);
    QList<DashboardEntry> entries;
    try {
        const std::shared_ptr<ConfigDraftService> service = userScoped<ConfigDraftService>(m_container);
        entries = loadProjectEntries(service->draftsRepository(), service->loadAllDrafts(), FigureFailure::zeroBoth);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Dashboard load error: ") + QString::fromUtf8(e.what());
        // A failed read carries on with an empty list, so the loading state still ends below.
        entries.clear();
    }
    // Let the spinner show before the list comes back.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // If loads 1 and 2 overlap, load 1 resumes to find m_generation at 2 and stops, leaving the
    // loading flag for load 2 to clear. self is tested first because m_generation belongs to the
    // screen.
    if (!self || generation != m_generation)
        co_return;
    m_state.entries = entries;
    m_state.loading = false;
    m_body->showLoading(false);
    // A much larger total may leave no room for the one-line table.
    if (wideFor(width()) != m_wide)
        buildContent();
    else
        updateList();
    Q_EMIT stateChanged();
}

// Reloads whenever the screen still exists, since no result is taken from the awaited call to tell
// whether the project changed.
QCoro::Task<> ProjectsDashboardScreen::openProjectAndRefresh(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    co_await openProjectInSavedStep(this, m_container, std::move(draft));
    if (self)
        co_await self->load();
}

// Does not reload the list afterwards. Without a ProjectDocuments service the failure is reported
// and the flow ends before get is reached.
QCoro::Task<> ProjectsDashboardScreen::sendProject(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    if (!m_container.canProvide<ProjectDocuments>()) {
        const QString failure = QString::fromLatin1("Project documents are not available in this build");
        ui::reportSaveError(self.data(), texts(), failure);
        co_return;
    }
    co_await m_container.get<ProjectDocuments>().sendProjectByEmail(this, m_container, std::move(draft));
}

QCoro::Task<> ProjectsDashboardScreen::duplicateProjectAndRefresh(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    const bool changed = co_await duplicateProject(this, m_container, std::move(draft));
    // A false result leaves the list as it stands; self is checked as well because the screen may
    // have gone during the await.
    if (changed && self)
        co_await self->load();
}

QCoro::Task<> ProjectsDashboardScreen::archiveProjectAndRefresh(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    // Handed on as a callback that may run after this coroutine has ended, so it holds the guarded
    // pointer and checks it again. It is no coroutine itself and cannot await load(), so it passes
    // the task to start(). As a named local it also avoids the GCC 12 problem described in
    // createProjectAndRefresh.
    auto reloadAfterUndo = [self] {
        if (self)
            self->start(self->load());
    };
    const bool changed = co_await archiveProjectWithUndo(this, m_container, std::move(draft), reloadAfterUndo);
    if (changed && self)
        co_await self->load();
}

QCoro::Task<> ProjectsDashboardScreen::unarchiveProjectAndRefresh(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    const bool changed = co_await unarchiveProject(this, m_container, std::move(draft));
    if (changed && self)
        co_await self->load();
}

QCoro::Task<> ProjectsDashboardScreen::deleteProjectAndRefresh(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    auto reloadAfterUndo = [self] {
        if (self)
            self->start(self->load());
    };
    // Two reloads are possible: one below when the call reports a change, another through the
    // callback.
    const bool changed = co_await confirmDeleteProject(this, m_container, std::move(draft), reloadAfterUndo);
    if (changed && self)
        co_await self->load();
}

QCoro::Task<> ProjectsDashboardScreen::createProjectAndRefresh()
{
    QPointer<ProjectsDashboardScreen> self = this;
    AppContainer* c = &m_container;
    ConfigDraft draft;
    try {
        draft = userScoped<ConfigDraftService>(*c)->createEmptyProject();
    } catch (...) {
        // The exception must be captured inside the handler; std::current_exception() is null once
        // it has been left.
        ui::reportSaveError(self.data(), texts(), std::current_exception());
        co_return;
    }
    ui::Navigator* nav = self ? ui::Navigator::of(self) : nullptr;
    if (!nav)
        co_return;
    // Built before the co_await: GCC 12 destroys a capturing lambda
    // temporary of an awaited expression twice, and the draft's texts with it.
    auto route = ui::fadeSlideRoute([builder = c->get<ProjectPages>().dataForm, draft] { return builder(draft); });
    auto page = nav->push(std::move(route));
    // Holds back the reload until the wait for the pushed form is over, so the list is read after
    // the form and not behind it.
    co_await ui::waitForPage(page);
    if (self)
        co_await self->load();
}

QCoro::Task<> ProjectsDashboardScreen::openProjectFileAndRefresh()
{
    QPointer<ProjectsDashboardScreen> self = this;
    AppContainer* c = &m_container;
    if (!c->canProvide<ProjectDocuments>()) {
        const QString failure = QString::fromLatin1("Project files cannot be opened: no project-file service");
        ui::reportSaveError(self.data(), texts(), failure);
        co_return;
    }
    const bool imported = co_await c->get<ProjectDocuments>().openProjectFile(this, *c, std::nullopt);
    // Reloads only when the service reports an import.
    if (imported && self)
        co_await self->load();
}

void ProjectsDashboardScreen::goHome() { goHomeFrom(this, m_container); }

} // namespace qd
