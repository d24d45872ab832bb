#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

namespace qd::platform {

struct ProcessResult {
    bool started = false; // false when the program could not be started at all
    int exitCode = -1;
    QByteArray standardOutput;
    bool timedOut = false; // ended by the runner after the time allowed
};

struct ProcessOptions {
    // Added to (or replacing) the inherited environment, passed unchanged.
    QList<std::pair<QString, QString>> extraEnvironment;
    // 0 waits for the end; otherwise a program still running after this
    // many milliseconds is ended, and the result says timedOut.
    int timeoutMs = 0;

    bool isDefault() const { return extraEnvironment.isEmpty() && timeoutMs == 0; }
};

// Starts programs with an argument list, never through a shell.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments) = 0;
    // The same with an environment and a time limit. A runner that cannot
    // honour them answers "not started" rather than run the program without.
    virtual QCoro::Task<ProcessResult> runWithOptions(QString program, QStringList arguments,
                                                      ProcessOptions options);
};

std::unique_ptr<ProcessRunner> createProcessRunner();

// The absolute path of a program in the Windows system folder (for example
// "reg.exe"), so that a program of that name elsewhere is never run. Empty
// where there is no such folder.
QString systemProgramPath(const QString& fileName);
// The same in the Windows folder itself (explorer.exe lives there). Empty
// where there is no such folder.
QString windowsProgramPath(const QString& fileName);

} // namespace qd::platform
