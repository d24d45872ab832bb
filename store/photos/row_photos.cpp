/*
 * Keeps row photos in three places that must agree: the image copy in the data folder, the record
 * in row_photos and the in-memory list per row. The notifier changes files and records first and
 * publishes a new map last, so an exception on the way leaves the state untouched. Each change
 * copies the current map, edits the copy and hands it to setState as a whole.
 */
#include "store/photos/row_photos.h"

#include "core/clock.h"
#include "store/app_database.h"
#include "store/data_folder.h"
#include "store/photos/photo_files.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <stdexcept>

namespace qd {

QList<RowPhoto> RowPhotosRepository::listByRow(const QString& rowId)
{
    QList<RowPhoto> photos;
    for (const sql::Row& row : m_database.database().query(
             QStringLiteral("SELECT * FROM row_photos WHERE row_id = ? ORDER BY timestamp ASC"), {rowId}))
        photos << RowPhotoRecord::fromMap(row).toPhoto(m_clock);
    return photos;
}

// Serves both a new photo and a changed caption: replacing on conflict lets setCaption write the
// full record again.
void RowPhotosRepository::save(const RowPhoto& photo)
{
    m_database.database().insert(QStringLiteral("row_photos"), RowPhotoRecord::fromPhoto(photo).toMap(),
                                 sql::Conflict::Replace);
}

void RowPhotosRepository::remove(const QString& photoId)
{
    m_database.database().exec(QStringLiteral("DELETE FROM row_photos WHERE photo_id = ?"), {photoId});
}

QString photoFileExtension(const QString& sourcePath)
{
    // Both searches answer -1 when there is no separator, so mid(0) keeps the whole text. For
    // "a.b/photo" the file name is "photo" and the extension '', not "b/photo".
    const qsizetype separator = std::max(sourcePath.lastIndexOf(QLatin1Char('/')),
                                         sourcePath.lastIndexOf(QLatin1Char('\\')));
    const QString fileName = sourcePath.mid(separator + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

void RowPhotosNotifier::loadForRow(const QString& rowId)
{
    // Read before the state is touched, so a failing query keeps the old list. A row without
    // photos gets an empty list.
    QList<RowPhoto> photos = m_repository.listByRow(rowId);
    auto map = state().photosByRow;
    map.insert(rowId, std::move(photos));
    setState(RowPhotosState::loaded(std::move(map)));
}

RowPhoto RowPhotosNotifier::addPhoto(const QString& rowId, const QString& sourcePath,
                                     const QString& caption)
{
    const QString folder = resolveDataDirectory(m_folders) + QLatin1Char('/')
        + QLatin1String(kRowPhotosFolderName);
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Cannot create the photo folder " + folder.toStdString());

    // A fresh id names the copy, so adding the same picture twice gives two independent files, and
    // deleting one photo leaves the other's image.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString extension = photoFileExtension(sourcePath);
    QString destination = folder + QLatin1Char('/') + id;
    if (!extension.isEmpty())
        destination += QLatin1Char('.') + extension;

    // QFile::copy never overwrites: an existing destination makes it fail.
    QFile source(sourcePath);
    if (!source.copy(destination))
        throw std::runtime_error("Cannot copy the photo " + sourcePath.toStdString() + ": "
                                 + source.errorString().toStdString());

    const RowPhoto photo{id, rowId, destination, caption, m_clock.now()};
    // From here a copy exists on disk, so a failed save must remove it before the error goes on to
    // the caller.
    try {
        m_repository.save(photo);
    } catch (...) {
        // A copy no record names would never be shown or deleted.
        QFile::remove(destination);
        throw;
    }

    auto map = state().photosByRow;
    map[rowId].append(photo);
    setState(RowPhotosState::loaded(std::move(map)));
    return photo;
}

void RowPhotosNotifier::setCaption(const RowPhoto& photo, const QString& caption)
{
    const RowPhoto updated = photo.withCaption(caption.trimmed());
    // Stored before the state changes; if this throws, the list still shows the old caption.
    m_repository.save(updated);

    auto map = state().photosByRow;
    QList<RowPhoto>& photos = map[photo.rowId]; // a row not listed yet gets an empty list
    for (RowPhoto& p : photos) {
        if (p.id == updated.id)
            p = updated;
    }
    setState(RowPhotosState::loaded(std::move(map)));
}

void RowPhotosNotifier::deletePhoto(const QString& photoId, const QString& rowId)
{
    // The file's path is taken from the state, not from the caller or the database. For an
    // unlisted row, value() gives an empty list, and the record is still removed below.
    for (const RowPhoto& p : state().photosByRow.value(rowId)) {
        if (p.id == photoId) {
            // Only our own copy: the stored path may point anywhere.
            removeOwnPhotoFiles(m_folders, {p.filePath});
            break;
        }
    }
    m_repository.remove(photoId);

    auto map = state().photosByRow;
    QList<RowPhoto> kept;
    for (const RowPhoto& p : map.value(rowId)) {
        if (p.id != photoId)
            kept << p;
    }
    map.insert(rowId, std::move(kept));
    setState(RowPhotosState::loaded(std::move(map)));
}

} // namespace qd
