#pragma once

// The photos of one row inside its card: thumbnails with their names, the
// add menu (camera or image files), renaming, deleting with a confirmation,
// and the viewer. The photos live in the photos holder; the panel redraws
// from it on every change.

#include "store/records/row_photo.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qd {

class AppContainer;
class FileDialogs;
class FlowLayout;
class RowPhotosNotifier;
class TranslationsProvider;

// The caption a picked file gets: its name after the last "\" or "/", cut
// before its last "." unless that dot is the name's first character.
QString photoCaptionFromPath(const QString& path);

// Image files picked for a row, each read and written again as JPEG at
// quality 80 and at most 1200 x 1200 pixels, under its own file name in a
// temporary folder that goes with this object. Files that are not readable
// images are left out.
struct PickedImages {
    QTemporaryDir folder;
    QStringList paths;
};
std::unique_ptr<PickedImages> pickPhotoImages(QWidget* parent, FileDialogs& dialogs, const QString& title);

// Children: "photosCount" (a badge, with photos), "photosAddMenu" (with
// photos; its menu holds "takePhoto" and "fromGallery"), "photosEmptyText",
// "photosTakePhoto" and "photosFromGallery" (without photos), and one
// "photoTile" per photo holding "photoPicture", "photoName" and
// "photoDelete" (while hovered).
class RowPhotosPanel : public QWidget {
    Q_OBJECT
public:
    // Asks the holder for the row's photos at once; shows none until then.
    RowPhotosPanel(AppContainer& container, const QString& rowId, QWidget* parent = nullptr);

    QString rowId() const { return m_rowId; }
    int photoCount() const;
    std::optional<QString> hoveredPhotoId() const { return m_hoveredPhotoId; }

    QCoro::Task<> addFromGallery();
    QCoro::Task<> addFromCamera();
    QCoro::Task<> renamePhoto(RowPhoto photo, int index);
    QCoro::Task<> deletePhoto(RowPhoto photo);
    QCoro::Task<> openViewer(RowPhoto photo);

    // Called by the tiles as the pointer enters and leaves them.
    void setHovered(const QString& photoId, bool inside);

Q_SIGNALS:
    void countChanged(int count);

private:
    void rebuild();
    QList<RowPhoto> photos() const;

    AppContainer& m_container;
    RowPhotosNotifier& m_photos;
    TranslationsProvider& m_translations;
    QString m_rowId;
    std::optional<QString> m_hoveredPhotoId;
    int m_shownCount = -1;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace qd
