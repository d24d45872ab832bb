#include "projects/project_actions.h"

#include "core/app_container.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "projects/project_dialogs.h"
#include "store/drafts/config_draft_service.h"
#include "store/interfaces/project_file_repository.h"
#include "store/project/user_scope.h"
#include "store/recycle_bin/recycle_bin_repository.h"

#include <QDebug>
#include <QPointer>

namespace qd {

namespace {
// Runs one store call of an action; a failure is reported on the screen
// (while it exists) and answers none.
template <typename Call>
auto reportingFailure(const QPointer<QWidget>& screen, const Translations& t, Call call)
    -> std::optional<decltype(call())>
{
    try {
        return call();
    } catch (...) {
        ui::reportSaveError(screen, t, std::current_exception());
        return std::nullopt;
    }
}

// A message with an "undo" whose failure is dropped; after a successful
// undo the list's own follow-up runs.
void showUndoMessage(const QPointer<QWidget>& screen, const Translations& t, const QString& text,
                     std::function<void()> undo, std::function<void()> afterUndo)
{
    ui::SnackOptions options;
    options.action = ui::SnackAction{t.tr(QStringLiteral("undo")), [undo, afterUndo] {
                                         if (!guarded(undo, [](std::exception_ptr) {}))
                                             return;
                                         if (afterUndo)
                                             guarded(afterUndo);
                                     }};
    ui::showSnackMessage(screen, text, options);
}

// Removes a copy whose content could not be copied: to the bin, then out
// of it for good. A failure here leaves the copy where it got to.
void discardCopy(AppContainer& container, ConfigDraftService& service, const QString& copyId)
{
    try {
        service.deleteDraft(copyId);
        userScoped<RecycleBinRepository>(container)->purgeProjects({copyId});
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[save] the incomplete copy %1 stays: %2")
                                  .arg(copyId, QString::fromUtf8(e.what()));
    }
}
} // namespace

QCoro::Task<bool> confirmDeleteProject(QWidget* screen, AppContainer& container, ConfigDraft draft,
                                       std::function<void()> onRestored)
{
    QPointer<QWidget> self = screen;
    if (!self)
        co_return false;
    const Translations t = container.get<TranslationsProvider>().state();
    const std::optional<bool> answer = co_await DeleteProjectDialog::ask(screen, t);
    if (answer != true)
        co_return false;
    const std::shared_ptr<ConfigDraftService> service = userScoped<ConfigDraftService>(container);
    const std::optional<bool> deleted =
        reportingFailure(self, t, [&] { return service->deleteDraft(draft.draftId); });
    if (!deleted)
        co_return false;
    // A project that was no longer there: the list is stale, but nothing
    // went to the bin, so there is nothing to announce or undo.
    if (!self || !*deleted)
        co_return true;
    const std::shared_ptr<RecycleBinRepository> bin = userScoped<RecycleBinRepository>(container);
    const QString id = draft.draftId;
    showUndoMessage(self, t, t.tr(QStringLiteral("projectDeleted")), [bin, id] { bin->restoreProject(id); },
                    std::move(onRestored));
    co_return true;
}

QCoro::Task<bool> archiveProjectWithUndo(QWidget* screen, AppContainer& container, ConfigDraft draft,
                                         std::function<void()> onUndone)
{
    QPointer<QWidget> self = screen;
    const Translations t = container.get<TranslationsProvider>().state();
    const std::shared_ptr<ConfigDraftService> service = userScoped<ConfigDraftService>(container);
    const std::optional<bool> archived =
        reportingFailure(self, t, [&] { return service->archiveDraft(draft.draftId); });
    if (!archived)
        co_return false;
    // Not found: nothing was archived, so no success message.
    if (!self || !*archived)
        co_return true;
    const QString id = draft.draftId;
    const ConfigStatus previous = draft.status;
    showUndoMessage(self, t, t.tr(QStringLiteral("configurationArchived")),
                    [service, id, previous] { service->setDraftStatus(id, previous); }, std::move(onUndone));
    co_return true;
}

QCoro::Task<bool> duplicateProject(QWidget* screen, AppContainer& container, ConfigDraft draft)
{
    QPointer<QWidget> self = screen;
    if (!self)
        co_return false;
    const Translations t = container.get<TranslationsProvider>().state();
    const std::optional<bool> everything = co_await DuplicateProjectDialog::ask(screen, t);
    if (!everything || !self)
        co_return false;
    const std::shared_ptr<ConfigDraftService> service = userScoped<ConfigDraftService>(container);
    const std::optional<ConfigDraft> copy =
        reportingFailure(self, t, [&] { return service->duplicateDraft(draft.draftId); });
    if (!copy)
        co_return false;
    if (*everything) {
        try {
            userScoped<ProjectFileRepository>(container)->copyProjectContent(draft.draftId, copy->draftId);
        } catch (...) {
            // No copy without its content: it goes again, and the list
            // reloads so that it shows what is stored.
            const std::exception_ptr failure = std::current_exception();
            discardCopy(container, *service, copy->draftId);
            ui::reportSaveError(self, t, failure);
            co_return true;
        }
    }
    if (self)
        ui::showSnackMessage(self, t.tr(QStringLiteral("projectDuplicated")));
    co_return true;
}

} // namespace qd
