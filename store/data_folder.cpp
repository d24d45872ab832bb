#include "store/data_folder.h"

#include "core/platform/known_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qd {

namespace {

// Left beside a moved data file when its Documents copy could not be deleted
// right after the move; it tells a later call that the data-folder copy is
// the moved one, not a new file made after a failed move.
const QLatin1String kMovedMarkerSuffix(".migrated");
const QLatin1String kTemporarySuffix(".migrating");

bool fileExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString normalisedFolder(const QString& path)
{
    QString p = QDir::fromNativeSeparators(path);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p = QDir::cleanPath(QDir().absoluteFilePath(p));
    QString lowered;
    lowered.reserve(p.size());
    for (QChar c : std::as_const(p))
        lowered.append(c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c);
    return lowered;
}

void moveFromDocuments(const QString& oldPath, const QString& newPath)
{
    if (!fileExists(oldPath))
        return;
    const QString marker = newPath + kMovedMarkerSuffix;
    bool movedNow = false;
    if (!fileExists(newPath)) {
        // A temporary copy left by an interrupted move: start again.
        const QString temporary = newPath + kTemporarySuffix;
        if (QFileInfo::exists(temporary))
            QFile::remove(temporary);
        if (!QFile::copy(oldPath, temporary))
            return;
        if (!QFile::rename(temporary, newPath))
            return;
        movedNow = true;
    }
    if (!fileExists(newPath))
        return;
    if (movedNow) {
        if (!QFile::remove(oldPath)) {
            QFile markerFile(marker);
            if (markerFile.open(QIODevice::WriteOnly))
                markerFile.close();
        }
    } else if (fileExists(marker)) {
        if (QFile::remove(oldPath))
            QFile::remove(marker);
    }
}

} // namespace

bool isSameFolder(const QString& a, const QString& b)
{
    return normalisedFolder(a) == normalisedFolder(b);
}

QString resolveDataDirectory(const KnownFolders& folders)
{
    // Asked first on every call, even when the data folder is used instead.
    const QString documents = folders.documents();
    const QString appData = folders.roamingAppData();
    if (appData.isEmpty())
        return documents;
    const QString preferred = QDir(QDir::fromNativeSeparators(appData))
                                  .filePath(QStringLiteral("Quorel Software/Data"));
    if (QFileInfo(preferred).isDir() || QDir().mkpath(preferred))
        return preferred;
    return documents;
}

QString resolveDataFilePath(const KnownFolders& folders, const QString& name)
{
    const QString dataFolder = resolveDataDirectory(folders);
    const QString newPath = QDir(dataFolder).filePath(name);
    const QString documents = folders.documents();
    if (isSameFolder(dataFolder, documents))
        return newPath;
    try {
        moveFromDocuments(QDir(documents).filePath(name), newPath);
    } catch (...) {
        // The move is best effort; the old copy stays where it was.
    }
    return newPath;
}

} // namespace qd
