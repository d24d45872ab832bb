#pragma once

// The part of photo_files.cpp that differs by platform, declared without the
// toolkit so that the Windows part compiles with the Win32 headers alone.

namespace qd {

// Whether two paths that differ only in letter case name the same file.
bool photoPathsIgnoreCase();

} // namespace qd
