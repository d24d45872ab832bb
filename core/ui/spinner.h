#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace qd::ui {

// A circular progress indicator of unknown duration: a three-quarter ring
// that turns while it is shown. Clicks go through it.
class Spinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultDiameter = 36;

    // In the primary blue, 36 pixels across.
    explicit Spinner(QWidget* parent = nullptr);
    Spinner(QColor color, int diameter, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool isSpinning() const;
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    int m_diameter;
    qreal m_angle = 0;
    QVariantAnimation* m_spin;
};

} // namespace qd::ui
