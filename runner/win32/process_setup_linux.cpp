#include "runner/win32/process_setup.h"

namespace qd::runner {

// A Linux program already writes to the terminal it was started from and has
// no COM apartment to enter.
void prepareProcess() {}
void releaseProcess() {}

} // namespace qd::runner
