#include "store/photos/photo_files_native.h"

namespace qd {

// Linux file systems tell "Photo.jpg" from "photo.jpg".
bool photoPathsIgnoreCase() { return false; }

} // namespace qd
