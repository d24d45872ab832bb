#include "core/platform/process_runner.h"

namespace qd::platform {

// There are no Windows folders here: the Windows tools do not exist.
QString systemProgramPath(const QString&) { return {}; }
QString windowsProgramPath(const QString&) { return {}; }

} // namespace qd::platform
