/*
 * Holds the list of selectable countries and the text rules behind the form's inputs, as free
 * functions that keep no state besides that list. The country field narrows the list with
 * filterCountryOptions while the user types and commits a value once countryNamed recognises a
 * full name. The remaining functions judge single characters, a company name or the letter just
 * typed; they only answer, and the caller changes the text or shows the message.
 */
#include "projects/data_form_inputs.h"

#include <algorithm>

namespace qd {

const QStringList& countryNames()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and callers can loop over it without a copy.
    static const QStringList names{
        QStringLiteral("Algeria"),
        QStringLiteral("Angola"),
        QStringLiteral("Argentina"),
        QStringLiteral("Australia"),
        QStringLiteral("Belgium"),
        QStringLiteral("Benin"),
        QStringLiteral("Botswana"),
        QStringLiteral("Brazil"),
        QStringLiteral("Burkina Faso"),
        QStringLiteral("Burundi"),
        QStringLiteral("Cameroon"),
        QStringLiteral("Canada"),
        QStringLiteral("Cape Verde"),
        QStringLiteral("Central African Republic"),
        QStringLiteral("Chad"),
        QStringLiteral("China"),
        QStringLiteral("Comoros"),
        QStringLiteral("Congo (Brazzaville)"),
        QStringLiteral("Congo (DRC)"),
        QStringLiteral("C\u00F4te d'Ivoire"),
        QStringLiteral("Djibouti"),
        QStringLiteral("Egypt"),
        QStringLiteral("Equatorial Guinea"),
        QStringLiteral("Eritrea"),
        QStringLiteral("Eswatini"),
        QStringLiteral("Ethiopia"),
        QStringLiteral("France"),
        QStringLiteral("Gabon"),
        QStringLiteral("Gambia"),
        QStringLiteral("Germany"),
        QStringLiteral("Ghana"),
        QStringLiteral("Guinea"),
        QStringLiteral("Guinea-Bissau"),
        QStringLiteral("India"),
        QStringLiteral("Italy"),
        QStringLiteral("Japan"),
        QStringLiteral("Kenya"),
        QStringLiteral("Lesotho"),
        QStringLiteral("Liberia"),
        QStringLiteral("Libya"),
        QStringLiteral("Madagascar"),
        QStringLiteral("Malawi"),
        QStringLiteral("Mali"),
        QStringLiteral("Mauritania"),
        QStringLiteral("Mauritius"),
        QStringLiteral("Morocco"),
        QStringLiteral("Mozambique"),
        QStringLiteral("Namibia"),
        QStringLiteral("Netherlands"),
        QStringLiteral("Niger"),
        QStringLiteral("Nigeria"),
        QStringLiteral("Portugal"),
        QStringLiteral("Rwanda"),
        QStringLiteral("S\u00E3o Tom\u00E9 and Pr\u00EDncipe"),
        QStringLiteral("Senegal"),
        QStringLiteral("Seychelles"),
        QStringLiteral("Sierra Leone"),
        QStringLiteral("Somalia"),
        QStringLiteral("South Africa"),
        QStringLiteral("South Sudan"),
        QStringLiteral("Spain"),
        QStringLiteral("Sudan"),
        QStringLiteral("Switzerland"),
        QStringLiteral("Tanzania"),
        QStringLiteral("Togo"),
        QStringLiteral("Tunisia"),
        QStringLiteral("Turkey"),
        QStringLiteral("Uganda"),
        QStringLiteral("United Arab Emirates"),
        QStringLiteral("United Kingdom"),
        QStringLiteral("United States"),
        QStringLiteral("Zambia"),
        QStringLiteral("Zimbabwe"),
    };
    return names;
}

// A match may lie anywhere in the name: " GUI " becomes "gui" and yields Equatorial Guinea, Guinea
// and Guinea-Bissau. A text found in no name yields an empty list.
QStringList filterCountryOptions(const QString& text)
{
    const QString query = text.trimmed().toLower();
    if (query.isEmpty())
        return countryNames();
    QStringList options;
    for (const QString& name : countryNames()) {
        if (name.toLower().contains(query))
            options.append(name);
    }
    return options;
}

// Compares whole names, so "niger" answers Niger and never Nigeria. The answer has the list's own
// spelling, not the user's, which keeps stored values uniform.
std::optional<QString> countryNamed(const QString& text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const QString& name : countryNames()) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return std::nullopt;
}

bool isNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
        return true;
    // Accented letters such as é (U+00E9) pass here. A digit fits none of the tests and is refused
    // by the last line.
    if (u >= 0x00C0 && u <= 0x00FF)
        return true;
    if (c.isSpace())
        return true;
    return u == u'-' || u == u'\'' || u == u'.' || u == u',';
}

// With a parent, Qt deletes the validator together with it; without one, the caller owns it.
CharacterFilterValidator* nameInputFilter(QObject* parent)
{
    return new CharacterFilterValidator(isNameCharacter, parent);
}

std::optional<QString> validateCompanyName(const QString& text, const QString& message)
{
    const QString trimmed = text.trimmed();
    // The blank test is needed on its own, because any_of over an empty text finds nothing and
    // would let it pass.
    if (trimmed.isEmpty() || std::any_of(trimmed.cbegin(), trimmed.cend(), isForbiddenCharacter))
        return message;
    return std::nullopt;
}

// With "saint l" and cursor 7, the letter at 6 follows a space, so the answer is 6. With "jean-p"
// and cursor 6 there is no answer, since a hyphen is not white space.
std::optional<qsizetype> typedWordStart(const QString& text, qsizetype cursor)
{
    // Cursor 0 has no character before it, and a cursor past the end would index outside the text.
    if (cursor < 1 || cursor > text.size())
        return std::nullopt;
    const qsizetype at = cursor - 1;
    const QChar c = text[at];
    if (!c.isLower())
        return std::nullopt;
    if (at > 0 && !text[at - 1].isSpace())
        return std::nullopt;
    return at;
}

} // namespace qd
