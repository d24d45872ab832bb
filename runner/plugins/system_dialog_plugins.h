/*
 * Declares two plug-ins that each own one service object and answer their interface through it.
 * The service is made with the plug-in and destroyed with it, so a caller needs to keep only the
 * plug-in alive.
 */
#pragma once

#include "core/platform/plugins.h"

namespace qd::runner {

// The toolkit's native open and save dialogs.
class FileDialogsSystemPlugin final : public FileDialogsPlugin {
public:
    explicit FileDialogsSystemPlugin(QObject* parent);
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& extension) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                    const QString& extension) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QString& extension) override;
    std::optional<QString> openFileIn(QWidget* parent, const QString& title, const QString& extension,
                                      const QString& directory) override;
    std::optional<QString> saveFileIn(QWidget* parent, const QString& title, const QString& directory,
                                      const QString& suggestedName, const QString& extension) override;

private:
    // Sole owner of the service. The implicit destructor deletes it, so FileDialogs must be a
    // complete type here, not just a forward declaration.
    std::unique_ptr<FileDialogs> m_dialogs;
};

// The system's print dialog and printers.
class PrintingSystemPlugin final : public PrintingPlugin {
public:
    explicit PrintingSystemPlugin(QObject* parent);
    bool printDocument(QWidget* parent, const QString& jobName, const Layout& layout) override;

private:
    // Owned in the same way, which makes the plug-in non-copyable.
    std::unique_ptr<PrintService> m_printing;
};

} // namespace qd::runner
