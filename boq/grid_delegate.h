#pragma once

// The computation grid's painted delegate: section headers with their code,
// count and subtotal, work-type bands, and row tiles (number or check box,
// two-line description with its marks, quantity, unit, price, total). No
// widget per line, so long projects scroll smoothly.

#include "boq/grid_columns.h"
#include "boq/grid_logic.h"
#include "core/enums.h"

#include <QFont>
#include <QHash>
#include <QStringList>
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
    // The room the widest figure of each column takes, painted in the
    // fonts a tile derives from `base`.
    static GridFigureNeeds figureNeeds(const QFont& base, const GridFigureRange& figures, CurrencyType currency);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Wrapped {
        int width = 0;
        QStringList lines;
        int lastLineAdvance = 0;
    };
    const Wrapped& wrapped(const QString& description, const QFont& font, int width) const;

    // Wrapping a description measures it word by word, the dearest part of
    // a tile: a repaint of the same rows (each keystroke in the row card)
    // takes their lines from here.
    mutable QHash<QString, Wrapped> m_wrapped;
    mutable QFont m_wrappedFont;
};

} // namespace qd
