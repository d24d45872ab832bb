#pragma once

#include <QList>
#include <functional>

namespace qd {

// Waits ms milliseconds, then runs next (a timer in the application, an
// immediate or recorded call in tests).
using RetryWait = std::function<void(int ms, std::function<void()> next)>;

// Runs attempt up to delaysMs.size() times. After an attempt that answers
// false (or throws), the next delay is waited before the next attempt; the
// delay after the last attempt is waited too. done runs once at the end,
// after a success or after the last wait.
void retryWithDelays(std::function<bool()> attempt, QList<int> delaysMs, RetryWait wait,
                     std::function<void()> done = {});

} // namespace qd
