#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QKeyEvent;
class QPushButton;

namespace qd::ui {

// The room a dialog leaves between itself and the window's edges.
inline constexpr int kDialogWindowMargin = 24;

// A dialog drawn inside the window: a scrim over the whole window with the
// content centred on it. A click on the scrim or Esc answers "none".
//
// Enter and Return press the dialog's primary button, as in the toolkit's
// own dialogs: a key a field keeps (a new line in a multi-line field, a
// choice in a calendar) never reaches it, and a focused plain button is
// pressed itself. The primary button is the content's default button
// (QPushButton::setDefault), or else its one visible "filled" button outside
// any scrolled list; a dialog with none (a list of choices) ignores Enter.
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
    // The button Enter presses when no plain button has the focus; none
    // when the dialog has no single primary action.
    QPushButton* primaryButton() const;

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
    void armEnter();
    void pressEnter(QKeyEvent* event);
    QWidget* m_content;
    // Where the focus was when the dialog opened: it goes back there.
    QPointer<QWidget> m_returnFocus;
    // The button Enter aims at, watched from the moment the key reaches the
    // focused field: a field that pressed it itself is not answered twice.
    QPointer<QAbstractButton> m_enterTarget;
    QMetaObject::Connection m_enterWatch;
    const QEvent* m_armedKey = nullptr;
    bool m_enterPressedByField = false;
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
