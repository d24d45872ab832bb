/*
 * Packs one picture into an icon file at several sizes. Every size is first rendered and encoded
 * as PNG, because the directory written ahead of the images needs their byte counts and offsets.
 * Directory entries and images follow the order of the given sizes.
 */
#include "runner/app_icon.h"

#include <QBuffer>
#include <QPainter>
#include <QtEndian>

namespace qd::runner {

namespace {
// The icon format is little-endian, so the byte order is fixed here whatever the host uses.
void appendLe16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void appendLe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
} // namespace

QByteArray windowsIconFile(const QImage& image, const QList<int>& sizes)
{
    if (image.isNull() || sizes.isEmpty())
        return {};
    QList<QByteArray> pngs;
    for (int size : sizes) {
        // Square, centred, transparent around a logo that is not square.
        QImage canvas(size, size, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        // A 200 by 100 logo at size 16 becomes 16 by 8 and is drawn 4 px down.
        const QImage scaled = image.convertToFormat(QImage::Format_ARGB32)
                                  .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&canvas);
        painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        canvas.save(&buffer, "PNG");
        pngs.append(png);
    }

    // ICONDIR, one ICONDIRENTRY per image, then the images.
    QByteArray out;
    // A reserved zero, then type 1 for an icon, then the number of images.
    appendLe16(out, 0);
    appendLe16(out, 1);
    appendLe16(out, quint16(sizes.size()));
    // The first image follows the 6-byte header and the 16-byte entries: with nine sizes it starts
    // at byte 150.
    quint32 offset = quint32(6 + 16 * sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const int size = sizes.at(i);
        out.append(char(size >= 256 ? 0 : size)); // 0 stands for 256
        out.append(char(size >= 256 ? 0 : size));
        out.append(char(0)); // no palette
        out.append(char(0));
        appendLe16(out, 1);  // planes
        appendLe16(out, 32); // bits per pixel
        appendLe32(out, quint32(pngs.at(i).size()));
        appendLe32(out, offset);
        offset += quint32(pngs.at(i).size());
    }
    for (const QByteArray& png : pngs)
        out.append(png);
    return out;
}

} // namespace qd::runner
