#pragma once

#include "core/platform/secret_store.h"

namespace qd {

// The operating system's credential store (Windows Credential Manager, the
// Secret Service or KWallet on Linux) through QtKeychain. Its plain-text
// fallback stays off. When the system has no credential store at all, the
// secrets are kept in memory for this run only.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service);

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;

    // True once the system answered that it has no credential store.
    bool usesMemoryOnly() const { return m_memoryOnly; }

private:
    QString m_service;
    bool m_memoryOnly = false;
    MemorySecretStore m_memory;
};

} // namespace qd
