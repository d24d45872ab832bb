#pragma once

// The three actions of the project lists that change stored projects. Each
// answers true when the list has changed and should be reloaded. Delete and
// archive offer an undo in their message; the undo stays usable while the
// message is shown, also after the list was reloaded, and runs the given
// action after it succeeded (a failing undo is dropped silently).

#include "store/records/config_draft.h"

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace qd {

class AppContainer;

// Asks DeleteProjectDialog, then moves the project and its live rows to the
// recycle bin ("projectDeleted" with "undo": restores the project with the
// rows deleted with it, then onRestored).
QCoro::Task<bool> confirmDeleteProject(QWidget* screen, AppContainer& container, ConfigDraft draft,
                                       std::function<void()> onRestored);

// Archives the project ("configurationArchived" with "undo": the status the
// listed project had, then onUndone).
QCoro::Task<bool> archiveProjectWithUndo(QWidget* screen, AppContainer& container, ConfigDraft draft,
                                         std::function<void()> onUndone);

// Asks DuplicateProjectDialog, then copies the project, and its rows, zones
// and pricing when everything was asked for. A copy whose content could not
// be copied is removed again; the failure is reported and the list reloads.
QCoro::Task<bool> duplicateProject(QWidget* screen, AppContainer& container, ConfigDraft draft);

} // namespace qd
