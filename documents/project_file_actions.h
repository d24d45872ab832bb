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

// Imports the project file at path, or one the user picks. True when a
// project was imported (callers reload their lists only then); false when
// cancelled, refused as not a project file, or failed.
QCoro::Task<bool> openProjectFile(QWidget* screen, AppContainer& container, std::optional<QString> path);

// Writes the project's file where the user chooses. Changes no stored data.
QCoro::Task<> saveProjectFile(QWidget* screen, AppContainer& container, ConfigDraft project);

} // namespace qd
