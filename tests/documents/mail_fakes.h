#pragma once

// Stand-ins at the mail hand-off's platform boundary: a process runner that
// records what it is asked to start and answers per program, and a
// URL-launching plug-in that records the links.

#include "core/platform/process_runner.h"
#include "core/platform/url_launcher.h"

#include <QHash>
#include <QList>
#include <QUrl>

#include <stdexcept>

namespace qd::test {

struct ProcessCall {
    QString program;
    QStringList arguments;
    platform::ProcessOptions options;
};

class FakeMailRunner : public platform::ProcessRunner {
public:
    QList<ProcessCall> calls;
    // What each program answers; any other program ends with 1 (as
    // Explorer does even when it worked).
    QHash<QString, platform::ProcessResult> results;
    QString throwsFor; // this program's start throws

    QCoro::Task<platform::ProcessResult> run(QString program, QStringList arguments) override
    {
        return runWithOptions(std::move(program), std::move(arguments), {});
    }
    QCoro::Task<platform::ProcessResult> runWithOptions(QString program, QStringList arguments,
                                                        platform::ProcessOptions options) override
    {
        calls.append({program, arguments, options});
        if (!throwsFor.isEmpty() && program == throwsFor)
            throw std::runtime_error("runner broke");
        co_return results.value(program, platform::ProcessResult{true, 1, {}, false});
    }
    QStringList programs() const
    {
        QStringList out;
        for (const ProcessCall& c : calls)
            out << c.program;
        return out;
    }
};

class FakeUrlLauncher final : public UrlLauncher {
public:
    QList<QByteArray> opened; // as handed over, encoded
    bool answer = true;       // false: no program took the link
    bool launchUrl(const QUrl& url) override
    {
        opened << url.toEncoded();
        return answer;
    }
};

} // namespace qd::test
