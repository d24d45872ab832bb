/*
 * Finds a folder for an export by trying a real write in Documents, then in Downloads, and writes
 * the finished bytes so that an older file survives a failure. No state is kept between calls. The
 * last candidate, the data folder, is returned untried.
 */
#include "documents/export_folder.h"

#include "core/platform/known_folders.h"
#include "store/data_folder.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <stdexcept>

namespace qd {

bool canWriteToFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString path = QDir(folder).filePath(QString::fromLatin1(kExportProbeFileName));
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = probe.write("ok", 2) == 2 && probe.flush();
    probe.close();
    // Runs after a failed write too, so that a probe file that was opened does not stay behind.
    const bool removed = probe.remove();
    return written && removed;
}

QString chooseExportFolder(const KnownFolders& folders)
{
    const QString documents = folders.documents();
    if (canWriteToFolder(documents))
        return documents;
    try {
        const QString downloads = folders.downloads();
        if (canWriteToFolder(downloads))
            return downloads;
    } catch (const KnownFolderError&) {
        // No Downloads folder on this system: the next candidate.
    }
    return resolveDataDirectory(folders);
}

void writeFileReplacing(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Without a successful commit, QSaveFile discards its temporary file when destroyed, so a
    // short write leaves the old file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

void openFileWithShell(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace qd
