#pragma once

// The technician's and the client's signature images of a project: one file
// per project and role in the "signatures" folder of the data folder, named
// "<projectId>_<role>.img" and holding the bytes exactly as given. Nothing
// deletes them, not even a permanent deletion of their project. Those of a
// project still being stored (a project file's import) wait under a pending
// name until the project is there.

#include "core/enums.h"
#include "core/errors.h"
#include "core/state_holder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qd {

class CurrentProjectIdProvider;
class KnownFolders;

inline constexpr const char* kSignaturesFolderName = "signatures";
inline constexpr const char* kPendingSignatureSuffix = ".pending";

// The "signatures" folder of the data folder, created with its parents when
// missing.
QString signaturesFolder(const KnownFolders& folders);

// The signature file's path, in native separators; creates the folder with
// its parents when missing. A project id that is empty or could leave the
// folder (a separator, ":", "." or "..") is refused with
// std::invalid_argument.
QString signatureImageFile(const KnownFolders& folders, const QString& projectId, SignatureRole role);
// The same in the signatures folder given (work on a worker takes the
// folder's path, not the folders).
QString signatureImageFile(const QString& signaturesFolder, const QString& projectId, SignatureRole role);

// The file's bytes, or none: for an empty or unusable project id, a missing
// file or any error.
std::optional<QByteArray> readSignatureImage(const KnownFolders& folders, const QString& projectId,
                                             SignatureRole role);

// Replaces the file's content with the bytes, flushed to disk before it
// returns. Errors are thrown.
void writeSignatureImage(const KnownFolders& folders, const QString& projectId, SignatureRole role,
                         const QByteArray& bytes);

// Signature files that could not take their own name after their project
// was stored: the project is there, without them.
class SignaturesNotKeptError : public StorageException {
public:
    using StorageException::StorageException;
};

// Signature images written ahead of the records that name their project, in
// a given signatures folder (any thread): each lies under its pending name
// until keep(), once the project is committed, gives it its own. Dropped
// without keep() (the project could not be stored), they are removed; a
// crash leaves them pending, and settlePendingSignatures() decides at the
// next start.
class PendingSignatures {
public:
    explicit PendingSignatures(QString signaturesFolder) : m_folder(std::move(signaturesFolder)) {}
    ~PendingSignatures();
    PendingSignatures(const PendingSignatures&) = delete;
    PendingSignatures& operator=(const PendingSignatures&) = delete;

    // Writes the bytes, flushed to disk, under the pending name; errors are
    // thrown.
    void write(const QString& projectId, SignatureRole role, const QByteArray& bytes);
    // Gives every file written its own name. Those that cannot take it (one
    // removed meanwhile, a name that cannot be replaced) are named in the
    // SignaturesNotKeptError thrown once every file was tried; one still
    // there stays pending for the next start.
    void keep();

private:
    QString m_folder;
    QStringList m_written; // the pending files
};

// Pending signature files left by an interrupted import: those whose project
// is stored (`projectExists`) get their own name, the others are removed, so
// no one's signature is left behind without its project. One whose own name
// is taken already (the user signed the stored project since) is removed:
// it never replaces a signature made after it. Asks nothing when there are
// none. Errors of one file are skipped.
void settlePendingSignatures(const QString& signaturesFolder,
                             const std::function<bool(const QString& projectId)>& projectExists);

struct SignaturesState {
    std::optional<QByteArray> technician;
    std::optional<QByteArray> client;

    friend bool operator==(const SignaturesState&, const SignaturesState&) = default;
};

// The open project's two signatures. A new project id empties the state and
// loads that project's images; a late read for a previous project is
// dropped.
class SignaturesNotifier : public StateHolder<SignaturesState> {
public:
    SignaturesNotifier(CurrentProjectIdProvider& projectId, const KnownFolders& folders,
                       QObject* parent = nullptr);

    // Reads both images of the project the holder is built for.
    void loadProjectSignatures();
    // Writes the role's image and replaces it in the state, the other kept. A
    // failed write throws and changes nothing.
    void saveSignature(SignatureRole role, const QByteArray& bytes);

    const QString& projectId() const { return m_projectId; }

private:
    void build();

    CurrentProjectIdProvider& m_projectIdProvider;
    const KnownFolders& m_folders;
    QString m_projectId;
};

} // namespace qd
