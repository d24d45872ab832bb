/*
 * Connects the plug-in interfaces to the system's dialog and print services. Each class creates
 * its service in the constructor and forwards calls to it, with the arguments in the same order
 * and the result handed back unchanged.
 */
#include "runner/plugins/system_dialog_plugins.h"

#include "documents/system_print_service.h"

namespace qd::runner {

// The methods below use m_dialogs without testing it, so createSystemFileDialogs() has to return
// an object.
FileDialogsSystemPlugin::FileDialogsSystemPlugin(QObject* parent)
    : FileDialogsPlugin(parent), m_dialogs(createSystemFileDialogs())
{
}

std::optional<QString> FileDialogsSystemPlugin::openFile(QWidget* parent, const QString& title,
                                                         const QString& extension)
{
    return m_dialogs->openFile(parent, title, extension);
}

std::optional<QString> FileDialogsSystemPlugin::saveFile(QWidget* parent, const QString& title,
                                                         const QString& suggestedName, const QString& extension)
{
    return m_dialogs->saveFile(parent, title, suggestedName, extension);
}

QStringList FileDialogsSystemPlugin::openFiles(QWidget* parent, const QString& title, const QString& extension)
{
    return m_dialogs->openFiles(parent, title, extension);
}

// The directory comes last here but before the suggested name in saveFileIn(). All of these are
// QString, so the compiler does not notice a swap.
std::optional<QString> FileDialogsSystemPlugin::openFileIn(QWidget* parent, const QString& title,
                                                           const QString& extension, const QString& directory)
{
    return m_dialogs->openFileIn(parent, title, extension, directory);
}

std::optional<QString> FileDialogsSystemPlugin::saveFileIn(QWidget* parent, const QString& title,
                                                           const QString& directory, const QString& suggestedName,
                                                           const QString& extension)
{
    return m_dialogs->saveFileIn(parent, title, directory, suggestedName, extension);
}

// As with the dialogs, printDocument() relies on the factory having returned a service.
PrintingSystemPlugin::PrintingSystemPlugin(QObject* parent)
    : PrintingPlugin(parent), m_printing(createSystemPrintService())
{
}

// The service's answer is passed on as it is; no failure is reported or retried here.
bool PrintingSystemPlugin::printDocument(QWidget* parent, const QString& jobName, const Layout& layout)
{
    return m_printing->printDocument(parent, jobName, layout);
}

} // namespace qd::runner
