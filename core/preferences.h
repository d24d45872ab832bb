#pragma once

#include "core/enums.h"
#include "core/state_holder.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace qd {

inline constexpr const char* kPreferencesFileName = "pavanel_prefs.json";

// The preferences file: one JSON object in the data folder. Reads and writes
// run on the UI thread one after another, in call order, so each write sees
// the previous one and two quick writes of different keys both stay.
class PreferencesFile {
public:
    // resolvePath answers the file's full path (it may move an older copy
    // into place first), asked again at every read and write.
    explicit PreferencesFile(std::function<QString()> resolvePath);

    // The whole object; empty when the file is missing, unreadable or not
    // a JSON object.
    QJsonObject readPreferences() const;
    std::optional<QString> readText(const QString& key) const;
    std::optional<bool> readBool(const QString& key) const;

    // Stores one value under one key, keeping every other key. A file that
    // exists but cannot be read or parsed is left alone (the value is not
    // written) rather than replaced by a one-key object. Failures are
    // swallowed: preferences are never worth an error message.
    void savePreference(const QString& key, const QJsonValue& value);

private:
    enum class ReadOutcome { ok, missing, unreadable };
    ReadOutcome read(QJsonObject& out) const;
    std::function<QString()> m_resolvePath;
};

CurrencyType loadDefaultCurrency(const PreferencesFile& prefs);

enum class ThemeMode { system, light, dark };
QString valueName(ThemeMode mode);
// Exact match on "system", "light" or "dark"; light otherwise.
ThemeMode parseThemeMode(const QString& text);

// A choice stored in the preferences file. The holder answers its default at
// once and loads the stored value right after the current work item; a value
// the user set before that load finished wins and is itself saved.
template <typename T>
class PreferenceNotifier : public StateHolder<T> {
public:
    PreferenceNotifier(PreferencesFile& prefs, QString key, T initial)
        : StateHolder<T>(initial), m_prefs(prefs), m_key(std::move(key))
    {
        QTimer::singleShot(0, this, [this] { loadSaved(); });
    }

    bool userChanged() const { return m_userChanged; }
    const QString& key() const { return m_key; }

protected:
    void setByUser(T value, const QJsonValue& stored)
    {
        m_userChanged = true;
        this->setState(std::move(value));
        m_prefs.savePreference(m_key, stored);
    }
    virtual std::optional<T> readSaved(const PreferencesFile& prefs) const = 0;

private:
    void loadSaved()
    {
        if (m_userChanged)
            return;
        if (auto value = readSaved(m_prefs); value && !m_userChanged)
            this->setState(*value);
    }

    PreferencesFile& m_prefs;
    QString m_key;
    bool m_userChanged = false;
};

class DefaultCurrencyNotifier : public PreferenceNotifier<CurrencyType> {
public:
    explicit DefaultCurrencyNotifier(PreferencesFile& prefs);
    void setPreferredCurrency(CurrencyType currency);

protected:
    std::optional<CurrencyType> readSaved(const PreferencesFile& prefs) const override;
};

class ThemeModeNotifier : public PreferenceNotifier<ThemeMode> {
public:
    explicit ThemeModeNotifier(PreferencesFile& prefs);
    void setThemeMode(ThemeMode mode);

protected:
    std::optional<ThemeMode> readSaved(const PreferencesFile& prefs) const override;
};

// A stored on/off flag: automatic grouping of the grid, or one editor panel's fold.
class FlagPreferenceNotifier : public PreferenceNotifier<bool> {
public:
    FlagPreferenceNotifier(PreferencesFile& prefs, QString key, bool initial);
    void toggle();

protected:
    std::optional<bool> readSaved(const PreferencesFile& prefs) const override;
};

class AutoGroupSectionsNotifier : public FlagPreferenceNotifier {
public:
    explicit AutoGroupSectionsNotifier(PreferencesFile& prefs);
    void toggleAutoGroupSections() { toggle(); }
};

class PanelFoldNotifier : public FlagPreferenceNotifier {
public:
    PanelFoldNotifier(PreferencesFile& prefs, PanelFold panel);
    PanelFold panel() const { return m_panel; }

private:
    PanelFold m_panel;
};

// One fold holder per editor panel.
class PanelFoldNotifiers {
public:
    explicit PanelFoldNotifiers(PreferencesFile& prefs);
    PanelFoldNotifier& of(PanelFold panel) { return *m_holders[size_t(panel)]; }

private:
    std::array<std::unique_ptr<PanelFoldNotifier>, 4> m_holders;
};

} // namespace qd
