#pragma once

#include "core/enums.h"

#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace qd::ui {

// Three chips, "EUR", "FCFA", "USD", on a translucent panel meant to sit on a
// coloured bar. Tapping a chip reports its currency, even the current one.
class CurrencySelector : public QWidget {
    Q_OBJECT
public:
    CurrencySelector(CurrencyType current, std::function<void(CurrencyType)> onChanged, QWidget* parent = nullptr);

    CurrencyType current() const { return m_current; }
    void setCurrent(CurrencyType currency);
    QRect chipRect(CurrencyType currency) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont chipFont() const;
    CurrencyType m_current;
    std::function<void(CurrencyType)> m_onChanged;
    QVariantAnimation* m_animation;
    qreal m_highlightX = 0; // left edge of the white chip while it moves
};

} // namespace qd::ui
