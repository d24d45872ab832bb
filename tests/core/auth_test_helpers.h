/*
 * Runs a coroutine task to its end inside a plain test function and hands back its value or its
 * exception as an Outcome. await() starts detail::capture(), which stores the result in a shared
 * Outcome and sets finished last, while await() spins the event loop on that flag. The describe()
 * overloads and toString() turn states into text, so that a failed QCOMPARE shows both sides.
 */
#pragma once

// Helpers shared by the authentication tests.

#include "core/auth/auth_types.h"
#include "core/errors.h"

#include <QDebug>
#include <QMetaType>
#include <QtTest>
#include <QCoro/QCoroTask>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace qd::test {

// What a finished task gave: its value or its failure.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;

    bool ok() const { return finished && !error; }

    // The AuthException it failed with, or none.
    std::optional<AuthException> authError() const
    {
        // A failure of another type also gives none, so none alone does not mean success; ok()
        // tells that.
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const AuthException& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

using Done = std::monostate;

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
}

inline QCoro::Task<> capture(QCoro::Task<> task, std::shared_ptr<Outcome<Done>> out)
{
    try {
        co_await std::move(task);
        out->value = Done{};
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
}
} // namespace detail

template <typename T>
Outcome<T> stuck()
{
    Outcome<T> out;
    // finished stays false and error is set, so a test that checks either one notices the hang.
    out.error = std::make_exception_ptr(std::runtime_error("the task never finished"));
    return out;
}

// Runs the event loop until the task has finished. The wait is only a
// safety net against a hang; nothing here measures time.
template <typename T>
Outcome<T> await(QCoro::Task<T> task)
{
    // Shared with the coroutine, which may still write its result after a timeout has made this
    // function return.
    auto out = std::make_shared<Outcome<T>>();
    detail::capture(std::move(task), out);
    if (!QTest::qWaitFor([&] { return out->finished; }, 30000))
        return stuck<T>();
    return *out;
}

inline Outcome<Done> await(QCoro::Task<> task)
{
    auto out = std::make_shared<Outcome<Done>>();
    detail::capture(std::move(task), out);
    if (!QTest::qWaitFor([&] { return out->finished; }, 30000))
        return stuck<Done>();
    return *out;
}

inline QString describe(const std::optional<QString>& v)
{
    // The quotes keep an empty text, shown as "", apart from an absent one, shown as none.
    return v ? QLatin1Char('"') + *v + QLatin1Char('"') : QStringLiteral("none");
}

inline QString describe(const AuthState& s)
{
    QString user = QStringLiteral("none");
    if (s.user)
        user = QStringLiteral("{%1, %2, %3}").arg(s.user->id, s.user->email, describe(s.user->displayName));
    return QStringLiteral("{%1, user %2, error %3, code %4, pending %5, last %6}")
        .arg(textForm(s.status), user, describe(s.errorMessage), describe(s.errorCode),
             describe(s.pendingEmail), describe(s.lastEmail));
}

} // namespace qd::test

Q_DECLARE_METATYPE(qd::AuthState)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace qd {
// Readable QCOMPARE failures.
inline char* toString(const AuthState& s)
{
    return QTest::toString(test::describe(s));
}
} // namespace qd
