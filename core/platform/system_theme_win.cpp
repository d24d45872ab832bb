#include "core/platform/system_theme.h"

#include <QSettings>

namespace qd::platform {

namespace {
// Windows keeps the choice under the user's Personalize key; a missing or
// unreadable value counts as light.
bool appsUseDarkTheme()
{
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    return value.isValid() && value.toInt() == 0;
}
} // namespace

// Qt turns the system's "ImmersiveColorSet" notice into a theme change.
std::unique_ptr<SystemThemeSource> createSystemThemeSource() { return createPolledThemeSource(appsUseDarkTheme); }

} // namespace qd::platform
