/*
 * Runs programs as coroutines over QProcess and builds absolute paths into the Windows folders. A
 * run starts the process, waits for the start to settle, waits for the end with or without a
 * limit, and then reads exit code and output. These waits suspend the coroutine; the one after a
 * kill blocks the thread. A failed start, a timeout or a crash is reported in ProcessResult.
 */
#include "core/platform/process_runner.h"
#include "core/platform/windows_folders.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace qd::platform {

QCoro::Task<ProcessResult> ProcessRunner::runWithOptions(QString program, QStringList arguments,
                                                         ProcessOptions options)
{
    // This base version supports no options, so a timeoutMs of 1000 alone is enough to get started
    // == false without a run.
    if (!options.isDefault())
        co_return ProcessResult{};
    co_return co_await run(std::move(program), std::move(arguments));
}

namespace {
class QtProcessRunner final : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments) override
    {
        return runWithOptions(std::move(program), std::move(arguments), {});
    }

    QCoro::Task<ProcessResult> runWithOptions(QString program, QStringList arguments,
                                              ProcessOptions options) override
    {
        ProcessResult result;
        if (program.isEmpty())
            co_return result;
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // Setting an environment replaces the inherited one, so the additions go into a copy of
        // it. If a name is repeated, the last pair wins.
        if (!options.extraEnvironment.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const auto& [name, value] : options.extraEnvironment)
                environment.insert(name, value);
            process.setProcessEnvironment(environment);
        }
        process.start(QIODevice::ReadOnly);
        // Follow the state rather than wait with a timeout: a program that
        // cannot start is reported at once.
        while (process.state() == QProcess::Starting)
            co_await qCoro(&process, &QProcess::stateChanged);
        // A failed start and a program that has already ended both leave the state at NotRunning;
        // the error tells them apart.
        if (process.error() == QProcess::FailedToStart)
            co_return result;
        result.started = true;
        // A short program may have ended by now, and waiting for a finished signal that has
        // already gone out would not resume.
        if (process.state() != QProcess::NotRunning) {
            if (options.timeoutMs > 0) {
                const auto ended =
                    co_await qCoro(&process, &QProcess::finished, std::chrono::milliseconds(options.timeoutMs));
                // The state is checked as well as the wait's answer, so a program that has ended
                // by now keeps its real result.
                if (!ended && process.state() != QProcess::NotRunning) {
                    // Nothing the program does later may still reach the
                    // user once its caller has moved on.
                    process.kill();
                    // kill does not wait for the end, so this does, for up to 5 seconds. The exit
                    // code stays -1 and the output is not collected.
                    process.waitForFinished(5000);
                    result.timedOut = true;
                    co_return result;
                }
            } else {
                co_await qCoro(&process, &QProcess::finished);
            }
        }
        // A crash gives -1, as does a failed start; started tells the two apart.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.standardOutput = process.readAllStandardOutput();
        co_return result;
    }
};
} // namespace

std::unique_ptr<ProcessRunner> createProcessRunner() { return std::make_unique<QtProcessRunner>(); }

namespace {
QString inFolder(const std::u16string& folder, const QString& fileName)
{
    // QDir would take an empty folder as the current directory.
    if (folder.empty())
        return {};
    return QDir(QString::fromStdU16String(folder)).filePath(fileName);
}
} // namespace

QString systemProgramPath(const QString& fileName) { return inFolder(windowsSystemFolder(), fileName); }

QString windowsProgramPath(const QString& fileName) { return inFolder(windowsFolder(), fileName); }

} // namespace qd::platform
