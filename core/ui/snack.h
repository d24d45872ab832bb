#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace qd::ui {

struct SnackAction {
    QString label;
    std::function<void()> onPressed;
};

struct SnackOptions {
    std::optional<QColor> background;
    int durationMs = 10000;
    std::optional<SnackAction> action;
};

// The floating message bar at the bottom of the window.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    SnackBar(QWidget* window, const QString& text, const SnackOptions& options);

    QString text() const;
    int durationMs() const { return m_durationMs; }
    QColor background() const { return m_background; }
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QLabel* m_label;
    QTimer* m_timer;
    int m_durationMs;
    QColor m_background;
    int m_pressX = -1;
    int m_dragX = 0;
};

// Shows a message bar for the screen's window, replacing the one shown;
// nothing when the screen no longer exists.
void showSnackMessage(const QPointer<QWidget>& screen, const QString& text, const SnackOptions& options = {});

// The bar currently shown on a window, if any.
SnackBar* currentSnackBar(const QWidget* window);

} // namespace qd::ui
