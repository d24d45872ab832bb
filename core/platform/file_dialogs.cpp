/*
 * Answers the file-selection interface with Qt's own dialogs. openFile and saveFile call their
 * variants with a directory, passing an empty one, so opening one file and saving each have a
 * single body. Each call returns only once the user has answered, and a cancelled dialog gives an
 * empty optional or list.
 */
#include "core/platform/file_dialogs.h"

#include <QFileDialog>

namespace qd {

namespace {

// "csv xlsx" becomes "*.csv *.xlsx", a single filter that shows both kinds at once. Repeated
// blanks add no empty pattern.
QString filterFor(const QString& extensions)
{
    QStringList patterns;
    for (const QString& e : extensions.split(u' ', Qt::SkipEmptyParts))
        patterns.append(QStringLiteral("*.") + e);
    return patterns.join(u' ');
}

class SystemFileDialogs final : public FileDialogs {
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& extension) override
    {
        return openFileIn(parent, title, extension, QString());
    }

    QStringList openFiles(QWidget* parent, const QString& title, const QString& extension) override
    {
        return QFileDialog::getOpenFileNames(parent, title, QString(), filterFor(extension));
    }

    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                    const QString& extension) override
    {
        return saveFileIn(parent, title, QString(), suggestedName, extension);
    }

    std::optional<QString> openFileIn(QWidget* parent, const QString& title, const QString& extension,
                                      const QString& directory) override
    {
        const QString path = QFileDialog::getOpenFileName(parent, title, directory, filterFor(extension));
        // Qt reports a cancelled dialog as an empty path.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }

    std::optional<QString> saveFileIn(QWidget* parent, const QString& title, const QString& directory,
                                      const QString& suggestedName, const QString& extension) override
    {
        // A dialog object is needed because the static getSaveFileName has no way to set a default
        // suffix.
        QFileDialog dialog(parent, title, directory, filterFor(extension));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(extension);
        dialog.selectFile(suggestedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
};

} // namespace

std::unique_ptr<FileDialogs> createSystemFileDialogs()
{
    return std::make_unique<SystemFileDialogs>();
}

} // namespace qd
