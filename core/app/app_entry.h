#pragma once

// The contract between the runner and the application library: the one
// exported symbol the runner resolves after loading the library.

#include <QStringList>

class QWidget;

namespace qd {
class PluginRegistry;
}

#if defined(_WIN32)
#define QD_APP_EXPORT __declspec(dllexport)
#else
#define QD_APP_EXPORT __attribute__((visibility("default")))
#endif

// Name of the exported entry inside the library.
inline constexpr const char* kAppEntrySymbol = "qd_app_entry";

// Called once, on the UI thread, before the event loop starts.
// args: the command-line arguments without the program path.
// host: the top-level window; it has a margin-free box layout into which the
//       application puts its root widget.
// plugins: the native plug-ins, in registration order.
// Answers 0 on success; anything else means the application could not start.
using AppEntryFn = int (*)(const QStringList* args, QWidget* host, qd::PluginRegistry* plugins);
