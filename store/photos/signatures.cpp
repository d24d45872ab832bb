/*
 * Stores signature images as files and holds the open project's pair in memory. Direct saves go
 * through a temporary file to the final name; images of a project still being stored go to a
 * pending name first, and PendingSignatures then renames or removes them. settlePendingSignatures
 * clears up what an interrupted run left, by reading the project id back out of the file name. The
 * notifier follows the current project id, empties its state on a change and loads the new images
 * in a later turn of the event loop.
 */
#include "store/photos/signatures.h"

#include "core/guard.h"
#include "store/current_project.h"
#include "store/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace qd {

namespace {

// The id becomes part of a file name; it must not name another folder or,
// on Windows, a drive or a stream.
bool isUsableProjectId(const QString& projectId)
{
    if (projectId.isEmpty() || projectId == QLatin1String(".") || projectId == QLatin1String(".."))
        return false;
    // A null character is refused too, because system calls end a path there and the file would
    // get a shorter name.
    for (const QChar c : projectId) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.isNull())
            return false;
    }
    return true;
}

void writeFileToDisk(const QString& path, const QByteArray& bytes)
{
    // Written beside the old file and put in its place only when complete,
    // so a failed write never leaves half a signature.
    QSaveFile file(path);
    // The order matters: commit() runs only after a complete write. Without it, QSaveFile discards
    // its temporary file and the old content stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write the signature file " + file.fileName().toStdString()
                                 + ": " + file.errorString().toStdString());
}

// Replaces whatever has the final name, in one step where the system can.
// Answers the system's reason when it could not.
std::optional<QString> renameOver(const QString& from, const QString& to)
{
    // The overload with an error code reports a failed rename without throwing, so keep() can go
    // on to the next file. UTF-16 input keeps non-ASCII folder names intact whatever the local
    // encoding.
    std::error_code error;
    std::filesystem::rename(from.toStdU16String(), to.toStdU16String(), error);
    if (!error)
        return std::nullopt;
    return QString::fromLocal8Bit(error.message());
}

// Used both to build names and to take them apart in settlePendingSignatures. Changing it would
// leave signatures already on disk unfound.
const QLatin1String kImageSuffix(".img");

} // namespace

QString signaturesFolder(const KnownFolders& folders)
{
    const QString folder = QDir(resolveDataDirectory(folders)).filePath(QLatin1String(kSignaturesFolderName));
    // The result is not checked here: if the folder cannot be made, a later write fails to open
    // its file and throws.
    QDir().mkpath(folder);
    return folder;
}

QString signatureImageFile(const QString& signaturesFolder, const QString& projectId, SignatureRole role)
{
    if (!isUsableProjectId(projectId))
        throw std::invalid_argument("Not a usable project id for a signature file: \""
                                    + projectId.toStdString() + "\"");
    QDir().mkpath(signaturesFolder);
    return QDir::toNativeSeparators(
        QDir(signaturesFolder).filePath(projectId + QLatin1Char('_') + valueName(role) + kImageSuffix));
}

QString signatureImageFile(const KnownFolders& folders, const QString& projectId, SignatureRole role)
{
    return signatureImageFile(signaturesFolder(folders), projectId, role);
}

std::optional<QByteArray> readSignatureImage(const KnownFolders& folders, const QString& projectId,
                                             SignatureRole role)
{
    if (projectId.isEmpty())
        return std::nullopt;
    try {
        QFile file(signatureImageFile(folders, projectId, role));
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray bytes = file.readAll();
        // readAll() returns what it got before an error, so the bytes alone cannot tell a broken
        // read from a complete one. An empty file without an error answers empty bytes, not none.
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void writeSignatureImage(const KnownFolders& folders, const QString& projectId, SignatureRole role,
                         const QByteArray& bytes)
{
    writeFileToDisk(signatureImageFile(folders, projectId, role), bytes);
}

// After keep() the list is empty and nothing is removed; otherwise the project was not stored and
// its images go.
PendingSignatures::~PendingSignatures()
{
    for (const QString& path : std::as_const(m_written))
        QFile::remove(path);
}

void PendingSignatures::write(const QString& projectId, SignatureRole role, const QByteArray& bytes)
{
    const QString path = signatureImageFile(m_folder, projectId, role) + QLatin1String(kPendingSignatureSuffix);
    // Noted before writing, so the destructor also covers a write that throws; removing a path
    // that was never created does no harm.
    m_written << path;
    writeFileToDisk(path, bytes);
}

void PendingSignatures::keep()
{
    QStringList failures;
    for (const QString& path : std::as_const(m_written)) {
        // Cuts the 8 characters of ".pending": "p1_<role>.img.pending" becomes "p1_<role>.img".
        const QString kept = path.chopped(qsizetype(std::strlen(kPendingSignatureSuffix)));
        if (const std::optional<QString> reason = renameOver(path, kept))
            failures << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(kept), *reason);
    }
    // Cleared before the throw: the project is stored by now, so a file that could not be renamed
    // must survive the destructor and wait for the next start.
    m_written.clear();
    if (!failures.isEmpty())
        throw SignaturesNotKeptError(QStringLiteral("Failed to keep the signature files of a stored project"),
                                     failures.join(QStringLiteral("; ")));
}

void settlePendingSignatures(const QString& signaturesFolder,
                             const std::function<bool(const QString& projectId)>& projectExists)
{
    const QDir folder(signaturesFolder);
    const QString pending = QLatin1String(kPendingSignatureSuffix);
    // Hidden files are included because a project id starting with "." gives a hidden name on
    // Linux. A missing folder yields an empty list, so projectExists is not called.
    const QStringList names =
        folder.entryList({QStringLiteral("*") + kImageSuffix + pending}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        // "<projectId>_<role>.img.pending"
        const QString image = name.chopped(pending.size() + kImageSuffix.size());
        QString projectId;
        // Matched from the end, since a project id may itself contain "_": "a_b_<role>" gives
        // "a_b". With no known role the id stays empty, counts as not stored, and the file is
        // removed.
        for (const SignatureRole role : kSignatureRoles) {
            const QString ending = QLatin1Char('_') + valueName(role);
            if (image.endsWith(ending))
                projectId = image.chopped(ending.size());
        }
        bool stored = false;
        try {
            // The name is checked first, so projectExists is never asked about an empty or
            // unusable id. If the question itself fails, the file stays, as its project may well
            // exist.
            stored = isUsableProjectId(projectId) && projectExists(projectId);
        } catch (const std::exception&) {
            continue; // asked again at the next start
        }
        const QString kept = path.chopped(pending.size());
        // The open gave its project a new id, so nothing had the file's own
        // name before it: a file there now is a signature made after the
        // open was cut off, and newer than the pending one.
        if (stored && !QFileInfo::exists(kept))
            renameOver(path, kept);
        else
            QFile::remove(path);
    }
}

SignaturesNotifier::SignaturesNotifier(CurrentProjectIdProvider& projectId, const KnownFolders& folders,
                                       QObject* parent)
    : StateHolder(SignaturesState{}, parent), m_projectIdProvider(projectId), m_folders(folders)
{
    // Connected before the first build; with this as the context, the connection ends when the
    // holder is destroyed.
    connect(&m_projectIdProvider, &StateHolderBase::changed, this, [this] { build(); });
    build();
}

void SignaturesNotifier::build()
{
    m_projectId = m_projectIdProvider.value();
    if (!(state() == SignaturesState{}))
        setState({});
    const QString builtFor = m_projectId;
    // Runs once control is back in the event loop, and not at all if the holder is gone by then.
    // If the project changes from A to B before that, A's call finds B in m_projectId and skips,
    // leaving the load to B's own call.
    QTimer::singleShot(0, this, [this, builtFor] {
        guarded([&] {
            if (m_projectId == builtFor)
                loadProjectSignatures();
        });
    });
}

// Reads both images before setting the state once, so listeners never see one project's pair half
// loaded. With no project open, both are none.
void SignaturesNotifier::loadProjectSignatures()
{
    const QString projectId = m_projectId;
    std::optional<QByteArray> technician = readSignatureImage(m_folders, projectId, SignatureRole::technician);
    std::optional<QByteArray> client = readSignatureImage(m_folders, projectId, SignatureRole::client);
    if (m_projectId == projectId)
        setState({std::move(technician), std::move(client)});
}

void SignaturesNotifier::saveSignature(SignatureRole role, const QByteArray& bytes)
{
    // The file comes first, so the state never shows an image that was not written. An empty
    // project id throws here, so a project must be open.
    writeSignatureImage(m_folders, m_projectId, role, bytes);
    SignaturesState next = state();
    (role == SignatureRole::technician ? next.technician : next.client) = bytes;
    setState(std::move(next));
}

} // namespace qd
