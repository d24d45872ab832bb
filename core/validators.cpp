#include "core/validators.h"

#include <algorithm>

namespace qd {

namespace {

QString keepOnly(const QString& text, CharacterFilterValidator::Predicate keep)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (keep(c))
            out.append(c);
    }
    return out;
}

bool containsAny(const QString& text, bool (*pred)(QChar))
{
    return std::any_of(text.cbegin(), text.cend(), pred);
}

} // namespace

bool isForbiddenCharacter(QChar c)
{
    static const QString forbidden = QStringLiteral("<>{}\\;=$%^&*()[]|`~!@#");
    return forbidden.contains(c);
}

bool isForbiddenInName(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || isForbiddenCharacter(c);
}

bool isAllowedTextCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    if (u >= 0x00C0 && u <= 0x00FF)
        return true;
    // Unicode white space, the no-break space included.
    if (c.isSpace())
        return true;
    return u == u'-' || u == u'/' || u == u'.' || u == u',' || u == u'_';
}

std::optional<QString> validateNoSpecialCharacters(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    if (containsAny(*text, isForbiddenCharacter))
        return kValidationWarningSign;
    return std::nullopt;
}

std::optional<QString> validateName(const std::optional<QString>& text, const QString& message)
{
    if (!text || text->trimmed().isEmpty())
        return message;
    if (containsAny(*text, isForbiddenInName))
        return message;
    return std::nullopt;
}

QString filterAllowedText(const QString& text)
{
    return keepOnly(text, isAllowedTextCharacter);
}

CharacterFilterValidator::CharacterFilterValidator(Predicate keep, QObject* parent)
    : QValidator(parent), m_keep(keep) {}

QValidator::State CharacterFilterValidator::validate(QString& input, int& pos) const
{
    const QString before = input.left(pos);
    const QString keptBefore = keepOnly(before, m_keep);
    const QString keptAfter = keepOnly(input.mid(pos), m_keep);
    input = keptBefore + keptAfter;
    pos = int(keptBefore.size());
    return Acceptable;
}

void CharacterFilterValidator::fixup(QString& input) const
{
    input = keepOnly(input, m_keep);
}

CharacterFilterValidator* allowedTextInputFilter(QObject* parent)
{
    return new CharacterFilterValidator(isAllowedTextCharacter, parent);
}

} // namespace qd
