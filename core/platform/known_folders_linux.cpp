#include "core/platform/known_folders.h"

#include <QStandardPaths>

namespace qd {

namespace {

// Documents and Downloads follow the XDG user directories (user-dirs.dirs),
// falling back to the folders of that name in the home folder.
class XdgKnownFolders final : public KnownFolders {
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
        if (!appData.isEmpty())
            return appData;
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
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
    return std::make_unique<XdgKnownFolders>();
}

} // namespace qd
