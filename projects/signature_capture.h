#pragma once

// Capture of the technician's and the client's signatures: a dialog with a
// drawing pad (or an image loaded from a file), and the workspace action
// that stores the result for the open project.

#include "core/enums.h"
#include "projects/project_dialogs.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace qd {

class AppContainer;

// The drawing pad: white in both themes, ink 0xFF1A237E 2.5 px with round
// ends. A stroke starts only once the pointer has moved past the drag
// distance, so a click leaves no ink.
class SignaturePad : public QWidget {
    Q_OBJECT
public:
    using Stroke = QList<QPointF>;
    static constexpr QRgb kInk = 0xFF1A237E;
    static constexpr int kRenderScale = 3;

    explicit SignaturePad(QWidget* parent = nullptr);

    const QList<Stroke>& strokes() const { return m_strokes; }
    bool hasStrokes() const { return !m_strokes.isEmpty(); }
    void clear();
    // The ink alone on a transparent image at three pixels per logical
    // pixel, as PNG; none without a finished stroke or on failure.
    std::optional<QByteArray> renderPng() const;

Q_SIGNALS:
    void strokesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintInk(QPainter& painter) const;

    QList<Stroke> m_strokes;
    Stroke m_current;
    std::optional<QPointF> m_pressedAt;
};

// A picked signature image as the image picker hands it over: the file's
// bytes unchanged when the picture fits kMaxSignatureImageSide on both
// sides; a larger one turned upright, scaled to fit and encoded again (a
// JPEG as JPEG, anything else as PNG, so transparency stays). None when the
// file cannot be read or is no image.
inline constexpr int kMaxSignatureImageSide = 1600;
std::optional<QByteArray> pickedSignatureImage(const QString& path);

struct SignatureTexts {
    QString title, clear, hint, loadImage, takePhoto, cancel, confirm;
};

// Answers the picked image file's path, or none when nothing was picked.
using SignatureImagePicker = std::function<std::optional<QString>(QWidget* parent)>;

// Children: "signatureTitle", "signatureClear", "signaturePad",
// "signatureHint", "signatureImport", "signatureCancel", "signatureConfirm".
// No camera button: no platform picker here offers one.
class SignatureDialog : public DialogSurface {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 620;
    static constexpr int kMaxHeight = 360;

    explicit SignatureDialog(const SignatureTexts& texts, QWidget* parent = nullptr);

    SignaturePad* pad() const { return m_pad; }
    // Closes with the rendered PNG (none when rendering failed).
    void confirm();
    // Closes with the picked image (pickedSignatureImage) when the file is
    // one; else the dialog stays open with its strokes. Answers whether it
    // closed.
    bool importImage(const QString& path);

    QSize sizeHint() const override;

    // The file picker the import button uses (tests replace it).
    static void setImagePicker(SignatureImagePicker picker);

private:
    SignaturePad* m_pad;
    QPushButton* m_confirm;
};

// The image bytes, or none when cancelled or dismissed.
QCoro::Task<std::optional<QByteArray>> showSignatureDialog(QWidget* anchor, SignatureTexts texts);

// Shows the dialog for the role and stores the result for the open project;
// "✓ <title>" for 2 s on success, reportSaveError on failure (the previous
// image stays).
QCoro::Task<> captureSignature(QWidget* screen, AppContainer& container, SignatureRole role);

} // namespace qd
