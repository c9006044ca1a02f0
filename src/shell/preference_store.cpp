/*
 * Stores preferences as key, kind and value rows in one SQLite table, with all database work done
 * on a single queue thread. The constructor queues the opening first and the destructor queues the
 * closing last, so jobs posted in between find the connection already set up. The public
 * coroutines wrap their work in a function over a Session, which reads or writes through the
 * worker's connection. Because jobs run one at a time, the connection needs no lock of its own. A
 * damaged file is moved aside and replaced, and when no file can be used the store goes on in
 * memory.
 */
#include "preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

#include <sqlite3.h>

#include "trace.h"

namespace {

// Gives each store its own connection name, since Qt keeps connections in one registry for the
// whole process and adding a name again replaces the older connection. Atomic because stores may
// be created on different threads.
std::atomic<int> g_connectionCounter{0};

QString sqlError(const QSqlError &error)
{
    // Driver and database texts only; statements and bound values are never part of it.
    return error.text().isEmpty() ? QStringLiteral("unknown SQLite error") : error.text();
}

// A failure SQLite reported, with its primary result code.
class SqlFailure : public PreferenceStore::Error {
public:
    // SQLite's extended codes carry the primary code in their low byte: 779 (SQLITE_CORRUPT_INDEX)
    // & 0xff is 11, SQLITE_CORRUPT. Callers can so compare with primary codes whichever form the
    // driver reports.
    explicit SqlFailure(const QSqlError &error)
        : Error(sqlError(error).toStdString()), code(error.nativeErrorCode().toInt() & 0xff)
    {
    }
    int code;
};

// Gets the raw handle for calls Qt does not offer. The type name is checked before the cast
// because the variant holds whatever the driver uses. The handle still belongs to the driver and
// must not be closed here.
sqlite3 *connection(QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw PreferenceStore::Error("not an SQLite connection");
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// A file whose content cannot be this store's: it is set aside, not retried.
class DamagedFile : public PreferenceStore::Error {
public:
    using Error::Error;
};

void exec(QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    if (!query.exec(statement))
        throw SqlFailure(query.lastError());
}

// The preferences table as this store reads it; a table of another shape is damage.
void checkTableShape(QSqlDatabase &database)
{
    // LIMIT 0 makes SQLite resolve the table and column names without returning a row. A missing
    // column gives SQLITE_ERROR, which means damage; other codes, such as a busy file, go on
    // unchanged so that tryOpen() judges them by their code.
    try {
        exec(database, QStringLiteral("SELECT key, kind, value FROM preferences LIMIT 0"));
    } catch (const SqlFailure &e) {
        if (e.code == SQLITE_ERROR)
            throw DamagedFile(e.what());
        throw;
    }
}

// Returns the first column of the first row as text. An empty result throws the plain Error, which
// tryOpen() counts as unavailable, not as damage.
QString firstValue(QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    if (!query.exec(statement))
        throw SqlFailure(query.lastError());
    if (!query.next())
        throw PreferenceStore::Error("no answer to " + statement.toStdString());
    return query.value(0).toString();
}

} // namespace

// Owns the connection. Only the constructor and destructor run on the store's thread; the rest
// runs as queue jobs, because Qt wants a connection used on the thread that created it. The
// constructor therefore only keeps its arguments.
class PreferenceStore::Worker {
public:
    Worker(QString connectionName, std::chrono::milliseconds busyTimeout)
        : m_connectionName(std::move(connectionName)), m_busyTimeout(busyTimeout)
    {
    }

    // An empty path asks for a store in memory and is no failure, so `error` stays empty. For a
    // file, an unavailable one is left untouched, while a damaged one is renamed and a new one
    // tried once in its place. Whatever fails on the way ends in memory, with the reason in the
    // result.
    OpenResult open(const QString &path)
    {
        OpenResult result;
        if (path.isEmpty()) {
            openMemory();
            return result;
        }
        QString why;
        const Outcome outcome = tryOpen(path, &why);
        if (outcome == Outcome::Opened)
            return result;
        // The failed attempt may have left the file open and the connection name registered. Both
        // must be released before the file is renamed and the name used again.
        close();

        if (outcome == Outcome::Unavailable) {
            // Sound as far as can be told, only out of reach now: renaming it would lose the
            // user's lists, marks and caches for the next run.
            result.error = why;
        } else {
            QString renameError;
            const QString aside = setAside(path, &renameError);
            if (aside.isEmpty()) {
                result.damagedKept = true;
                result.error = renameError;
                qCWarning(lcShell) << "preferences damaged (" << why
                                   << "), cannot move them aside:" << renameError;
            } else {
                result.setAsideFile = aside;
                qCWarning(lcShell) << "preferences damaged (" << why << "), moved to" << aside;
                // The path is free now, so this attempt creates a new file. If it fails too, `why`
                // holds the new reason, and that one is reported.
                if (tryOpen(path, &why) == Outcome::Opened)
                    return result;
                close();
                result.error = why;
            }
        }
        qCWarning(lcShell) << "preferences kept in memory only:" << result.error;
        openMemory();
        return result;
    }

    // The member is reset before removeDatabase(), because Qt warns and leaves queries unusable
    // when a connection is removed while a QSqlDatabase still refers to it. Queries must be gone
    // by then as well.
    void close()
    {
        if (m_database.isValid()) {
            m_database.close();
            m_database = QSqlDatabase();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }

    QSqlDatabase m_database;

private:
    enum class Outcome { Opened, Damaged, Unavailable };

    // Turns each failure into one of two outcomes: Damaged lets open() move the file away,
    // Unavailable keeps it where it is. The catch order matters, since DamagedFile and SqlFailure
    // would also match the general handler at the end.
    Outcome tryOpen(const QString &path, QString *why)
    {
        try {
            QDir().mkpath(QFileInfo(path).absolutePath());
            m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            m_database.setDatabaseName(path);
            // Qt reads the options while opening, so they must be set before open(). A timeout of
            // 5000 ms makes SQLite wait that long for another connection's lock before it reports
            // busy.
            m_database.setConnectOptions(
                QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeout.count()));
            if (!m_database.open())
                throw SqlFailure(m_database.lastError());
            // Only reads until the file is known to be sound: a damaged one is set aside as
            // it was found.
            const QString check = firstValue(m_database, QStringLiteral("PRAGMA quick_check"));
            // The check answers "ok" or a description of the problems, which may be long; 200
            // characters are enough for the log.
            if (check != QLatin1String("ok"))
                throw DamagedFile("integrity check failed: " + check.left(200).toStdString());
            QSqlQuery table(m_database);
            if (!table.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                           "AND name = 'preferences'")))
                throw SqlFailure(table.lastError());
            // No table is no damage: a new file has none yet, and createTable() adds it below.
            // Only an existing table has its shape checked here, before anything is written.
            const bool hasTable = table.next();
            // Ends the SELECT. While it is active it holds a read lock, which would stand in the
            // way of the journal change below.
            table.finish();
            if (hasTable)
                checkTableShape(m_database);
            // SQLite opens a file it may not write read-only, and every later write would fail.
            if (sqlite3_db_readonly(connection(m_database), "main") == 1)
                throw PreferenceStore::Error("the file is read-only");
            if (firstValue(m_database, QStringLiteral("PRAGMA journal_mode=WAL")).toLower() !=
                QLatin1String("wal"))
                throw PreferenceStore::Error("the WAL journal cannot be used");
            // NORMAL keeps every commit atomic across crashes; only a power cut may lose the
            // last one, and never tears it.
            exec(m_database, QStringLiteral("PRAGMA synchronous=NORMAL"));
            createTable();
            return Outcome::Opened;
        } catch (const DamagedFile &e) {
            *why = QString::fromUtf8(e.what());
            return Outcome::Damaged;
        } catch (const SqlFailure &e) {
            *why = QString::fromUtf8(e.what());
            // Only these two codes speak against the content. A busy or unreachable file, or a
            // full disk, may work at the next start, so its file must not be renamed.
            return e.code == SQLITE_CORRUPT || e.code == SQLITE_NOTADB ? Outcome::Damaged
                                                                       : Outcome::Unavailable;
        } catch (const std::exception &e) {
            *why = QString::fromUtf8(e.what());
            return Outcome::Unavailable;
        }
    }

    // Uses the same connection name and table, so Session works as with a file, but the content is
    // lost when the connection closes. Failures are only logged, because there is nothing further
    // to fall back on.
    void openMemory()
    {
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_database.setDatabaseName(QStringLiteral(":memory:"));
        if (!m_database.open())
            qCWarning(lcShell) << "cannot open a store in memory:" << m_database.lastError().text();
        try {
            createTable();
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "cannot create the store in memory:" << e.what();
        }
    }

    void createTable()
    {
        exec(m_database, QStringLiteral("CREATE TABLE IF NOT EXISTS preferences ("
                                        "key TEXT PRIMARY KEY NOT NULL, "
                                        "kind INTEGER NOT NULL, "
                                        "value BLOB NOT NULL)"));
        // A table of another shape is as unusable as a damaged file.
        checkTableShape(m_database);
    }

    // The new name, or "" with the reason in `error`.
    static QString setAside(const QString &path, QString *error)
    {
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = path + QStringLiteral(".damaged-") + stamp;
        // Two files set aside within the same second would get the same name; the later ones end
        // in "-2", "-3" and so on, so an earlier copy is kept.
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = path + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
        QFile file(path);
        if (file.exists() && !file.rename(aside)) {
            *error = file.errorString();
            return QString();
        }
        // The journal belongs to the data it was written for.
        for (const char *suffix : {"-wal", "-shm"}) {
            const QString companion = path + QLatin1String(suffix);
            // A companion that cannot be moved is deleted, because SQLite looks for these names
            // beside the database and the new file must not meet the old one's journal.
            if (QFileInfo::exists(companion) &&
                !QFile::rename(companion, aside + QLatin1String(suffix)))
                QFile::remove(companion);
        }
        return aside;
    }

    QString m_connectionName;
    std::chrono::milliseconds m_busyTimeout;
};

// Returns nothing when the key is absent, and then leaves `kind` as it was. The kind is not
// checked here: callers compare it themselves before they interpret the bytes.
std::optional<QByteArray> PreferenceStore::Session::read(const QString &key, int *kind)
{
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT kind, value FROM preferences WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec())
        throw Error(sqlError(query.lastError()).toStdString());
    if (!query.next())
        return std::nullopt;
    if (kind)
        *kind = query.value(0).toInt();
    return query.value(1).toByteArray();
}

// Reads through SQLite's blob interface straight into the result's buffer. A missing key and a
// value of another kind both give nothing. The array's size is the value's length; `padding` only
// adds spare capacity behind it, whose content is not set.
std::optional<QByteArray> PreferenceStore::Session::readLarge(const QString &key, int kind,
                                                              qsizetype padding)
{
    sqlite3 *connection = ::connection(m_database);

    // One read transaction: the row cannot be replaced between finding it and reading it.
    if (!m_database.transaction())
        throw Error(sqlError(m_database.lastError()).toStdString());
    // Ends the transaction on every way out, exceptions included. Local objects go in reverse
    // order, so the blob and the query are closed before this commit runs.
    auto finish = qScopeGuard([this] { m_database.commit(); });
    QSqlQuery query(m_database);
    query.prepare(
        QStringLiteral("SELECT rowid, kind, length(value) FROM preferences WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec())
        throw Error(sqlError(query.lastError()).toStdString());
    if (!query.next() || query.value(1).toInt() != kind)
        return std::nullopt;
    const qint64 rowid = query.value(0).toLongLong();
    const qsizetype length = qsizetype(query.value(2).toLongLong());
    query.finish();

    sqlite3_blob *blob = nullptr;
    if (sqlite3_blob_open(connection, "main", "preferences", "value", rowid, 0, &blob) !=
        SQLITE_OK) {
        // The text is copied first, as it belongs to the connection and the next call may change
        // it. Closing a null blob does nothing, so the close is right whether or not a handle was
        // made.
        const std::string error = sqlite3_errmsg(connection);
        sqlite3_blob_close(blob);
        throw Error(error);
    }
    auto close = qScopeGuard([blob] { sqlite3_blob_close(blob); });
    // The buffer is sized from the length the query gave, so the blob must have exactly that size
    // before it is read into it.
    if (sqlite3_blob_bytes(blob) != length)
        throw Error("the value changed while being read");
    QByteArray bytes;
    // Reserving first lets resize() keep the larger buffer instead of allocating one without the
    // padding.
    bytes.reserve(length + padding);
    bytes.resize(length);
    if (sqlite3_blob_read(blob, bytes.data(), int(length), 0) != SQLITE_OK)
        throw Error(sqlite3_errmsg(connection));
    return bytes;
}

// Goes through writeAll(), so a single value gets the same transaction and rollback as a group.
void PreferenceStore::Session::write(const QString &key, int kind, const QByteArray &value)
{
    writeAll({{key, kind, value}});
}

// Writes all entries or none: the first failure rolls back those before it. A key that is already
// stored is replaced, and for a key given twice the later entry wins.
void PreferenceStore::Session::writeAll(const QList<Entry> &entries)
{
    if (!m_database.transaction())
        throw SqlFailure(m_database.lastError());
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO preferences (key, kind, value) "
                                 "VALUES (?, ?, ?)"));
    for (const Entry &entry : entries) {
        query.bindValue(0, entry.key);
        query.bindValue(1, entry.kind);
        // A null array would be bound as SQL NULL; an empty value is still a value.
        query.bindValue(2, entry.value.isNull() ? QByteArray("") : entry.value);
        if (!query.exec()) {
            // The error is copied before finish() and rollback(), which may clear or replace it.
            // The statement is finished first so that it does not hold up the rollback.
            const QSqlError error = query.lastError();
            query.finish();
            m_database.rollback();
            throw SqlFailure(error);
        }
    }
    query.finish();
    if (!m_database.commit()) {
        const QSqlError error = m_database.lastError();
        // A failed commit, for instance on a busy file, can leave the transaction open, and the
        // next one could then not begin.
        m_database.rollback();
        throw SqlFailure(error);
    }
}

// Removing an absent key is not an error. With `scrub` the old bytes are cleared from the file as
// well, at the cost of rewriting all of it.
void PreferenceStore::Session::remove(const QString &key, bool scrub)
{
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("DELETE FROM preferences WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec())
        throw Error(sqlError(query.lastError()).toStdString());
    // VACUUM fails while a statement on the same connection is still active, so the DELETE must be
    // finished here.
    query.finish();
    if (scrub) {
        // Rewrites the file without its free pages (older copies of the value may sit there),
        // then empties the journal.
        exec(m_database, QStringLiteral("VACUUM"));
        exec(m_database, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
}

// Jobs run one after the other, in the order given, on one thread; destroying the queue runs
// what is left and then ends the thread.
class PreferenceStore::Queue {
public:
    Queue() : m_thread([this] { run(); }) {}

    ~Queue()
    {
        {
            // The flag changes under the mutex so that the thread cannot check it, miss the change
            // and then sleep through the notification.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        // Named for profilers and debuggers.
        pthread_setname_np(pthread_self(), "store");
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                // Checking the condition covers both false wake-ups and jobs posted before the
                // thread began to wait. A stop request alone does not end the loop: jobs still
                // queued are taken first.
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return; // stopping, and nothing left to write
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Runs without the lock, so post() does not wait for a slow job and a job may itself
            // post another. A job must not let an exception out, since that would end the whole
            // program.
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the members above exist
};

PreferenceStore::PreferenceStore(const QString &folder, QObject *parent)
    : PreferenceStore(folder, std::chrono::milliseconds(5000), parent)
{
}

// Returns before the file is opened; the outcome comes through opened(). With an empty folder
// m_filePath stays empty, which the worker takes as a store in memory.
PreferenceStore::PreferenceStore(const QString &folder, std::chrono::milliseconds busyTimeout,
                                 QObject *parent)
    : QObject(parent)
{
    if (!folder.isEmpty())
        m_filePath = QDir(folder).absoluteFilePath(fileName());
    m_worker = std::make_unique<Worker>(
        QStringLiteral("vorni-preferences-%1").arg(++g_connectionCounter), busyTimeout);
    m_queue = std::make_unique<Queue>();

    // Shared because std::function needs a job that can be copied, and a QPromise can only be
    // moved.
    auto promise = std::make_shared<QPromise<OpenResult>>();
    m_opened = promise->future();
    promise->start();
    // The job holds a plain pointer. That is valid because the destructor ends the queue before it
    // deletes the worker.
    Worker *worker = m_worker.get();
    const QString path = m_filePath;
    m_queue->post([worker, path, promise] {
        promise->addResult(worker->open(path));
        promise->finish();
    });
}

PreferenceStore::~PreferenceStore()
{
    // Jobs already queued (a last write) still run; then the connection closes on its thread.
    Worker *worker = m_worker.get();
    // The order is fixed: the close job goes in last, resetting the queue waits until every job
    // has run, and only then may the worker they use be deleted. Destroying the store can
    // therefore block for as long as its pending writes take.
    m_queue->post([worker] { worker->close(); });
    m_queue.reset();
    m_worker.reset();
}

void PreferenceStore::post(std::function<void(Session &)> job)
{
    Worker *worker = m_worker.get();
    m_queue->post([worker, job = std::move(job)] {
        // The session is made when the job runs, not when it is posted, so it gets the connection
        // that opening has left, on the thread that owns it.
        Session session(worker->m_database);
        job(session);
    });
}

// May be awaited more than once, as the future keeps its result. The awaitable is a named local so
// that it lives on while the coroutine is suspended.
QCoro::Task<PreferenceStore::OpenResult> PreferenceStore::opened()
{
    auto awaitable = qCoro(m_opened);
    auto finished = awaitable.waitForFinished();
    co_return co_await finished;
}

QCoro::Task<std::optional<QString>> PreferenceStore::getString(QString key)
{
    std::function<std::optional<QString>(Session &)> job = [key](Session &session) {
        int kind = 0;
        const std::optional<QByteArray> value = session.read(key, &kind);
        // A value stored as a list is treated as absent instead of being returned as raw JSON
        // text.
        if (!value || kind != TextKind)
            return std::optional<QString>();
        return std::optional<QString>(QString::fromUtf8(*value));
    };
    auto task = run(std::move(job));
    try {
        co_return co_await task;
    } catch (const Error &e) {
        // A value that cannot be read counts as absent; the key itself is not secret.
        qCWarning(lcShell) << "preference" << key << "unreadable:" << e.what();
        co_return std::nullopt;
    }
}

// Nothing is returned for a missing key, another kind or content that is not a JSON array, while a
// stored empty list comes back as an empty list. Elements that are not strings are skipped:
// ["a",1,"b"] gives "a" and "b".
QCoro::Task<std::optional<QStringList>> PreferenceStore::getStringList(QString key)
{
    std::function<std::optional<QStringList>(Session &)> job = [key](Session &session) {
        int kind = 0;
        const std::optional<QByteArray> value = session.read(key, &kind);
        if (!value || kind != ListKind)
            return std::optional<QStringList>();
        const QJsonDocument document = QJsonDocument::fromJson(*value);
        if (!document.isArray())
            return std::optional<QStringList>();
        QStringList list;
        for (const QJsonValue &element : document.array())
            if (element.isString())
                list.append(element.toString());
        return std::optional<QStringList>(list);
    };
    auto task = run(std::move(job));
    try {
        co_return co_await task;
    } catch (const Error &e) {
        qCWarning(lcShell) << "preference" << key << "unreadable:" << e.what();
        co_return std::nullopt;
    }
}

// Unlike the getters, the writing methods catch nothing, so a failed write reaches whoever awaits
// the task.
QCoro::Task<> PreferenceStore::setString(QString key, QString value)
{
    std::function<bool(Session &)> job = [key, value](Session &session) {
        session.write(key, TextKind, value.toUtf8());
        return true;
    };
    co_await run(std::move(job));
}

QCoro::Task<> PreferenceStore::setStringList(QString key, QStringList value)
{
    std::function<bool(Session &)> job = [key, value](Session &session) {
        session.write(
            key, ListKind,
            QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact));
        return true;
    };
    co_await run(std::move(job));
}

// Reading, changing and writing happen in one job, so no other job of this store can come between
// them and have its update lost. `change` runs on the queue's thread and must not touch objects of
// the user interface. It gets an empty list when the key is absent or holds another kind, and its
// result then replaces that value.
QCoro::Task<> PreferenceStore::updateStringList(QString key,
                                                std::function<QStringList(QStringList)> change)
{
    std::function<bool(Session &)> job = [key, change](Session &session) {
        int kind = 0;
        const std::optional<QByteArray> value = session.read(key, &kind);
        QStringList list;
        if (value && kind == ListKind)
            for (const QJsonValue &element : QJsonDocument::fromJson(*value).array())
                if (element.isString())
                    list.append(element.toString());
        session.write(key, ListKind,
                      QJsonDocument(QJsonArray::fromStringList(change(std::move(list))))
                          .toJson(QJsonDocument::Compact));
        return true;
    };
    co_await run(std::move(job));
}

// Hands all lists to one writeAll(), so related keys change together or, on a failure, not at all.
QCoro::Task<> PreferenceStore::setStringLists(QList<QPair<QString, QStringList>> values)
{
    std::function<bool(Session &)> job = [values](Session &session) {
        QList<Session::Entry> entries;
        entries.reserve(values.size());
        for (const auto &[key, list] : values)
            entries.append(
                {key, ListKind,
                 QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact)});
        session.writeAll(entries);
        return true;
    };
    co_await run(std::move(job));
}

QCoro::Task<> PreferenceStore::remove(QString key)
{
    std::function<bool(Session &)> job = [key](Session &session) {
        session.remove(key, false);
        return true;
    };
    co_await run(std::move(job));
}

// For values whose old bytes should not remain in the file; remove() only deletes the row and is
// much cheaper.
QCoro::Task<> PreferenceStore::scrub(QString key)
{
    std::function<bool(Session &)> job = [key](Session &session) {
        session.remove(key, true);
        return true;
    };
    co_await run(std::move(job));
}
