/*
 * Tells whether the desktop prefers dark and announces changes. The desktop's own source is used
 * if there is one; otherwise a polled source keeps the last answer and reads again after a theme
 * change event. The palette helpers compare the lightness of window and text, and can look past a
 * palette the application has set.
 */
#include "core/platform/system_theme.h"
#include "core/platform/system_theme_native.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace qd::platform {

namespace {

class PolledThemeSource final : public SystemThemeSource {
public:
    explicit PolledThemeSource(std::function<bool()> read) : m_read(std::move(read)), m_dark(m_read())
    {
        // The filter sits on the application object, so it sees events for other objects too.
        // Without an application the first reading stays.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }

    bool prefersDark() const override { return m_dark; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every window hears of a theme change; read once, after them all.
        if (event->type() == QEvent::ThemeChange && !m_pending) {
            m_pending = true;
            // If three windows report the change in a row, m_pending lets one reread be queued.
            // Passing this as context drops the call if the source is destroyed first.
            QTimer::singleShot(0, this, [this] { reread(); });
        }
        return SystemThemeSource::eventFilter(watched, event);
    }

private:
    void reread()
    {
        m_pending = false;
        const bool dark = m_read();
        if (dark == m_dark)
            return;
        // Stored before the signal, so that a slot calling prefersDark gets the new answer.
        m_dark = dark;
        Q_EMIT changed();
    }

    std::function<bool()> m_read;
    bool m_dark;
    bool m_pending = false;
};

} // namespace

std::unique_ptr<SystemThemeSource> createPolledThemeSource(std::function<bool()> read)
{
    return std::make_unique<PolledThemeSource>(std::move(read));
}

bool isDarkPalette(const QPalette& palette)
{
    // A window lightness of 30 under text of 220 is dark; equal values count as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool platformPaletteIsDark()
{
    if (!qGuiApp)
        return false;
    if (!QCoreApplication::testAttribute(Qt::AA_SetPalette))
        return isDarkPalette(QGuiApplication::palette());
    // The application's palette hides the platform's. An empty palette
    // (nothing set explicitly) resolves to the platform's; the
    // application's own comes back right after.
    const QPalette own = QGuiApplication::palette();
    QPalette empty = own;
    empty.setResolveMask(0);
    QGuiApplication::setPalette(empty);
    const bool dark = isDarkPalette(QGuiApplication::palette());
    QGuiApplication::setPalette(own);
    return dark;
}

std::unique_ptr<SystemThemeSource> createSystemThemeSource()
{
    // Takes ownership of the raw pointer; null leads on to the polled source.
    if (std::unique_ptr<SystemThemeSource> desktop{createDesktopThemeSource()})
        return desktop;
    return createPolledThemeSource(polledDarkPreference());
}

} // namespace qd::platform
