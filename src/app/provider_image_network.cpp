/*
 * Artwork requests get their headers here at the moment each one is created, so a Referer set
 * while managers already exist still reaches their next request. The factory passes one shared
 * header store to the managers it makes, and their shared ownership keeps that store alive.
 */
#include "provider_image_network.h"

#include <QMutexLocker>
#include <QNetworkRequest>

#include "xtream_client.h"

void ProviderImageHeaders::setReferer(const QByteArray &referer)
{
    QMutexLocker lock(&m_mutex);
    m_referer = referer;
}

QByteArray ProviderImageHeaders::referer() const
{
    QMutexLocker lock(&m_mutex);
    // The copy is made while the lock is held, so a later setReferer cannot alter what the caller
    // received.
    return m_referer;
}

QByteArray ProviderImageHeaders::userAgent() { return XtreamClient::userAgent(); }

ProviderImageNetworkAccess::ProviderImageNetworkAccess(
    std::shared_ptr<const ProviderImageHeaders> headers, QObject *parent)
    : QNetworkAccessManager(parent), m_headers(std::move(headers))
{
}

QNetworkReply *ProviderImageNetworkAccess::createRequest(Operation operation,
                                                         const QNetworkRequest &request,
                                                         QIODevice *outgoingData)
{
    QNetworkRequest withHeaders(request);
    withHeaders.setRawHeader("User-Agent", ProviderImageHeaders::userAgent());
    const QByteArray referer = m_headers->referer();
    // Empty means no Referer is set: the request then keeps whatever it came with.
    if (!referer.isEmpty())
        withHeaders.setRawHeader("Referer", referer);
    return QNetworkAccessManager::createRequest(operation, withHeaders, outgoingData);
}

QNetworkAccessManager *ProviderImageNetworkFactory::create(QObject *parent)
{
    // No disk cache: decoded images stay in the engine's memory cache only.
    return new ProviderImageNetworkAccess(m_headers, parent);
}
