/*
 * Finds the user's folders, either live from the system or as a kept copy. The live object asks
 * again on each call and turns an empty Documents or Downloads answer into a KnownFolderError. The
 * two free functions below catch that error: one falls back to the home folder, the other stores
 * an empty path, which throws again when the copy is asked.
 */
#include "core/platform/known_folders.h"
#include "core/platform/known_folders_native.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qd {

namespace {

// Qt asks each OS for its own folders: the shell's known folders on Windows,
// the XDG user directories elsewhere. APPDATA wins wherever it is set.
class SystemKnownFolders final : public KnownFolders {
public:
    QString documents() const override
    {
        return required(QStandardPaths::DocumentsLocation, "Documents folder is not available");
    }
    QString downloads() const override
    {
        return required(QStandardPaths::DownloadLocation, "Downloads folder is not available");
    }
    QString roamingAppData() const override
    {
        const QString appData = qEnvironmentVariable("APPDATA");
        // An APPDATA that is set but empty counts as unset.
        if (!appData.isEmpty())
            return appData;
        return QString::fromStdU16String(platform::roamingAppDataWithoutAppData());
    }

private:
    static QString required(QStandardPaths::StandardLocation location, const char* error)
    {
        const QString path = QStandardPaths::writableLocation(location);
        if (path.isEmpty())
            throw KnownFolderError(error);
        return path;
    }
};

} // namespace

std::unique_ptr<KnownFolders> createSystemKnownFolders()
{
    return std::make_unique<SystemKnownFolders>();
}

QString fileDialogStartFolder(const KnownFolders& folders)
{
    try {
        const QString documents = folders.documents();
        // A path that names a missing folder or a plain file is passed over too, so the dialog
        // does not open on a stale location.
        if (!documents.isEmpty() && QFileInfo(documents).isDir())
            return documents;
    } catch (const KnownFolderError&) {
    }
    return QDir::homePath();
}

std::shared_ptr<const KnownFolders> copyKnownFolders(const KnownFolders& folders)
{
    const auto ask = [](auto folder) {
        try {
            return folder();
        } catch (const KnownFolderError&) {
            return QString();
        }
    };
    // The roaming folder needs no ask around it, because it reports absence as an empty string
    // instead of throwing.
    return std::make_shared<const FixedKnownFolders>(ask([&] { return folders.documents(); }),
                                                     ask([&] { return folders.downloads(); }),
                                                     folders.roamingAppData());
}

} // namespace qd
