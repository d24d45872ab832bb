#pragma once

// The relative luminance and the contrast ratio of the web's accessibility
// guidelines (WCAG 2), for checks that a text is readable on its ground.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace qd::test {

inline double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace qd::test
