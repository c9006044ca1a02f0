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

#include <sqlite3.h>

#include "trace.h"

namespace {

std::atomic<int> g_connectionCounter{0};

QString sqlError(const QSqlError &error)
{
    // Driver and database texts only; statements and bound values are never part of it.
    return error.text().isEmpty() ? QStringLiteral("unknown SQLite error") : error.text();
}

void exec(QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    if (!query.exec(statement))
        throw PreferenceStore::Error(sqlError(query.lastError()).toStdString());
}

QString firstValue(QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    if (!query.exec(statement))
        throw PreferenceStore::Error(sqlError(query.lastError()).toStdString());
    if (!query.next())
        throw PreferenceStore::Error("no answer to " + statement.toStdString());
    return query.value(0).toString();
}

} // namespace

class PreferenceStore::Worker {
public:
    explicit Worker(QString connectionName) : m_connectionName(std::move(connectionName)) {}

    OpenResult open(const QString &path)
    {
        OpenResult result;
        if (path.isEmpty()) {
            openMemory();
            return result;
        }
        QString why;
        if (tryOpen(path, &why))
            return result;

        // Damaged or unreadable: keep the file for the user, start a new one.
        close();
        const QString aside = setAside(path);
        if (aside.isEmpty()) {
            result.error = QStringLiteral("cannot move the damaged file aside: ") + why;
        } else {
            result.setAsideFile = aside;
            qCWarning(lcShell) << "preferences damaged (" << why << "), moved to" << aside;
            if (tryOpen(path, &why))
                return result;
            close();
            result.error = why;
        }
        qCWarning(lcShell) << "preferences kept in memory only:" << result.error;
        openMemory();
        return result;
    }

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
    bool tryOpen(const QString &path, QString *why)
    {
        try {
            QDir().mkpath(QFileInfo(path).absolutePath());
            m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            m_database.setDatabaseName(path);
            m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (!m_database.open())
                throw Error(sqlError(m_database.lastError()).toStdString());
            // Only reads until the file is known to be sound: a damaged one is set aside as
            // it was found.
            const QString check = firstValue(m_database, QStringLiteral("PRAGMA quick_check"));
            if (check != QLatin1String("ok"))
                throw Error("integrity check failed: " + check.left(200).toStdString());
            QSqlQuery table(m_database);
            if (!table.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                           "AND name = 'preferences'")))
                throw Error(sqlError(table.lastError()).toStdString());
            if (table.next())
                exec(m_database,
                     QStringLiteral("SELECT key, kind, value FROM preferences LIMIT 0"));
            table.finish();
            if (firstValue(m_database, QStringLiteral("PRAGMA journal_mode=WAL")).toLower() !=
                QLatin1String("wal"))
                throw Error("the WAL journal cannot be used");
            // NORMAL keeps every commit atomic across crashes; only a power cut may lose the
            // last one, and never tears it.
            exec(m_database, QStringLiteral("PRAGMA synchronous=NORMAL"));
            createTable();
            return true;
        } catch (const std::exception &e) {
            *why = QString::fromUtf8(e.what());
            return false;
        }
    }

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
        exec(m_database, QStringLiteral("SELECT key, kind, value FROM preferences LIMIT 0"));
    }

    static QString setAside(const QString &path)
    {
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = path + QStringLiteral(".damaged-") + stamp;
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = path + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
        if (QFileInfo::exists(path) && !QFile::rename(path, aside))
            return QString();
        // The journal belongs to the data it was written for.
        for (const char *suffix : {"-wal", "-shm"}) {
            const QString companion = path + QLatin1String(suffix);
            if (QFileInfo::exists(companion) &&
                !QFile::rename(companion, aside + QLatin1String(suffix)))
                QFile::remove(companion);
        }
        return aside;
    }

    QString m_connectionName;
};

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

std::optional<QByteArray> PreferenceStore::Session::readLarge(const QString &key, int kind,
                                                              qsizetype padding)
{
    const QVariant handle = m_database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw Error("not an SQLite connection");
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());

    // One read transaction: the row cannot be replaced between finding it and reading it.
    if (!m_database.transaction())
        throw Error(sqlError(m_database.lastError()).toStdString());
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
        const std::string error = sqlite3_errmsg(connection);
        sqlite3_blob_close(blob);
        throw Error(error);
    }
    auto close = qScopeGuard([blob] { sqlite3_blob_close(blob); });
    if (sqlite3_blob_bytes(blob) != length)
        throw Error("the value changed while being read");
    QByteArray bytes;
    bytes.reserve(length + padding);
    bytes.resize(length);
    if (sqlite3_blob_read(blob, bytes.data(), int(length), 0) != SQLITE_OK)
        throw Error(sqlite3_errmsg(connection));
    return bytes;
}

void PreferenceStore::Session::write(const QString &key, int kind, const QByteArray &value)
{
    if (!m_database.transaction())
        throw Error(sqlError(m_database.lastError()).toStdString());
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO preferences (key, kind, value) "
                                 "VALUES (?, ?, ?)"));
    query.addBindValue(key);
    query.addBindValue(kind);
    // A null array would be bound as SQL NULL; an empty value is still a value.
    query.addBindValue(value.isNull() ? QByteArray("") : value);
    if (!query.exec()) {
        const QString error = sqlError(query.lastError());
        m_database.rollback();
        throw Error(error.toStdString());
    }
    query.finish();
    if (!m_database.commit()) {
        const QString error = sqlError(m_database.lastError());
        m_database.rollback();
        throw Error(error.toStdString());
    }
}

void PreferenceStore::Session::remove(const QString &key, bool scrub)
{
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("DELETE FROM preferences WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec())
        throw Error(sqlError(query.lastError()).toStdString());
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
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return; // stopping, and nothing left to write
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the members above exist
};

PreferenceStore::PreferenceStore(const QString &folder, QObject *parent) : QObject(parent)
{
    if (!folder.isEmpty())
        m_filePath = QDir(folder).absoluteFilePath(fileName());
    m_worker =
        std::make_unique<Worker>(QStringLiteral("vorni-preferences-%1").arg(++g_connectionCounter));
    m_queue = std::make_unique<Queue>();

    auto promise = std::make_shared<QPromise<OpenResult>>();
    m_opened = promise->future();
    promise->start();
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
    m_queue->post([worker] { worker->close(); });
    m_queue.reset();
    m_worker.reset();
}

void PreferenceStore::post(std::function<void(Session &)> job)
{
    Worker *worker = m_worker.get();
    m_queue->post([worker, job = std::move(job)] {
        Session session(worker->m_database);
        job(session);
    });
}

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

QCoro::Task<> PreferenceStore::remove(QString key)
{
    std::function<bool(Session &)> job = [key](Session &session) {
        session.remove(key, false);
        return true;
    };
    co_await run(std::move(job));
}

QCoro::Task<> PreferenceStore::scrub(QString key)
{
    std::function<bool(Session &)> job = [key](Session &session) {
        session.remove(key, true);
        return true;
    };
    co_await run(std::move(job));
}
