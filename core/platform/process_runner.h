#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qd::platform {

struct ProcessResult {
    bool started = false; // false when the program could not be started at all
    int exitCode = -1;
    QByteArray standardOutput;
};

// Starts programs with an argument list, never through a shell.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments) = 0;
};

std::unique_ptr<ProcessRunner> createProcessRunner();

// The absolute path of a program in the Windows system folder (for example
// "reg.exe"), so that a program of that name elsewhere is never run. Empty
// where there is no such folder.
QString systemProgramPath(const QString& fileName);

} // namespace qd::platform
