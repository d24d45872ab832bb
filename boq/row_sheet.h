#pragma once

// The bottom sheet of a narrow grid: a scrim over the whole window and, at
// its foot, a panel 85 % of the window high that holds a row card. It
// follows the window's size; its close button, Esc and a click on the scrim
// ask to close it.

#include <QPointer>
#include <QWidget>

class QFrame;

namespace qd {

class RowSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHeightShare = 0.85;

    // A child of the window, hidden until opened.
    explicit RowSheet(QWidget* window);
    ~RowSheet() override;

    // The sheet itself (object name "gridRowSheet").
    QFrame* panel() const { return m_panel; }
    // What the panel holds under its close button; the panel takes it over.
    void setContent(QWidget* content);
    // Shows the sheet over the window and takes the keyboard focus.
    void open();

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QPointer<QWidget> m_window;
    QFrame* m_panel = nullptr;
};

} // namespace qd
