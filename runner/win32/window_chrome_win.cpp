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
// The icon group of the program file (resources/pavanel_app.rc).
constexpr int kProgramIcon = 101;

void setIcon(HWND hwnd, WPARAM which, int widthMetric, int heightMetric)
{
    const HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
                                   GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), LR_SHARED);
    if (icon)
        SendMessageW(hwnd, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
}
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

// The toolkit's own window class looks for an icon of another name.
void useProgramIcon(void* window)
{
    const HWND hwnd = static_cast<HWND>(window);
    setIcon(hwnd, ICON_BIG, SM_CXICON, SM_CYICON);
    setIcon(hwnd, ICON_SMALL, SM_CXSMICON, SM_CYSMICON);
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
