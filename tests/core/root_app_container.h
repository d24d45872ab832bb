#pragma once

// The container a root view needs in a test: a fake clock, preferences in
// a file of the given folder (removed first), the theme mode, the
// interface language and the authentication entries.

#include "core/app_container.h"
#include "core/auth/auth_providers.h"
#include "core/clock.h"
#include "core/preferences.h"
#include "core/translations.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace qd::test {

inline std::unique_ptr<AppContainer> makeRootAppContainer(const QString& folder)
{
    auto c = std::make_unique<AppContainer>();
    c->set<Clock>(std::make_unique<FakeClock>());
    const QString prefs = QDir(folder).filePath(QStringLiteral("pavanel_prefs.json"));
    QFile::remove(prefs);
    c->registerFactory<PreferencesFile>(
        [prefs](AppContainer&) { return std::make_unique<PreferencesFile>([prefs] { return prefs; }); });
    c->registerFactory<ThemeModeNotifier>(
        [](AppContainer& c) { return std::make_unique<ThemeModeNotifier>(c.get<PreferencesFile>()); });
    c->registerFactory<LanguageNotifier>([](AppContainer&) { return std::make_unique<LanguageNotifier>(); });
    c->registerFactory<TranslationsProvider>(
        [](AppContainer& c) { return std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()); });
    registerAuth(*c, [] { return QStringLiteral("fr"); });
    return c;
}

} // namespace qd::test
