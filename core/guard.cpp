/*
 * Keeps exceptions from escaping: the plain and the coroutine path both catch everything and pass
 * it on as an exception_ptr. One std::function, shared by the whole process without a lock,
 * receives it, so setting it must not overlap with a report from another thread. While it is
 * empty, errors go to the debug log.
 */
#include "core/guard.h"

#include "core/errors.h"

#include <QDebug>

namespace qd {

namespace {
ErrorHandler& currentHandler()
{
    static ErrorHandler handler;
    return handler;
}

void logSaveError(std::exception_ptr error)
{
    qDebug().noquote() << QStringLiteral("[save] ") + errorText(error);
}
} // namespace

void setUnexpectedErrorHandler(ErrorHandler handler)
{
    currentHandler() = std::move(handler);
}

void handleUnexpectedError(std::exception_ptr error)
{
    if (currentHandler())
        currentHandler()(error);
    else
        logSaveError(error);
}

bool guarded(const std::function<void()>& fn, const ErrorHandler& handler)
{
    try {
        fn();
        return true;
    } catch (...) {
        auto error = std::current_exception();
        // A handler may throw as well; that second exception is logged here and the answer stays
        // false.
        try {
            handler(error);
        } catch (...) {
            logSaveError(std::current_exception());
        }
        return false;
    }
}

bool guarded(const std::function<void()>& fn)
{
    return guarded(fn, handleUnexpectedError);
}

namespace {
// Taking the task by value keeps it alive in this coroutine's frame.
QCoro::Task<> guardedBody(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        handleUnexpectedError(std::current_exception());
    }
}
} // namespace

void runGuarded(QCoro::Task<> task)
{
    // The returned task is dropped on purpose: the coroutine keeps running
    // on its own until it ends.
    auto running = guardedBody(std::move(task));
    Q_UNUSED(running);
}

} // namespace qd
