#pragma once

// A scripted authentication service for the screen tests: each operation
// answers what the test set, records its arguments, and can be held until
// the test releases it, to look at the screen while a call is under way.

#include "core/auth/auth_service.h"
#include "core/errors.h"

#include <QCoro/QCoroSignal>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace qd::test {

class HoldGate : public QObject {
    Q_OBJECT
public:
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

class ScriptedAuthService final : public AuthService {
    Q_OBJECT
public:
    // How the next calls end: normally, with this AuthException, or with a
    // failure of another kind.
    std::optional<AuthException> authError;
    bool otherError = false;
    // Set to make every call wait for release().
    bool hold = false;

    AppUser signInUser{QStringLiteral("u-1"), QStringLiteral("ada@example.com"), std::nullopt};
    SignUpResult signUpResult{SignUpOutcome::confirmationSent, std::nullopt};

    struct Call {
        QString operation;
        QStringList arguments;
        std::optional<QString> displayName;
    };
    QList<Call> calls;

    std::optional<AppUser> currentUser() const override { return std::nullopt; }

    QCoro::Task<AppUser> signIn(QString email, QString password) override
    {
        calls.append({QStringLiteral("signIn"), {email, password}, std::nullopt});
        co_await wait();
        fail();
        co_return signInUser;
    }
    QCoro::Task<SignUpResult> signUp(std::optional<QString> displayName, QString email,
                                     QString language, QString password) override
    {
        calls.append({QStringLiteral("signUp"), {email, language, password}, displayName});
        co_await wait();
        fail();
        co_return signUpResult;
    }
    QCoro::Task<> signOut() override
    {
        calls.append({QStringLiteral("signOut"), {}, std::nullopt});
        co_await wait();
        fail();
    }
    QCoro::Task<> resetPassword(QString email) override
    {
        calls.append({QStringLiteral("resetPassword"), {email}, std::nullopt});
        co_await wait();
        fail();
    }
    QCoro::Task<> resendConfirmation(QString email) override
    {
        calls.append({QStringLiteral("resendConfirmation"), {email}, std::nullopt});
        co_await wait();
        fail();
    }

    void release() { m_gate.release(); }
    void succeed()
    {
        authError.reset();
        otherError = false;
    }
    void failWith(const QString& message, const std::optional<QString>& code)
    {
        authError = AuthException(message, code);
        otherError = false;
    }

    int count(const QString& operation) const
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.operation == operation ? 1 : 0;
        return n;
    }
    std::optional<Call> last(const QString& operation) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->operation == operation)
                return *it;
        return std::nullopt;
    }

private:
    QCoro::Task<> wait()
    {
        if (hold)
            co_await qCoro(&m_gate, &HoldGate::released);
    }
    void fail() const
    {
        if (authError)
            throw *authError;
        if (otherError)
            throw std::runtime_error("socket closed");
    }

    HoldGate m_gate;
};

} // namespace qd::test
