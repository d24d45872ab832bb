/*
 * Reads the desktop's colour scheme from the portal over D-Bus and follows its changes. A blocking
 * read at creation decides whether a portal source exists; its value seeds m_scheme, which the
 * signal's slot then updates. If the read fails, null sends the caller on to the polled source,
 * which uses the platform palette here.
 */
#include "core/platform/system_theme.h"
#include "core/platform/system_theme_native.h"
#include "core/platform/system_theme_portal.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace qd::platform {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// Read answers the value inside one variant more than ReadOne does;
// unwrap whatever nesting there is.
QVariant unwrap(QVariant value)
{
    // A variant holding a variant holding 1 takes two turns and gives 1; a plain value passes
    // through untouched.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

class PortalThemeSource final : public SystemThemeSource {
    Q_OBJECT
public:
    PortalThemeSource(QDBusConnection bus, std::function<bool()> fallback, uint scheme)
        : m_bus(std::move(bus)), m_fallback(std::move(fallback)), m_scheme(scheme)
    {
        // The slot is named by a string, so its signature must stay in step with this text and
        // with the signal's arguments. A mismatch still compiles, but the connection fails at run
        // time.
        m_bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }

    bool prefersDark() const override
    {
        if (m_scheme == 1)
            return true;
        if (m_scheme == 2)
            return false;
        // 0 and unknown values ask the fallback afresh on each call; without a fallback the answer
        // is light.
        return m_fallback ? m_fallback() : false;
    }

private Q_SLOTS:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
    {
        // The signal also carries the portal's other settings.
        if (ns != kAppearance || key != kColorScheme)
            return;
        // Answers are compared, not scheme numbers: going from 2 to 0 with a light fallback emits
        // nothing, while 2 to 1 does. A value that is not a number becomes 0.
        const bool before = prefersDark();
        m_scheme = unwrap(value.variant()).toUInt();
        if (prefersDark() != before)
            Q_EMIT changed();
    }

private:
    QDBusConnection m_bus;
    std::function<bool()> m_fallback;
    uint m_scheme;
};

} // namespace

std::unique_ptr<SystemThemeSource> createPortalThemeSource(const QDBusConnection& bus, std::function<bool()> fallback,
                                                           int timeoutMs)
{
    if (!bus.isConnected())
        return nullptr;
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    // Blocks the calling thread until the reply comes or timeoutMs runs out.
    const QDBusMessage reply = bus.call(read, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nullptr;
    bool ok = false;
    // The flag separates a real 0, which is a valid answer, from a value that is no number, which
    // counts as no portal.
    const uint scheme = unwrap(reply.arguments().constFirst()).toUInt(&ok);
    if (!ok)
        return nullptr;
    return std::make_unique<PortalThemeSource>(bus, std::move(fallback), scheme);
}

// The portal is what current desktops answer; without one (no session bus,
// an older desktop) the platform palette is the only hint there is.
SystemThemeSource* createDesktopThemeSource()
{
    // Ownership passes to the caller through the raw pointer.
    return createPortalThemeSource(QDBusConnection::sessionBus(), platformPaletteIsDark).release();
}

DarkPreferenceReader polledDarkPreference() { return platformPaletteIsDark; }

} // namespace qd::platform

#include "system_theme_linux.moc"
