#pragma once

// Photos attached to computation rows: a record in row_photos and a copy of
// the image in the "row_photos" folder of the data folder.

#include "core/state_holder.h"
#include "store/records/row_photo.h"

#include <QList>
#include <QMap>
#include <QString>

namespace qd {

class AppDatabase;
class Clock;
class KnownFolders;

inline constexpr const char* kRowPhotosFolderName = "row_photos";

// Database errors pass through unchanged.
class RowPhotosRepository {
public:
    RowPhotosRepository(AppDatabase& database, const Clock& clock)
        : m_database(database), m_clock(clock) {}

    // Oldest first.
    QList<RowPhoto> listByRow(const QString& rowId);
    // Insert or replace.
    void save(const RowPhoto& photo);
    void remove(const QString& photoId);

private:
    AppDatabase& m_database;
    const Clock& m_clock;
};

struct RowPhotosState {
    QMap<QString, QList<RowPhoto>> photosByRow;
    bool isLoading = false;

    static RowPhotosState loaded(QMap<QString, QList<RowPhoto>> photosByRow)
    {
        return {std::move(photosByRow), false};
    }

    friend bool operator==(const RowPhotosState&, const RowPhotosState&) = default;
};

// The extension a copied photo keeps: the text after the last "." of the
// source's file name (never of a folder in its path, "\" and "/" both
// separating folders); '' when the file name has no "." or ends with one.
QString photoFileExtension(const QString& sourcePath);

// The photos of every row loaded since the start; kept across projects.
// Failures reach the caller and leave the state as it was.
class RowPhotosNotifier : public StateHolder<RowPhotosState> {
public:
    RowPhotosNotifier(RowPhotosRepository& repository, const KnownFolders& folders,
                      const Clock& clock, QObject* parent = nullptr)
        : StateHolder(RowPhotosState{}, parent), m_repository(repository), m_folders(folders),
          m_clock(clock) {}

    void loadForRow(const QString& rowId);
    // Copies the source into the photo folder as "<new id>.<extension>" (just
    // "<new id>" without an extension), stores the photo and appends it to the
    // row's list. The source stays; the copy goes again when the record
    // cannot be written.
    RowPhoto addPhoto(const QString& rowId, const QString& sourcePath, const QString& caption = {});
    // Stores the photo with the trimmed caption and replaces it in its row's
    // list.
    void setCaption(const RowPhoto& photo, const QString& caption);
    // Removes the image file when it is the data folder's own copy (a photo
    // not in the state, or whose path leads anywhere else, keeps its file;
    // file errors are ignored), then the record and the list entry.
    void deletePhoto(const QString& photoId, const QString& rowId);

private:
    RowPhotosRepository& m_repository;
    const KnownFolders& m_folders;
    const Clock& m_clock;
};

} // namespace qd
