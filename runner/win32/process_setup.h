#pragma once

namespace qd::runner {

// Process-level preparation that only Windows needs: attaching to the
// parent's console and entering a single-threaded COM apartment. Elsewhere
// these do nothing.
void prepareProcess();
void releaseProcess();

} // namespace qd::runner
