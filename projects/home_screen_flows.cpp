// The home screen's flows: resuming or starting a project, opening a
// project file, the pages it leads to and the actions of a project's menu.

#include "projects/home_screen.h"

#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/clock.h"
#include "core/screens/auth_widgets.h"
#include "core/translations.h"
#include "core/ui/save_error.h"
#include "projects/home_screen_parts.h"
#include "projects/list_page_kit.h"
#include "projects/project_actions.h"
#include "projects/project_dialogs.h"
#include "projects/project_opening.h"
#include "projects/project_pages.h"
#include "store/drafts/config_draft_service.h"
#include "store/interfaces/project_documents.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/records/project_config.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qd {

// The branch follows the pendingStep of the last published state, while the draft itself is read
// anew here. So a draft that has vanished since the last refresh ends the flow quietly, and a load
// that throws is reported and opens nothing.
QCoro::Task<> HomeScreen::resumePendingProject()
{
    QPointer<HomeScreen> self = this;
    AppContainer* c = &m_container;
    std::optional<ConfigDraft> draft;
    std::exception_ptr failure;
    try {
        draft = userScoped<ConfigDraftService>(*c)->loadPendingDraft();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ui::reportSaveError(self.data(), texts(), failure);
        co_return;
    }
    if (!draft || !self)
        co_return;
    ui::Navigator* nav = navigator();
    if (!nav)
        co_return;
    const ProjectPages& pages = c->get<ProjectPages>();
    // The workspace builder receives only the opening options, not the draft. The project
    // therefore has to be saved through ProjectConfigNotifier before the push, and a failed save
    // stops the flow. The data form in the other branch is handed its own copy of the draft and
    // needs no such save.
    if (m_state.pendingStep == kDraftMetricsStep) {
        try {
            c->get<ProjectConfigNotifier>().save(ProjectConfig::fromDraft(*draft));
        } catch (...) {
            // Opening now would show another project's data.
            failure = std::current_exception();
        }
        if (failure) {
            ui::reportSaveError(self.data(), texts(), failure);
            co_return;
        }
        const WorkspaceOpening opening{false, ProjectTab::workspace, false};
        nav->push(ui::slideRightRoute([builder = pages.workspace, opening] { return builder(opening); }));
    } else {
        nav->push(ui::scaleRevealRoute([builder = pages.dataForm, d = *draft] { return builder(d); }));
    }
}

// The question is asked only while the published state reports a pending draft; without one the
// new project is created at once.
QCoro::Task<> HomeScreen::startNewProject()
{
    QPointer<HomeScreen> self = this;
    AppContainer* c = &m_container;
    if (m_state.hasPendingDraft) {
        const Translations& t = texts();
        ConfirmDialogSpec spec{t.tr(QStringLiteral("createNewWarningTitle")),
                               t.tr(QStringLiteral("createNewWarningContent")), t.tr(QStringLiteral("cancel")),
                               t.tr(QStringLiteral("confirm")), std::nullopt, false};
        const std::optional<bool> answer = co_await ConfirmDialog::ask(this, std::move(spec));
        // The answer is optional: nullopt, a dialog that gave no answer, differs from true just as
        // false does, so only an explicit confirmation goes on. The screen may have been destroyed
        // while the dialog was open, so self is tested before members are used again.
        if (answer != true || !self)
            co_return;
    }
    ConfigDraft draft;
    std::exception_ptr failure;
    try {
        draft = userScoped<ConfigDraftService>(*c)->createEmptyProject();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        ui::reportSaveError(self.data(), texts(), failure);
        co_return;
    }
    if (ui::Navigator* nav = navigator())
        nav->push(ui::scaleRevealRoute([builder = c->get<ProjectPages>().dataForm, draft] { return builder(draft); }));
}

// The state is reloaded only when the service reports an import. A false result leaves the page as
// it is.
QCoro::Task<> HomeScreen::openProjectFile(std::optional<QString> path)
{
    QPointer<HomeScreen> self = this;
    AppContainer* c = &m_container;
    if (!c->canProvide<ProjectDocuments>()) {
        // The project-file import is not part of this build: say so rather
        // than pretend the file was opened.
        const QString failure = QString::fromLatin1("Project files cannot be opened: no project-file service");
        ui::reportSaveError(self.data(), texts(), failure);
        co_return;
    }
    const bool imported = co_await c->get<ProjectDocuments>().openProjectFile(this, *c, std::move(path));
    if (imported && self)
        co_await refresh();
}

// Not a coroutine itself: it hands on the task of pushThenRefresh, so awaiting it also waits for
// the page to leave and for the refresh after it.
QCoro::Task<> HomeScreen::openSettings() { return pushThenRefresh(m_container.get<HomePages>().settings); }

QCoro::Task<> HomeScreen::openRecycleBin() { return pushThenRefresh(m_container.get<HomePages>().recycleBin); }

// The builder is taken by value, which keeps it in the coroutine's frame and independent of the
// caller's object. Without a navigator nothing is pushed and nothing is refreshed.
QCoro::Task<> HomeScreen::pushThenRefresh(ui::PageBuilder page)
{
    QPointer<HomeScreen> self = this;
    ui::Navigator* nav = navigator();
    if (!nav)
        co_return;
    // The refresh has to come after the wait: run right after the push, it would read the data as
    // it was before the user changed anything on the page.
    co_await ui::waitForPage(nav->push(ui::slideRightRoute(std::move(page))));
    if (self)
        co_await self->refresh();
}

// Unlike the settings and the recycle bin, this page is pushed without waiting for its end, so no
// refresh follows from here.
void HomeScreen::openHistory()
{
    if (ui::Navigator* nav = navigator())
        nav->push(ui::scaleRevealRoute(m_container.get<HomePages>().history));
}

void HomeScreen::openAllProjects()
{
    if (ui::Navigator* nav = navigator())
        nav->push(ui::scaleRevealRoute(m_container.get<HomePages>().dashboard));
}

void HomeScreen::openSignIn()
{
    if (ui::Navigator* nav = navigator())
        nav->push(authui::standardRoute(m_container.get<ProjectPages>().login));
}

// The refresh runs whatever the opening led to, provided the screen still exists once the awaited
// call has finished.
QCoro::Task<> HomeScreen::openProject(ConfigDraft draft)
{
    QPointer<HomeScreen> self = this;
    co_await openProjectInSavedStep(this, m_container, std::move(draft));
    if (self)
        co_await self->refresh();
}

// The keys are those of RecentProjectCard::menuKeys. An unknown key matches no branch, leaves
// changed false and does nothing. Key and draft are taken by value because the card that sent them
// can be rebuilt while a dialog is being awaited.
QCoro::Task<> HomeScreen::onProjectMenuAction(QString key, ConfigDraft draft)
{
    QPointer<HomeScreen> self = this;
    AppContainer* c = &m_container;
    // An undo can come after this coroutine has ended, so the callback holds its own guarded
    // pointer and starts a separate refresh instead of relying on the one at the end.
    auto refreshAfterUndo = [self] {
        if (self)
            self->start(self->refresh());
    };
    bool changed = false;
    if (key == QLatin1String("copy")) {
        changed = co_await duplicateProject(this, *c, draft);
    } else if (key == QLatin1String("archive")) {
        changed = co_await archiveProjectWithUndo(this, *c, draft, refreshAfterUndo);
    } else if (key == QLatin1String("delete")) {
        changed = co_await confirmDeleteProject(this, *c, draft, refreshAfterUndo);
    } else if (key == QLatin1String("send") || key == QLatin1String("save")) {
        if (!c->canProvide<ProjectDocuments>()) {
            const QString failure = QString::fromLatin1("Project documents are not available in this build");
            ui::reportSaveError(self.data(), texts(), failure);
            co_return;
        }
        ProjectDocuments& documents = c->get<ProjectDocuments>();
        if (key == QLatin1String("send"))
            co_await documents.sendProjectByEmail(this, *c, draft);
        else
            co_await documents.saveProjectFile(this, *c, draft);
        // Sending and saving a file leave without a refresh; only copy, archive and delete reach
        // the one below, and only when they report a change.
        co_return;
    }
    if (changed && self)
        co_await self->refresh();
}

} // namespace qd
