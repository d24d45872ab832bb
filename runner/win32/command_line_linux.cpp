/*
 * Answers none, which makes programArguments() read argv instead.
 */
#include "runner/win32/command_line.h"

namespace qd::runner {

std::optional<std::vector<std::string>> wideCommandLineArguments() { return std::nullopt; }

} // namespace qd::runner
