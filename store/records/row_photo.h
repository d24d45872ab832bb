#pragma once

// A photo attached to a computation row: a copy of the image file in the
// data folder.

#include "store/sqlite/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qd {

class Clock;

struct RowPhoto {
    QString id;
    QString rowId;
    QString filePath; // full path of the copy in the data folder
    QString caption;
    QDateTime timestamp; // when the photo was added

    // The trimmed caption, or "Photo <position + 1>" when that is empty;
    // position counts from 0 in the row's photo list.
    QString displayName(int position) const;
    RowPhoto withCaption(const QString& newCaption) const;

    friend bool operator==(const RowPhoto&, const RowPhoto&) = default;
};

// Row form of RowPhoto for row_photos; all texts.
struct RowPhotoRecord {
    QString photoId;
    QString rowId;
    QString filePath;
    QString caption;
    QString timestamp;

    // The five columns of toMap, in order.
    static const QStringList& columns();

    // photo_id and row_id must hold texts; the others default to ''.
    static RowPhotoRecord fromMap(const sql::Row& row);
    // An empty or unreadable timestamp gives the clock's now.
    RowPhoto toPhoto(const Clock& clock) const;
    static RowPhotoRecord fromPhoto(const RowPhoto& photo);
    sql::Row toMap() const;

    friend bool operator==(const RowPhotoRecord&, const RowPhotoRecord&) = default;
};

} // namespace qd
