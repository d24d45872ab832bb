#include "store/photos/signatures.h"

#include "core/guard.h"
#include "store/current_project.h"
#include "store/data_folder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <stdexcept>

namespace qd {

namespace {

// The id becomes part of a file name; it must not name another folder or,
// on Windows, a drive or a stream.
bool isUsableProjectId(const QString& projectId)
{
    if (projectId.isEmpty() || projectId == QLatin1String(".") || projectId == QLatin1String(".."))
        return false;
    for (const QChar c : projectId) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.isNull())
            return false;
    }
    return true;
}

} // namespace

QString signatureImageFile(const KnownFolders& folders, const QString& projectId, SignatureRole role)
{
    if (!isUsableProjectId(projectId))
        throw std::invalid_argument("Not a usable project id for a signature file: \""
                                    + projectId.toStdString() + "\"");
    const QString folder = QDir(resolveDataDirectory(folders)).filePath(QLatin1String(kSignaturesFolderName));
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(
        QDir(folder).filePath(projectId + QLatin1Char('_') + valueName(role) + QStringLiteral(".img")));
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
    // Written beside the old file and put in its place only when complete,
    // so a failed write never leaves half a signature.
    QSaveFile file(signatureImageFile(folders, projectId, role));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write the signature file " + file.fileName().toStdString()
                                 + ": " + file.errorString().toStdString());
}

SignaturesNotifier::SignaturesNotifier(CurrentProjectIdProvider& projectId, const KnownFolders& folders,
                                       QObject* parent)
    : StateHolder(SignaturesState{}, parent), m_projectIdProvider(projectId), m_folders(folders)
{
    connect(&m_projectIdProvider, &StateHolderBase::changed, this, [this] { build(); });
    build();
}

void SignaturesNotifier::build()
{
    m_projectId = m_projectIdProvider.value();
    if (!(state() == SignaturesState{}))
        setState({});
    const QString builtFor = m_projectId;
    QTimer::singleShot(0, this, [this, builtFor] {
        guarded([&] {
            if (m_projectId == builtFor)
                loadProjectSignatures();
        });
    });
}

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
    writeSignatureImage(m_folders, m_projectId, role, bytes);
    SignaturesState next = state();
    (role == SignatureRole::technician ? next.technician : next.client) = bytes;
    setState(std::move(next));
}

} // namespace qd
