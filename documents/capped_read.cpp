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
    // The file's size in one buffer; whatever follows (all of a pipe, whose
    // size is 0, or what a file gained meanwhile) in small pieces up to a
    // byte past the cap. A buffer asked for ahead would be fresh memory on
    // every read, mostly never used.
    QByteArray bytes = file.read(size + 1);
    char piece[16 * 1024];
    while (bytes.size() <= cap) {
        const qint64 got = file.read(piece, std::min<qint64>(qint64(sizeof piece), cap + 1 - bytes.size()));
        if (got <= 0)
            break;
        bytes.append(piece, qsizetype(got));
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
