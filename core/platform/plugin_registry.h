#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

namespace qd {

// The native plug-ins, registered by the runner in a fixed order and looked
// up by the application through the interface each one implements.
// Interfaces are matched by name, not by C++ type identity, because the
// registry crosses the boundary between the runner and the app library.
//
// A plug-in interface declares:  static constexpr const char* kInterfaceId = "...";
class PluginRegistry {
public:
    struct Entry {
        QByteArray interfaceId;
        QObject* plugin = nullptr;
    };

    void registerPlugin(const QByteArray& interfaceId, QObject* plugin)
    {
        m_entries.append({interfaceId, plugin});
    }

    QObject* find(const QByteArray& interfaceId) const
    {
        for (const auto& e : m_entries)
            if (e.interfaceId == interfaceId)
                return e.plugin;
        return nullptr;
    }

    template <typename Interface>
    Interface* find() const
    {
        return static_cast<Interface*>(find(QByteArray(Interface::kInterfaceId)));
    }

    const QList<Entry>& entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};

} // namespace qd
