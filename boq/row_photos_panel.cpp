// The photos of one row inside its card: thumbnails, the add menu,
// renaming, deleting and the viewer.

#include "boq/row_photos_panel.h"

#include "boq/camera_capture.h"
#include "boq/card_icons.h"
#include "boq/photo_viewer.h"
#include "boq/text_prompt.h"
#include "core/app_container.h"
#include "core/platform/file_dialogs.h"
#include "core/translations.h"
#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"
#include "projects/project_dialogs.h"
#include "store/photos/photo_files.h"
#include "store/photos/row_photos.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace qd {

namespace {

// Draws one row's photos from the shared photos holder and turns clicks into changes on that
// holder. rebuild() reads the row's list and builds either a hint with two source buttons or a
// count, an add menu and a grid of tiles. Tiles and buttons call the panel's coroutines, which ask
// the user and then call the holder; its changed signal leads back to rebuild(), so no coroutine
// updates widgets itself. Each rebuild throws the tiles away, which is why the hovered photo's id
// is kept in the panel. The panel may be gone after a wait, so the coroutines carry on with locals
// or check a QPointer first.
constexpr int kTileWidth = 88;
constexpr int kPictureHeight = 66;
// This bound and the quality below apply to picked files; a camera capture goes to the holder as
// it comes.
constexpr int kMaxPickedSide = 1200;
constexpr int kPickedQuality = 80;
const char* const kImageExtensions = "jpg jpeg png bmp gif webp";

QString key(const char* k) { return QString::fromLatin1(k); }


// The picture of a tile: cropped to fill, rounded, with a border that turns
// teal while the tile is hovered; a broken-image mark for a missing file.
class TilePicture : public QWidget {
public:
    // The thumbnail is loaded once here, so a file that changes on disk shows its new picture only
    // in a tile built later. A null pixmap stands for a picture that could not be loaded, both in
    // paintEvent and in the "broken" property.
    TilePicture(const QString& path, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), m_picture(photoThumbnail(path, QSize(kTileWidth, kPictureHeight), 8)),
          m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("photoPicture"));
        setFixedSize(kTileWidth, kPictureHeight);
        setCursor(Qt::PointingHandCursor);
        setProperty("broken", m_picture.isNull());
    }
    void setHovered(bool hovered)
    {
        m_hovered = hovered;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_picture.isNull()) {
            // Centred by hand: in 88 x 66 the 28 pixel mark starts at (30, 19).
            ui::materialIcon(boq_icon::brokenImage, ui::secondaryTextColor(), 28)
                .paint(&p, QRect((width() - 28) / 2, (height() - 28) / 2, 28, 28));
        } else {
            p.drawPixmap(0, 0, m_picture);
        }
        const qreal w = m_hovered ? 1.5 : 1.0;
        p.setPen(QPen(m_hovered ? ui::tealAccentColor() : ui::borderColor(), w));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on the outline, so the rectangle shrinks by half the pen width;
        // without that the outer half of the stroke would be clipped. Hovered, the width of 1.5
        // gives an inset of 0.75.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 8, 8);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so the position is checked: dragging off the picture cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    QPixmap m_picture;
    std::function<void()> m_onClick;
    bool m_hovered = false;
};

class ClickableLabel : public QLabel {
public:
    ClickableLabel(std::function<void()> onClick, QWidget* parent) : QLabel(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// The name under a picture in at most two lines, the second cut with an
// ellipsis.
QString twoLines(const QString& text, const QFontMetrics& fm, int width)
{
    // Length of the longest prefix that fits the width, found by measuring ever longer prefixes.
    // It stays 0 when not even one character fits; the first line is then empty.
    int taken = 0;
    for (int i = 1; i <= text.size(); ++i) {
        if (fm.horizontalAdvance(text.left(i)) > width)
            break;
        taken = i;
    }
    if (taken >= text.size())
        return text;
    // Break at the last blank that fits, when there is one.
    const int blank = int(text.left(taken).lastIndexOf(QLatin1Char(' ')));
    // With "Kitchen wall north" and room for 14 characters, the last blank is at 12, taken becomes
    // 13, and the lines read "Kitchen wall" and "north". Without a blank, or with one only at
    // position 0, the word is cut where the width ends.
    if (blank > 0)
        taken = blank + 1;
    return text.left(taken).trimmed() + QLatin1Char('\n') + fm.elidedText(text.mid(taken), Qt::ElideRight, width);
}

class PhotoTile : public QWidget {
public:
    // The click handlers keep their own copy of the photo record, since the reference is only good
    // during this call. They hold the panel through a QPointer and do nothing once it is gone.
    PhotoTile(const RowPhoto& photo, int index, const Translations& t, RowPhotosPanel* panel)
        : QWidget(panel), m_photoId(photo.id), m_panel(panel)
    {
        setObjectName(QStringLiteral("photoTile"));
        // RowPhotosPanel::setHovered reads this property back to match tiles to the hovered id.
        setProperty("photoId", photo.id);
        setFixedWidth(kTileWidth);
        setAttribute(Qt::WA_Hover);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        QPointer<RowPhotosPanel> p(panel);
        m_picture = new TilePicture(photo.filePath, [p, photo] { if (p) p->openViewer(photo); }, this);
        column->addWidget(m_picture);

        m_delete = new RoundIconButton(ui::icon::close, QColor(0x75, 0x75, 0x75, 217), 12, 18, m_picture);
        m_delete->setObjectName(QStringLiteral("photoDelete"));
        m_delete->setToolTip(t.tr(key("deletePhoto")));
        // The button lies on top of the picture outside any layout, so it is placed by hand: 88 -
        // 18 - 4 = 66 leaves 4 pixels to the right of a button 18 wide.
        m_delete->move(kTileWidth - 18 - 4, 4);
        QObject::connect(m_delete, &QToolButton::clicked, this, [p, photo] { if (p) p->deletePhoto(photo); });
        m_delete->hide();

        auto* nameLine = new QHBoxLayout;
        nameLine->setSpacing(2);
        const QString name = photo.displayName(index);
        auto* label = new ClickableLabel([p, photo, index] { if (p) p->renamePhoto(photo, index); }, this);
        label->setObjectName(QStringLiteral("photoName"));
        QFont f = label->font();
        f.setPixelSize(11);
        f.setWeight(QFont::Medium);
        label->setFont(f);
        // The 14 pixels kept free are the 12 of the edit mark plus the spacing of 2. They are
        // reserved while the mark is hidden too, so the name does not wrap differently on hover.
        label->setText(twoLines(name, QFontMetrics(f), kTileWidth - 14));
        // The label's text may hold a line break and an ellipsis, so the full name is given here
        // and in the tooltip.
        label->setAccessibleName(name);
        label->setToolTip(name + QStringLiteral(" — ") + t.tr(key("rename")));
        label->setToolTipDuration(-1);
        nameLine->addWidget(label, 1);
        m_edit = new QLabel(this);
        m_edit->setPixmap(ui::materialIcon(boq_icon::edit, ui::secondaryTextColor(), 12).pixmap(12, 12));
        m_edit->setFixedSize(12, 12);
        m_edit->hide();
        nameLine->addWidget(m_edit, 0, Qt::AlignTop);
        column->addLayout(nameLine);
    }

    // Only shows the state. Pointer events go to the panel first, which then calls this on its
    // tiles.
    void setHovered(bool hovered)
    {
        m_picture->setHovered(hovered);
        m_delete->setVisible(hovered);
        m_edit->setVisible(hovered);
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        m_panel->setHovered(m_photoId, true);
        QWidget::enterEvent(event);
    }
    // Moving onto a child, such as the delete button, is not a leave for the tile in Qt, so the
    // button stays visible while the pointer goes to it.
    void leaveEvent(QEvent* event) override
    {
        m_panel->setHovered(m_photoId, false);
        QWidget::leaveEvent(event);
    }

private:
    QString m_photoId;
    // Not owned. The tile is a descendant of the panel, so the pointer stays valid for the tile's
    // life.
    RowPhotosPanel* m_panel;
    TilePicture* m_picture;
    QToolButton* m_delete;
    QLabel* m_edit;
};

// The number of photos: bold teal on teal at 12 %, rounded.
class CountBadge : public QLabel {
public:
    CountBadge(int count, QWidget* parent) : QLabel(QString::number(count), parent)
    {
        setObjectName(QStringLiteral("photosCount"));
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(11);
        setFont(f);
        setContentsMargins(7, 1, 7, 1);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, ui::tealAccentColor());
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = ui::tealAccentColor();
        fill.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        // QLabel::paintEvent opens its own painter on this widget, and only one may be active at a
        // time. The fill has to come first so that the number lies on top of it.
        p.end();
        QLabel::paintEvent(event);
    }
};

QPushButton* sourceButton(char16_t glyph, const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(ui::materialIcon(glyph, QColor::fromRgb(ui::kPrimaryBlue), 18), text, parent);
    b->setObjectName(name);
    ui::setKind(b, ui::kind::outlined);
    b->setCursor(Qt::PointingHandCursor);
    // In a dialog, a push button is auto-default unless told otherwise, and Enter could then press
    // it.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// "C:\pics\wall.v2.png" gives "wall.v2", and ".hidden" stays whole because its dot is at 0.
// Without a separator the index is -1, so mid(0) takes the whole text.
QString photoCaptionFromPath(const QString& path)
{
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(separator + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

std::unique_ptr<PickedImages> pickPhotoImages(QWidget* parent, FileDialogs& dialogs, const QString& title)
{
    auto picked = std::make_unique<PickedImages>();
    const QStringList chosen = dialogs.openFiles(parent, title, QString::fromLatin1(kImageExtensions));
    // A cancelled dialog or a temporary folder that could not be created gives an object without
    // paths, not a null pointer.
    if (chosen.isEmpty() || !picked->folder.isValid())
        return picked;
    int n = 0;
    for (const QString& source : chosen) {
        // A folder per file: two pictures of the same name stay apart.
        const QString folder = picked->folder.filePath(QString::number(n++));
        if (!QDir().mkpath(folder))
            continue;
        // The base name of the source is kept because addFromGallery derives the caption from this
        // path: "wall.v2.png" becomes "0/wall.v2.jpg" and again gives "wall.v2".
        const QString target = folder + QLatin1Char('/') + photoCaptionFromPath(source) + QStringLiteral(".jpg");
        // A file that cannot be converted is skipped and the others still go through, so there may
        // be fewer paths than chosen files.
        if (writePhotoJpeg(source, target, kMaxPickedSide, kPickedQuality))
            picked->paths << target;
    }
    return picked;
}

RowPhotosPanel::RowPhotosPanel(AppContainer& container, const QString& rowId, QWidget* parent)
    : QWidget(parent), m_container(container), m_photos(container.get<RowPhotosNotifier>()),
      m_translations(container.get<TranslationsProvider>()), m_rowId(rowId)
{
    setObjectName(QStringLiteral("rowPhotosPanel"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&m_photos, &StateHolderBase::changed, this, &RowPhotosPanel::rebuild);
    connect(&m_translations, &StateHolderBase::changed, this, &RowPhotosPanel::rebuild);
    // Shows what the holder already has. The countChanged sent from here reaches nobody, as no one
    // can connect before the constructor returns; an owner reads photoCount() for the starting
    // value.
    rebuild();
    QPointer<RowPhotosPanel> self(this);
    // Loading waits for the next turn of the event loop, so the creator can connect to
    // countChanged first. The photos then arrive through the holder's changed signal.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        try {
            self->m_photos.loadForRow(self->m_rowId);
        } catch (const std::exception&) {
            // The panel shows no photos.
        }
    });
}

QList<RowPhoto> RowPhotosPanel::photos() const
{
    // A row the holder does not know gives an empty list, so "not loaded yet" and "no photos" look
    // the same here.
    return m_photos.state().photosByRow.value(m_rowId);
}

int RowPhotosPanel::photoCount() const
{
    return int(photos().size());
}

void RowPhotosPanel::rebuild()
{
    const QList<RowPhoto> list = photos();
    const Translations& t = m_translations.state();
    // Deletes all tiles, buttons and menus of the last build at once, and is harmless on the first
    // call, when the pointer is null. No pointer to a tile may be kept across a rebuild.
    delete m_content;
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QPointer<RowPhotosPanel> self(this);

    if (list.isEmpty()) {
        auto* empty = new QLabel(t.tr(key("noPhotos")), m_content);
        empty->setObjectName(QStringLiteral("photosEmptyText"));
        ui::setKind(empty, ui::kind::hint);
        column->addWidget(empty);
        // The two buttons wrap one under the other in a narrow card.
        auto* buttonsHost = new QWidget(m_content);
        buttonsHost->setObjectName(QStringLiteral("photosSourceButtons"));
        auto* buttons = new FlowLayout(buttonsHost, 8);
        buttons->setContentsMargins(0, 0, 0, 0);
        QPushButton* camera =
            sourceButton(boq_icon::photo, t.tr(key("takePhoto")), QStringLiteral("photosTakePhoto"), buttonsHost);
        QPushButton* files = sourceButton(boq_icon::addPhoto, t.tr(key("fromGallery")),
                                          QStringLiteral("photosFromGallery"), buttonsHost);
        connect(camera, &QPushButton::clicked, this, [self] { if (self) self->addFromCamera(); });
        connect(files, &QPushButton::clicked, this, [self] { if (self) self->addFromGallery(); });
        buttons->addWidget(camera);
        buttons->addWidget(files);
        column->addWidget(buttonsHost);
    } else {
        auto* line = new QHBoxLayout;
        line->addWidget(new CountBadge(int(list.size()), m_content));
        line->addStretch(1);
        auto* add = new QToolButton(m_content);
        add->setObjectName(QStringLiteral("photosAddMenu"));
        add->setText(ui::literalButtonText(t.tr(key("addPhotos"))));
        add->setToolTip(t.tr(key("addPhotos")));
        add->setIcon(ui::materialIcon(boq_icon::addPhoto, ui::tealAccentColor(), 18));
        add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        add->setPopupMode(QToolButton::InstantPopup);
        add->setAutoRaise(true);
        add->setCursor(Qt::PointingHandCursor);
        QPalette palette = add->palette();
        palette.setColor(QPalette::ButtonText, ui::tealAccentColor());
        add->setPalette(palette);
        auto* menu = new QMenu(add);
        QAction* camera = menu->addAction(ui::materialIcon(boq_icon::photo, ui::secondaryTextColor(), 18),
                                          t.tr(key("takePhoto")));
        camera->setObjectName(QStringLiteral("takePhoto"));
        QAction* files = menu->addAction(ui::materialIcon(boq_icon::photoLibrary, ui::secondaryTextColor(), 18),
                                         t.tr(key("fromGallery")));
        files->setObjectName(QStringLiteral("fromGallery"));
        connect(camera, &QAction::triggered, this, [self] { if (self) self->addFromCamera(); });
        connect(files, &QAction::triggered, this, [self] { if (self) self->addFromGallery(); });
        add->setMenu(menu);
        line->addWidget(add);
        column->addLayout(line);

        auto* grid = new QWidget(m_content);
        grid->setObjectName(QStringLiteral("photosGrid"));
        auto* flow = new FlowLayout(grid, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < list.size(); ++i) {
            auto* tile = new PhotoTile(list[i], i, t, this);
            // The constructor made the panel the parent. Under the grid the tile is laid out there
            // and is deleted with m_content; left under the panel, old tiles would pile up with
            // each rebuild.
            tile->setParent(grid);
            // Carries the hover look over to the new tile, which replaces the one that received
            // the enter event.
            tile->setHovered(m_hoveredPhotoId == list[i].id);
            flow->addWidget(tile);
        }
        column->addWidget(grid);
    }
    m_column->addWidget(m_content);
    // A rename or a language change redraws without a signal because the count is the same. The
    // start value of -1 makes the first build count as a change even with 0 photos.
    if (m_shownCount != list.size()) {
        m_shownCount = int(list.size());
        Q_EMIT countChanged(m_shownCount);
    }
}

void RowPhotosPanel::setHovered(const QString& photoId, bool inside)
{
    if (inside)
        m_hoveredPhotoId = photoId;
    else if (m_hoveredPhotoId == photoId)
        m_hoveredPhotoId.reset();
    else
        return;
    for (QWidget* w : findChildren<QWidget*>(QStringLiteral("photoTile"))) {
        // PhotoTile has no Q_OBJECT, so qobject_cast cannot be used on it.
        if (auto* tile = dynamic_cast<PhotoTile*>(w))
            tile->setHovered(m_hoveredPhotoId == tile->property("photoId").toString());
    }
}

QCoro::Task<> RowPhotosPanel::addFromGallery()
{
    // The holder and the row id are taken out before the file dialog opens, so the loop after it
    // does not touch the panel.
    RowPhotosNotifier* photos = &m_photos;
    const QString rowId = m_rowId;
    try {
        const std::unique_ptr<PickedImages> picked =
            pickPhotoImages(this, m_container.get<FileDialogs>(), m_translations.state().tr(key("fromGallery")));
        // The temporary folder is removed when picked goes out of scope, so the paths are good
        // only within this block.
        for (const QString& path : picked->paths)
            photos->addPhoto(rowId, path, photoCaptionFromPath(path));
    } catch (const std::exception&) {
        // Silent: the photos stored before the failure stay.
    }
    // Nothing is awaited here; this statement is what makes the function a coroutine, as its
    // return type needs.
    co_return;
}

QCoro::Task<> RowPhotosPanel::addFromCamera()
{
    RowPhotosNotifier* photos = &m_photos;
    const QString rowId = m_rowId;
    // The panel may be destroyed during this wait, so only locals are used afterwards.
    const std::optional<QString> path = co_await openCameraCapture(this, m_container);
    if (!path)
        co_return;
    try {
        // Stored with an empty caption, unlike a picked file, whose caption comes from its name.
        photos->addPhoto(rowId, *path, QString());
    } catch (const std::exception&) {
        co_return; // the captured file stays
    }
    // Must stay after addPhoto, which is given this path. When storing fails, the return above
    // skips the removal.
    QFile::remove(*path);
}

// The photo is taken by value so that the coroutine owns it across the wait; the tile that asked
// may have been replaced by a rebuild meanwhile.
QCoro::Task<> RowPhotosPanel::renamePhoto(RowPhoto photo, int index)
{
    RowPhotosNotifier* photos = &m_photos;
    // Used only to fill the spec before the wait, since the reference leads into the provider's
    // current state.
    const Translations& t = m_translations.state();
    // Built before the wait: GCC 12 mishandles temporaries inside co_await.
    TextPromptSpec spec{.objectName = QStringLiteral("photoNameDialog"),
                        .title = t.tr(key("photoName")),
                        .fieldLabel = QString(),
                        .initialText = photo.displayName(index),
                        .cancelLabel = t.tr(key("cancel")),
                        .confirmLabel = t.tr(key("rename")),
                        .fieldWidth = 320};
    const std::optional<QString> answer = co_await askText(this, std::move(spec));
    // No answer and a blank one both leave the caption alone. The trim is only for this test; the
    // holder gets the text as typed.
    if (!answer || answer->trimmed().isEmpty())
        co_return;
    try {
        photos->setCaption(photo, *answer);
    } catch (const std::exception&) {
        // The caption stays as it was.
    }
}

QCoro::Task<> RowPhotosPanel::deletePhoto(RowPhoto photo)
{
    RowPhotosNotifier* photos = &m_photos;
    const Translations& t = m_translations.state();
    ConfirmDialogSpec spec{.title = t.tr(key("deletePhoto")),
                           .text = QString(),
                           .cancelLabel = t.tr(key("cancel")),
                           .confirmLabel = t.tr(key("delete")),
                           .icon = std::nullopt,
                           .danger = true};
    const std::optional<bool> confirmed = co_await ConfirmDialog::ask(this, std::move(spec));
    // Both a refusal and a dialog closed without an answer end here, as an empty optional is not
    // equal to true.
    if (confirmed != true)
        co_return;
    try {
        // Takes the row id from the photo's own copy, not from the panel, which may no longer
        // exist.
        photos->deletePhoto(photo.id, photo.rowId);
    } catch (const std::exception&) {
        // The photo stays listed.
    }
}

QCoro::Task<> RowPhotosPanel::openViewer(RowPhoto photo)
{
    QPointer<RowPhotosPanel> self(this);
    // The viewer gets the list as it is now; later changes in the holder do not alter this copy.
    const QList<RowPhoto> list = photos();
    // Stays 0, the first photo, when the clicked one is no longer in the list.
    int index = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].id == photo.id)
            index = i;
    }
    const std::optional<RowPhoto> toDelete = co_await showPhotoViewer(this, list, index);
    // The viewer only names the photo to delete; deletePhoto still asks for confirmation. That
    // call uses the panel's members, so the panel must be checked after the wait.
    if (toDelete && self)
        co_await self->deletePhoto(*toDelete);
}

} // namespace qd
