#include "documents/project_file_actions.h"

#include "core/app_container.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/known_folders.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "documents/project_file_repository.h"
#include "store/project/user_scope.h"

#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace qd {

namespace {

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StorageException(QStringLiteral("Cannot write the project file"), file.errorString());
}

} // namespace

QCoro::Task<bool> openProjectFile(QWidget* screen, AppContainer& container, std::optional<QString> path)
{
    QPointer<QWidget> self = screen;
    const Translations t = container.get<TranslationsProvider>().state();
    const QString extension = QString::fromLatin1(kProjectFileExtension);
    try {
        if (!path) {
            path = container.get<FileDialogs>().openFileIn(screen, t.tr(QStringLiteral("openProjectFile")), extension,
                                                           fileDialogStartFolder(container.get<KnownFolders>()));
            if (!path || path->isEmpty())
                co_return false;
        }
        const std::shared_ptr<ProjectFileRepository> files = userScoped<ProjectFileRepository>(container);
        files->importProjectFile(readProjectFileText(*path));
    } catch (const ProjectFileFormatError&) {
        ui::SnackOptions options;
        options.background = QColor::fromRgba(ui::kErrorRed);
        ui::showSnackMessage(self, t.tr(QStringLiteral("projectFileInvalid")), options);
        co_return false;
    } catch (...) {
        ui::reportSaveError(self, t, std::current_exception());
        co_return false;
    }
    ui::showSnackMessage(self, t.tr(QStringLiteral("projectFileImported")));
    co_return true;
}

QCoro::Task<> saveProjectFile(QWidget* screen, AppContainer& container, ConfigDraft project)
{
    QPointer<QWidget> self = screen;
    const Translations t = container.get<TranslationsProvider>().state();
    const QString extension = QString::fromLatin1(kProjectFileExtension);
    try {
        const std::optional<QString> chosen =
            container.get<FileDialogs>().saveFileIn(screen, t.tr(QStringLiteral("saveProjectFile")),
                                                    fileDialogStartFolder(container.get<KnownFolders>()),
                                                    suggestedProjectFileName(project.clientDisplayName()), extension);
        if (!chosen || chosen->isEmpty())
            co_return;
        const QString path = withProjectFileExtension(*chosen);
        const std::shared_ptr<ProjectFileRepository> files = userScoped<ProjectFileRepository>(container);
        writeWholeFile(path, files->buildProjectFileJson(project.draftId).toUtf8());
        ui::showSnackMessage(
            self, t.tr(QStringLiteral("projectFileSaved")).replace(QStringLiteral("{file}"), QFileInfo(path).fileName()));
    } catch (...) {
        ui::reportSaveError(self, t, std::current_exception());
    }
}

} // namespace qd
