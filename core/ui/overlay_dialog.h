#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <qcoro/qcorotask.h>

namespace qd::ui {

// The room a dialog leaves between itself and the window's edges.
inline constexpr int kDialogWindowMargin = 24;

// A dialog drawn inside the window: a scrim over the whole window with the
// content centred on it. A click on the scrim or Esc answers "none".
class OverlayDialog : public QWidget {
    Q_OBJECT
public:
    OverlayDialog(QWidget* anchor, QWidget* content);
    ~OverlayDialog() override;

    QWidget* content() const { return m_content; }
    // Closes the dialog with an answer; an invalid QVariant means "none".
    void finish(const QVariant& answer);
    bool isFinished() const { return m_finished; }
    // A form the user fills in is not thrown away by a stray click beside
    // it: then only its own buttons and Esc close it.
    void setClosesOnOutsideClick(bool closes) { m_closesOnOutsideClick = closes; }

Q_SIGNALS:
    void finished(const QVariant& answer);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QWidget* m_content;
    bool m_finished = false;
    bool m_closesOnOutsideClick = true;
};

// Shows content in an overlay dialog over the anchor's window and waits for
// the answer; std::nullopt when dismissed or when the window goes away.
QCoro::Task<std::optional<QVariant>> showOverlayDialog(QWidget* anchor, QWidget* content);

struct OverlayOptions {
    bool closesOnOutsideClick = true;
};
QCoro::Task<std::optional<QVariant>> showOverlayDialog(QWidget* anchor, QWidget* content, OverlayOptions options);

} // namespace qd::ui
