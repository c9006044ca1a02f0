#pragma once

#include <QByteArray>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

#include <memory>

// The request headers that posters and logos are fetched with: the provider's User-Agent and,
// while a list is active, its Referer. Images load on the engine's loader threads, so the
// values are read under a lock.
class ProviderImageHeaders {
public:
    void setReferer(const QByteArray &referer);
    QByteArray referer() const;
    static QByteArray userAgent();

private:
    mutable QMutex m_mutex;
    QByteArray m_referer;
};

// Some providers refuse artwork requests that do not look like their player's; QML images
// otherwise send Qt's own User-Agent and no Referer.
class ProviderImageNetworkAccess : public QNetworkAccessManager {
    Q_OBJECT
public:
    ProviderImageNetworkAccess(std::shared_ptr<const ProviderImageHeaders> headers,
                               QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    std::shared_ptr<const ProviderImageHeaders> m_headers;
};

class ProviderImageNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit ProviderImageNetworkFactory(std::shared_ptr<const ProviderImageHeaders> headers)
        : m_headers(std::move(headers))
    {
    }
    QNetworkAccessManager *create(QObject *parent) override;

private:
    std::shared_ptr<const ProviderImageHeaders> m_headers;
};
