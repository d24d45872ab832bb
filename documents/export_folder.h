#pragma once

// Where exported documents land, and opening a written file with the
// system's program for its type.

#include <QByteArray>
#include <QString>

namespace qd {

class KnownFolders;

// The probe written and deleted by canWriteToFolder.
inline constexpr char kExportProbeFileName[] = ".tessaro_write_test";

// Writes "ok" into the probe file inside the folder, flushed, then deletes
// it; true when both succeed, false on any error (a missing folder included).
bool canWriteToFolder(const QString& folder);

// The first of Documents, Downloads (skipped when the system has none) and
// the data folder that accepts a file; the data folder when none does (the
// caller's own write then reports the failure). A Documents folder the
// system cannot name raises KnownFolderError.
QString chooseExportFolder(const KnownFolders& folders);

// Writes the bytes at the path, replacing a file of that name: beside it
// first and renamed over it once complete and flushed, so no half-written
// file is ever left. Throws std::runtime_error with the system's reason.
void writeFileReplacing(const QString& path, const QByteArray& bytes);

// Opens the file with the program the system associates with its type,
// through the OS call (no command interpreter). Never fails or reports.
void openFileWithShell(const QString& path);

} // namespace qd
