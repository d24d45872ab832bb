#pragma once

// The document operations the project screens start: the project file, the
// quote PDF, the export preview and sending by e-mail.

#include "store/interfaces/project_documents.h"

namespace qd {

class DocumentsService final : public ProjectDocuments {
public:
    explicit DocumentsService(AppContainer& container) : m_container(container) {}

    QCoro::Task<bool> openProjectFile(QWidget* screen, AppContainer& container,
                                      std::optional<QString> path) override;
    QCoro::Task<> saveProjectFile(QWidget* screen, AppContainer& container, ConfigDraft project) override;
    QCoro::Task<> sendProjectByEmail(QWidget* screen, AppContainer& container, ConfigDraft project) override;
    QCoro::Task<> emailCurrentProject(QWidget* screen, AppContainer& container, EmailAttachmentType kind) override;
    QCoro::Task<> openExportPreview(QWidget* screen) override;
    QCoro::Task<> exportBillPdf(QWidget* screen, AppContainer& container) override;

private:
    AppContainer& m_container;
};

// Registers DocumentsService as the container's ProjectDocuments, and the
// mail hand-off it sends through.
void registerProjectDocuments(AppContainer& container);

} // namespace qd
