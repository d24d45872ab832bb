#pragma once

// The document and exchange operations that the project screens start,
// implemented by the documents subsystem and registered in the container as
// ProjectDocuments. Each takes the calling screen and ends without a message
// when that screen is gone by the time it would show one.

#include "core/enums.h"
#include "store/records/config_draft.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace qd {

class AppContainer;

class ProjectDocuments {
public:
    virtual ~ProjectDocuments() = default;

    // Imports a project file (the one at path, or one the user picks);
    // answers true when a project was imported. Callers reload their lists
    // only then.
    virtual QCoro::Task<bool> openProjectFile(QWidget* screen, AppContainer& container,
                                              std::optional<QString> path) = 0;
    // Saves the project to a file the user picks. Changes no stored data.
    virtual QCoro::Task<> saveProjectFile(QWidget* screen, AppContainer& container,
                                          ConfigDraft project) = 0;
    // Asks for the attachments, then opens the e-mail dialog for the
    // project. Changes no stored data.
    virtual QCoro::Task<> sendProjectByEmail(QWidget* screen, AppContainer& container,
                                             ConfigDraft project) = 0;
    // The e-mail dialog for the open project with the given attachments.
    virtual QCoro::Task<> emailCurrentProject(QWidget* screen, AppContainer& container,
                                              EmailAttachmentType kind) = 0;
    // Shows the export preview; answers when it is closed.
    virtual QCoro::Task<> openExportPreview(QWidget* screen) = 0;
    // Writes the open project's quote PDF into the export folder.
    virtual QCoro::Task<> exportBillPdf(QWidget* screen, AppContainer& container) = 0;
};

} // namespace qd
