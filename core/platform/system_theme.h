#pragma once

namespace qd::platform {

// Whether the operating system asks applications for a dark look. Qt 6.4
// cannot tell, so each platform reads it its own way.
bool systemPrefersDark();

} // namespace qd::platform
