#pragma once

#include "core/preferences.h"
#include "core/ui/page_route.h"

#include <QWidget>
#include <memory>

class QTranslator;

namespace qd {

class AppContainer;
class AuthGate;
namespace ui {
class Navigator;
}

namespace platform {
class SystemThemeSource;
}

// Whether a theme mode draws dark; "system" follows the desktop.
bool isDarkMode(ThemeMode mode, bool systemPrefersDark);

// The root view: the theme and the interface language, the frame, and the
// application's navigator whose single page is the authentication gate.
// The desktop's preference comes from the container's SystemThemeSource
// when it has one (tests), else from the platform's own.
class RootApp : public QWidget {
    Q_OBJECT
public:
    RootApp(AppContainer& container, ui::PageBuilder home, ui::PageBuilder login, QWidget* parent = nullptr);
    ~RootApp() override;

    ui::Navigator* navigator() const { return m_navigator; }
    AuthGate* gate() const { return m_gate; }
    bool isDark() const { return m_dark; }

private:
    void applyTheme(bool animate);
    void applyLanguage();

    AppContainer& m_container;
    ui::Navigator* m_navigator = nullptr;
    AuthGate* m_gate = nullptr;
    std::unique_ptr<QTranslator> m_qtTranslator;
    std::unique_ptr<platform::SystemThemeSource> m_ownSystemTheme;
    platform::SystemThemeSource* m_systemTheme = nullptr;
    bool m_dark = false;
};

} // namespace qd
