#pragma once

// Windows settings and folders read through Win32 alone, so that this part
// can be compiled without the toolkit. Elsewhere there is nothing to read.

#include <optional>
#include <string>

namespace qd::platform {

// The Windows system folder (for example C:\Windows\System32); empty where
// there is none or it cannot be read.
std::u16string windowsSystemFolder();

// The Windows folder itself (for example C:\Windows); empty likewise.
std::u16string windowsFolder();

// The user's AppsUseLightTheme value under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize: true
// for light, false for dark; none when it cannot be read.
std::optional<bool> appsUseLightTheme();

} // namespace qd::platform
