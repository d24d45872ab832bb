/*
 * Carries out the workspace's actions on the open project: completing, archiving, e-mailing,
 * saving, exporting, signing and opening the measurement book. Completing and archiving share one
 * path, closeProject, and differ only in their texts and their write step, which signals failure
 * by throwing. The document actions go through a ProjectDocuments service that the container may
 * lack, in which case the user is told so. Since a screen can disappear while a dialog is open,
 * closeProject checks it again after the wait.
 */
#include "projects/workspace_actions.h"

#include "core/app_container.h"
#include "core/translations.h"
#include "core/ui/navigator.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "projects/project_dialogs.h"
#include "projects/project_pages.h"
#include "projects/signature_capture.h"
#include "projects/workspace_state.h"
#include "store/app_database.h"
#include "store/current_project.h"
#include "store/drafts/config_draft_service.h"
#include "store/interfaces/project_documents.h"
#include "store/project/user_scope.h"
#include "store/sqlite/database.h"

#include <QPointer>

namespace qd {

namespace {

// Asked for again after a wait instead of keeping the reference across it.
const Translations& translations(AppContainer& container) { return container.get<TranslationsProvider>().state(); }

// The failure of a project that is no longer there: nothing was written,
// so it must not read as a success.
std::runtime_error projectNotFound() { return std::runtime_error("Project not found"); }

// The message comes first, while the screen still has its place in the window; the navigation then
// removes the pages. Without a navigator only the message appears.
void returnHome(QWidget* screen, AppContainer& container, const QString& message)
{
    ui::showSnackMessage(screen, message);
    if (ui::Navigator* nav = ui::Navigator::of(screen))
        nav->pushAndRemoveAll(ui::fadeThroughRoute(container.get<ProjectPages>().home));
}

QCoro::Task<bool> confirmed(QWidget* screen, AppContainer& container, const char* title, const char* text,
                            const char* confirm)
{
    // The three text arguments are translation keys, looked up before the dialog opens.
    const Translations& t = translations(container);
    ConfirmDialogSpec spec{t.tr(QString::fromLatin1(title)), t.tr(QString::fromLatin1(text)),
                           t.tr(QStringLiteral("cancel")), t.tr(QString::fromLatin1(confirm)), std::nullopt, false};
    const std::optional<bool> answer = co_await ConfirmDialog::ask(screen, spec);
    // A dialog closed without an answer gives an empty optional, which is not equal to true and so
    // counts as a refusal.
    co_return answer == true;
}

// Reads the project from the store by the current id and throws when it is missing, so a caller
// never goes on to write without a draft.
ConfigDraft loadOpenProject(AppContainer& container)
{
    const QString id = container.get<CurrentProjectIdProvider>().value();
    const std::optional<ConfigDraft> draft = userScoped<ConfigDraftService>(container)->loadDraft(id);
    if (!draft)
        throw projectNotFound();
    return *draft;
}

// Null when the container has no such service; callers must test the pointer and then use
// reportNotAvailable.
ProjectDocuments* documents(AppContainer& container)
{
    return container.canProvide<ProjectDocuments>() ? &container.get<ProjectDocuments>() : nullptr;
}

} // namespace

void reportNotAvailable(QWidget* screen, AppContainer& container, const QString& what)
{
    // The text is built from the given name: "E-mail" becomes "E-mail is not available".
    ui::reportSaveError(screen, translations(container), what + QStringLiteral(" is not available"));
}

namespace {
// The toolbar's two ways out: ask, write the open project, then go home
// with the message; a failure is reported and the page stays.
QCoro::Task<bool> closeProject(QWidget* screen, AppContainer& container, const char* title, const char* text,
                               const char* confirm, std::function<void(const ConfigDraft&)> write,
                               const char* message)
{
    QPointer<QWidget> self = screen;
    // Nothing has been written at this point, so a refusal or a vanished screen simply ends the
    // action.
    if (!(co_await confirmed(screen, container, title, text, confirm)) || !self)
        co_return false;
    try {
        // Loaded only after the confirmation, so the write step decides on the status stored now
        // and not on the one from before the dialog. Both the load and the write report failure
        // through the catch below.
        write(loadOpenProject(container));
    } catch (...) {
        ui::reportSaveError(self, translations(container), std::current_exception());
        co_return false;
    }
    // The write has succeeded by now; without a screen only the message and the way home are
    // skipped, and the result stays true.
    if (self)
        returnHome(self, container, translations(container).tr(QString::fromLatin1(message)));
    co_return true;
}
} // namespace

QCoro::Task<bool> completeFromWorkspace(QWidget* screen, AppContainer& container)
{
    // This function is no coroutine itself. The lambda moves into closeProject's by-value
    // parameter and so survives the wait; the container is captured by reference and must outlive
    // the task.
    return closeProject(
        screen, container, "completeProject", "completeProjectConfirm", "completeProject",
        [&container](const ConfigDraft& draft) {
            // A project already completed or archived is not written again, yet still ends with
            // the success message. Otherwise a false from completeDraft means that the project is
            // gone.
            if (draft.status != ConfigStatus::completed && draft.status != ConfigStatus::archived
                && !userScoped<ConfigDraftService>(container)->completeDraft(draft))
                throw projectNotFound();
        },
        "projectCompleted");
}

QCoro::Task<bool> archiveFromWorkspace(QWidget* screen, AppContainer& container)
{
    return closeProject(
        screen, container, "archiveConfirmTitle", "archiveConfirmContent", "archiveAction",
        [&container](const ConfigDraft& draft) {
            const std::shared_ptr<ConfigDraftService> service = userScoped<ConfigDraftService>(container);
            // A pending project gets its completion time, but never stays
            // completed when its archiving fails.
            sql::Transaction transaction(container.get<AppDatabase>().database());
            // A pending project is completed and then archived; with another status only the
            // archiving runs.
            if (draft.status == ConfigStatus::pending && !service->completeDraft(draft))
                throw projectNotFound();
            // Throwing here leaves the block before the commit, which gives up the completion
            // above as well.
            if (!service->archiveDraft(draft.draftId))
                throw projectNotFound();
            transaction.commit();
        },
        "configurationArchived");
}

// Dispatches on the menu entry's key; an unknown key does nothing.
QCoro::Task<> onWorkspaceMenuAction(QWidget* screen, AppContainer& container, QString key)
{
    QPointer<QWidget> self = screen;
    static const QHash<QString, EmailAttachmentType> emailKinds{
        {QStringLiteral("email_pdf"), EmailAttachmentType::pdf},
        {QStringLiteral("email_excel"), EmailAttachmentType::excel},
        {QStringLiteral("email_both"), EmailAttachmentType::both},
    };
    // The three e-mail entries share one call and differ only in the attachment type from the
    // table.
    if (emailKinds.contains(key)) {
        if (ProjectDocuments* docs = documents(container))
            co_await docs->emailCurrentProject(screen, container, emailKinds.value(key));
        else
            reportNotAvailable(screen, container, QStringLiteral("E-mail"));
    } else if (key == QLatin1String("sig_technician")) {
        co_await captureSignature(screen, container, SignatureRole::technician);
    } else if (key == QLatin1String("sig_client")) {
        co_await captureSignature(screen, container, SignatureRole::client);
    } else if (key == QLatin1String("save_file")) {
        std::optional<ConfigDraft> draft;
        try {
            draft = userScoped<ConfigDraftService>(container)->loadDraft(
                container.get<CurrentProjectIdProvider>().value());
        } catch (...) {
            ui::reportSaveError(self, translations(container), std::current_exception());
            co_return;
        }
        // With no stored project the action ends here without a message.
        if (!draft || !self)
            co_return;
        // The draft lives in this coroutine's frame, so it stays valid until the awaited save has
        // ended.
        if (ProjectDocuments* docs = documents(container))
            co_await docs->saveProjectFile(screen, container, *draft);
        else
            reportNotAvailable(screen, container, QStringLiteral("Project file"));
    }
}

QCoro::Task<> openWorkspaceExportPreview(QWidget* screen, AppContainer& container)
{
    if (ProjectDocuments* docs = documents(container))
        co_await docs->openExportPreview(screen);
    else
        reportNotAvailable(screen, container, QStringLiteral("Export preview"));
}

void openMeasurementBook(QWidget* context, AppContainer& container)
{
    // The width of the whole window decides, not that of the given widget. From the limit upward
    // the book is toggled as a module; below it a page is opened, and a false answer from the
    // builder is reported as not available.
    if (context->window()->width() >= kMeasurementBookPanelFromWidth)
        moduleSelection(container).toggle(ModuleType::libretto);
    else if (!workspaceSectionBuilders(container).openMeasurementBookPage(container, context))
        reportNotAvailable(context, container, QStringLiteral("Measurement book"));
}

QCoro::Task<> exportWorkspaceBillPdf(QWidget* screen, AppContainer& container)
{
    // The task is awaited here, so the caller's wait lasts until the export has ended.
    if (ProjectDocuments* docs = documents(container))
        co_await docs->exportBillPdf(screen, container);
    else
        reportNotAvailable(screen, container, QStringLiteral("PDF export"));
}

} // namespace qd
