#include "runner/win32/command_line.h"

#include <windows.h>
#include <shellapi.h>

namespace qd::runner {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

// The wide command line, not argv: argv holds the text converted to the ANSI
// code page, which loses every character outside it (a project path in
// another script would never be found).
std::optional<std::vector<std::string>> wideCommandLineArguments()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return std::vector<std::string>();
    auto args = argumentsFromWideArgv(argc, reinterpret_cast<const char16_t* const*>(argv));
    LocalFree(argv);
    return args;
}

} // namespace qd::runner
