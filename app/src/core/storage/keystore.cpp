/*
 * Keeps secrets either in a plain hash for the current run or in the platform key store through
 * QtKeychain jobs. Each KeychainKeyStore call builds one job with makeJob, awaits its finished
 * signal through run, and then sorts the job's error into four outcomes: success, a missing entry,
 * a thrown KeyStoreError, or a missing backend. A missing backend switches the instance into
 * memory mode through switchToFallback. From then on every call goes straight to the
 * MemoryKeyStore member.
 */
#include "core/storage/keystore.h"

#include <QLoggingCategory>

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace tallora {

Q_LOGGING_CATEGORY(lcKeyStore, "tallora.keystore")

QCoro::Task<std::optional<QString>> MemoryKeyStore::read(QString key)
{
    // Only an absent key gives nullopt, so a stored empty text is still told apart from a missing
    // entry.
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemoryKeyStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryKeyStore::remove(QString key)
{
    m_values.remove(key);
    co_return;
}

namespace {

struct JobDeleter
{
    // deleteLater defers destruction to the event loop, so the job is not deleted straight away
    // from the coroutine that resumed on its finished signal.
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};
using JobPtr = std::unique_ptr<QKeychain::Job, JobDeleter>;

template<typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<JobType, JobDeleter> job(new JobType(service));
    // Auto delete is off, so the job outlives its finished signal and error() and textData() stay
    // readable after the await. The unique_ptr is its only owner.
    job->setAutoDelete(false);
    // Never let QtKeychain write secrets to a plain file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

template<typename JobType>
QCoro::Task<> run(JobType *job)
{
    // The signal awaitable is made before start(), so a job that finishes at once is not missed.
    auto finished = qCoro(static_cast<QKeychain::Job *>(job), &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

// Errors that mean no key store service is there to talk to.
bool backendMissing(QKeychain::Error error)
{
    // OtherError counts as a missing backend too, so it leads to the memory fallback rather than
    // to a thrown KeyStoreError.
    return error == QKeychain::NoBackendAvailable || error == QKeychain::OtherError
           || error == QKeychain::NotImplemented;
}

KeyStoreError failure(const char *what, const QKeychain::Job &job)
{
    return KeyStoreError(std::string(what) + ": " + job.errorString().toStdString());
}

} // namespace

KeychainKeyStore::KeychainKeyStore(QString service)
    : m_service(std::move(service))
{}

void KeychainKeyStore::switchToFallback()
{
    // The switch is one-way for the instance and warns only once. Nothing here sets m_fallback
    // back to false.
    if (m_fallback)
        return;
    m_fallback = true;
    qCWarning(lcKeyStore) << "Secure key store unavailable; the session is kept in memory for "
                             "this run only";
}

QCoro::Task<std::optional<QString>> KeychainKeyStore::read(QString key)
{
    if (!m_fallback) {
        auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
        co_await run(job.get());
        const auto error = job->error();
        if (error == QKeychain::NoError)
            co_return job->textData();
        if (error == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (!backendMissing(error))
            throw failure("reading the key store failed", *job);
        switchToFallback();
    }
    // After a switch, memory holds only what was written since then, so a value kept in the
    // platform store earlier reads as nullopt here.
    co_return co_await m_memory.read(key);
}

QCoro::Task<> KeychainKeyStore::write(QString key, QString value)
{
    if (!m_fallback) {
        auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
        job->setTextData(value);
        co_await run(job.get());
        const auto error = job->error();
        if (error == QKeychain::NoError)
            co_return;
        if (!backendMissing(error))
            throw failure("writing the key store failed", *job);
        switchToFallback();
    }
    co_await m_memory.write(key, value);
}

QCoro::Task<> KeychainKeyStore::remove(QString key)
{
    if (!m_fallback) {
        auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
        co_await run(job.get());
        const auto error = job->error();
        // A missing entry is already the wanted end state, so deleting one is not an error.
        if (error == QKeychain::NoError || error == QKeychain::EntryNotFound)
            co_return;
        if (!backendMissing(error))
            throw failure("deleting from the key store failed", *job);
        switchToFallback();
    }
    co_await m_memory.remove(key);
}

} // namespace tallora
