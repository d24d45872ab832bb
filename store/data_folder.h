#pragma once

#include <QString>

namespace qd {

class KnownFolders;

// Where the application keeps its own files: APPDATA/"Quorel Software"/"Data",
// or the Documents folder when there is no application-data folder or it
// cannot be created. Nothing is cached: every call asks the folders again.

// The data folder, created with its parents when missing. Throws
// KnownFolderError when the OS cannot give the Documents folder; every other
// failure falls back to Documents silently.
QString resolveDataDirectory(const KnownFolders& folders);

// The full path of a bare file name in the data folder; the file need not
// exist. Once, it moves a copy left in Documents by older versions into the
// data folder (copy to "<path>.migrating", synced to disk, then rename). A
// database with a journal left beside it by an interrupted writer is opened
// and closed once first, so that SQLite rolls the journal back; when that
// fails, nothing is moved. The Documents copy is deleted only after a move
// that this or an earlier call completed, so a failed move never loses it.
// Move failures are swallowed; the path is returned regardless.
QString resolveDataFilePath(const KnownFolders& folders, const QString& name);

// Whether another running instance of the application uses the data folder.
enum class DataFolderUse { alone, shared };

// Marks the data folder as used by this process until the process ends (a
// lock file of its own in the folder's "instances" folder), then answers
// whether any other running instance marks it too. The files of instances
// that no longer run (killed, crashed, cut off with a torn mark or under
// another computer name) are removed on the way. Work that an
// instance left half done may be finished only when this answers alone: to
// a start, a running instance's work looks just like a killed one's. A
// folder that cannot be marked answers shared.
DataFolderUse markDataFolderInUse(const KnownFolders& folders);

// Compares two folders the way Windows does: relative paths made absolute,
// "/" and "\" alike, ASCII letters without case.
bool isSameFolder(const QString& a, const QString& b);

} // namespace qd
