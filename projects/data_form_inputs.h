#pragma once

// Input rules of the project data form: the countries it offers, the filter
// of its name fields and the company-name check.

#include "core/validators.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qd {

// The 73 countries the country field offers, in the order it lists them.
// A chosen name is stored exactly as listed.
const QStringList& countryNames();

// The names offered for a typed text: all of them for a blank text, else
// those whose lower-cased form contains the trimmed, lower-cased text, in
// list order.
QStringList filterCountryOptions(const QString& text);

// The listed name that the trimmed text spells, ignoring letter case; none
// when it names no listed country.
std::optional<QString> countryNamed(const QString& text);

// Latin letters, U+00C0 to U+00FF, white space and - ' . ,
bool isNameCharacter(QChar c);

// The filter of the name fields (city, names, titles, country); give it its
// line edit as parent.
CharacterFilterValidator* nameInputFilter(QObject* parent = nullptr);

// `message` for a blank company name or one holding a forbidden character;
// digits are allowed.
std::optional<QString> validateCompanyName(const QString& text, const QString& message);

// Capitalises a word's first letter as it is typed: when the one character
// before `cursor` is a lower-case letter that starts a word (text start or
// after white space), answers its position; otherwise none.
std::optional<qsizetype> typedWordStart(const QString& text, qsizetype cursor);

} // namespace qd
