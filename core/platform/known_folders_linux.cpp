#include "core/platform/known_folders_native.h"

#include <QStandardPaths>

namespace qd::platform {

// The XDG data home.
std::u16string roamingAppDataWithoutAppData()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdU16String();
}

} // namespace qd::platform
