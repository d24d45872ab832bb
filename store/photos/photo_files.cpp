/*
 * Decides whether a stored photo path may be deleted, and writes the upright, flattened JPEG copy
 * of a picture. Deletion compares canonical paths: the photo folder is resolved to a prefix, each
 * candidate is resolved too, and only an existing file under that prefix passes. When anything
 * cannot be resolved, the answer is an empty string, which means the file stays.
 */
#include "store/photos/photo_files.h"

#include "store/data_folder.h"
#include "store/photos/photo_files_native.h"
#include "store/photos/row_photos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace qd {

namespace {

// The canonical photo folder with a trailing "/", or '' when there is none.
QString photoFolderPrefix(const KnownFolders& folders)
{
    try {
        const QString folder =
            QFileInfo(QDir(resolveDataDirectory(folders)).filePath(QLatin1String(kRowPhotosFolderName)))
                .canonicalFilePath();
        // The trailing "/" keeps a sibling out: without it, "/data/row_photos_old/a.jpg" would
        // start with "/data/row_photos". A folder that does not exist has an empty canonical path.
        return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    } catch (const std::exception&) {
        return {};
    }
}

// The canonical path of an own photo file, or ''.
QString ownPhotoFile(const QString& folderPrefix, const QString& path)
{
    // An empty prefix must stop here, since every string starts with the empty string and any file
    // would pass the last test.
    if (folderPrefix.isEmpty() || path.isEmpty())
        return {};
    const QFileInfo info(QDir::fromNativeSeparators(path));
    // A relative path would depend on the working folder, and a link could
    // point at another photo's file or anywhere else.
    if (!info.isAbsolute() || info.isSymLink())
        return {};
    // Resolving first defeats "..": "/data/row_photos/../a.jpg" becomes "/data/a.jpg" and fails
    // the prefix test. Links among the parent folders are resolved here as well.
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

bool writePhotoJpeg(const QString& sourcePath, const QString& targetPath, int maxSide, int quality)
{
    QImageReader reader(sourcePath);
    // Must be set before read(), which applies the rotation; the size test below then sees the
    // upright width and height.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return false;
    // With maxSide 1600, a 4000 x 3000 picture becomes 1600 x 1200; one of 800 x 600 is left
    // alone, never enlarged.
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        // Painting has to end before the image it paints on is moved away.
        painter.end();
        image = std::move(flat);
    }
    return image.save(targetPath, "JPEG", quality);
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
