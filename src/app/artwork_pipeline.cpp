#include "artwork_pipeline.h"

#include <QCache>
#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "redirect_guard.h"
#include "xtream_client.h"

ArtworkTicket::Outcome ArtworkTicket::outcome() const
{
    QMutexLocker lock(&m_mutex);
    return m_outcome;
}

QImage ArtworkTicket::image() const
{
    QMutexLocker lock(&m_mutex);
    return m_image;
}

// Setting and settling take the same lock, so a listener is neither missed nor called twice.
// Detaching also waits for a call in progress on another thread: once this returns, the old
// listener is no longer running.
void ArtworkTicket::setListener(std::function<void()> listener)
{
    QMutexLocker lock(&m_mutex);
    if (m_outcome != Outcome::Pending) {
        if (listener)
            listener();
        return;
    }
    m_listener = std::move(listener);
}

void ArtworkTicket::settle(Outcome outcome, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    if (m_outcome != Outcome::Pending)
        return;
    m_outcome = outcome;
    m_image = image;
    // The listener is moved out before the call, so whatever it captured is released as soon as it
    // has run instead of living as long as the ticket.
    if (m_listener)
        std::exchange(m_listener, {})();
}

namespace {

struct CachedArtwork {
    QImage image;
    QSize originalSize;
};

// True when the cached image is large enough for the box (or is the whole picture).
bool covers(const CachedArtwork &cached, QSize box)
{
    // Example: a 1000x1500 original in a box 200 wide with free height needs 200x300, so a cached
    // 199x299 still passes, one pixel being allowed for on each side. A 400-wide box needs 400x600
    // and fails. The need never exceeds the original, so a picture cached in full covers every
    // box.
    const QSize needed = fitWithin(cached.originalSize, decodingBox(box));
    return cached.image.width() >= needed.width() - 1 &&
           cached.image.height() >= needed.height() - 1;
}

} // namespace

ArtworkFailure classifyArtworkAnswer(int httpStatus)
{
    // No answer or a body cut short: the way there failed, not the image.
    if (httpStatus == 0 || (httpStatus >= 200 && httpStatus < 300))
        return ArtworkFailure::Passing;
    // The server is in trouble, or asks us to come back later.
    if ((httpStatus >= 500 && httpStatus < 600) || httpStatus == 408 || httpStatus == 429)
        return ArtworkFailure::Passing;
    // Missing, forbidden, gone, or an answer that is no image (a 3xx not followed among them).
    return ArtworkFailure::Permanent;
}

qint64 artworkRetryDelayMs(int failures, const ArtworkLimits &limits)
{
    qint64 delay = limits.retryAfterMs;
    for (int i = 1; i < failures && delay > 0 && delay < limits.retryAfterMaxMs; ++i)
        delay *= 2;
    return std::min<qint64>(delay, limits.retryAfterMaxMs);
}

// The pipeline's working half, on its own thread: the downloads, their queue and the cache.
class ArtworkLoader : public QObject {
public:
    explicit ArtworkLoader(ArtworkPipeline &pipeline) : m_pipeline(pipeline)
    {
        // Costs are counted in bytes, matching the sizeInBytes() that decoded() passes on
        // insertion.
        m_cache.setMaxCost(pipeline.limits().cacheBytes);
    }

    void request(const std::shared_ptr<ArtworkTicket> &ticket);
    void cancel(const std::shared_ptr<ArtworkTicket> &ticket);
    // Stops every download and answers every waiting view; nothing is started afterwards.
    void shutDown();

private:
    struct Download {
        QString address;
        QUrl url; // of the current hop
        QList<std::shared_ptr<ArtworkTicket>> waiters;
        // Null while queued and while decoding; during a redirect it is replaced by the next hop's
        // reply.
        QNetworkReply *reply = nullptr;
        // Runs from the moment a slot is taken until the body is complete, across all redirects;
        // time spent in the queue does not count.
        std::unique_ptr<QTimer> timer;
        QByteArray body;
        int redirects = 0;
        bool onNetwork = false; // holds one of the download slots
        bool decoding = false;
        // Ties a decoder's result to the download that started it, since an address can be
        // downloaded more than once.
        quint64 serial = 0;
    };

    void enqueue(const QString &address, QList<std::shared_ptr<ArtworkTicket>> waiters);
    void pump();
    void send(Download &download);
    void readMetaData(Download &download);
    void readBody(Download &download);
    void finishReply(Download &download);
    QCoro::Task<> follow(QString address, quint64 serial, QUrl from, QUrl to);
    void startDecoding(Download &download);
    void decoded(const QString &address, quint64 serial, const DecodedArtwork &result);
    // Ends the download: its reply stopped, its slot freed, its entry gone.
    std::unique_ptr<Download> takeDownload(const QString &address);
    void fail(const QString &address, ArtworkFailure failure);
    QNetworkAccessManager &network();

    ArtworkPipeline &m_pipeline;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QCache<QString, CachedArtwork> m_cache;
    std::unordered_map<QString, std::unique_ptr<Download>> m_downloads;
    QList<QString> m_queue; // waiting for a slot, oldest first
    int m_onNetwork = 0;
    quint64 m_nextSerial = 0;
    bool m_stopped = false;
};

QNetworkAccessManager &ArtworkLoader::network()
{
    // Made here, on the loader's thread, so it belongs to it.
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        // Replies are released by finishReply or takeDownload, both with deleteLater.
        m_network->setAutoDeleteReplies(false);
    }
    return *m_network;
}

void ArtworkLoader::request(const std::shared_ptr<ArtworkTicket> &ticket)
{
    if (m_stopped) {
        ticket->cancel();
        return;
    }
    // A ticket can be cancelled while its request is still in the thread's event queue; starting a
    // download for it would serve nobody.
    if (ticket->outcome() != ArtworkTicket::Outcome::Pending)
        return;
    const QString &address = ticket->address;
    // Checked again although the pipeline asked before posting: the address may have failed in
    // between.
    if (m_pipeline.hasFailed(address)) {
        ticket->fail();
        return;
    }
    if (const CachedArtwork *cached = m_cache.object(address);
        cached && covers(*cached, ticket->box)) {
        ticket->deliver(cached->image);
        return;
    }
    // Joining works in any stage. If decoding has already begun, its sizes are fixed, and
    // decoded() sorts out a ticket that needs more.
    if (auto found = m_downloads.find(address); found != m_downloads.end()) {
        found->second->waiters.append(ticket);
        return;
    }
    enqueue(address, {ticket});
}

// The address must have no entry yet: the assignment below would otherwise destroy a download
// whose reply is still connected. request() looks first, and decoded() has already taken its entry
// out.
void ArtworkLoader::enqueue(const QString &address, QList<std::shared_ptr<ArtworkTicket>> waiters)
{
    auto download = std::make_unique<Download>();
    download->address = address;
    download->url = QUrl(address);
    download->waiters = std::move(waiters);
    download->serial = ++m_nextSerial;
    m_downloads[address] = std::move(download);
    m_queue.append(address);
    pump();
}

void ArtworkLoader::cancel(const std::shared_ptr<ArtworkTicket> &ticket)
{
    const auto found = m_downloads.find(ticket->address);
    if (found == m_downloads.end())
        return;
    Download &download = *found->second;
    download.waiters.removeAll(ticket);
    // A picture already downloaded is decoded anyway: it goes into the cache.
    if (download.waiters.isEmpty() && !download.decoding) {
        takeDownload(ticket->address);
        pump();
    }
}

// The flag goes first so that neither request() nor pump() starts anything more. Replies are
// stopped before the network manager is destroyed, and this has to run on the loader's thread,
// where manager and timers live.
void ArtworkLoader::shutDown()
{
    m_stopped = true;
    m_queue.clear();
    while (!m_downloads.empty()) {
        const std::unique_ptr<Download> download = takeDownload(m_downloads.begin()->first);
        for (const auto &waiter : download->waiters)
            waiter->cancel();
    }
    m_cache.clear();
    m_network.reset();
}

void ArtworkLoader::pump()
{
    while (!m_stopped && m_onNetwork < m_pipeline.limits().maxDownloads && !m_queue.isEmpty()) {
        const auto found = m_downloads.find(m_queue.takeFirst());
        if (found == m_downloads.end())
            continue;
        Download &download = *found->second;
        download.onNetwork = true;
        ++m_onNetwork;
        download.timer = std::make_unique<QTimer>();
        download.timer->setSingleShot(true);
        const QString address = download.address;
        QObject::connect(download.timer.get(), &QTimer::timeout, this,
                         [this, address] { fail(address, ArtworkFailure::Passing); });
        download.timer->start(m_pipeline.limits().timeoutMs);
        send(download);
    }
}

void ArtworkLoader::send(Download &download)
{
    QNetworkRequest request(download.url);
    // Each hop of a redirect decides its own headers (a provider's image may move to another
    // host), so redirects are followed here rather than by the network manager.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Image hosts get no cookie jar to track the user with.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : m_pipeline.requestHeaders(download.url))
        request.setRawHeader(name, value);

    // Also runs for each redirect hop, so nothing received from the previous hop may stay in the
    // body.
    download.body.clear();
    download.reply = network().get(request);
    // The map holds downloads through unique_ptr, so this pointer stays valid when the map
    // rehashes or the entry is extracted.
    Download *target = &download;
    // Every way out of a download disconnects its reply first, so `target` is alive here.
    QObject::connect(download.reply, &QNetworkReply::metaDataChanged, this,
                     [this, target] { readMetaData(*target); });
    QObject::connect(download.reply, &QNetworkReply::readyRead, this,
                     [this, target] { readBody(*target); });
    QObject::connect(download.reply, &QNetworkReply::finished, this,
                     [this, target] { finishReply(*target); });
}

void ArtworkLoader::readMetaData(Download &download)
{
    const int status = download.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = download.reply->header(QNetworkRequest::ContentLengthHeader);
    if (status >= 200 && status < 300 && length.isValid() &&
        length.toLongLong() > m_pipeline.limits().maxBodyBytes)
        fail(download.address, ArtworkFailure::Permanent);
}

void ArtworkLoader::readBody(Download &download)
{
    const int status = download.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray chunk = download.reply->readAll();
    // Only an image body is kept; error pages and redirect bodies are read and dropped.
    if (status < 200 || status >= 300)
        return;
    download.body.append(chunk);
    if (download.body.size() > m_pipeline.limits().maxBodyBytes)
        fail(download.address, ArtworkFailure::Permanent);
}

void ArtworkLoader::finishReply(Download &download)
{
    QNetworkReply *reply = std::exchange(download.reply, nullptr);
    QObject::disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    if (redirectguard::isRedirectStatus(status)) {
        const QUrl next = download.url.resolved(
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        if (++download.redirects > m_pipeline.limits().maxRedirects ||
            !ArtworkPipeline::isFetchable(next.toString())) {
            fail(download.address, ArtworkFailure::Permanent);
            return;
        }
        follow(download.address, download.serial, download.url, next);
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        fail(download.address, classifyArtworkAnswer(status));
        return;
    }
    download.body.append(reply->readAll());
    if (download.body.size() > m_pipeline.limits().maxBodyBytes) {
        fail(download.address, ArtworkFailure::Permanent);
        return;
    }
    startDecoding(download);
}

// Takes the next step once the guard allows it: another public host is fine (a CDN), the user's
// own machine or network is not. The download may have ended while the names were looked up (the
// view went away, the time ran out), so it is found again by its serial.
QCoro::Task<> ArtworkLoader::follow(QString address, quint64 serial, QUrl from, QUrl to)
{
    const QPointer<ArtworkLoader> alive(this);
    // A poster's address holds no password: it may step down to plain http, as it always could.
    const redirectguard::Carries carries = redirectguard::Carries::NoSecret;
    const QString refusal = co_await redirectguard::check(from, to, carries);
    if (!alive)
        co_return;
    const auto found = m_downloads.find(address);
    if (found == m_downloads.end() || found->second->serial != serial)
        co_return;
    if (!refusal.isEmpty()) {
        // A name that does not resolve may be the network's passing fault; any other refusal is
        // the rule applied to the server's own answer.
        fail(address, refusal == redirectguard::unknownHostText(from, to)
                          ? ArtworkFailure::Passing
                          : ArtworkFailure::Permanent);
        co_return;
    }
    found->second->url = to;
    send(*found->second);
}

// Gives back the slot and stops the timer before decoding, so a slow decode neither blocks other
// downloads nor counts as a timeout.
void ArtworkLoader::startDecoding(Download &download)
{
    download.timer.reset();
    download.onNetwork = false;
    --m_onNetwork;
    download.decoding = true;

    // The decoder works on copies, since the waiters can change on this thread in the meantime.
    QList<QSize> boxes;
    for (const auto &waiter : std::as_const(download.waiters))
        boxes.append(waiter->box);
    const QString address = download.address;
    const quint64 serial = download.serial;
    const int limitMb = m_pipeline.limits().decodeAllocationMb;
    m_pipeline.m_decoders.start(
        [this, address, serial, boxes, limitMb, body = std::exchange(download.body, {})] {
            const DecodedArtwork result = decodeArtwork(body, boxes, limitMb);
            QMetaObject::invokeMethod(
                this, [this, address, serial, result] { decoded(address, serial, result); },
                Qt::QueuedConnection);
        });
    pump();
}

void ArtworkLoader::decoded(const QString &address, quint64 serial, const DecodedArtwork &result)
{
    const auto found = m_downloads.find(address);
    if (found == m_downloads.end() || found->second->serial != serial)
        return;
    const std::unique_ptr<Download> download = takeDownload(address);
    if (result.image.isNull()) {
        m_pipeline.markFailed(address, ArtworkFailure::Permanent);
        for (const auto &waiter : download->waiters)
            waiter->fail();
        return;
    }
    m_pipeline.markLoaded(address);

    // Keep the larger of what was cached and what was just decoded.
    CachedArtwork best{result.image, result.originalSize};
    const CachedArtwork *cached = m_cache.object(address);
    if (cached && cached->image.width() > best.image.width())
        best = *cached;
    else
        m_cache.insert(address, new CachedArtwork(best), best.image.sizeInBytes());

    // Views that asked for a larger size while this one was decoding get a download of their own.
    QList<std::shared_ptr<ArtworkTicket>> larger;
    for (const auto &waiter : download->waiters) {
        if (covers(best, waiter->box))
            waiter->deliver(best.image);
        else
            larger.append(waiter);
    }
    if (!larger.isEmpty() && !m_stopped)
        enqueue(address, std::move(larger));
}

// Returns null when the address has no entry. The waiters come back unsettled and the freed slot
// is not refilled; both are left to the caller.
std::unique_ptr<ArtworkLoader::Download> ArtworkLoader::takeDownload(const QString &address)
{
    auto node = m_downloads.extract(address);
    if (node.empty())
        return {};
    std::unique_ptr<Download> download = std::move(node.mapped());
    if (QNetworkReply *reply = std::exchange(download->reply, nullptr)) {
        // Must precede abort(), which emits finished() and would otherwise run finishReply on this
        // download.
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    download->timer.reset();
    if (download->onNetwork) {
        download->onNetwork = false;
        --m_onNetwork;
    }
    m_queue.removeAll(address);
    return download;
}

void ArtworkLoader::fail(const QString &address, ArtworkFailure failure)
{
    const std::unique_ptr<Download> download = takeDownload(address);
    if (!download)
        return;
    m_pipeline.markFailed(address, failure);
    for (const auto &waiter : download->waiters)
        waiter->fail();
    pump();
}

ArtworkPipeline::ArtworkPipeline(ArtworkLimits limits, Clock clock)
    : m_limits(limits), m_clock(clock ? std::move(clock) : [] {
          return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
      })
{
    // Two cores are the machine this runs on; decoding must leave room for the interface.
    m_decoders.setMaxThreadCount(2);
    m_thread.setObjectName(QStringLiteral("artwork"));
    m_loader = new ArtworkLoader(*this);
    m_loader->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_loader, &QObject::deleteLater);
    m_thread.start();
}

// The order matters: the decoders must finish while the loader exists, because they post to it,
// and only then may its thread end. The blocking call would deadlock on the loader's own thread,
// so a listener running there must not drop the last reference to the pipeline.
ArtworkPipeline::~ArtworkPipeline()
{
    ArtworkLoader *loader = m_loader;
    QMetaObject::invokeMethod(
        loader, [loader] { loader->shutDown(); }, Qt::BlockingQueuedConnection);
    // Decodes still running post their results to the loader, which ignores them now.
    m_decoders.waitForDone();
    m_thread.quit();
    m_thread.wait();
}

void ArtworkPipeline::setProviderAddress(const QString &baseUrl)
{
    // Host and referer change under one lock, so requestHeaders never pairs the new host with the
    // old referer. Requests already sent keep their headers.
    QMutexLocker lock(&m_mutex);
    m_providerHost = baseUrl.isEmpty() ? QString() : QUrl(baseUrl).host();
    m_referer = baseUrl.isEmpty() ? QByteArray() : (baseUrl + u'/').toUtf8();
}

QList<QPair<QByteArray, QByteArray>> ArtworkPipeline::requestHeaders(const QUrl &url) const
{
    QList<QPair<QByteArray, QByteArray>> headers{{"User-Agent", XtreamClient::userAgent()}};
    QMutexLocker lock(&m_mutex);
    // The host alone decides: another port or scheme of the same host is the same party.
    if (!m_providerHost.isEmpty() && url.host().compare(m_providerHost, Qt::CaseInsensitive) == 0)
        headers.append({"Referer", m_referer});
    return headers;
}

// Applied to redirect targets as well, so a web address cannot lead on to a file or data address.
bool ArtworkPipeline::isFetchable(const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool ArtworkPipeline::hasFailed(const QString &address) const
{
    QMutexLocker lock(&m_mutex);
    if (m_failed.contains(address))
        return true;
    const auto resting = m_resting.constFind(address);
    return resting != m_resting.cend() && m_clock() < resting->until;
}

void ArtworkPipeline::markFailed(const QString &address, ArtworkFailure failure)
{
    QMutexLocker lock(&m_mutex);
    if (failure == ArtworkFailure::Permanent) {
        m_resting.remove(address);
        m_failed.insert(address);
        return;
    }
    Resting &resting = m_resting[address];
    ++resting.failures;
    resting.until = m_clock() + artworkRetryDelayMs(resting.failures, m_limits);
}

void ArtworkPipeline::markLoaded(const QString &address)
{
    QMutexLocker lock(&m_mutex);
    m_resting.remove(address);
}

void ArtworkPipeline::request(const std::shared_ptr<ArtworkTicket> &ticket)
{
    // This settles on the caller's thread, so a listener already set runs before request()
    // returns.
    if (!isFetchable(ticket->address) || hasFailed(ticket->address)) {
        ticket->fail();
        return;
    }
    ArtworkLoader *loader = m_loader;
    QMetaObject::invokeMethod(
        loader, [loader, ticket] { loader->request(ticket); }, Qt::QueuedConnection);
}

void ArtworkPipeline::cancel(const std::shared_ptr<ArtworkTicket> &ticket)
{
    // Settling first means a request still on its way to the loader is dropped there. The posted
    // call then removes the ticket from a download it has already joined.
    ticket->cancel();
    ArtworkLoader *loader = m_loader;
    QMetaObject::invokeMethod(
        loader, [loader, ticket] { loader->cancel(ticket); }, Qt::QueuedConnection);
}
