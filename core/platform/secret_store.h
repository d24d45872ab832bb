#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>
#include <stdexcept>

namespace qd {

// The store did not answer (locked, access refused, broken service).
class SecretStoreError : public std::runtime_error {
public:
    explicit SecretStoreError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// Small secrets that must survive a restart (the sign-in session) and must
// never land in a plain file, the preferences or a log. Operations are
// applied in the order they are started.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // None when nothing is stored under the key.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QByteArray value) = 0;
    // Removing a missing entry is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Keeps secrets for the running process only: what is used when the system
// has no credential store, so the user signs in again at the next start.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override
    {
        const auto it = m_values.constFind(key);
        if (it == m_values.constEnd())
            co_return std::nullopt;
        co_return *it;
    }

    QCoro::Task<> write(QString key, QByteArray value) override
    {
        m_values.insert(key, value);
        co_return;
    }

    QCoro::Task<> remove(QString key) override
    {
        m_values.remove(key);
        co_return;
    }

private:
    QHash<QString, QByteArray> m_values;
};

} // namespace qd
