/*
 * Loads the interface texts from JSON and serves them for the selected language. TranslationTable
 * reads the files once, Translations holds the map of one language, and TranslationsProvider
 * builds a new Translations whenever the LanguageNotifier announces a change. Failures degrade in
 * steps: a bad file is recorded and left out, a language without a map falls back to English, and
 * a missing key is shown in brackets.
 */
#include "core/translations.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtDebug>

namespace qd {

// A file is accepted whole or not at all: one value that is not a string rejects it. `error` may
// be null and is written only on failure.
std::optional<TranslationMap> loadTranslationFile(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<TranslationMap> {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return std::nullopt;
    };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString() + QStringLiteral(" at offset ")
                    + QString::number(parseError.offset));
    if (!doc.isObject())
        return fail(QStringLiteral("not a JSON object"));

    const QJsonObject object = doc.object();
    TranslationMap map;
    map.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            return fail(QStringLiteral("the value of \"") + it.key() + QStringLiteral("\" is not a text"));
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

TranslationTable TranslationTable::loadFrom(const QString& folder, const QStringList& codes)
{
    // A failed file does not stop the others; its code is simply absent from the table.
    TranslationTable table;
    for (const QString& code : codes) {
        QString error;
        auto map = loadTranslationFile(QDir(folder).filePath(code + QStringLiteral(".json")), &error);
        if (map)
            table.m_maps.insert(code, std::move(*map));
        else
            table.m_errors << error;
    }
    return table;
}

const TranslationTable& TranslationTable::instance()
{
    // Loaded on the first call and kept for the rest of the program, so the warnings appear once.
    static const TranslationTable table = [] {
        TranslationTable t = loadFrom(QStringLiteral(":/i18n"),
                                      {languageCode(LanguageType::en), languageCode(LanguageType::fr),
                                       languageCode(LanguageType::it)});
        for (const QString& e : t.errors())
            qWarning().noquote() << "[i18n]" << e;
        return t;
    }();
    return table;
}

const TranslationMap* TranslationTable::find(const QString& code) const
{
    // The pointer leads into the table and is valid only as long as the table is.
    auto it = m_maps.constFind(code);
    return it == m_maps.constEnd() ? nullptr : &it.value();
}

QStringList TranslationTable::codes() const
{
    QStringList list = m_maps.keys();
    list.sort();
    return list;
}

Translations::Translations(LanguageType language) : Translations(forCode(languageCode(language))) {}

Translations Translations::forCode(const QString& code)
{
    const TranslationTable& table = TranslationTable::instance();
    if (const TranslationMap* map = table.find(code))
        return Translations(*map);
    if (const TranslationMap* english = table.find(QStringLiteral("en")))
        return Translations(*english);
    // Without English too, the map is empty and tr("email") gives "[email]".
    return Translations(TranslationMap{});
}

QString Translations::tr(const QString& key) const
{
    auto it = m_map.constFind(key);
    if (it != m_map.constEnd())
        return it.value();
    return QLatin1Char('[') + key + QLatin1Char(']');
}

LanguageNotifier::LanguageNotifier(QObject* parent) : StateHolder(LanguageType::fr, parent) {}

void LanguageNotifier::setLanguage(LanguageType language)
{
    // Choosing the current language again sends no signal, so nothing is rebuilt.
    if (language == state())
        return;
    setState(language);
}

TranslationsProvider::TranslationsProvider(LanguageNotifier& language, QObject* parent)
    : StateHolder(Translations(language.state()), parent)
{
    // The captured reference stays valid because the connection ends when either object is
    // destroyed.
    connect(&language, &StateHolderBase::changed, this,
            [this, &language] { setState(Translations(language.state())); });
}

} // namespace qd
