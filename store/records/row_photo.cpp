/*
 * Carries a row photo between its database row and the typed record, with RowPhotoRecord as the
 * all-text step between them. Loading runs fromMap and then toPhoto, saving runs fromPhoto and
 * then toMap; only the timestamp changes its type on the way.
 */
#include "store/records/row_photo.h"

#include "core/clock.h"
#include "store/records/record_format.h"
#include "store/records/stored_time.h"

namespace qd {

QString RowPhoto::displayName(int position) const
{
    // Trimming affects the shown name only; the stored caption keeps its blanks. A caption of
    // blanks alone at position 0 shows as "Photo 1".
    const QString trimmed = caption.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    return QStringLiteral("Photo ") + QString::number(position + 1);
}

RowPhoto RowPhoto::withCaption(const QString& newCaption) const
{
    RowPhoto copy = *this;
    copy.caption = newCaption;
    return copy;
}

const QStringList& RowPhotoRecord::columns()
{
    static const QStringList columns{QStringLiteral("photo_id"), QStringLiteral("row_id"),
                                     QStringLiteral("file_path"), QStringLiteral("caption"),
                                     QStringLiteral("timestamp")};
    return columns;
}

RowPhotoRecord RowPhotoRecord::fromMap(const sql::Row& row)
{
    // The table name serves only the error messages of the reader.
    const ColumnReader r(row, QStringLiteral("row_photos"));
    RowPhotoRecord rec;
    rec.photoId = r.requiredText(QStringLiteral("photo_id"));
    rec.rowId = r.requiredText(QStringLiteral("row_id"));
    rec.filePath = r.text(QStringLiteral("file_path"));
    rec.caption = r.text(QStringLiteral("caption"));
    rec.timestamp = r.text(QStringLiteral("timestamp"));
    return rec;
}

RowPhoto RowPhotoRecord::toPhoto(const Clock& clock) const
{
    // The values are matched to the members of RowPhoto by position, so reordering the struct
    // would silently swap texts.
    return {photoId, rowId, filePath, caption, parseStoredTime(timestamp).value_or(clock.now())};
}

RowPhotoRecord RowPhotoRecord::fromPhoto(const RowPhoto& photo)
{
    return {photo.id, photo.rowId, photo.filePath, photo.caption, storedTimeText(photo.timestamp)};
}

sql::Row RowPhotoRecord::toMap() const
{
    return {{QStringLiteral("photo_id"), photoId},
            {QStringLiteral("row_id"), rowId},
            {QStringLiteral("file_path"), filePath},
            {QStringLiteral("caption"), caption},
            {QStringLiteral("timestamp"), timestamp}};
}

} // namespace qd
