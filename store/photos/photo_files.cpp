#include "store/photos/photo_files.h"

#include "store/data_folder.h"
#include "store/photos/photo_files_native.h"
#include "store/photos/row_photos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qd {

namespace {

// The canonical photo folder with a trailing "/", or '' when there is none.
QString photoFolderPrefix(const KnownFolders& folders)
{
    try {
        const QString folder =
            QFileInfo(QDir(resolveDataDirectory(folders)).filePath(QLatin1String(kRowPhotosFolderName)))
                .canonicalFilePath();
        return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    } catch (const std::exception&) {
        return {};
    }
}

// The canonical path of an own photo file, or ''.
QString ownPhotoFile(const QString& folderPrefix, const QString& path)
{
    if (folderPrefix.isEmpty() || path.isEmpty())
        return {};
    const QFileInfo info(QDir::fromNativeSeparators(path));
    // A relative path would depend on the working folder, and a link could
    // point at another photo's file or anywhere else.
    if (!info.isAbsolute() || info.isSymLink())
        return {};
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return {};
    const Qt::CaseSensitivity pathCase = photoPathsIgnoreCase() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return canonical.startsWith(folderPrefix, pathCase) ? canonical : QString();
}

} // namespace

bool isOwnPhotoFile(const KnownFolders& folders, const QString& path)
{
    return !ownPhotoFile(photoFolderPrefix(folders), path).isEmpty();
}

void removeOwnPhotoFiles(const KnownFolders& folders, const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const QString prefix = photoFolderPrefix(folders);
    for (const QString& path : paths) {
        const QString file = ownPhotoFile(prefix, path);
        if (!file.isEmpty())
            QFile::remove(file);
    }
}

} // namespace qd
