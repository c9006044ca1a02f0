#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// The system keychain (Secret Service on Linux) for the values that hold passwords. When no
// keychain answers (none running, locked, refused), the values live in memory for the rest of
// this run and nothing is written anywhere else: there is no plain-text fallback.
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
    QCoro::Task<bool> remove(QString key);

    // False once the keychain failed to answer in this run.
    bool available() const { return m_available; }
    bool isMemoryOnly() const { return m_memoryOnly; }

signals:
    // The keychain failed; from now on the values are held in memory only.
    void unavailable();

private:
    void markUnavailable(const QString &why);

    QString m_service;
    bool m_memoryOnly = false;
    bool m_available = true;
    std::chrono::milliseconds m_timeout{30000};
    // What this run knows of each key: the keychain's answer or the last write.
    QHash<QString, std::optional<QString>> m_known;
};
