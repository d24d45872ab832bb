/*
 * Checks and filters text one character at a time. The same kind of predicate serves the validate
 * functions, which return a message or nothing, and the two input validators.
 * SignedDecimalValidator refuses a whole edit, while CharacterFilterValidator drops the refused
 * characters from the newly entered part and lets the rest through. To find that part it compares
 * each input with the text it saw last.
 */
#include "core/validators.h"

#include <QLineEdit>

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
    // Only the ASCII digits are refused as digits.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || isForbiddenCharacter(c);
}

bool isAllowedTextCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    // Accented letters such as é, and with them the signs × and ÷ that lie in the same range.
    if (u >= 0x00C0 && u <= 0x00FF)
        return true;
    // Unicode white space, the no-break space included.
    if (c.isSpace())
        return true;
    return u == u'-' || u == u'/' || u == u'.' || u == u',' || u == u'_';
}

std::optional<QString> validateNoSpecialCharacters(const std::optional<QString>& text)
{
    // Missing or blank text passes here, whereas validateName answers it with the message.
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

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isUnsignedDecimalCharacter(QChar c)
{
    return isAsciiDigit(c) || c == QLatin1Char('.') || c == QLatin1Char(',');
}

bool isPriceCharacter(QChar c)
{
    return isUnsignedDecimalCharacter(c) || c.isSpace();
}

bool isSignedDecimalText(const QString& text)
{
    // Looks at the characters, not at the form of the number: an empty text, "-" and "1.050,00"
    // pass, "1-2" does not.
    const QStringView rest = text.startsWith(QLatin1Char('-')) ? QStringView(text).mid(1) : QStringView(text);
    return std::all_of(rest.begin(), rest.end(), isUnsignedDecimalCharacter);
}

QValidator::State SignedDecimalValidator::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    return isSignedDecimalText(input) ? Acceptable : Invalid;
}

QString filterAllowedText(const QString& text)
{
    return keepOnly(text, isAllowedTextCharacter);
}

CharacterFilterValidator::CharacterFilterValidator(Predicate keep, QObject* parent)
    : QValidator(parent), m_keep(keep)
{
    // Text already in the field counts as old, so the first edit does not filter it.
    if (auto* edit = qobject_cast<QLineEdit*>(parent))
        m_previous = edit->text();
}

QValidator::State CharacterFilterValidator::validate(QString& input, int& pos) const
{
    const auto* edit = qobject_cast<const QLineEdit*>(parent());
    // setText() resets the modified state before validating; a typed or
    // pasted change has already marked the field modified.
    if (edit && !edit->isModified()) {
        // Text set by the program is taken unfiltered and becomes the base for the next
        // comparison.
        m_previous = input;
        return Acceptable;
    }

    // Only the part that differs from the previous text is new; what was
    // there before stays, refused or not.
    qsizetype head = 0;
    qsizetype tail = 0;
    if (edit) {
        const qsizetype common = std::min(input.size(), m_previous.size());
        while (head < common && input[head] == m_previous[head])
            ++head;
        // The limit keeps head and tail from overlapping: from "aa" to "aaa" the head is 2 and the
        // tail 0, so the third letter is the new part. Without a line edit both stay 0 and the
        // whole input is filtered.
        while (tail < common - head
               && input[input.size() - 1 - tail] == m_previous[m_previous.size() - 1 - tail])
            ++tail;
    }
    const qsizetype end = input.size() - tail;
    // Splits the new part at the cursor, so that the characters kept before it can be counted.
    const qsizetype cursor = std::clamp(qsizetype(pos), head, end);
    const QString keptBefore = keepOnly(input.mid(head, cursor - head), m_keep);
    const QString keptAfter = keepOnly(input.mid(cursor, end - cursor), m_keep);
    // With "<" refused, pasting "x<y" into "ab" gives "ax<yb" and pos 4: head 1, end 4, "xy" kept,
    // one dropped. pos becomes 1 + 2 = 3 and the text "axyb".
    const qsizetype dropped = (end - head) - (keptBefore.size() + keptAfter.size());
    if (pos > end)
        pos -= int(dropped);
    else if (pos >= head)
        pos = int(head + keptBefore.size());
    input = input.left(head) + keptBefore + keptAfter + input.right(tail);
    // Stored after filtering, to match the text handed back to the field.
    m_previous = input;
    return Acceptable;
}

void CharacterFilterValidator::fixup(QString& input) const
{
    // Unlike validate(), this filters the whole text, old characters included.
    input = keepOnly(input, m_keep);
}

CharacterFilterValidator* allowedTextInputFilter(QObject* parent)
{
    // The parent owns the filter and should be the line edit itself, as only then are old and new
    // text told apart.
    return new CharacterFilterValidator(isAllowedTextCharacter, parent);
}

} // namespace qd
