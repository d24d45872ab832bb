#include "core/platform/process_runner.h"
#include "core/platform/windows_folders.h"

#include <QDir>
#include <QProcess>

#include <qcoro/qcorosignal.h>

namespace qd::platform {

namespace {
class QtProcessRunner final : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments) override
    {
        ProcessResult result;
        if (program.isEmpty())
            co_return result;
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QIODevice::ReadOnly);
        // Follow the state rather than wait with a timeout: a program that
        // cannot start is reported at once.
        while (process.state() == QProcess::Starting)
            co_await qCoro(&process, &QProcess::stateChanged);
        if (process.error() == QProcess::FailedToStart)
            co_return result;
        result.started = true;
        if (process.state() != QProcess::NotRunning)
            co_await qCoro(&process, &QProcess::finished);
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.standardOutput = process.readAllStandardOutput();
        co_return result;
    }
};
} // namespace

std::unique_ptr<ProcessRunner> createProcessRunner() { return std::make_unique<QtProcessRunner>(); }

QString systemProgramPath(const QString& fileName)
{
    const std::u16string folder = windowsSystemFolder();
    if (folder.empty())
        return {};
    return QDir(QString::fromStdU16String(folder)).filePath(fileName);
}

} // namespace qd::platform
