/*
 * Runs the program from process setup to exit code. run() prepares the process, takes the
 * arguments, creates the Qt application, the plug-ins and the host window, then lets
 * startApplication() load the library from the data folder and call its entry with all of these.
 * The window is shown and the event loop entered only after that entry has returned 0. The order
 * of the declarations in run() matters, because the objects are destroyed in reverse.
 */
#include "runner/runner.h"

#include "core/app/app_entry.h"
#include "core/free_memory.h"
#include "core/platform/plugin_registry.h"
#include "runner/host_window.h"
#include "runner/plugins/register_plugins.h"
#include "runner/win32/command_line.h"
#include "runner/win32/process_setup.h"
#include "runner/win32/window_chrome.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace qd::runner {

// Starts at 1 to skip the program path. A null entry becomes an empty, non-null string, so later
// arguments keep their positions.
QStringList entryArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(argv[i] ? QString::fromLocal8Bit(argv[i]) : QString(""));
    return args;
}

namespace {
// On Windows the arguments come from the wide command line, elsewhere from
// argv as the process received them.
QStringList programArguments(int argc, char** argv)
{
    const auto wide = wideCommandLineArguments();
    // Only a missing wide command line falls back to argv; an empty list, as a failed split gives,
    // is used as it is.
    if (!wide)
        return entryArguments(argc, argv);
    QStringList args;
    for (const std::string& a : *wide)
        args.append(QString::fromStdString(a));
    return args;
}
} // namespace

LoadResult startApplication(const QString& programDir, const QStringList& args, QWidget* host,
                            PluginRegistry* plugins)
{
    const QString dataDir = QDir(programDir).filePath(QStringLiteral("data"));
    if (!QFileInfo(dataDir).isDir())
        return {false, QStringLiteral("missing folder %1").arg(QDir::toNativeSeparators(dataDir))};

    // Kept loaded for the whole process: the application's code runs until exit.
    auto* library = new QLibrary(QDir(dataDir).filePath(QStringLiteral("app")));
    if (!library->load()) {
        const QString message = QStringLiteral("cannot load the application library from %1: %2")
                                    .arg(QDir::toNativeSeparators(dataDir), library->errorString());
        delete library;
        return {false, message};
    }
    auto entry = reinterpret_cast<AppEntryFn>(library->resolve(kAppEntrySymbol));
    if (!entry)
        return {false, QStringLiteral("the application library %1 has no entry %2")
                           .arg(library->fileName(), QString::fromLatin1(kAppEntrySymbol))};
    // The entry receives the address of the caller's list, not a copy. In run() that list lives
    // until the function returns.
    if (entry(&args, host, plugins) != 0)
        return {false, QStringLiteral("the application failed to start")};
    return {true, {}};
}

int run(int argc, char** argv)
{
    // Comes first so that on Windows the console is attached before anything is printed and the
    // COM apartment is entered before Qt starts.
    prepareProcess();
    configureAllocator();
    // Taken before QApplication strips the options it recognises.
    const QStringList args = programArguments(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kWindowTitle));

    // Declared before the window: the application's container, which the
    // window owns, uses them until it goes.
    QObject pluginOwner;
    PluginRegistry plugins;
    // The plug-ins become children of pluginOwner, which is declared before the registry and so
    // destroyed after it: the registry never outlives the objects it lists.
    registerPlugins(plugins, systemPlugins(args), &pluginOwner);

    auto window = std::make_unique<HostWindow>();
    // winId() makes the native window exist already, so its frame, icon and title bar are set
    // before it is first shown.
    const auto native = reinterpret_cast<void*>(window->winId());
    placeWindowFrame(native, kWindowX, kWindowY, kWindowWidth, kWindowHeight);
    useProgramIcon(native);
    updateTitleBarTheme(native);

    const LoadResult loaded =
        startApplication(QCoreApplication::applicationDirPath(), args, window.get(), &plugins);
    if (!loaded.ok) {
        std::fprintf(stderr, "Quorel Devis: %s\n", qPrintable(loaded.error));
        window.reset();
        return 1;
    }

    window->show();
    const int code = application.exec();
    // Destroyed by hand, not at the end of the scope, so that the window is gone before
    // releaseProcess() leaves the COM apartment.
    window.reset();
    releaseProcess();
    return code;
}

} // namespace qd::runner
