/*
 * Picks the file dialogs and the print service: the registered plug-in if there is one, else what
 * the fallback builds. The caller owns the returned object, while a plug-in stays with the runner,
 * so a found plug-in is wrapped in a small forwarding object that passes calls on unchanged.
 */
#include "core/platform/plugins.h"

#include "core/platform/plugin_registry.h"

namespace qd {

namespace {

class ForwardedFileDialogs final : public FileDialogs {
public:
    explicit ForwardedFileDialogs(FileDialogs& target) : m_target(target) {}
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& extension) override
    {
        return m_target.openFile(parent, title, extension);
    }
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                    const QString& extension) override
    {
        return m_target.saveFile(parent, title, suggestedName, extension);
    }
    QStringList openFiles(QWidget* parent, const QString& title, const QString& extension) override
    {
        return m_target.openFiles(parent, title, extension);
    }
    std::optional<QString> openFileIn(QWidget* parent, const QString& title, const QString& extension,
                                      const QString& directory) override
    {
        return m_target.openFileIn(parent, title, extension, directory);
    }
    std::optional<QString> saveFileIn(QWidget* parent, const QString& title, const QString& directory,
                                      const QString& suggestedName, const QString& extension) override
    {
        return m_target.saveFileIn(parent, title, directory, suggestedName, extension);
    }

private:
    // Not owned: destroying the wrapper leaves the plug-in alive, and the plug-in must outlive the
    // wrapper.
    FileDialogs& m_target;
};

// The same arrangement for printing; the plug-in's answer and its exceptions go straight through
// to the caller.
class ForwardedPrintService final : public PrintService {
public:
    explicit ForwardedPrintService(PrintService& target) : m_target(target) {}
    bool printDocument(QWidget* parent, const QString& jobName, const Layout& layout) override
    {
        return m_target.printDocument(parent, jobName, layout);
    }

private:
    PrintService& m_target;
};

} // namespace

std::unique_ptr<FileDialogs> fileDialogsFrom(const PluginRegistry& plugins,
                                             const std::function<std::unique_ptr<FileDialogs>()>& fallback)
{
    // The registry casts from QObject without a check, so whatever is registered under this
    // interface's id must really derive from FileDialogsPlugin.
    if (auto* plugin = plugins.find<FileDialogsPlugin>())
        return std::make_unique<ForwardedFileDialogs>(*plugin);
    return fallback();
}

std::unique_ptr<PrintService> printServiceFrom(const PluginRegistry& plugins,
                                               const std::function<std::unique_ptr<PrintService>()>& fallback)
{
    if (auto* plugin = plugins.find<PrintingPlugin>())
        return std::make_unique<ForwardedPrintService>(*plugin);
    // Runs only when the lookup found nothing; an empty std::function here would throw
    // std::bad_function_call.
    return fallback();
}

} // namespace qd
