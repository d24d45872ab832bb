#pragma once

// What each platform adds to the system theme (system_theme.h), declared
// without the toolkit so that the Windows part compiles with the Win32
// headers alone.

namespace qd::platform {

class SystemThemeSource;

// The desktop's own source, which announces changes itself (on Linux the
// XDG desktop portal), owned by the caller; null where there is none.
SystemThemeSource* createDesktopThemeSource();

// Without one, the preference is read with this again on every theme change:
// on Windows the AppsUseLightTheme value, on Linux the platform palette.
using DarkPreferenceReader = bool (*)();
DarkPreferenceReader polledDarkPreference();

} // namespace qd::platform
