#pragma once

// What the top-level window needs from Windows beyond the toolkit: its
// frame placed in physical pixels and a title bar that follows the system's
// light or dark setting. The window is the native handle (an HWND) passed
// opaquely. Elsewhere these do nothing: the toolkit places and draws the
// window itself.

namespace qd::runner {

// Places the window's frame at the logical rectangle scaled by the DPI of
// the monitor nearest to (x, y).
void placeWindowFrame(void* window, int x, int y, int width, int height);

// Gives the window the program's own icon (resource 101) for its title bar
// and the task bar.
void useProgramIcon(void* window);

// Dark title bar when the user's AppsUseLightTheme is 0, light otherwise;
// nothing changes when the value cannot be read.
void updateTitleBarTheme(void* window);

// Whether a native message (an MSG) announces a change of the system's
// colours or light/dark setting.
bool isThemeChangeMessage(const void* message);

} // namespace qd::runner
