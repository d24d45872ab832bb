// Draws the program's icon from the logo:
//   make_app_icon assets/images/logo_blue.png runner/resources/pavanel_app.ico
#include "runner/app_icon.h"

#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <logo image> <icon file>\n", argv[0]);
        // Wrong usage exits with 2, a failed read or write with 1, so a build script can tell them
        // apart.
        return 2;
    }
    const QImage logo(QString::fromLocal8Bit(argv[1]));
    const QByteArray icon = qd::runner::windowsIconFile(logo, qd::runner::kAppIconSizes);
    // The logo is not tested after loading: an unreadable file gives a null image, which is
    // noticed here by the empty result.
    if (icon.isEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    // QFile buffers its writes, so a full disk may show only at the flush.
    if (!out.open(QIODevice::WriteOnly) || out.write(icon) != icon.size() || !out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
