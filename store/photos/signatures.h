#pragma once

// The technician's and the client's signature images of a project: one file
// per project and role in the "signatures" folder of the data folder, named
// "<projectId>_<role>.img" and holding the bytes exactly as given. Nothing
// deletes them, not even a permanent deletion of their project.

#include "core/enums.h"
#include "core/state_holder.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace qd {

class CurrentProjectIdProvider;
class KnownFolders;

inline constexpr const char* kSignaturesFolderName = "signatures";

// The signature file's path, in native separators; creates the folder with
// its parents when missing. A project id that is empty or could leave the
// folder (a separator, ":", "." or "..") is refused with
// std::invalid_argument.
QString signatureImageFile(const KnownFolders& folders, const QString& projectId, SignatureRole role);

// The file's bytes, or none: for an empty or unusable project id, a missing
// file or any error.
std::optional<QByteArray> readSignatureImage(const KnownFolders& folders, const QString& projectId,
                                             SignatureRole role);

// Replaces the file's content with the bytes, flushed to disk before it
// returns. Errors are thrown.
void writeSignatureImage(const KnownFolders& folders, const QString& projectId, SignatureRole role,
                         const QByteArray& bytes);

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
