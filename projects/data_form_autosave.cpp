// The project data form's saving: the draft written while it is unsaved
// (every five seconds, on pause, on leaving), the save that continues into
// the workspace, failures, and where the page leads after.

#include "projects/data_form.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/translations.h"
#include "core/ui/calendar.h"
#include "core/ui/save_error.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "projects/project_pages.h"
#include "store/drafts/config_draft_service.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qd {

// -------------------------------------------------------------------- saving

void ProjectDataForm::saveFields(const ConfigDraft& draft)
{
    // Only the form's own columns: a status, completion time, last step or
    // price analysis set elsewhere meanwhile stays as it is.
    if (!m_service->saveFormFields(draft))
        throw StorageException(QStringLiteral("Failed to save config draft"),
                               QStringLiteral("the project no longer exists"));
}

void ProjectDataForm::saveIfDirty()
{
    autosave();
}

bool ProjectDataForm::autosave()
{
    if (!m_hasUnsavedChanges)
        return true;
    m_hasUnsavedChanges = false;
    const ConfigDraft next = buildDraft();
    m_draft = next;
    try {
        saveFields(next);
    } catch (...) {
        // Kept unsaved, so the next trigger writes it again.
        m_hasUnsavedChanges = true;
        reportFailure(std::current_exception());
        return false;
    }
    m_failing = false;
    publishToProjectConfig(next);
    return true;
}

void ProjectDataForm::publishToProjectConfig(const ConfigDraft& draft)
{
    if (!m_embedded)
        return;
    ProjectConfigNotifier& holder = configHolder();
    // Only while this project is the open one: publishing would otherwise
    // switch the whole application to it.
    if (holder.state().config.projectId != draft.draftId)
        return;
    try {
        holder.save(projectConfigToPublish(draft, holder.state().config));
    } catch (...) {
        reportFailure(std::current_exception());
    }
}

bool ProjectDataForm::saveAndContinue()
{
    if (m_embedded || !validateAll())
        return false;
    m_autosaveTimer->stop();
    m_hasUnsavedChanges = false;
    const ConfigDraft next = buildDraft();
    m_draft = next;
    bool saved = false;
    try {
        saveFields(next);
        saved = true;
        m_service->setLastStep(next.draftId, kDraftMetricsStep);
        ProjectConfigNotifier& holder = configHolder();
        holder.save(projectConfigToPublish(next, holder.state().config));
    } catch (...) {
        // Stay on the form, say so, and keep saving while it is shown.
        if (!saved)
            m_hasUnsavedChanges = true;
        m_failing = true;
        ui::reportSaveError(QPointer<QWidget>(this), m_translations.state(), std::current_exception());
        startAutosaveTimer();
        return false;
    }
    m_failing = false;
    m_timerCancelled = true;
    // The workspace opens on the project just published, editable, on its
    // measurements.
    if (ui::Navigator* nav = ui::Navigator::of(this)) {
        auto workspace = m_container.get<ProjectPages>().workspace;
        nav->push(ui::slideRightRoute([workspace] { return workspace(WorkspaceOpening{}); }));
    }
    return true;
}

void ProjectDataForm::reportFailure(std::exception_ptr failure)
{
    if (m_failing)
        return;
    m_failing = true;
    ui::reportSaveError(QPointer<QWidget>(reportAnchor()), m_translations.state(), failure);
}

QWidget* ProjectDataForm::reportAnchor() const
{
    // While the form goes away its window still shows the message.
    QWidget* anchor = const_cast<ProjectDataForm*>(this);
    if (!isVisible()) {
        QWidget* w = window();
        anchor = (w != this && w->isVisible()) ? w : nullptr;
    }
    return anchor;
}

void ProjectDataForm::startAutosaveTimer()
{
    if (!m_timerCancelled && m_autosaveTimer->interval() > 0)
        m_autosaveTimer->start();
}

void ProjectDataForm::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationInactive)
        saveIfDirty();
}

bool ProjectDataForm::mayPop()
{
    if (m_embedded || !m_hasUnsavedChanges)
        return true;
    // A failed save keeps the page, with its message, so nothing typed is
    // lost; the home button still leaves.
    return autosave();
}

ProjectConfigNotifier& ProjectDataForm::configHolder()
{
    if (!m_configHolder)
        m_configHolder = &m_container.get<ProjectConfigNotifier>();
    return *m_configHolder;
}

void ProjectDataForm::goHome()
{
    if (ui::Navigator* nav = ui::Navigator::of(this))
        nav->pushAndRemoveAll(ui::fadeThroughRoute(m_container.get<ProjectPages>().home));
}

} // namespace qd
