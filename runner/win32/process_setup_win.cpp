#include "runner/win32/process_setup.h"

#include <cstdio>
#include <io.h>
#include <ios>
#include <objbase.h>
#include <windows.h>

namespace qd::runner {

namespace {
// A console of its own only helps when a debugger watches the output.
void createAndAttachConsole()
{
    if (!AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}
} // namespace

void prepareProcess()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        createAndAttachConsole();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void releaseProcess() { CoUninitialize(); }

} // namespace qd::runner
