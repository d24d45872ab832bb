/*
 * Turns mouse strokes or a picked image file into the bytes of a signature image and has them
 * saved for a role. SignaturePad collects the strokes and renders them as PNG; SignatureDialog
 * closes with those bytes, with the bytes of a picked image, or with false. showSignatureDialog
 * narrows that answer to bytes or none, and captureSignature saves the bytes and reports how it
 * went. The pad's strokesChanged signal keeps the confirm button in step with whether there is a
 * finished stroke.
 */
#include "projects/signature_capture.h"

#include "core/app_container.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"
#include "store/photos/signatures.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qd {

namespace {
constexpr QRgb kPadBorder = 0xFFE5E7EB;
constexpr QRgb kHintGrey = 0xFF6B7280;
constexpr char16_t kPenGlyph = 0xE3C9;     // edit
constexpr char16_t kRefreshGlyph = 0xE5D5; // refresh
constexpr char16_t kImageGlyph = 0xE3F4;   // image

// One picker shared by all dialogs, built on first use. It is returned by reference so that
// setImagePicker can replace it in place.
SignatureImagePicker& imagePicker()
{
    static SignatureImagePicker picker = [](QWidget* parent) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                          QStringLiteral("Images (*.png *.jpg *.jpeg)"));
        // The file dialog answers a cancel with an empty string; callers get none instead.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    return picker;
}
} // namespace

// ------------------------------------------------------------- SignaturePad

SignaturePad::SignaturePad(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("signaturePad"));
    setMinimumHeight(120);
    setCursor(Qt::CrossCursor);
}

// Also drops a stroke still being drawn: with m_pressedAt empty, further moves are ignored until
// the next press.
void SignaturePad::clear()
{
    m_strokes.clear();
    m_current.clear();
    m_pressedAt.reset();
    update();
    Q_EMIT strokesChanged();
}

void SignaturePad::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Only the point is kept here; there is nothing to paint until a move passes the drag
    // distance.
    m_pressedAt = event->position();
    m_current.clear();
}

void SignaturePad::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressedAt)
        return;
    const QPointF at = event->position();
    if (m_current.isEmpty()) {
        // A click is not a drag: the stroke starts past the drag distance.
        if ((at - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        // The press point goes in first, so the ink begins where the button went down. With a drag
        // distance of 10, a press at (50,50) and a move to (54,53) measure 7 and add nothing; a
        // move to (58,54) measures 12, and the stroke becomes (50,50), (58,54).
        m_current << *m_pressedAt;
    }
    m_current << at;
    update();
}

void SignaturePad::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressedAt.reset();
    // A plain click ends here: no stroke is added and no signal is sent.
    if (m_current.isEmpty())
        return;
    // Only from here on does the stroke count for hasStrokes() and renderPng().
    m_strokes << m_current;
    m_current.clear();
    update();
    Q_EMIT strokesChanged();
}

// Draws for both the screen and the PNG, so the two show the same ink. It works in the pad's
// logical coordinates; a scaled painter widens the pen too, from 2.5 to 7.5 pixels at
// kRenderScale.
void SignaturePad::paintInk(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen{QColor::fromRgba(kInk)};
    pen.setWidthF(2.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    auto draw = [&painter](const Stroke& stroke) {
        // m_current is empty between strokes, and first() must not be called on an empty list.
        if (stroke.size() < 2)
            return;
        QPainterPath path(stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke.at(i));
        painter.drawPath(path);
    };
    for (const Stroke& stroke : m_strokes)
        draw(stroke);
    draw(m_current);
}

void SignaturePad::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(kPadBorder), 1));
    painter.setBrush(Qt::white);
    // The 1 px pen is centred on its path; the half-pixel inset keeps the border whole inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    paintInk(painter);
}

// Paints the ink a second time at a larger scale instead of grabbing the widget, so border and
// white ground stay out. A pad of 500 by 120 gives an image of 1500 by 360.
std::optional<QByteArray> SignaturePad::renderPng() const
{
    if (m_strokes.isEmpty() || width() <= 0 || height() <= 0)
        return std::nullopt;
    QImage image(size() * kRenderScale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // A new QImage holds uninitialised pixels, so it must be filled before painting.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.scale(kRenderScale, kRenderScale);
        paintInk(painter);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

// ---------------------------------------------------------- SignatureDialog

SignatureDialog::SignatureDialog(const SignatureTexts& texts, QWidget* parent) : DialogSurface(parent)
{
    setObjectName(QStringLiteral("signatureDialog"));
    QVBoxLayout* column = this->column();

    auto* header = new QHBoxLayout;
    auto* pen = new QLabel(this);
    pen->setPixmap(ui::materialIcon(kPenGlyph, ui::accentColor(), 22).pixmap(22, 22));
    header->addWidget(pen);
    auto* title = new QLabel(texts.title, this);
    title->setObjectName(QStringLiteral("signatureTitle"));
    ui::setKind(title, ui::kind::dialogTitle);
    header->addWidget(title, 1);
    auto* clear = new QPushButton(ui::materialIcon(kRefreshGlyph, ui::linkColor(), 18), texts.clear, this);
    clear->setObjectName(QStringLiteral("signatureClear"));
    ui::setKind(clear, ui::kind::text);
    header->addWidget(clear);
    column->addLayout(header);

    m_pad = new SignaturePad(this);
    // The stretch gives the pad the height that the other rows leave over.
    column->addWidget(m_pad, 1);

    auto* hint = new QLabel(texts.hint, this);
    hint->setObjectName(QStringLiteral("signatureHint"));
    ui::setKind(hint, ui::kind::hint);
    column->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    auto* import = new QPushButton(ui::materialIcon(kImageGlyph, ui::linkColor(), 18), texts.loadImage, this);
    import->setObjectName(QStringLiteral("signatureImport"));
    ui::setKind(import, ui::kind::text);
    buttons->addWidget(import);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(texts.cancel, this);
    cancel->setObjectName(QStringLiteral("signatureCancel"));
    ui::setKind(cancel, ui::kind::text);
    buttons->addWidget(cancel);
    m_confirm = new QPushButton(texts.confirm, this);
    m_confirm->setObjectName(QStringLiteral("signatureConfirm"));
    ui::setKind(m_confirm, ui::kind::filled);
    // A new pad has no strokes; the connection below enables the button after the first one.
    m_confirm->setEnabled(false);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_pad, &SignaturePad::strokesChanged, this, [this] { m_confirm->setEnabled(m_pad->hasStrokes()); });
    connect(clear, &QPushButton::clicked, m_pad, &SignaturePad::clear);
    connect(cancel, &QPushButton::clicked, this, [this] { answer(QVariant(false)); });
    connect(m_confirm, &QPushButton::clicked, this, &SignatureDialog::confirm);
    connect(import, &QPushButton::clicked, this, [this] {
        // The file dialog runs its own event loop, in which this dialog may be deleted, so it is
        // checked again before use.
        QPointer<SignatureDialog> self = this;
        const std::optional<QString> path = imagePicker()(this);
        if (self && path)
            importImage(*path);
    });
}

QSize SignatureDialog::sizeHint() const
{
    // Starts at the largest size, stays 48 px below the parent in each direction, then applies the
    // minimum last, so that the minimum wins. A parent of 400 by 300 gives 352 by 252; one of 250
    // by 200 would give 202 by 152 and is raised to 240 by 220.
    QSize size(kMaxWidth, kMaxHeight);
    if (parentWidget())
        size = size.boundedTo(parentWidget()->size() - QSize(48, 48));
    return size.expandedTo(QSize(240, 220));
}

void SignatureDialog::confirm()
{
    const std::optional<QByteArray> png = m_pad->renderPng();
    // A failed rendering answers false, as a cancel does, so nothing is saved.
    answer(png ? QVariant(*png) : QVariant(false));
}

bool SignatureDialog::importImage(const QString& path)
{
    const std::optional<QByteArray> bytes = pickedSignatureImage(path);
    if (!bytes)
        return false;
    // The picked image is the whole answer; strokes already on the pad are not merged into it.
    answer(QVariant(*bytes));
    return true;
}

std::optional<QByteArray> pickedSignatureImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The error is tested as well as the length, because a read that breaks off may still return
    // some bytes.
    if (bytes.isEmpty() || file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Only what reads as an image: the quote and the project file decode it
    // later.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file while reading. A scaled copy needs this, since it
    // is encoded from the pixels.
    reader.setAutoTransform(true);
    // Asked before the read, while the buffer still stands at the start of the image.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() <= kMaxSignatureImageSide && image.height() <= kMaxSignatureImageSide)
        return bytes; // kept as picked: a JPEG stays JPEG
    // The longer side becomes 1600 and the other follows: 4000 by 3000 turns into 1600 by 1200.
    const QImage scaled = image.scaled(kMaxSignatureImageSide, kMaxSignatureImageSide, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
    const bool jpeg = format == "jpeg" || format == "jpg";
    QByteArray encoded;
    QBuffer out(&encoded);
    // Quality 90 applies to JPEG; -1 leaves the choice to Qt's default.
    if (!out.open(QIODevice::WriteOnly) || !scaled.save(&out, jpeg ? "JPEG" : "PNG", jpeg ? 90 : -1))
        return std::nullopt;
    return encoded;
}

void SignatureDialog::setImagePicker(SignatureImagePicker picker) { imagePicker() = std::move(picker); }

QCoro::Task<std::optional<QByteArray>> showSignatureDialog(QWidget* anchor, SignatureTexts texts)
{
    auto* dialog = new SignatureDialog(texts);
    const std::optional<QVariant> answer = co_await ui::showOverlayDialog(anchor, dialog);
    // Cancel answers false; only bytes are a result.
    if (!answer || answer->typeId() != QMetaType::QByteArray)
        co_return std::nullopt;
    co_return answer->toByteArray();
}

QCoro::Task<> captureSignature(QWidget* screen, AppContainer& container, SignatureRole role)
{
    // The screen may be deleted while the dialog is open, so the messages after the wait use this
    // pointer.
    QPointer<QWidget> self = screen;
    const Translations& t = container.get<TranslationsProvider>().state();
    const auto tr = [&t](const char* key) { return t.tr(QString::fromLatin1(key)); };
    // The title is a copy made before the wait, so the success message needs no further lookup.
    const QString title = tr(role == SignatureRole::technician ? "signatureTechnician" : "signatureClient");
    SignatureTexts texts{title,           tr("clearAll"), tr("drawSignature"), tr("signatureImage"),
                         tr("signaturePhoto"), tr("cancel"), tr("confirm")};
    const std::optional<QByteArray> bytes = co_await showSignatureDialog(screen, texts);
    if (!bytes)
        co_return;
    try {
        // Runs whether or not the screen still exists; self serves only the messages.
        container.get<SignaturesNotifier>().saveSignature(role, *bytes);
    } catch (...) {
        ui::reportSaveError(self, container.get<TranslationsProvider>().state(), std::current_exception());
        co_return;
    }
    ui::SnackOptions options;
    options.durationMs = 2000;
    ui::showSnackMessage(self, QStringLiteral("✓ ") + title, options);
}

} // namespace qd
