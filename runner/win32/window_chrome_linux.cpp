/*
 * Leaves the window alone and reports no theme changes, so callers need no platform test.
 */
#include "runner/win32/window_chrome.h"

namespace qd::runner {

void placeWindowFrame(void*, int, int, int, int) {}
void useProgramIcon(void*) {}
void updateTitleBarTheme(void*) {}
bool isThemeChangeMessage(const void*) { return false; }

} // namespace qd::runner
