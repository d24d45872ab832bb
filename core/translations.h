#pragma once

#include "core/language_type.h"
#include "core/state_holder.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace qd {

// Key -> text of one interface language.
using TranslationMap = QHash<QString, QString>;

// Reads one language file: a flat JSON object whose values are all texts.
// Answers nullopt (and the reason in `error`) for a missing or unreadable
// file, broken JSON, or any value that is not a text.
std::optional<TranslationMap> loadTranslationFile(const QString& path, QString* error = nullptr);

// The translation table compiled into the resources, one file per language
// (":/i18n/<code>.json"). Loaded once on first use and never changed.
class TranslationTable {
public:
    static const TranslationTable& instance();

    // Builds a table from the files "<code>.json" in `folder`.
    static TranslationTable loadFrom(const QString& folder, const QStringList& codes);

    // The map of a language code, or nullptr when the table has none.
    const TranslationMap* find(const QString& code) const;
    QStringList codes() const;
    // One line per language file that did not load.
    const QStringList& errors() const { return m_errors; }

private:
    QHash<QString, TranslationMap> m_maps;
    QStringList m_errors;
};

// The texts of one interface language.
//
// Screens look keys up with a literal key, so that the table check in the
// tests can find every key the code uses:
//     translations.tr(QStringLiteral("recentProjects"))
// (tr(u"recentProjects"_s), tr(QLatin1String("recentProjects")) and
// tr("recentProjects") are read the same way). Any tr() with a literal in the
// subsystem folders counts as a lookup, so QObject::tr is not used for texts.
// Keys put together at run time, such as the formula names
// (calcKey/calcAbbrKey below), are checked by their own test instead.
// Placeholders such as "{n}" are left for the caller to replace.
class Translations {
public:
    // The table's map for the language; a code the table lacks gets English.
    explicit Translations(LanguageType language = LanguageType::fr);
    static Translations forCode(const QString& code);
    // A map given directly (tests, or a table built elsewhere).
    explicit Translations(TranslationMap map) : m_map(std::move(map)) {}

    // The text of `key`, or "[key]" when this language lacks it.
    QString tr(const QString& key) const;

    const TranslationMap& map() const { return m_map; }

private:
    TranslationMap m_map; // implicitly shared with the table, never copied
};

// Keys of a measurement formula's full and short names, from its stored key
// ("wall_area" gives "calc_wall_area" and "calc_abbr_wall_area").
inline QString calcKey(const QString& storedKey) { return QStringLiteral("calc_") + storedKey; }
inline QString calcAbbrKey(const QString& storedKey) { return QStringLiteral("calc_abbr_") + storedKey; }

// The interface language. French at every start; the choice lasts until the
// application ends and is written nowhere.
class LanguageNotifier : public StateHolder<LanguageType> {
public:
    explicit LanguageNotifier(QObject* parent = nullptr);

    // Replaces the language; choosing the current one again changes nothing.
    void setLanguage(LanguageType language);
};

// The translations of the current interface language, rebuilt whenever the
// language changes; screens re-read their texts on `changed`.
class TranslationsProvider : public StateHolder<Translations> {
public:
    explicit TranslationsProvider(LanguageNotifier& language, QObject* parent = nullptr);
};

} // namespace qd
