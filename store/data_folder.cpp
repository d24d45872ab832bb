#include "store/data_folder.h"

#include "core/platform/known_folders.h"
#include "store/sqlite/database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QUuid>

#include <map>
#include <memory>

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

// A database whose writer stopped in the middle of a transaction has a
// "-journal" (or "-wal") beside it, and the file alone may hold half of that
// transaction. One connection that reads the file settles it: SQLite rolls
// the journal back (or checkpoints the log) and removes it on close. False
// when that did not happen; the file must then not be moved alone.
bool settleDatabase(const QString& path)
{
    const QString journal = path + QLatin1String("-journal");
    const QString log = path + QLatin1String("-wal");
    if (!QFileInfo::exists(journal) && !QFileInfo::exists(log))
        return true;
    try {
        std::unique_ptr<sql::Database> db = sql::Database::open(path);
        db->queryValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        db->close();
    } catch (const std::exception&) {
        return false;
    }
    return !QFileInfo::exists(journal) && !QFileInfo::exists(log);
}

// Copies the file and has the copy on disk (not only in the OS's cache)
// before answering true, so that a crash after the rename that follows
// cannot leave a torn copy while the original is already gone.
bool copyToDisk(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            break;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        target.cancelWriting();
        target.commit();
        return false;
    }
    // QSaveFile flushes and syncs the data before it renames it into place.
    return target.commit() && QFileInfo(to).size() == source.size();
}

void moveFromDocuments(const QString& oldPath, const QString& newPath)
{
    if (!fileExists(oldPath))
        return;
    const QString marker = newPath + kMovedMarkerSuffix;
    bool movedNow = false;
    if (!fileExists(newPath)) {
        if (!settleDatabase(oldPath))
            return;
        // A temporary copy left by an interrupted move: start again.
        const QString temporary = newPath + kTemporarySuffix;
        if (QFileInfo::exists(temporary))
            QFile::remove(temporary);
        if (!copyToDisk(oldPath, temporary)) {
            QFile::remove(temporary);
            return;
        }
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

// How long a mark may be seen without what names its holder: the holder
// writes it right after creating the file.
constexpr qint64 kMarkWritingSecs = 60;

// Whether the mark at path belongs to a running instance; a dead one's is
// removed. Taken only when its holder no longer runs (unlocking removes it).
// A mark that names no holder (torn by a power cut) or another computer's
// name (the computer was renamed) is never taken that way: once it is old
// enough to have been written whole, it is removed when nothing holds the
// file open and locked, as a running holder does.
bool isLiveMark(const QString& path)
{
    QLockFile other(path);
    other.setStaleLockTime(0);
    if (other.tryLock(0)) {
        other.unlock();
        return false;
    }
    const QDateTime written = QFileInfo(path).lastModified();
    if (!written.isValid() || qAbs(written.secsTo(QDateTime::currentDateTime())) < kMarkWritingSecs)
        return true;
    return !other.removeStaleLockFile();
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

DataFolderUse markDataFolderInUse(const KnownFolders& folders)
{
    // This process's marks, one per data folder, kept until it exits.
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<QLockFile>> marks;
    try {
        const QString instances = QDir(resolveDataDirectory(folders)).filePath(QStringLiteral("instances"));
        if (!QDir().mkpath(instances))
            return DataFolderUse::shared;
        const QMutexLocker locker(&mutex);
        std::unique_ptr<QLockFile>& own = marks[normalisedFolder(instances)];
        if (!own) {
            const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1String(".lock");
            auto mark = std::make_unique<QLockFile>(QDir(instances).filePath(name));
            // Only a holder that no longer runs frees a mark, never its age:
            // an instance may run for days.
            mark->setStaleLockTime(0);
            if (!mark->tryLock(0))
                return DataFolderUse::shared;
            own = std::move(mark);
        }
        DataFolderUse use = DataFolderUse::alone;
        const QString ownName = QFileInfo(own->fileName()).fileName();
        for (const QString& name : QDir(instances).entryList({QStringLiteral("*.lock")}, QDir::Files)) {
            if (name == ownName)
                continue;
            if (!isLiveMark(QDir(instances).filePath(name)))
                continue;
            use = DataFolderUse::shared;
        }
        return use;
    } catch (const std::exception&) {
        return DataFolderUse::shared;
    }
}

} // namespace qd
