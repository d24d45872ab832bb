#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

class QObject;

namespace qd {
class PluginRegistry;
}

namespace qd::runner {

// One native plug-in: the interface it implements and how to make it.
struct PluginFactory {
    QByteArray interfaceId;
    std::function<QObject*(QObject* parent)> create;
};

// The system's plug-ins in their fixed order: deep links, camera, file drag
// and drop, file selection dialogs, printing, URL launching. `arguments` are
// the program's, without its path.
QList<PluginFactory> systemPlugins(const QStringList& arguments);

// Makes each plug-in, in the table's order, as a child of `parent`, and
// registers it under its interface. A plug-in that cannot be made is left
// out; the others still come.
void registerPlugins(PluginRegistry& registry, const QList<PluginFactory>& plugins, QObject* parent);

} // namespace qd::runner
