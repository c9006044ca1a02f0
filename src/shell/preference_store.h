#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QSqlDatabase;

// The application's key-value preferences: one SQLite table (WAL journal) holding texts and
// lists of texts. Every operation runs in order on the store's own thread, so a large value
// (a catalogue cache) is encoded, written or read without stalling the window, and a read
// always sees the writes queued before it. Each write is one transaction: a crash at any
// moment leaves the old or the new value, never a torn one. The thread is a plain one with its
// own queue, so the last writes still reach the disk when the store is destroyed after the
// application object.
class PreferenceStore : public QObject {
    Q_OBJECT
public:
    // A failure of the store itself (the disk, SQLite); never carries a stored value.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The connection a job works with, on the store's thread.
    class Session {
    public:
        explicit Session(QSqlDatabase &database) : m_database(database) {}
        std::optional<QByteArray> read(const QString &key, int *kind = nullptr);
        // A large value read straight from the database into one buffer with `padding` bytes
        // of spare capacity after it (a JSON parser reads a little past the end), instead of
        // the two copies the query interface makes. Values of another kind are not read.
        std::optional<QByteArray> readLarge(const QString &key, int kind, qsizetype padding);
        void write(const QString &key, int kind, const QByteArray &value);
        struct Entry {
            QString key;
            int kind;
            QByteArray value;
        };
        // All of them or none: one transaction.
        void writeAll(const QList<Entry> &entries);
        void remove(const QString &key, bool scrub);

    private:
        QSqlDatabase &m_database;
    };

    enum Kind { TextKind = 1, ListKind = 2 };

    // Opens (or creates) "preferences.sqlite" in the folder, on the store's thread. A damaged
    // file is renamed aside and a new one started. A sound file that cannot be used now (held
    // by another program past the busy time-out, no permission, a full disk) is left as it is,
    // and so is a damaged one that cannot be renamed: the store then lives in memory for this
    // run. An empty folder means a store in memory too.
    explicit PreferenceStore(const QString &folder, QObject *parent = nullptr);
    // The same, waiting at most `busyTimeout` for a lock another connection holds.
    PreferenceStore(const QString &folder, std::chrono::milliseconds busyTimeout,
                    QObject *parent = nullptr);
    ~PreferenceStore() override;

    static QString fileName() { return QStringLiteral("preferences.sqlite"); }
    QString filePath() const { return m_filePath; }

    struct OpenResult {
        QString setAsideFile;     // full path of a damaged file moved away at opening, or ""
        QString error;            // why the store only lives in memory, or ""
        bool damagedKept = false; // the file is damaged but could not be moved aside
    };
    // Waits until opening has finished.
    QCoro::Task<OpenResult> opened();

    QCoro::Task<std::optional<QString>> getString(QString key);
    QCoro::Task<std::optional<QStringList>> getStringList(QString key);
    // These throw PreferenceStore::Error when the store cannot write.
    QCoro::Task<> setString(QString key, QString value);
    QCoro::Task<> setStringList(QString key, QStringList value);
    // Several lists in one transaction: all of them reach the disk, or none.
    QCoro::Task<> setStringLists(QList<QPair<QString, QStringList>> values);
    // Reads a list (empty when absent), changes it and writes it back in one job: two changes
    // made at the same time never undo each other. The change runs on the store's thread.
    QCoro::Task<> updateStringList(QString key, std::function<QStringList(QStringList)> change);
    QCoro::Task<> remove(QString key);
    // Removes a value that may hold a secret written by an older version, overwriting its
    // bytes in the file and the journal rather than only unlinking them.
    QCoro::Task<> scrub(QString key);

    // Runs a job on the store's thread, after every job queued before it. The job's captures
    // must be safe to use from that thread (implicitly shared Qt values are).
    // (Callers build the std::function first: GCC 12 destroys a lambda converted in place
    // within a co_await inside a try block twice.)
    template <typename Result> QCoro::Task<Result> run(std::function<Result(Session &)> job)
    {
        auto promise = std::make_shared<QPromise<Outcome<Result>>>();
        QFuture<Outcome<Result>> future = promise->future();
        promise->start();
        post([promise, job = std::move(job)](Session &session) {
            Outcome<Result> outcome;
            try {
                outcome.value = job(session);
            } catch (const std::exception &e) {
                outcome.error = QString::fromUtf8(e.what());
            }
            promise->addResult(std::move(outcome));
            promise->finish();
        });
        auto awaitable = qCoro(future);
        auto finished = awaitable.waitForFinished();
        Outcome<Result> outcome = co_await finished;
        if (!outcome.value)
            throw Error(outcome.error.toStdString());
        co_return std::move(*outcome.value);
    }

private:
    template <typename Result> struct Outcome {
        std::optional<Result> value;
        QString error;
    };
    void post(std::function<void(Session &)> job);

    class Worker;
    class Queue;
    QString m_filePath;
    std::unique_ptr<Worker> m_worker;
    std::unique_ptr<Queue> m_queue;
    QFuture<OpenResult> m_opened;
};
