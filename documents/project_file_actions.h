#pragma once

// The screen side of the project file: saving a project to a file the user
// picks and opening a file as a new project. Messages are shown only while
// the calling screen exists; the stored data never depends on it.

#include "store/records/config_draft.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace qd {

class AppContainer;
struct ProjectFileSnapshot;

// Imports the project file at path, or one the user picks. True when a
// project was imported (callers reload their lists only then), reported as
// an error when its signatures could not be kept; false when cancelled,
// refused as not a project file, or failed.
QCoro::Task<bool> openProjectFile(QWidget* screen, AppContainer& container, std::optional<QString> path);

// Writes the project's file where the user chooses. Changes no stored data.
QCoro::Task<> saveProjectFile(QWidget* screen, AppContainer& container, ConfigDraft project);

// The file of a project read for it, written at path in place of what was
// there only once whole. Throws StorageException when it cannot be written.
// Touches no database: a save runs it on a worker.
void writeProjectFile(const QString& path, const ProjectFileSnapshot& snapshot);

} // namespace qd
