#include "core/platform/known_folders_native.h"

namespace qd::platform {

// Without APPDATA the data folder is Documents, as older versions kept it;
// the shell would answer the local (not roaming) folder here.
std::u16string roamingAppDataWithoutAppData() { return {}; }

} // namespace qd::platform
