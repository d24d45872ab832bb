#pragma once

// The workspace's actions that change or send the open project: the
// toolbar's complete and archive, and the header menu's entries. Each ends
// without a message or navigation when the screen is gone after a wait.

#include "core/enums.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace qd {

class AppContainer;

// Asks, then completes the open project (unless it is completed or
// archived already) and returns home with "projectCompleted". A failure, or
// a project that is no longer there, is reported and the screen stays.
QCoro::Task<bool> completeFromWorkspace(QWidget* screen, AppContainer& container);

// Asks, then archives the open project (a pending one is completed first,
// in the same transaction) and returns home with "configurationArchived". A
// failure, or a project that is no longer there, is reported and the screen
// stays with the project unchanged.
QCoro::Task<bool> archiveFromWorkspace(QWidget* screen, AppContainer& container);

// The header menu's dispatcher: "email_pdf", "email_excel", "email_both",
// "sig_technician", "sig_client", "save_file"; other keys do nothing.
QCoro::Task<> onWorkspaceMenuAction(QWidget* screen, AppContainer& container, QString key);

// The document actions of the toolbar; each reports that it is not
// available while the documents subsystem is not registered.
QCoro::Task<> openWorkspaceExportPreview(QWidget* screen, AppContainer& container);
QCoro::Task<> exportWorkspaceBillPdf(QWidget* screen, AppContainer& container);

// The measurement book: from a window 900 px wide it toggles the
// workspace's module panel on it, narrower it is pushed as a page.
inline constexpr int kMeasurementBookPanelFromWidth = 900;
void openMeasurementBook(QWidget* context, AppContainer& container);

// Reports an action whose subsystem is not there ("errorOccurred").
void reportNotAvailable(QWidget* screen, AppContainer& container, const QString& what);

} // namespace qd
