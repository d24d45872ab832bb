// A dense one-line number field: its character filter and font.

#include "boq/decimal_field.h"

#include "core/validators.h"

#include <QStyle>
#include <QStyleOptionFrame>

namespace qd {

// The validator is a child of the field and is deleted with it.
DecimalField::DecimalField(bool signedInput, QWidget* parent) : QLineEdit(parent), m_signed(signedInput)
{
    if (signedInput) {
        setValidator(new SignedDecimalValidator(this));
        setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    } else {
        setValidator(new CharacterFilterValidator(&isUnsignedDecimalCharacter, this));
        setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    QFont f = font();
    f.setPointSize(12);
    setFont(f);
}

void DecimalField::setHoldsFigureWhole(bool holds)
{
    // Without this return, a repeated true would connect the signal twice and ask for a new layout
    // twice per change.
    if (holds == m_holdsFigure)
        return;
    m_holdsFigure = holds;
    if (holds)
        connect(this, &QLineEdit::textChanged, this, &QWidget::updateGeometry);
    else
        disconnect(this, &QLineEdit::textChanged, this, &QWidget::updateGeometry);
    // The flag alone changes the minimum size, so the layout must ask again even though the text
    // is the same.
    updateGeometry();
}

QSize DecimalField::minimumSizeHint() const
{
    const QSize least = QLineEdit::minimumSizeHint();
    if (!m_holdsFigure)
        return least;
    // An empty field reserves room for its hint. A figure 40 px wide without text margins needs 40
    // + 4 + 1 = 45 px before the style adds its frame.
    const QString figure = text().isEmpty() ? placeholderText() : text();
    const QMargins margins = textMargins();
    // The line edit keeps 2 px either side of its text, and the cursor 1.
    const int w = fontMetrics().horizontalAdvance(figure) + 2 * 2 + 1 + margins.left() + margins.right();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize outer = style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, least.height()), this);
    // Only the width can grow, and never below the line edit's own minimum; the height stays as it
    // was.
    return {std::max(least.width(), outer.width()), least.height()};
}

} // namespace qd
