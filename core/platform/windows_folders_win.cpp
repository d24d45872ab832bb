/*
 * Asks Win32 for two folder paths and one registry flag, and turns a failed call into an empty
 * string or nullopt, so callers handle no error codes.
 */
#include "core/platform/windows_folders.h"

#include <windows.h>

namespace qd::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

namespace {
std::u16string folderFrom(UINT(WINAPI* read)(LPWSTR, UINT))
{
    wchar_t buffer[MAX_PATH];
    const UINT length = read(buffer, MAX_PATH);
    // On success the length excludes the terminator; when the buffer is too small it is the size
    // needed, so 260 or more means no usable path.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}
} // namespace

std::u16string windowsSystemFolder() { return folderFrom(GetSystemDirectoryW); }

std::u16string windowsFolder() { return folderFrom(GetWindowsDirectoryW); }

std::optional<bool> appsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value != 0;
}

} // namespace qd::platform
