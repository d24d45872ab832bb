// A dense one-line number field: its character filter and font.

#include "boq/decimal_field.h"

#include "core/validators.h"

namespace qd {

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

} // namespace qd
