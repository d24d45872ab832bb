/*
 * Builds absolute program paths from the Win32 folder calls.
 */
#include "core/platform/process_runner.h"

#include <QDir>

#include <windows.h>

namespace qd::platform {

namespace {
QString inFolder(UINT(WINAPI* folder)(LPWSTR, UINT), const QString& fileName)
{
    wchar_t buffer[MAX_PATH];
    const UINT length = folder(buffer, MAX_PATH);
    // The call returns 0 on failure and the size it needs when the buffer is too small, so a
    // length of MAX_PATH or more means no usable path.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return QDir(QString::fromWCharArray(buffer, int(length))).filePath(fileName);
}
} // namespace

QString systemProgramPath(const QString& fileName) { return inFolder(GetSystemDirectoryW, fileName); }

QString windowsProgramPath(const QString& fileName) { return inFolder(GetWindowsDirectoryW, fileName); }

} // namespace qd::platform
