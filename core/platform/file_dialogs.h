#pragma once

// The system's file-selection dialogs. Screens ask through this interface so
// that tests can answer in their place.

#include <QString>
#include <QtGlobal>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace qd {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // One existing file whose name ends with ".<extension>" (several
    // extensions separated by blanks: "csv tsv xlsx"); none when cancelled.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& extension) = 0;
    // Several existing files, as openFile; empty when cancelled. Services
    // that can pick only one answer that one.
    virtual QStringList openFiles(QWidget* parent, const QString& title, const QString& extension)
    {
        const std::optional<QString> one = openFile(parent, title, extension);
        return one ? QStringList{*one} : QStringList{};
    }
    // A path to write, starting from the suggested file name; the dialog
    // adds ".<extension>" to a bare name before it asks about replacing an
    // existing file. None when cancelled.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                            const QString& extension) = 0;

    // As openFile and saveFile, opening in `directory` (left to the system
    // when empty: Windows may then show the list of drives). Services that
    // cannot choose the folder ignore it.
    virtual std::optional<QString> openFileIn(QWidget* parent, const QString& title, const QString& extension,
                                              const QString& directory)
    {
        Q_UNUSED(directory)
        return openFile(parent, title, extension);
    }
    virtual std::optional<QString> saveFileIn(QWidget* parent, const QString& title, const QString& directory,
                                              const QString& suggestedName, const QString& extension)
    {
        Q_UNUSED(directory)
        return saveFile(parent, title, suggestedName, extension);
    }
};

// The toolkit's native dialogs.
std::unique_ptr<FileDialogs> createSystemFileDialogs();

} // namespace qd
