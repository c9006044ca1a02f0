#pragma once

#include <QByteArray>
#include <QHash>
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
    // After a failure that may pass, an address rests this long before a view may ask for it
    // again, twice as long after each further one in a row, up to the ceiling: a short network
    // drop costs a grid its posters only until it is shown again, a host that stays down costs
    // one request per address every few minutes.
    int retryAfterMs = 5000;
    int retryAfterMaxMs = 5 * 60 * 1000;
};

// Whether asking again could bring the image.
enum class ArtworkFailure {
    Permanent, // the server's own answer: missing, refused, not an image, too large
    Passing,   // the way there: no answer, a broken connection, too slow, a server in trouble
};

// The failure of a reply that ended without a usable answer, from its HTTP status: 0 when no
// answer came (refused, reset, no such name, TLS), a 2xx when the body was cut off.
ArtworkFailure classifyArtworkAnswer(int httpStatus);

// How long an address rests after its `failures`-th passing failure in a row (1 or more).
qint64 artworkRetryDelayMs(int failures, const ArtworkLimits &limits);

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
// active provider's own host, so no other host learns which provider the user watches. Redirects
// to other public hosts are followed (from https to http too: an image's address holds no
// password); one from a public host to the user's own machine or network is refused as a
// failure for good.
// Decoded images are kept in memory within a byte budget, least recently used out first. An
// address whose server answered with a permanent failure (an HTTP 4xx, not an image, too large)
// is not asked again in this run; one that failed in passing rests (see ArtworkLimits) and is
// asked again when a view wants it after that. Nothing is written to disk.
class ArtworkPipeline {
public:
    // Milliseconds on a steady scale, read from any thread; the wall clock may jump, this may not.
    using Clock = std::function<qint64()>;

    // Without a clock, the system's steady clock.
    explicit ArtworkPipeline(ArtworkLimits limits = {}, Clock clock = {});
    ~ArtworkPipeline();
    ArtworkPipeline(const ArtworkPipeline &) = delete;
    ArtworkPipeline &operator=(const ArtworkPipeline &) = delete;

    // The active list's server address; empty when no list is active.
    void setProviderAddress(const QString &baseUrl);
    // The headers one image request carries.
    QList<QPair<QByteArray, QByteArray>> requestHeaders(const QUrl &url) const;

    // Only http and https addresses with a host are fetched.
    static bool isFetchable(const QString &address);
    // True while the address is not to be asked for: it failed for good, or it failed in passing
    // and is still resting.
    bool hasFailed(const QString &address) const;

    // Settles the ticket later (or at once for an address that cannot or will not be fetched).
    void request(const std::shared_ptr<ArtworkTicket> &ticket);
    // The view no longer wants it; a download nobody waits for is stopped, not marked failed.
    void cancel(const std::shared_ptr<ArtworkTicket> &ticket);

    const ArtworkLimits &limits() const { return m_limits; }

private:
    friend class ArtworkLoader;
    void markFailed(const QString &address, ArtworkFailure failure);
    void markLoaded(const QString &address);

    struct Resting {
        int failures = 0; // passing failures in a row
        qint64 until = 0; // on the clock
    };

    const ArtworkLimits m_limits;
    const Clock m_clock;
    mutable QMutex m_mutex;
    QString m_providerHost;
    QByteArray m_referer;
    QSet<QString> m_failed; // for good
    QHash<QString, Resting> m_resting;

    QThreadPool m_decoders;
    QThread m_thread;
    ArtworkLoader *m_loader = nullptr; // lives on m_thread, deleted when it ends
};
