#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace qd::runner {

// The sizes of the program's icon, in pixels.
inline const QList<int> kAppIconSizes{16, 20, 24, 32, 40, 48, 64, 128, 256};

// A Windows icon file (.ico) holding `image` drawn at each size, each a
// 32-bit image with alpha (stored as PNG, which Windows reads since Vista).
// Empty when the image is empty.
QByteArray windowsIconFile(const QImage& image, const QList<int>& sizes);

} // namespace qd::runner
