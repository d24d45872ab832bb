#pragma once

// The interfaces of the runner's native plug-ins that the application looks
// up in its PluginRegistry. Each is a QObject (the registry holds QObjects)
// without a meta-object of its own, so that the runner, which does not link
// this library, can implement it.

#include "core/platform/file_dialogs.h"
#include "core/platform/printing.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qd {

class PluginRegistry;

// Links the program was started with (a URL given as an argument, as the
// system passes it for a registered link scheme).
class DeepLinks : public QObject {
public:
    static constexpr const char* kInterfaceId = "qd.deep_links";
    using QObject::QObject;
    virtual std::optional<QUrl> initialLink() const = 0;
};

// Files dragged from the desktop and released over a widget.
class FileDropSource : public QObject {
public:
    static constexpr const char* kInterfaceId = "qd.file_drop";
    using Handler = std::function<void(const QStringList& paths)>;
    using QObject::QObject;
    // From now on, files released over `target` reach `onDrop` with their
    // local paths, in the order given; drags without local files are refused.
    virtual void watch(QWidget* target, Handler onDrop) = 0;
};

// The file-selection dialogs and the print service as plug-ins.
class FileDialogsPlugin : public QObject, public FileDialogs {
public:
    static constexpr const char* kInterfaceId = "qd.file_dialogs";
    using QObject::QObject;
};

class PrintingPlugin : public QObject, public PrintService {
public:
    static constexpr const char* kInterfaceId = PrintService::kInterfaceId;
    using QObject::QObject;
};

// The container's services: the registry's plug-in when the runner
// registered one (it stays the runner's), else `fallback`.
std::unique_ptr<FileDialogs> fileDialogsFrom(const PluginRegistry& plugins,
                                             const std::function<std::unique_ptr<FileDialogs>()>& fallback);
std::unique_ptr<PrintService> printServiceFrom(const PluginRegistry& plugins,
                                               const std::function<std::unique_ptr<PrintService>()>& fallback);

} // namespace qd
