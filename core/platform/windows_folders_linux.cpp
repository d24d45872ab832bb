#include "core/platform/windows_folders.h"

namespace qd::platform {

// There is no Windows system folder or registry here.
std::u16string windowsSystemFolder() { return {}; }
std::u16string windowsFolder() { return {}; }
std::optional<bool> appsUseLightTheme() { return std::nullopt; }

} // namespace qd::platform
