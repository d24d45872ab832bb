#include "store/photos/photo_files_native.h"

namespace qd {

// Windows file systems compare names without regard to letter case.
bool photoPathsIgnoreCase() { return true; }

} // namespace qd
