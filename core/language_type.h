/*
 * Turns the three languages into codes, display names and a text form, and reads codes back, with
 * French as the fallback.
 */
#pragma once

#include <QString>

namespace qd {

// Interface and project languages, in declaration order.
enum class LanguageType { fr, en, it };

inline QString languageCode(LanguageType l)
{
    switch (l) {
    case LanguageType::en: return QStringLiteral("en");
    case LanguageType::it: return QStringLiteral("it");
    // French leaves the switch to share the final return with any value outside the enum.
    case LanguageType::fr: break;
    }
    return QStringLiteral("fr");
}

inline QString languageLabel(LanguageType l)
{
    switch (l) {
    case LanguageType::en: return QStringLiteral("English");
    case LanguageType::it: return QStringLiteral("Italiano");
    case LanguageType::fr: break;
    }
    return QStringLiteral("Français");
}

// Lower-cased "it" or "en"; anything else is French.
inline LanguageType parseLanguageCode(const QString& text)
{
    // The whole text must match: "EN" gives English, but "en-US" gives French.
    const QString t = text.toLower();
    if (t == QLatin1String("it"))
        return LanguageType::it;
    if (t == QLatin1String("en"))
        return LanguageType::en;
    return LanguageType::fr;
}

inline QString textForm(LanguageType l) { return QStringLiteral("LanguageType.") + languageCode(l); }

} // namespace qd
