#pragma once

#include "core/platform/system_theme.h"

#include <QDBusConnection>

namespace qd::platform {

// The XDG desktop portal's "color-scheme" setting (namespace
// "org.freedesktop.appearance") on the given bus, followed through the
// portal's SettingChanged signal: 1 asks for dark, 2 for light; 0 (no
// preference) leaves the answer to `fallback`. Null when no portal answers
// within the timeout.
std::unique_ptr<SystemThemeSource> createPortalThemeSource(const QDBusConnection& bus,
                                                           std::function<bool()> fallback,
                                                           int timeoutMs = 500);

} // namespace qd::platform
