/*
 * Chains attempts through callbacks instead of a loop, so a wait may return before its time is up.
 * Each pending callback shares ownership of the RetryRun, which keeps it alive until the end.
 */
#include "store/catalog/retry.h"

#include "core/guard.h"

#include <memory>

namespace qd {

namespace {

struct RetryRun {
    std::function<bool()> attempt;
    QList<int> delays;
    RetryWait wait;
    std::function<void()> done;

    void finish() const
    {
        if (done)
            done();
    }
};

void runAttempt(const std::shared_ptr<RetryRun>& run, qsizetype index)
{
    bool succeeded = false;
    guarded([&] { succeeded = run->attempt(); });
    if (succeeded || index >= run->delays.size()) {
        run->finish();
        return;
    }
    // With delays 200, 400 and 600, a third failure waits 600; then index + 1 is 3, so done runs
    // without a fourth attempt.
    run->wait(run->delays.at(index), [run, index] {
        if (index + 1 < run->delays.size())
            runAttempt(run, index + 1);
        else
            run->finish();
    });
}

} // namespace

void retryWithDelays(std::function<bool()> attempt, QList<int> delaysMs, RetryWait wait,
                     std::function<void()> done)
{
    auto run = std::make_shared<RetryRun>(
        RetryRun{std::move(attempt), std::move(delaysMs), std::move(wait), std::move(done)});
    if (run->delays.isEmpty()) {
        run->finish();
        return;
    }
    runAttempt(run, 0);
}

} // namespace qd
