/*
 * Keeps the project file given at launch until someone takes it, and registers the file type
 * through reg.exe. The pending path lives in one process-wide value that the find, set and take
 * functions share, without locking. Registration is a coroutine: it queries the open command first
 * and writes its four keys one after another only when that command lacks this program's path.
 */
#include "core/app/startup.h"

#include "core/platform/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qd {

namespace {
std::optional<QString>& pending()
{
    static std::optional<QString> value;
    return value;
}

const QString kClassesRoot = QStringLiteral("HKCU\\Software\\Classes");

// The reference parameters must stay alive until the write ends; the caller ensures this by
// awaiting each call at once.
QCoro::Task<void> setRegistryDefaultValue(platform::ProcessRunner& runner, const QString& regProgram,
                                          const QString& subkey, const QString& value)
{
    // Built before the co_await: GCC 12 miscompiles string literals inside it.
    const QStringList arguments{QStringLiteral("add"), kClassesRoot + QLatin1Char('\\') + subkey,
                                QStringLiteral("/ve"), QStringLiteral("/d"), value, QStringLiteral("/f")};
    co_await runner.run(regProgram, arguments);
}
} // namespace

std::optional<QString> pendingProjectFile() { return pending(); }

std::optional<QString> takePendingProjectFile()
{
    // Copied before the reset, so a second call answers nothing until another path is set.
    auto value = pending();
    pending().reset();
    return value;
}

void setPendingProjectFile(std::optional<QString> path) { pending() = std::move(path); }

QString registryProgramPath(const QString& applicationFilePath)
{
    // The canonical path is empty when the file does not exist; the path is then used as given. On
    // Windows, C:/Apps/qd.exe becomes C:\Apps\qd.exe.
    const QString resolved = QFileInfo(applicationFilePath).canonicalFilePath();
    return QDir::toNativeSeparators(resolved.isEmpty() ? applicationFilePath : resolved);
}

QString runningProgramPath() { return registryProgramPath(QCoreApplication::applicationFilePath()); }

void findStartupProjectFile(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (!argument.toLower().endsWith(QLatin1String(kProjectFileExtension)))
            continue;
        // A relative argument is tested against the current directory and stored still relative.
        // Without a match, an earlier pending path remains.
        if (QFileInfo(argument).isFile()) {
            pending() = argument;
            return;
        }
    }
}

QCoro::Task<void> registerFileAssociation(platform::ProcessRunner& runner, QString executablePath,
                                          QString regProgram)
{
    executablePath = QDir::toNativeSeparators(executablePath);
    try {
        if (regProgram.isEmpty() || executablePath.isEmpty())
            co_return;
        const QString progId = QString::fromLatin1(kProgId);
        const QString commandKey = progId + QStringLiteral("\\shell\\open\\command");
        const QStringList queryArguments{QStringLiteral("query"), kClassesRoot + QLatin1Char('\\') + commandKey,
                                         QStringLiteral("/ve")};
        const platform::ProcessResult query = co_await runner.run(regProgram, queryArguments);
        if (!query.started)
            co_return;
        // A program that has moved no longer matches the stored command, so all the entries are
        // written again.
        if (query.exitCode == 0 && QString::fromLocal8Bit(query.standardOutput).contains(executablePath))
            co_return;
        // Quotes keep a path with spaces in one piece: C:\My Apps\qd.exe gives the command "C:\My
        // Apps\qd.exe" "%1".
        const QString quoted = QLatin1Char('"') + executablePath + QLatin1Char('"');
        // The open command comes last because it is the key queried above: if an earlier write
        // throws, the next start still finds no match and repeats them all.
        const std::pair<QString, QString> entries[] = {
            {QString::fromLatin1(kProjectFileExtension), progId},
            {progId, QString::fromUtf8(kFileTypeDescription)},
            {progId + QStringLiteral("\\DefaultIcon"), quoted + QStringLiteral(",0")},
            {commandKey, quoted + QStringLiteral(" \"%1\"")},
        };
        for (const auto& [subkey, value] : entries)
            co_await setRegistryDefaultValue(runner, regProgram, subkey, value);
    } catch (...) {
        // Registration is best effort; the next start tries again.
    }
}

} // namespace qd
