#pragma once

#include "core/app/app_title.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace qd {
class PluginRegistry;
}

namespace qd::runner {

inline constexpr const char* kWindowTitle = kAppTitle;
inline constexpr int kWindowX = 10;
inline constexpr int kWindowY = 10;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;

// The arguments handed to the application: every argument after the program
// path, decoded as text; an empty argument stays "".
QStringList entryArguments(int argc, char** argv);

// Loads the application library from <programDir>/data and calls its entry.
// Answers 0 on success; otherwise a message naming what is missing.
struct LoadResult {
    bool ok = false;
    QString error;
};
LoadResult startApplication(const QString& programDir, const QStringList& args, QWidget* host,
                            PluginRegistry* plugins);

// The whole run: window, library, plug-ins, event loop. Answers the exit code.
int run(int argc, char** argv);

} // namespace qd::runner
