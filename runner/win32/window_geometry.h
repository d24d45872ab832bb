#pragma once

// Where the top-level window goes in physical pixels. Plain C++ so that the
// Windows part needs no toolkit.

namespace qd::runner {

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// A rectangle in logical pixels (96 dpi) on a monitor of `dpi`: each value
// times dpi / 96, cut to an integer (120 dpi: 10 -> 12, 1280 -> 1600).
WindowRect scaledWindowRect(int x, int y, int width, int height, unsigned dpi);

} // namespace qd::runner
