#include "core/platform/process_runner.h"

#include <QDir>

#include <windows.h>

namespace qd::platform {

QString systemProgramPath(const QString& fileName)
{
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return QDir(QString::fromWCharArray(buffer, int(length))).filePath(fileName);
}

} // namespace qd::platform
