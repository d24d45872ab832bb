#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace qd {

// A whole file read into memory, up to a cap. A file that grows while it is
// read is read on up to one byte past the cap, so that it is still found
// too large.
struct CappedRead {
    enum class Outcome { read, cannotOpen, tooLarge, failed };
    Outcome outcome = Outcome::read;
    QByteArray bytes;   // the file's bytes when read
    QString errorText;  // the system's words when it could not open or read
};

CappedRead readFileCapped(const QString& path, qint64 cap);

} // namespace qd
