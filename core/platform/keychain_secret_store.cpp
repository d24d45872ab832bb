/*
 * Keeps secrets in the system's credential store through QtKeychain jobs, each built by makeJob
 * and awaited in run. When a read or write finds that there is no store, it sets m_memoryOnly, and
 * that call and later ones use m_memory instead. Other failures are thrown as SecretStoreError,
 * except that a missing entry reads as nullopt.
 */
#include "core/platform/keychain_secret_store.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <memory>
#include <qt6keychain/keychain.h>

namespace qd {

namespace {

Q_LOGGING_CATEGORY(lcSecrets, "qd.secrets")

struct DeleteLater {
    // The coroutine may resume inside the job's own finished signal, where deleting the sender at
    // once would be unsafe.
    void operator()(QObject* o) const { o->deleteLater(); }
};

template <typename Job>
std::unique_ptr<Job, DeleteLater> makeJob(const QString& service, const QString& key)
{
    std::unique_ptr<Job, DeleteLater> job(new Job(service));
    // The unique_ptr owns the job, whose error and data are read after it finishes; by default it
    // would delete itself.
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never a plain-text file
    job->setKey(key);
    return job;
}

QCoro::Task<> run(QKeychain::Job* job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

bool noStoreAtAll(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

// The key is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key)
{
    if (!m_memoryOnly) {
        auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
        co_await run(job.get());
        const auto error = job->error();
        if (error == QKeychain::NoError)
            co_return job->binaryData();
        if (error == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (!noStoreAtAll(error))
            throw SecretStoreError(job->errorString());
        qCInfo(lcSecrets) << "no credential store; secrets are kept for this run only";
        m_memoryOnly = true;
    }
    co_return co_await m_memory.read(key);
}

QCoro::Task<> KeychainSecretStore::write(QString key, QByteArray value)
{
    if (!m_memoryOnly) {
        auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
        job->setBinaryData(value);
        co_await run(job.get());
        const auto error = job->error();
        if (error == QKeychain::NoError)
            co_return;
        if (!noStoreAtAll(error))
            throw SecretStoreError(job->errorString());
        qCInfo(lcSecrets) << "no credential store; secrets are kept for this run only";
        m_memoryOnly = true;
    }
    co_await m_memory.write(key, value);
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    // Memory is cleared first, so no copy stays there even if the system store then fails.
    co_await m_memory.remove(key);
    if (m_memoryOnly)
        co_return;
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    const auto error = job->error();
    // An entry that was not there counts as removed.
    if (error == QKeychain::NoError || error == QKeychain::EntryNotFound || noStoreAtAll(error))
        co_return;
    throw SecretStoreError(job->errorString());
}

} // namespace qd
