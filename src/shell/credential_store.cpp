/*
 * Keeps secrets in the system keychain through asynchronous jobs, with a copy in memory that
 * answers when the keychain does not. runJob waits for one job with a time limit, and read, write
 * and remove turn its result into changes of the shared state. m_known holds the last value or
 * known absence of a key, and m_unread the keys whose keychain entry could not be looked up. A
 * failed job switches reads to memory; a later successful write or remove switches them back.
 */
#include "credential_store.h"

#include <QPointer>

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include "trace.h"

namespace {

// Runs one keychain job to its end or to the time-out. Returns the job's error, or
// OtherError with a text on time-out. The job is freed once it finishes, even late.
template <typename Job, typename Prepare>
QCoro::Task<std::pair<QKeychain::Error, QString>>
runJob(Job *job, std::chrono::milliseconds timeout, Prepare prepare, QString *data)
{
    // An auto-deleting job could be gone before its error and text are read below, so this
    // function frees it itself.
    job->setAutoDelete(false);
    // Makes a missing keychain an error instead of letting the library store the secret in plain
    // text.
    job->setInsecureFallback(false);
    prepare(job);
    QPointer<Job> guard(job);
    job->start();
    auto signal = qCoro(job, &QKeychain::Job::finished, timeout);
    const auto finished = co_await signal;
    if (!finished || !guard) {
        // The job is still running after a time-out, so deleting it is left to its own finished
        // signal.
        if (guard)
            QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return std::pair{QKeychain::OtherError, QStringLiteral("no answer from the keychain")};
    }
    const QKeychain::Error error = job->error();
    const QString errorString = job->errorString();
    if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) {
        if (data && error == QKeychain::NoError)
            *data = job->textData();
    }
    job->deleteLater();
    co_return std::pair{error, errorString};
}

} // namespace

CredentialStore::CredentialStore(QString service, QObject *parent)
    : QObject(parent), m_service(std::move(service))
{
}

std::shared_ptr<CredentialStore> CredentialStore::memoryOnly()
{
    auto store = std::make_shared<CredentialStore>(QString());
    store->m_memoryOnly = true;
    store->m_available = false;
    return store;
}

void CredentialStore::markUnavailable(const QString &why)
{
    // Signals only the change from available to unavailable. A memory-only store starts as
    // unavailable and so stays silent.
    if (!m_available)
        return;
    m_available = false;
    // The error texts name the backend's problem, never a stored value.
    qCWarning(lcShell) << "keychain not available:" << why;
    emit unavailable();
}

QCoro::Task<std::optional<QString>> CredentialStore::read(QString key)
{
    if (!m_available) {
        if (!m_known.contains(key))
            m_unread.insert(key);
        co_return m_known.value(key);
    }
    QPointer<CredentialStore> self(this);
    QString data;
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    auto prepare = [&](QKeychain::ReadPasswordJob *j) { j->setKey(key); };
    const auto [error, why] = co_await runJob(job, m_timeout, prepare, &data);
    // The store may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self)
        co_return std::nullopt;
    if (error == QKeychain::NoError) {
        m_known.insert(key, data);
        m_unread.remove(key);
        co_return data;
    }
    if (error == QKeychain::EntryNotFound) {
        m_known.insert(key, std::nullopt);
        m_unread.remove(key);
        co_return std::nullopt;
    }
    // Remembers that the keychain may hold a value nobody has seen. write() and remove() leave
    // such a key alone there until a read succeeds or finds no entry.
    if (!m_known.contains(key))
        m_unread.insert(key);
    markUnavailable(why);
    co_return m_known.value(key);
}

QCoro::Task<bool> CredentialStore::write(QString key, QString value)
{
    // Memory is updated first, so the new value is readable this session even when false is
    // returned.
    m_known.insert(key, value);
    if (m_memoryOnly || m_unread.contains(key))
        co_return false;
    QPointer<CredentialStore> self(this);
    auto *job = new QKeychain::WritePasswordJob(m_service);
    auto prepare = [&](QKeychain::WritePasswordJob *j) {
        j->setKey(key);
        j->setTextData(value);
    };
    const auto [error, why] = co_await runJob(job, m_timeout, prepare, nullptr);
    if (!self)
        co_return false;
    if (error == QKeychain::NoError) {
        m_available = true;
        co_return true;
    }
    markUnavailable(why);
    co_return false;
}

QCoro::Task<bool> CredentialStore::remove(QString key)
{
    m_known.insert(key, std::nullopt);
    if (m_memoryOnly || m_unread.contains(key))
        co_return false;
    QPointer<CredentialStore> self(this);
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    auto prepare = [&](QKeychain::DeletePasswordJob *j) { j->setKey(key); };
    const auto [error, why] = co_await runJob(job, m_timeout, prepare, nullptr);
    if (!self)
        co_return false;
    // A missing entry is success: the key is gone, which is what the caller wanted.
    if (error == QKeychain::NoError || error == QKeychain::EntryNotFound) {
        m_available = true;
        co_return true;
    }
    markUnavailable(why);
    co_return false;
}
