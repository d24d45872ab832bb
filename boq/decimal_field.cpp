#include "boq/decimal_field.h"

#include "core/validators.h"

#include <QRegularExpressionValidator>

namespace qd {

namespace {
bool isUnsignedNumberCharacter(QChar c)
{
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',');
}
} // namespace

DecimalField::DecimalField(bool signedInput, QWidget* parent) : QLineEdit(parent), m_signed(signedInput)
{
    if (signedInput) {
        setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^-?[\\d.,]*$")), this));
        setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    } else {
        setValidator(new CharacterFilterValidator(&isUnsignedNumberCharacter, this));
        setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    QFont f = font();
    f.setPointSize(12);
    setFont(f);
}

} // namespace qd
