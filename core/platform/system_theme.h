#pragma once

#include <QObject>
#include <QPalette>
#include <functional>
#include <memory>

namespace qd::platform {

// The desktop's light or dark preference, which the "system" theme mode
// follows, also when it changes while the application runs. Qt 6.4 cannot
// tell, so each platform reads it its own way.
class SystemThemeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool prefersDark() const = 0;

Q_SIGNALS:
    // The preference changed.
    void changed();
};

// This platform's source: on Windows the AppsUseLightTheme value of the
// user's Personalize key; on Linux the XDG desktop portal's colour scheme
// where a portal answers on the session bus, else the platform palette.
std::unique_ptr<SystemThemeSource> createSystemThemeSource();

// A source that reads its answer with `read` and reads again whenever the
// platform reports a theme change (Qt's ThemeChange event), announcing a
// different answer.
std::unique_ptr<SystemThemeSource> createPolledThemeSource(std::function<bool()> read);

// The platform palette's brightness: its window darker than its text. Read
// from the platform theme, not from the palette the application set over it.
bool platformPaletteIsDark();
bool isDarkPalette(const QPalette& palette);

} // namespace qd::platform
