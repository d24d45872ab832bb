#pragma once

// Checks and input filters of the project data form's text fields. The
// validators answer the text to show (or nothing when valid); they never
// translate: validateName answers the message it was given, which the form
// passes as tr() of one of the keys below.

#include <QString>
#include <QValidator>

#include <optional>

namespace qd {

// The sign shown under a field that holds a forbidden character.
inline const QString kValidationWarningSign = QStringLiteral("\u26A0");

// Message keys used with validateName.
namespace validation_keys {
inline constexpr char cityRequired[] = "cityRequired";
inline constexpr char nameRequired[] = "nameRequired";
inline constexpr char surnameRequired[] = "surnameRequired";
inline constexpr char technicianNameRequired[] = "technicianNameRequired";
} // namespace validation_keys

// < > { } \ ; = $ % ^ & * ( ) [ ] | ` ~ ! @ #
bool isForbiddenCharacter(QChar c);
// The forbidden characters plus the digits 0 to 9.
bool isForbiddenInName(QChar c);
// Latin letters, U+00C0 to U+00FF (× and ÷ included), digits, white space
// and - / . , _
bool isAllowedTextCharacter(QChar c);

// Nothing (valid) for absent or blank text and for text without a forbidden
// character; otherwise the warning sign.
std::optional<QString> validateNoSpecialCharacters(const std::optional<QString>& text);

// `message` for absent or blank text and for text holding a digit or a
// forbidden character; otherwise nothing (valid).
std::optional<QString> validateName(const std::optional<QString>& text, const QString& message);

// The characters of typed numbers. Only the ASCII digits 0 to 9 count:
// QChar::isDigit also takes "１" or "١", which the number readers cannot
// read, so a price typed with them would be stored as 0.
bool isAsciiDigit(QChar c);
// Digits, "." and ",".
bool isUnsignedDecimalCharacter(QChar c);
// Digits, ".", "," and white space (grouping blanks of a price).
bool isPriceCharacter(QChar c);
// An optional leading minus, then digits, "." and ",".
bool isSignedDecimalText(const QString& text);

// The text with every character that is not allowed dropped.
QString filterAllowedText(const QString& text);

// An input filter for line edits: rather than rejecting an edit (which
// would throw away a whole paste), it drops the characters the predicate
// refuses and keeps the rest, moving the cursor back by what it dropped.
//
// Parented to its QLineEdit, it filters only what the user types or pastes:
// a text the program sets (a stored value) is shown as it is, so the field's
// validator can flag it, and its refused characters stay until the user
// removes them. With any other parent every change is filtered whole.
class CharacterFilterValidator : public QValidator {
    Q_OBJECT
public:
    using Predicate = bool (*)(QChar);
    explicit CharacterFilterValidator(Predicate keep, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    Predicate m_keep;
    // The line edit's text as last validated, to tell the inserted part.
    mutable QString m_previous;
};

// A signed number field's filter: what is typed or pasted keeps its digits,
// points and commas, and a minus only as the text's first character.
class SignedDecimalValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The filter of the free-text fields: keeps only isAllowedTextCharacter.
// Give it its line edit as parent.
CharacterFilterValidator* allowedTextInputFilter(QObject* parent = nullptr);

} // namespace qd
