#include "runner/win32/window_chrome.h"

#include "core/platform/windows_folders.h"
#include "runner/win32/window_geometry.h"

#include <windows.h>
#include <dwmapi.h>
#include <shellscalingapi.h>

#include <cwchar>

namespace qd::runner {

namespace {
// Older SDK headers do not name it yet.
constexpr DWORD kImmersiveDarkMode = 20;
} // namespace

void placeWindowFrame(void* window, int x, int y, int width, int height)
{
    const HWND hwnd = static_cast<HWND>(window);
    const HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 96;
    UINT dpiY = 96;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        dpiX = 96;
    const WindowRect r = scaledWindowRect(x, y, width, height, dpiX);
    SetWindowPos(hwnd, nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void updateTitleBarTheme(void* window)
{
    const std::optional<bool> light = platform::appsUseLightTheme();
    if (!light)
        return;
    const BOOL dark = *light ? FALSE : TRUE;
    DwmSetWindowAttribute(static_cast<HWND>(window), kImmersiveDarkMode, &dark, sizeof(dark));
}

bool isThemeChangeMessage(const void* message)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // Switching light and dark mode is announced as this setting.
    return msg->message == WM_SETTINGCHANGE && msg->lParam
        && std::wcscmp(reinterpret_cast<const wchar_t*>(msg->lParam), L"ImmersiveColorSet") == 0;
}

} // namespace qd::runner
