#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>

#include "artwork_shaping.h"

// Bounds of the artwork pipeline. A provider's catalogue can name a hundred thousand images, any
// of which may be huge, slow or not an image at all.
struct ArtworkLimits {
    // Decoded images kept for scrolling back: about 650 grid posters at their drawn size, many
    // screens' worth, while a long browse stays within a bounded footprint.
    qint64 cacheBytes = 64LL * 1024 * 1024;
    qint64 maxBodyBytes = 16LL * 1024 * 1024; // one image as downloaded
    int timeoutMs = 20000;                    // one image, redirects included
    int maxDownloads = 6;                     // at once; the others wait their turn
    int maxRedirects = 5;
    int decodeAllocationMb = 128; // memory the decoder may take for one image
};

// One view's wish for one image, settled once: delivered, failed or cancelled.
class ArtworkTicket {
public:
    enum class Outcome { Pending, Delivered, Failed, Cancelled };

    ArtworkTicket(QString address, QSize box, ArtworkShape shape)
        : address(std::move(address)), box(box), shape(shape)
    {
    }

    const QString address;
    const QSize box; // in device pixels; a side of zero or less is free
    const ArtworkShape shape;

    // The first of these wins; later calls change nothing.
    void deliver(const QImage &image) { settle(Outcome::Delivered, image); }
    void fail() { settle(Outcome::Failed, {}); }
    void cancel() { settle(Outcome::Cancelled, {}); }

    Outcome outcome() const;
    // The decoded image, at least as large as the box needs (the view shapes it).
    QImage image() const;
    // Called once when the ticket is settled, on the settling thread and under the ticket's lock
    // (so it must not touch the ticket); at once when it is settled already. An empty function
    // detaches the listener.
    void setListener(std::function<void()> listener);

private:
    void settle(Outcome outcome, const QImage &image);

    mutable QMutex m_mutex;
    Outcome m_outcome = Outcome::Pending;
    QImage m_image;
    std::function<void()> m_listener;
};

class ArtworkLoader;

// Fetches, decodes and keeps posters and logos for the views. Downloads run on a thread of their
// own and decoding on a small pool, so neither the interface thread nor the engine's image reader
// waits on the network. Every method may be called from any thread.
//
// Images go out with the provider's User-Agent; the Referer is added only for images on the
// active provider's own host, so no other host learns which provider the user watches.
// Decoded images are kept in memory within a byte budget, least recently used out first. An
// address that failed once (HTTP error, not an image, too large, too slow) is not asked again in
// this run. Nothing is written to disk.
class ArtworkPipeline {
public:
    explicit ArtworkPipeline(ArtworkLimits limits = {});
    ~ArtworkPipeline();
    ArtworkPipeline(const ArtworkPipeline &) = delete;
    ArtworkPipeline &operator=(const ArtworkPipeline &) = delete;

    // The active list's server address; empty when no list is active.
    void setProviderAddress(const QString &baseUrl);
    // The headers one image request carries.
    QList<QPair<QByteArray, QByteArray>> requestHeaders(const QUrl &url) const;

    // Only http and https addresses with a host are fetched.
    static bool isFetchable(const QString &address);
    bool hasFailed(const QString &address) const;

    // Settles the ticket later (or at once for an address that cannot or will not be fetched).
    void request(const std::shared_ptr<ArtworkTicket> &ticket);
    // The view no longer wants it; a download nobody waits for is stopped, not marked failed.
    void cancel(const std::shared_ptr<ArtworkTicket> &ticket);

    const ArtworkLimits &limits() const { return m_limits; }

private:
    friend class ArtworkLoader;
    void markFailed(const QString &address);

    const ArtworkLimits m_limits;
    mutable QMutex m_mutex;
    QString m_providerHost;
    QByteArray m_referer;
    QSet<QString> m_failed;

    QThreadPool m_decoders;
    QThread m_thread;
    ArtworkLoader *m_loader = nullptr; // lives on m_thread, deleted when it ends
};
