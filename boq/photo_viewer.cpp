// The full-window viewer of a row's photos: the pages, the arrows, the
// thumbnail strip and the delete button.

#include "boq/photo_viewer.h"

#include "boq/card_icons.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

namespace qd {

namespace {

// Shows a row's photos as pages stacked in one area, one visible at a time, and hands the user's
// choice back to the caller. The current index is the shared state: arrows, thumbnails and arrow
// keys go through goTo, which stores it and calls refresh; refresh brings pages, thumbnails, texts
// and buttons in line and ends in place, which positions the children by hand. The viewer neither
// deletes a photo nor closes itself: it emits signals, and showPhotoViewer turns them into the
// answer of the dialog it awaits.
constexpr int kViewerWindowMargin = 24;
constexpr int kEdge = 8;
constexpr int kStripHeight = 56;
constexpr int kStripGap = 10;

// Integer arithmetic rounds the alpha down: 87 percent gives 87 * 255 / 100 = 221.
QColor black(int percent) { return QColor(0, 0, 0, percent * 255 / 100); }
QColor white(int percent) { return QColor(255, 255, 255, percent * 255 / 100); }

// Decodes at full size, so zooming in has real pixels to show. A failed read gives a null pixmap,
// which PhotoPage takes as its broken state.
QPixmap readPicture(const QString& path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file; without it, photos taken with a turned camera
    // would lie on their side.
    reader.setAutoTransform(true);
    return QPixmap::fromImage(reader.read());
}

// A thumbnail of the strip: white border 2 when current, white at 24 % 1
// otherwise.
class StripThumb : public QAbstractButton {
public:
    StripThumb(const QString& path, QWidget* parent)
        : QAbstractButton(parent), m_picture(photoThumbnail(path, QSize(kStripHeight, kStripHeight), 6))
    {
        setObjectName(QStringLiteral("viewerThumb"));
        setFixedSize(kStripHeight, kStripHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // A click toggles a checkable button before clicked is emitted, so pressing the current
        // thumbnail unchecks it; goTo then refreshes and sets the mark again.
        setCheckable(true);
        setAutoExclusive(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_picture.isNull()) {
            ui::materialIcon(boq_icon::brokenImage, white(38), 28).paint(&p, QRect(14, 14, 28, 28));
        } else {
            p.drawPixmap(rect(), m_picture);
        }
        const qreal w = isChecked() ? 2 : 1;
        p.setPen(QPen(isChecked() ? QColor(Qt::white) : white(24), w));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on its line, so the rectangle is inset by half the width, 1 for the
        // current border and 0.5 otherwise; the outer half would be cut off at the widget's edge
        // without it.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 6, 6);
    }

private:
    QPixmap m_picture;
};

QLabel* chip(const QString& name, int pixelSize, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setAutoFillBackground(true);
    QPalette palette = l->palette();
    palette.setColor(QPalette::Window, black(54));
    palette.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(palette);
    // place counts these margins by number, 20 across and 8 down, when it sizes the name; the two
    // have to change together.
    l->setContentsMargins(10, 4, 10, 4);
    return l;
}

} // namespace

RoundIconButton::RoundIconButton(char16_t glyph, QColor background, int glyphSize, int diameter, QWidget* parent)
    : QToolButton(parent), m_glyph(glyph), m_background(background), m_glyphSize(glyphSize)
{
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void RoundIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    p.drawEllipse(QRectF(rect()));
    const QColor glyph = isEnabled() ? QColor(Qt::white) : white(24);
    const QRect box((width() - m_glyphSize) / 2, (height() - m_glyphSize) / 2, m_glyphSize, m_glyphSize);
    ui::materialIcon(m_glyph, glyph, m_glyphSize).paint(&p, box);
}

QPixmap photoThumbnail(const QString& path, QSize size, qreal radius)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    // Asks the decoder for a reduced picture whose shorter side fills the box: 4000 by 3000 for a
    // box of 56 is read as 74 by 56. When the size is unknown the picture is read in full.
    if (original.isValid())
        reader.setScaledSize(original.scaled(size, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QPixmap out(size);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    p.setClipPath(clip);
    // Still needed after the reduced read, because the size may have been unknown and the stored
    // orientation may have swapped the sides. A 74 by 56 picture is drawn from x = (56 - 74) / 2 =
    // -9, losing 9 pixels on each side.
    const QImage filled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p.drawImage(QPoint((size.width() - filled.width()) / 2, (size.height() - filled.height()) / 2), filled);
    return out;
}

PhotoPage::PhotoPage(const QString& path, QWidget* parent) : QWidget(parent), m_picture(readPicture(path))
{
    setObjectName(QStringLiteral("viewerPage"));
}

void PhotoPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_picture.isNull()) {
        ui::materialIcon(boq_icon::brokenImage, white(54), 64)
            .paint(&p, QRect((width() - 64) / 2, (height() - 64) / 2, 64, 64));
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Small pictures are enlarged to the page as well. On an 800 by 600 page a 4000 by 3000
    // picture at zoom 2 measures 1600 by 1200 and starts at -400, -300 before the pan is added.
    const QSizeF fitted = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_zoom;
    const QPointF origin((width() - fitted.width()) / 2 + m_pan.x(), (height() - fitted.height()) / 2 + m_pan.y());
    p.drawPixmap(QRectF(origin, fitted), m_picture, QRectF(m_picture.rect()));
}

void PhotoPage::wheelEvent(QWheelEvent* event)
{
    // Between the fitted picture and four times its size.
    const qreal step = event->angleDelta().y() > 0 ? 1.25 : 0.8;
    // The zoom works about the picture's centre, not the pointer, because the pan is left as it
    // is. At the lower bound the clamp returns exactly 1.0, which the comparison below needs to
    // recentre the picture.
    m_zoom = std::clamp(m_zoom * step, 1.0, 4.0);
    if (m_zoom == 1.0)
        m_pan = {};
    update();
    event->accept();
}

void PhotoPage::mousePressEvent(QMouseEvent* event)
{
    m_dragFrom = event->position();
}

void PhotoPage::mouseMoveEvent(QMouseEvent* event)
{
    if (m_zoom <= 1.0)
        return;
    // Adds only the distance since the last event, so the start point has to be renewed right
    // after.
    m_pan += event->position() - m_dragFrom;
    m_dragFrom = event->position();
    update();
}

void PhotoPage::mouseDoubleClickEvent(QMouseEvent*)
{
    m_zoom = m_zoom > 1.0 ? 1.0 : 2.0;
    m_pan = {};
    update();
}

// The inner max keeps the upper bound from falling below 0, which std::clamp does not allow. Index
// 9 of three photos becomes 2; an empty list gives 0.
PhotoViewer::PhotoViewer(const QList<RowPhoto>& photos, int initialIndex, QWidget* parent)
    : QWidget(parent), m_photos(photos), m_index(std::clamp(initialIndex, 0, std::max(0, int(photos.size()) - 1)))
{
    setObjectName(QStringLiteral("photoViewer"));
    setProperty("scrimColor", black(87));
    setFocusPolicy(Qt::StrongFocus);
    const bool several = m_photos.size() > 1;

    m_pageArea = new QWidget(this);
    // An unreadable photo gets a page too, so m_pages and m_photos stay aligned by index.
    for (const RowPhoto& photo : m_photos)
        m_pages << new PhotoPage(photo.filePath, m_pageArea);

    m_previous = new RoundIconButton(ui::icon::chevronLeft, black(45), 34, 44, this);
    m_previous->setObjectName(QStringLiteral("viewerPrevious"));
    m_next = new RoundIconButton(ui::icon::chevronRight, black(45), 34, 44, this);
    m_next->setObjectName(QStringLiteral("viewerNext"));
    connect(m_previous, &QToolButton::clicked, this, [this] { goTo(m_index - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { goTo(m_index + 1); });
    m_previous->setVisible(several);
    m_next->setVisible(several);

    m_close = new RoundIconButton(ui::icon::close, black(45), 22, 40, this);
    m_close->setObjectName(QStringLiteral("viewerClose"));
    m_close->setToolTip(QCoreApplication::translate("QPlatformTheme", "Close"));
    connect(m_close, &QToolButton::clicked, this, &PhotoViewer::closeRequested);
    m_delete = new RoundIconButton(ui::icon::deleteIcon, QColor(244, 67, 54, 178), 22, 40, this);
    m_delete->setObjectName(QStringLiteral("viewerDelete"));
    m_delete->setToolTip(QCoreApplication::translate("QPlatformTheme", "Delete"));
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (m_index < m_photos.size())
            Q_EMIT deleteRequested(m_photos[m_index]);
    });

    m_name = chip(QStringLiteral("viewerName"), 14, this);
    m_name->setWordWrap(true);
    m_name->setAlignment(Qt::AlignCenter);
    m_counter = chip(QStringLiteral("viewerCounter"), 13, this);

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("viewerStrip"));
    auto* strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(6);
    strip->addStretch(1);
    for (int i = 0; i < m_photos.size(); ++i) {
        auto* thumb = new StripThumb(m_photos[i].filePath, m_strip);
        connect(thumb, &QAbstractButton::clicked, this, [this, i] { goTo(i); });
        strip->addWidget(thumb);
        m_thumbs << thumb;
    }
    strip->addStretch(1);
    m_strip->setVisible(several);

    // Needs all the children above, and the strip's visibility, which place reads.
    refresh();
    // The focus waits for the event loop because the viewer may not be in a window yet; with the
    // viewer as context, the call is dropped if it is destroyed first.
    QTimer::singleShot(0, this, [this] { setFocus(); });
}

QSize PhotoViewer::sizeHint() const
{
    if (!parentWidget())
        return {800, 600};
    return parentWidget()->size() - QSize(2 * kViewerWindowMargin, 2 * kViewerWindowMargin);
}

void PhotoViewer::goTo(int index)
{
    // Lets the arrow keys ask for one step past either end. The current index is not turned away:
    // it has to refresh to restore a thumbnail's check mark.
    if (index < 0 || index >= m_photos.size())
        return;
    m_index = index;
    refresh();
}

void PhotoViewer::refresh()
{
    // Pages are hidden, not rebuilt, so each keeps its own zoom and pan.
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == m_index);
    for (int i = 0; i < m_thumbs.size(); ++i) {
        m_thumbs[i]->setChecked(i == m_index);
        m_thumbs[i]->update();
    }
    // An empty list is a valid state: no name, the counter "0 / 0", and arrows and delete
    // disabled.
    const int n = int(m_photos.size());
    m_previous->setEnabled(m_index >= 1);
    m_next->setEnabled(m_index < n - 1);
    m_name->setText(n ? m_photos[m_index].displayName(m_index) : QString());
    m_counter->setText(QStringLiteral("%1 / %2").arg(n ? m_index + 1 : 0).arg(n));
    m_delete->setEnabled(n > 0);
    place();
}

void PhotoViewer::place()
{
    // isVisibleTo answers whether the strip would show along with the viewer. isVisible would be
    // false while the viewer itself is not shown, as during construction, and no space would be
    // kept.
    const int stripSpace = m_strip->isVisibleTo(this) ? kStripHeight + kStripGap : 0;
    const QRect pages(0, 0, width(), height() - stripSpace);
    m_pageArea->setGeometry(pages);
    for (PhotoPage* page : m_pages)
        page->setGeometry(m_pageArea->rect());
    m_strip->setGeometry(0, height() - kStripHeight, width(), kStripHeight);

    const int middle = pages.height() / 2;
    m_previous->move(kEdge, middle - m_previous->height() / 2);
    m_next->move(width() - kEdge - m_next->width(), middle - m_next->height() / 2);
    m_close->move(width() - kEdge - m_close->width(), kEdge);
    m_delete->move(width() - kEdge - m_delete->width(), pages.height() - kEdge - m_delete->height());
    m_counter->adjustSize();
    m_counter->move(12, 12);

    const int nameWidth = std::max(0, width() - 2 * 64);
    m_name->setMaximumWidth(nameWidth);
    const QFontMetrics fm(m_name->font());
    // Takes off the 20 of side margins and adds 2 to spare. In a very narrow window this goes
    // negative, hence the max(1, ...) in the measurement below, which counts wrapped lines up to
    // two.
    const int textWidth = std::min(nameWidth - 20, fm.horizontalAdvance(m_name->text()) + 2);
    const int lines = std::min(2, fm.boundingRect(QRect(0, 0, std::max(1, textWidth), 1000), Qt::TextWordWrap,
                                                  m_name->text()).height() / std::max(1, fm.lineSpacing()));
    m_name->resize(textWidth + 20, std::max(1, lines) * fm.lineSpacing() + 8);
    m_name->move((width() - m_name->width()) / 2, pages.height() - 14 - m_name->height());
    for (QWidget* w : std::initializer_list<QWidget*>{m_previous, m_next, m_close, m_delete, m_counter, m_name})
        w->raise();
}

void PhotoViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void PhotoViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left) {
        goTo(m_index - 1);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Right) {
        goTo(m_index + 1);
        event->accept();
        return;
    }
    // The base class leaves other keys unaccepted, so Escape, for instance, can travel on to the
    // parent.
    QWidget::keyPressEvent(event);
}

// The list is taken by value so that it lives in the coroutine while the dialog is open; the
// answer is looked up in it afterwards.
QCoro::Task<std::optional<RowPhoto>> showPhotoViewer(QWidget* anchor, QList<RowPhoto> photos, int initialIndex)
{
    auto* viewer = new PhotoViewer(photos, initialIndex);
    // The dialog does not exist yet at this point, so it is looked up as the viewer's direct
    // parent at the moment of the click.
    auto finish = [viewer](const QVariant& answer) {
        if (auto* dialog = qobject_cast<ui::OverlayDialog*>(viewer->parentWidget()))
            dialog->finish(answer);
    };
    QObject::connect(viewer, &PhotoViewer::closeRequested, viewer, [finish] { finish({}); });
    QObject::connect(viewer, &PhotoViewer::deleteRequested, viewer,
                     [finish](const RowPhoto& photo) { finish(photo.id); });
    const std::optional<QVariant> answer = co_await ui::showOverlayDialog(anchor, viewer);
    // Closing finishes with an invalid QVariant, deleting with the photo's id; a dismissed dialog
    // and a close both end as no photo.
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    for (const RowPhoto& photo : photos) {
        if (photo.id == answer->toString())
            co_return photo;
    }
    co_return std::nullopt;
}

} // namespace qd
