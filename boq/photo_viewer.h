#pragma once

// The full-window viewer of a row's photos: one page per photo (fitted,
// zoomable with the wheel and pannable by dragging), arrows, the photo's
// name and position, a strip of thumbnails, close and delete. It works on
// the list it was given.

#include "store/records/row_photo.h"

#include <QAbstractButton>
#include <QList>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;

namespace qd {

// The picture at path cropped to fill size, with rounded corners; a null
// pixmap when the file cannot be read.
QPixmap photoThumbnail(const QString& path, QSize size, qreal radius);

// A round button in a colour with a white glyph; a disabled one shows its
// glyph pale.
class RoundIconButton : public QToolButton {
    Q_OBJECT
public:
    RoundIconButton(char16_t glyph, QColor background, int glyphSize, int diameter, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_glyph;
    QColor m_background;
    int m_glyphSize;
};

// One page: the picture fitted inside, or a broken-image mark when the file
// cannot be read.
class PhotoPage : public QWidget {
    Q_OBJECT
public:
    explicit PhotoPage(const QString& path, QWidget* parent = nullptr);
    bool isBroken() const { return m_picture.isNull(); }
    qreal zoom() const { return m_zoom; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    qreal m_zoom = 1;
    QPointF m_pan;
    QPointF m_dragFrom;
};

// Children: "viewerPage" (the current one), "viewerPrevious", "viewerNext"
// (with more than one photo), "viewerClose", "viewerDelete", "viewerName",
// "viewerCounter", "viewerStrip" (with more than one photo) holding
// "viewerThumb" buttons.
class PhotoViewer : public QWidget {
    Q_OBJECT
public:
    PhotoViewer(const QList<RowPhoto>& photos, int initialIndex, QWidget* parent = nullptr);

    int index() const { return m_index; }
    // Nothing for a position outside the list.
    void goTo(int index);

    QSize sizeHint() const override;

Q_SIGNALS:
    void closeRequested();
    void deleteRequested(const qd::RowPhoto& photo);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void place();

    QList<RowPhoto> m_photos;
    int m_index = 0;
    QList<PhotoPage*> m_pages;
    QWidget* m_pageArea = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_close = nullptr;
    QToolButton* m_delete = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_counter = nullptr;
    QWidget* m_strip = nullptr;
    QList<QAbstractButton*> m_thumbs;
};

// Shows the viewer over a black barrier at 87 %; answers the photo whose
// delete button was pressed (the viewer closed first), or none.
QCoro::Task<std::optional<RowPhoto>> showPhotoViewer(QWidget* anchor, QList<RowPhoto> photos, int initialIndex);

} // namespace qd
