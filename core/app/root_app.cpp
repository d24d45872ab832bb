/*
 * Ties the look and the language of the whole application to their holders in the container. The
 * constructor picks a theme source, pushes the gate as the navigator's page, then connects each
 * holder and applies its present state once. Later changes run applyTheme() or applyLanguage(),
 * which read the state afresh instead of receiving it. The container is kept by reference and must
 * outlive this widget.
 */
#include "core/app/root_app.h"

#include "core/app/app_frame.h"
#include "core/app/app_theme.h"
#include "core/app/app_title.h"
#include "core/app/auth_gate.h"
#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/guard.h"
#include "core/platform/system_theme.h"
#include "core/translations.h"
#include "core/ui/navigator.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qd {

namespace {
// A picture of the old look that fades away over the new one.
void crossFade(QWidget* over, int durationMs)
{
    // A zero duration or a window not yet shown leaves nothing to fade, so the new look simply
    // appears.
    if (durationMs <= 0 || !over->isVisible())
        return;
    auto* shot = new QLabel(over);
    shot->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The picture must be taken before the new palette is applied. The label is still hidden here
    // and so stays out of its own picture.
    shot->setPixmap(over->grab());
    shot->setGeometry(over->rect());
    shot->show();
    auto* fade = new QVariantAnimation(shot);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(durationMs);
    auto* opacity = new QGraphicsOpacityEffect(shot);
    shot->setGraphicsEffect(opacity);
    QObject::connect(fade, &QVariantAnimation::valueChanged, opacity,
                     [opacity](const QVariant& v) { opacity->setOpacity(v.toDouble()); });
    // The animation and the effect are children of the label, so deleting it at the end of the
    // fade frees all three.
    QObject::connect(fade, &QVariantAnimation::finished, shot, &QObject::deleteLater);
    fade->start();
}
} // namespace

bool isDarkMode(ThemeMode mode, bool systemPrefersDark)
{
    switch (mode) {
    case ThemeMode::dark: return true;
    case ThemeMode::system: return systemPrefersDark;
    case ThemeMode::light: break;
    }
    return false;
}

RootApp::RootApp(AppContainer& container, ui::PageBuilder home, ui::PageBuilder login, QWidget* parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("rootApp"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
    // Before the application's palette goes over the platform's.
    if (container.canProvide<platform::SystemThemeSource>()) {
        m_systemTheme = &container.get<platform::SystemThemeSource>();
    } else {
        m_ownSystemTheme = platform::createSystemThemeSource();
        m_systemTheme = m_ownSystemTheme.get();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_navigator = new ui::Navigator;
    // The page builder captures by value; a pointer keeps it from copying the container itself.
    AppContainer* c = &container;
    m_navigator->push(ui::makeRoute(
        [this, c, home, login] {
            m_gate = new AuthGate([c]() -> AuthNotifier& { return c->get<AuthNotifier>(); }, home, login);
            return m_gate;
        },
        ui::TransitionType::fadeSlide, 0));
    layout->addWidget(new AppFrame(m_navigator, this));

    auto& theme = container.get<ThemeModeNotifier>();
    connect(&theme, &StateHolderBase::changed, this, guardedSlot([this] { applyTheme(true); }));
    connect(m_systemTheme, &platform::SystemThemeSource::changed, this, guardedSlot([this] { applyTheme(true); }));
    // The first call must not animate: m_dark starts as false, so with a light theme the "nothing
    // changed" test would return before any style was applied.
    applyTheme(false);

    auto& language = container.get<LanguageNotifier>();
    connect(&language, &StateHolderBase::changed, this, guardedSlot([this] { applyLanguage(); }));
    applyLanguage();
}

RootApp::~RootApp()
{
    if (m_qtTranslator)
        QCoreApplication::removeTranslator(m_qtTranslator.get());
}

void RootApp::applyTheme(bool animate)
{
    const bool dark = isDarkMode(m_container.get<ThemeModeNotifier>().state(), m_systemTheme->prefersDark());
    // Switching from "system" to "dark" on a dark desktop gives true both times, so neither the
    // fade nor the restyling runs.
    if (animate && dark == m_dark)
        return;
    if (animate)
        crossFade(window(), ui::scaledDuration(200));
    m_dark = dark;
    applyAppTheme(dark);
}

void RootApp::applyLanguage()
{
    const QString code = languageCode(m_container.get<LanguageNotifier>().state());
    // Locale objects default-constructed from now on follow the chosen language.
    QLocale::setDefault(QLocale(code));
    // Qt's own texts (standard buttons, context menus) in the same language.
    if (m_qtTranslator)
        QCoreApplication::removeTranslator(m_qtTranslator.get());
    // The old translator is uninstalled above before this assignment destroys it. When no matching
    // file loads, the pointer is reset to null, so a non-null pointer means an installed
    // translator.
    m_qtTranslator = std::make_unique<QTranslator>();
    if (m_qtTranslator->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(m_qtTranslator.get());
    else
        m_qtTranslator.reset();
}

} // namespace qd
