#pragma once

#include <QString>
#include <memory>
#include <stdexcept>

namespace qd {

// The OS could not name one of the user's folders.
class KnownFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The current user's well-known folders, asked of the OS on every call (the
// user may move them while the application runs). Paths use "/" separators.
class KnownFolders {
public:
    virtual ~KnownFolders() = default;

    // Throws KnownFolderError when the OS cannot give the folder.
    virtual QString documents() const = 0;
    virtual QString downloads() const = 0;

    // The roaming application-data folder: APPDATA when it is set and not
    // empty. Otherwise empty on Windows (never the local application-data
    // folder: the data folder then falls back to Documents), and the XDG
    // data home elsewhere. Empty when there is none.
    virtual QString roamingAppData() const = 0;
};

// The implementation for the running OS (Qt answers for each OS).
std::unique_ptr<KnownFolders> createSystemKnownFolders();

// Where the user's file dialogs open: the Documents folder when the OS names
// one that exists, else the home folder.
QString fileDialogStartFolder(const KnownFolders& folders);

// Folders given by hand, for tests and tools. An empty Documents or Downloads
// folder behaves like one the OS cannot give.
class FixedKnownFolders final : public KnownFolders {
public:
    FixedKnownFolders(QString documents, QString downloads, QString roamingAppData)
        : m_documents(std::move(documents)), m_downloads(std::move(downloads)),
          m_roaming(std::move(roamingAppData)) {}

    QString documents() const override
    {
        if (m_documents.isEmpty())
            throw KnownFolderError("Documents folder is not available");
        return m_documents;
    }
    QString downloads() const override
    {
        if (m_downloads.isEmpty())
            throw KnownFolderError("Downloads folder is not available");
        return m_downloads;
    }
    QString roamingAppData() const override { return m_roaming; }

    void setDocuments(QString path) { m_documents = std::move(path); }
    void setDownloads(QString path) { m_downloads = std::move(path); }
    void setRoamingAppData(QString path) { m_roaming = std::move(path); }

private:
    QString m_documents;
    QString m_downloads;
    QString m_roaming;
};

// The folders as the OS names them now, kept: for work that goes on after the
// object asked (a container's) may have gone. A folder the OS cannot give now
// stays one it cannot give.
std::shared_ptr<const KnownFolders> copyKnownFolders(const KnownFolders& folders);

} // namespace qd
