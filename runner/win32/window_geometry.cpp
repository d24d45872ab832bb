#include "runner/win32/window_geometry.h"

#include <cstdint>

namespace qd::runner {

namespace {
// In integers: a scale such as 100 / 96 has no exact binary fraction, and a
// product that should land on a whole number must not fall just below it.
int scaled(int value, unsigned dpi) { return int(std::int64_t(value) * dpi / 96); }
} // namespace

WindowRect scaledWindowRect(int x, int y, int width, int height, unsigned dpi)
{
    return {scaled(x, dpi), scaled(y, dpi), scaled(width, dpi), scaled(height, dpi)};
}

} // namespace qd::runner
