#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace qd {

// An exception must never leave a slot, a timer callback or a coroutine.
// Those boundaries run their work through guarded(), which hands anything
// thrown to the current handler instead.
using ErrorHandler = std::function<void(std::exception_ptr)>;

// The process-wide handler for unexpected failures; by default it logs
// "[save] " and the error.
void setUnexpectedErrorHandler(ErrorHandler handler);
void handleUnexpectedError(std::exception_ptr error);

// Runs fn; answers true when it finished without throwing.
bool guarded(const std::function<void()>& fn);
bool guarded(const std::function<void()>& fn, const ErrorHandler& handler);

namespace detail {
// Outside the slot's generic lambda: clang instantiates both branches of an
// "if constexpr" that sits in a lambda nested in a generic one.
template <typename Fn, typename... Args>
void callSlot(const Fn& fn, Args&&... args)
{
    if constexpr (std::is_invocable_v<const Fn&, Args...>)
        fn(std::forward<Args>(args)...);
    else
        fn();
}
} // namespace detail

// Wraps a callable so that it can be connected to a signal or a timer; one
// that takes none of the signal's arguments is called without them.
template <typename Fn>
auto guardedSlot(Fn fn)
{
    return [fn = std::move(fn)](auto&&... args) {
        guarded([&] { detail::callSlot(fn, std::forward<decltype(args)>(args)...); });
    };
}

// Runs a coroutine that nobody awaits (a screen action started from a
// click): whatever it throws goes to the handler instead of being lost.
void runGuarded(QCoro::Task<> task);

} // namespace qd
