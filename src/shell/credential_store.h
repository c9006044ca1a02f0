#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// The system keychain (Secret Service on Linux) for the values that hold passwords. When no
// keychain answers (none running, locked, refused), the values live in memory and nothing is
// written anywhere else: there is no plain-text fallback. Reads then stay in memory for the
// rest of the run; every write tries the keychain again (the user may have unlocked it), but
// never over a value this run could not read.
class CredentialStore : public QObject {
    Q_OBJECT
public:
    // A store that talks to the keychain under this service name.
    explicit CredentialStore(QString service, QObject *parent = nullptr);
    // A store that never leaves memory and never reports a missing keychain (for a shell made
    // without stores).
    static std::shared_ptr<CredentialStore> memoryOnly();

    // How long one keychain request may take (an unlock prompt nobody answers).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The value, or nullopt when there is none.
    QCoro::Task<std::optional<QString>> read(QString key);
    // Whether the keychain holds the value now (false: kept in memory only).
    QCoro::Task<bool> write(QString key, QString value);
    // Whether the keychain no longer holds the value.
    QCoro::Task<bool> remove(QString key);

    // False since the keychain last failed to answer, until a write reaches it again.
    bool available() const { return m_available; }
    bool isMemoryOnly() const { return m_memoryOnly; }

signals:
    // The keychain failed; the values are held in memory only until a write reaches it again.
    void unavailable();

private:
    void markUnavailable(const QString &why);

    QString m_service;
    bool m_memoryOnly = false;
    bool m_available = true;
    std::chrono::milliseconds m_timeout{30000};
    // What this run knows of each key: the keychain's answer or the last write.
    QHash<QString, std::optional<QString>> m_known;
    // Keys whose keychain value this run could not read: never written over or removed.
    QSet<QString> m_unread;
};
