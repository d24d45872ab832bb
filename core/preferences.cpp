/*
 * Keeps user choices in one JSON file and offers them to the UI as observable holders. Each read
 * parses the file again and each save reads, changes and rewrites it, so there is no cached copy
 * to go stale. A notifier's setter hands setByUser both the typed value and its stored form, and
 * readSaved does the reverse when the deferred load runs. Notifiers hold the PreferencesFile by
 * reference, so it must outlive them.
 */
#include "core/preferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace qd {

PreferencesFile::PreferencesFile(std::function<QString()> resolvePath)
    : m_resolvePath(std::move(resolvePath)) {}

PreferencesFile::ReadOutcome PreferencesFile::read(QJsonObject& out) const
{
    out = {};
    QString path;
    try {
        path = m_resolvePath();
    } catch (...) {
        return ReadOutcome::unreadable;
    }
    QFile file(path);
    if (!file.exists())
        return ReadOutcome::missing;
    if (!file.open(QIODevice::ReadOnly))
        return ReadOutcome::unreadable;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return ReadOutcome::unreadable;
    out = doc.object();
    return ReadOutcome::ok;
}

QJsonObject PreferencesFile::readPreferences() const
{
    QJsonObject object;
    // The outcome can be ignored because read leaves the object empty whenever it does not return
    // ok.
    read(object);
    return object;
}

std::optional<QString> PreferencesFile::readText(const QString& key) const
{
    const QJsonValue v = readPreferences().value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<bool> PreferencesFile::readBool(const QString& key) const
{
    const QJsonValue v = readPreferences().value(key);
    // A value of another JSON type counts as absent: a stored 1 or "true" gives nullopt, and the
    // holder keeps its initial value.
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

void PreferencesFile::savePreference(const QString& key, const QJsonValue& value)
{
    QJsonObject object;
    // A missing file passes this check with an empty object, so the first save creates a file with
    // one key.
    if (read(object) == ReadOutcome::unreadable)
        return;
    object.insert(key, value);
    try {
        QSaveFile file(m_resolvePath());
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
        // QSaveFile writes to a temporary file and replaces the target only here, so a failed
        // write leaves the old preferences whole.
        file.commit();
    } catch (...) {
    }
}

CurrencyType loadDefaultCurrency(const PreferencesFile& prefs)
{
    const auto text = prefs.readText(QStringLiteral("defaultCurrency"));
    return text ? parseCurrencyCode(*text) : CurrencyType::eur;
}

QString valueName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system: return QStringLiteral("system");
    case ThemeMode::dark: return QStringLiteral("dark");
    case ThemeMode::light: break;
    }
    return QStringLiteral("light");
}

ThemeMode parseThemeMode(const QString& text)
{
    // Comparing through valueName gives reading and writing one set of spellings: "dark" fails
    // against system and light, then matches the third.
    for (ThemeMode m : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
        if (valueName(m) == text)
            return m;
    return ThemeMode::light;
}

DefaultCurrencyNotifier::DefaultCurrencyNotifier(PreferencesFile& prefs)
    : PreferenceNotifier(prefs, QStringLiteral("defaultCurrency"), CurrencyType::eur) {}

void DefaultCurrencyNotifier::setPreferredCurrency(CurrencyType currency)
{
    setByUser(currency, valueName(currency));
}

std::optional<CurrencyType> DefaultCurrencyNotifier::readSaved(const PreferencesFile& prefs) const
{
    const auto text = prefs.readText(key());
    return text ? std::optional(parseCurrencyCode(*text)) : std::nullopt;
}

ThemeModeNotifier::ThemeModeNotifier(PreferencesFile& prefs)
    : PreferenceNotifier(prefs, QStringLiteral("themeMode"), ThemeMode::light) {}

void ThemeModeNotifier::setThemeMode(ThemeMode mode) { setByUser(mode, valueName(mode)); }

std::optional<ThemeMode> ThemeModeNotifier::readSaved(const PreferencesFile& prefs) const
{
    const auto text = prefs.readText(key());
    return text ? std::optional(parseThemeMode(*text)) : std::nullopt;
}

FlagPreferenceNotifier::FlagPreferenceNotifier(PreferencesFile& prefs, QString key, bool initial)
    : PreferenceNotifier(prefs, std::move(key), initial) {}

void FlagPreferenceNotifier::toggle()
{
    const bool next = !state();
    setByUser(next, next);
}

std::optional<bool> FlagPreferenceNotifier::readSaved(const PreferencesFile& prefs) const
{
    return prefs.readBool(key());
}

AutoGroupSectionsNotifier::AutoGroupSectionsNotifier(PreferencesFile& prefs)
    : FlagPreferenceNotifier(prefs, QStringLiteral("autoGroupSections"), true) {}

PanelFoldNotifier::PanelFoldNotifier(PreferencesFile& prefs, PanelFold panel)
    : FlagPreferenceNotifier(prefs, panelFoldPreferenceKey(panel), false), m_panel(panel) {}

PanelFoldNotifiers::PanelFoldNotifiers(PreferencesFile& prefs)
{
    // of() uses the same enum value as index and dereferences the slot unchecked, so kPanelFolds
    // must list every panel and each value must stay below 4.
    for (PanelFold p : kPanelFolds)
        m_holders[size_t(p)] = std::make_unique<PanelFoldNotifier>(prefs, p);
}

} // namespace qd
