#pragma once

// Reading a child process's progress lines in tests that run the program's
// own code in a second process.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>

namespace qd::test {

// Waits until the child prints `line` (whole, trimmed); false, with what the
// child said, when it ends or the time runs out first.
inline bool waitForLine(QProcess& process, const QByteArray& line, int timeoutMs = 60000)
{
    QByteArray seen;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (process.canReadLine() || process.waitForReadyRead(200)) {
            while (process.canReadLine()) {
                const QByteArray got = process.readLine().trimmed();
                if (got == line)
                    return true;
                seen += got + '\n';
            }
        }
        if (process.state() == QProcess::NotRunning && !process.canReadLine())
            break;
    }
    qWarning() << "child said:" << seen << process.readAllStandardOutput() << process.readAllStandardError();
    return false;
}

} // namespace qd::test
