#pragma once

// The program's arguments as the application receives them: UTF-8 texts,
// without the program path. Plain C++ so that the Windows part needs no
// toolkit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::runner {

// UTF-16 text as UTF-8. Text that is not valid UTF-16 (a lone surrogate)
// gives "", as does the empty text.
std::string convertUtf16ToUtf8(std::u16string_view text);

// The arguments after the first (the program path) of a split command line,
// each converted; a missing entry gives "".
std::vector<std::string> argumentsFromWideArgv(int argc, const char16_t* const* argv);

// The arguments of the process's own UTF-16 command line, split by the
// system's rule. None where the process has no such command line (outside
// Windows, where argv already holds the arguments as given); an empty list
// when splitting fails.
std::optional<std::vector<std::string>> wideCommandLineArguments();

} // namespace qd::runner
