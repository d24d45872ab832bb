#pragma once

// The system's file-selection dialogs. Screens ask through this interface so
// that tests can answer in their place.

#include <QString>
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
};

// The toolkit's native dialogs.
std::unique_ptr<FileDialogs> createSystemFileDialogs();

} // namespace qd
