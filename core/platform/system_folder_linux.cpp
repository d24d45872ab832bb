#include "core/platform/process_runner.h"

namespace qd::platform {

// There is no Windows system folder here: the Windows tools do not exist.
QString systemProgramPath(const QString&) { return {}; }

} // namespace qd::platform
