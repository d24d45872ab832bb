#include "documents/project_documents_service.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "core/translations.h"
#include "documents/export_folder.h"
#include "documents/export_preview.h"
#include "documents/project_file_actions.h"
#include "documents/quote_pdf.h"
#include "pricing/pricing_totals.h"
#include "projects/workspace_actions.h"
#include "store/photos/signatures.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

namespace qd {

QCoro::Task<bool> DocumentsService::openProjectFile(QWidget* screen, AppContainer& container,
                                                    std::optional<QString> path)
{
    co_return co_await qd::openProjectFile(screen, container, std::move(path));
}

QCoro::Task<> DocumentsService::saveProjectFile(QWidget* screen, AppContainer& container, ConfigDraft project)
{
    co_await qd::saveProjectFile(screen, container, std::move(project));
}

QCoro::Task<> DocumentsService::sendProjectByEmail(QWidget* screen, AppContainer& container, ConfigDraft)
{
    reportNotAvailable(screen, container, QStringLiteral("E-mail"));
    co_return;
}

QCoro::Task<> DocumentsService::emailCurrentProject(QWidget* screen, AppContainer& container, EmailAttachmentType)
{
    reportNotAvailable(screen, container, QStringLiteral("E-mail"));
    co_return;
}

QCoro::Task<> DocumentsService::openExportPreview(QWidget* screen)
{
    co_await qd::openExportPreview(screen, m_container);
}

QCoro::Task<> DocumentsService::exportBillPdf(QWidget* screen, AppContainer& container)
{
    const QuotePdfInput in = openProjectQuoteInput(container);
    AppContainer* c = &container;
    auto done = qd::exportBillPdf(QPointer<QWidget>(screen), in,
                                  [c] { return chooseExportFolder(c->get<KnownFolders>()); });
    co_await done;
}

void registerProjectDocuments(AppContainer& container)
{
    container.registerFactory<ProjectDocuments>([](AppContainer& c) { return std::make_unique<DocumentsService>(c); });
}

} // namespace qd
