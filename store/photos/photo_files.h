#pragma once

// Which files the application may delete when a photo record goes. The path
// comes from the database, which another installation or a hand-made file
// may have written: only the data folder's own photo copies are ever
// deleted through it.

#include <QString>
#include <QStringList>

namespace qd {

class KnownFolders;

// True when the path names an existing file, not a symbolic link, whose
// canonical path (every "..", "." and link resolved) lies inside the
// "row_photos" folder of the current data folder. False also when the data
// folder cannot be found.
bool isOwnPhotoFile(const KnownFolders& folders, const QString& path);

// Writes a picked picture as the JPEG copy a row keeps: turned upright as
// its metadata says, scaled to fit maxSide x maxSide when larger, and laid
// on white, since JPEG keeps no transparency (transparent pixels would come
// out black). False when the source is no image or the file cannot be
// written.
bool writePhotoJpeg(const QString& sourcePath, const QString& targetPath, int maxSide, int quality);

// Deletes each path that isOwnPhotoFile accepts; every other path, a
// missing file and a failed deletion are passed over silently.
void removeOwnPhotoFiles(const KnownFolders& folders, const QStringList& paths);

} // namespace qd
