#pragma once

// The part of the known folders (known_folders.h) that differs by platform,
// declared without the toolkit so that the Windows part compiles with the
// Win32 headers alone.

#include <string>

namespace qd::platform {

// The roaming application-data folder when APPDATA is not set; empty when
// there is none.
std::u16string roamingAppDataWithoutAppData();

} // namespace qd::platform
