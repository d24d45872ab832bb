#include "documents/capped_read.h"

#include <QFile>

#include <algorithm>

namespace qd {

CappedRead readFileCapped(const QString& path, qint64 cap)
{
    CappedRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.outcome = CappedRead::Outcome::cannotOpen;
        result.errorText = file.errorString();
        return result;
    }
    const qint64 size = file.size();
    if (size > cap) {
        result.outcome = CappedRead::Outcome::tooLarge;
        return result;
    }
    // A buffer of the file's size, not of the cap: one of the cap would be
    // fresh memory on every read.
    QByteArray bytes = file.read(size + 1);
    while (bytes.size() <= cap) {
        const QByteArray more = file.read(std::min<qint64>(cap + 1 - bytes.size(), 1 << 20));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (bytes.size() > cap) {
        result.outcome = CappedRead::Outcome::tooLarge;
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.outcome = CappedRead::Outcome::failed;
        result.errorText = file.errorString();
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

} // namespace qd
