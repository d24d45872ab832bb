#pragma once

#include "core/app/app_title.h"

#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qd::platform {
class ProcessRunner;
}

namespace qd {

inline constexpr const char* kProjectFileExtension = ".qrdevis";
inline constexpr const char* kProgId = "QuorelDevis.Project";
inline constexpr const char* kFileTypeDescription = "Projet Quorel Devis";

// The project file named on the command line, taken once by the home screen.
std::optional<QString> pendingProjectFile();
// Answers the pending file and clears it.
std::optional<QString> takePendingProjectFile();
void setPendingProjectFile(std::optional<QString> path);

// Remembers the first argument that ends with ".qrdevis" (any letter case)
// and names an existing file, unchanged.
void findStartupProjectFile(const QStringList& arguments);

// The program path the registration writes and looks for: fully resolved,
// with the platform's own separators (backslashes on Windows, which the
// registry's open command needs and reg.exe's query answers).
QString registryProgramPath(const QString& applicationFilePath);
// The same for the running program.
QString runningProgramPath();

// Registers the project-file type for the current user unless the open
// command already names this program. Never fails towards its caller.
QCoro::Task<void> registerFileAssociation(platform::ProcessRunner& runner, QString executablePath,
                                          QString regProgram);

} // namespace qd
