#include "core/platform/system_theme_native.h"
#include "core/platform/windows_folders.h"

namespace qd::platform {

// Nothing here announces a change itself, but Qt turns the system's
// "ImmersiveColorSet" notice into a theme change, on which the Personalize
// key is read again.
SystemThemeSource* createDesktopThemeSource() { return nullptr; }

// A missing or unreadable value counts as light.
DarkPreferenceReader polledDarkPreference()
{
    return [] { return appsUseLightTheme() == false; };
}

} // namespace qd::platform
