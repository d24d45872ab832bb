#pragma once

// The computation grid's painted delegate: section headers with their code,
// count and subtotal, work-type bands, and row tiles (number or check box,
// two-line description with its marks, quantity, unit, price, total). No
// widget per line, so long projects scroll smoothly.

#include <QStyledItemDelegate>

namespace qd {

class ComputationGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;
    static constexpr int kSectionHeight = 44;
    static constexpr int kCategoryHeight = 30;
    static constexpr int kNumberWidth = 48;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace qd
