/*
 * Connects the screens to the project file, e-mail, preview and bill PDF operations. Most entry
 * points forward to free functions of the same name; the e-mail ones do more. They gather a
 * QuotePdfInput, either from the store for a given draft or from the open project, stop with a
 * message when it has no rows, and pass it to one shared routine that runs the dialog and reports
 * the outcome. Since each co_await may outlast the screen, the e-mail paths hold it through a
 * QPointer.
 */
#include "documents/project_documents_service.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "documents/email_dialog.h"
#include "documents/email_handoff.h"
#include "documents/export_folder.h"
#include "documents/export_preview.h"
#include "documents/project_file_actions.h"
#include "documents/quote_pdf.h"
#include "pricing/pricing_totals.h"
#include "projects/project_dialogs.h"
#include "store/photos/signatures.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/project/project_config_notifier.h"
#include "store/pricing/project_pricing_repository.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_use_cases.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

namespace qd {

QCoro::Task<bool> DocumentsService::openProjectFile(QWidget* screen, AppContainer& container,
                                                    std::optional<QString> path)
{
    // The qd:: prefix is essential: unqualified, the name would find this member, which takes the
    // same arguments, and it would call itself without end. The same holds for the other
    // forwarding methods.
    co_return co_await qd::openProjectFile(screen, container, std::move(path));
}

QCoro::Task<> DocumentsService::saveProjectFile(QWidget* screen, AppContainer& container, ConfigDraft project)
{
    co_await qd::saveProjectFile(screen, container, std::move(project));
}

namespace {

// The hand-off, its outcome kept for the message that follows the dialog.
QCoro::Task<MailHandoffMode> recordedHandOff(MailHandoff* handoff, std::shared_ptr<MailHandoffOutcome> outcome,
                                             QString to, QString subject, QString body, QStringList paths)
{
    *outcome = co_await handoff->handOffEmail(std::move(to), std::move(subject), std::move(body), std::move(paths));
    // The dialog gets just the mode; the full outcome, stored before this line, reaches
    // emailProject through the shared pointer.
    co_return outcome->mode;
}

// Opens the e-mail dialog and, once the message was handed over, tells the
// user where it went (8 s), or what did not open and where the files are.
QCoro::Task<> emailProject(QPointer<QWidget> screen, AppContainer& container, EmailAttachmentType kind,
                           QuotePdfInput input)
{
    // Signatures go only with the other attachment kinds; both are dropped before the dialog sees
    // the input.
    if (kind == EmailAttachmentType::excel) {
        input.clientSignature.reset();
        input.technicianSignature.reset();
    }
    // Copied first, because input is moved into the dialog call and the translations are needed
    // again for the closing message.
    const Translations t = input.translations;
    AppContainer* c = &container;
    MailHandoff* handoff = &container.get<MailHandoff>();
    // Shared between this coroutine and the hand-off callback, so it stays valid for whichever of
    // them finishes last.
    auto outcome = std::make_shared<MailHandoffOutcome>();
    // The outbox folder is ensured only when the dialog calls the first callback, so opening the
    // dialog does not create it by itself. The second callback does the hand-off and records its
    // outcome.
    const std::optional<MailHandoffMode> mode = co_await showEmailDialog(
        screen, kind, std::move(input), [c] { return ensureOutboxFolder(c->get<KnownFolders>()); },
        [handoff, outcome](QString to, QString subject, QString body, QStringList paths) {
            return recordedHandOff(handoff, outcome, std::move(to), std::move(subject), std::move(body),
                                   std::move(paths));
        });
    // No mode means nothing was handed over, so there is nothing to report; a screen destroyed
    // meanwhile has nowhere to show it.
    if (!mode || !screen)
        co_return;
    ui::SnackOptions options;
    options.durationMs = 8000;
    // Red marks the case where the user still has to act, as no mail program opened.
    if (!outcome->mailProgramOpened)
        options.background = QColor::fromRgba(ui::kErrorRed);
    ui::showSnackMessage(screen, emailOutcomeMessage(t, *outcome), options);
}

} // namespace

// Works on any draft by its id, reading rows, pricing and signatures from the store instead of the
// open project's state. The attachment kind is asked first, so a cancelled question costs no
// loading.
QCoro::Task<> DocumentsService::sendProjectByEmail(QWidget* screen, AppContainer& container, ConfigDraft project)
{
    QPointer<QWidget> self = screen;
    const Translations t = container.get<TranslationsProvider>().state();
    try {
        const std::optional<EmailAttachmentType> kind = co_await askEmailAttachmentKind(screen, t);
        // Checks self rather than the raw screen pointer, which may dangle once the question has
        // been awaited.
        if (!kind || !self)
            co_return;
        QuotePdfInput in;
        // Accounting rows are left out, so a project holding nothing else counts as empty and ends
        // with the message below.
        for (const ComputationRow& row : container.get<LoadComputationRows>().call(project.draftId))
            if (!row.isAccounting)
                in.rows << row;
        if (in.rows.isEmpty()) {
            ui::showSnackMessage(self, t.tr(QStringLiteral("noDataToExport")));
            co_return;
        }
        const ProjectPricing pricing = container.get<LoadProjectPricing>().call(project.draftId);
        in.marginPercent = pricing.marginPercent;
        in.tax2Percent = pricing.tax2Percent;
        const KnownFolders& folders = container.get<KnownFolders>();
        in.clientSignature = readSignatureImage(folders, project.draftId, SignatureRole::client);
        in.technicianSignature = readSignatureImage(folders, project.draftId, SignatureRole::technician);
        in.config = ProjectConfig::fromDraft(project);
        in.translations = t;
        in.now = container.get<Clock>().now();
        // Awaited inside the try, so a failure during the dialog or hand-off is also caught here
        // and reported, not just one from loading.
        co_await emailProject(self, container, *kind, std::move(in));
    } catch (...) {
        ui::reportSaveError(self, t, std::current_exception());
    }
}

// The counterpart for the open project: the kind is already chosen by the caller, and the input
// comes ready from openProjectQuoteInput.
QCoro::Task<> DocumentsService::emailCurrentProject(QWidget* screen, AppContainer& container,
                                                    EmailAttachmentType kind)
{
    QPointer<QWidget> self = screen;
    QuotePdfInput in = openProjectQuoteInput(container);
    if (in.rows.isEmpty()) {
        ui::showSnackMessage(self, in.translations.tr(QStringLiteral("noDataToExport")));
        co_return;
    }
    // Kept for the catch block, since in is moved from by the time an error can be reported.
    const Translations t = in.translations;
    try {
        co_await emailProject(self, container, kind, std::move(in));
    } catch (...) {
        ui::reportSaveError(self, t, std::current_exception());
    }
}

QCoro::Task<> DocumentsService::openExportPreview(QWidget* screen)
{
    co_await qd::openExportPreview(screen, m_container);
}

QCoro::Task<> DocumentsService::exportBillPdf(QWidget* screen, AppContainer& container)
{
    const QuotePdfInput in = openProjectQuoteInput(container);
    // The folder is chosen once the document is made, maybe after the
    // container has gone: from a copy of the folders.
    auto done = qd::exportBillPdf(QPointer<QWidget>(screen), in,
                                  [folders = copyKnownFolders(container.get<KnownFolders>())] {
                                      // Runs on the captured copy, never on the container
                                      // reference, which may no longer be valid by then.
                                      return chooseExportFolder(*folders);
                                  });
    co_await done;
}

// Registers the mail hand-off along with the service, because emailProject looks it up in the same
// container.
void registerProjectDocuments(AppContainer& container)
{
    container.registerFactory<ProjectDocuments>([](AppContainer& c) { return std::make_unique<DocumentsService>(c); });
    registerMailHandoff(container);
}

} // namespace qd
