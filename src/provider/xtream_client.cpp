/*
 * Asks a provider's player_api.php and xmltv.php addresses for data and turns the answers into
 * records, decoded text, raw bytes or a piped guide. A list call goes through getJson and
 * getBytes, which send the request, wait for the body and check size and status, then through
 * parseJsonAnswer and readList. Each request makes one deadline, shared by the redirects and the
 * body. Large bodies can be taken in pieces instead, by getChunks, or by streamGuide, which feeds
 * a worker through a pipe while the download runs. Failures found here are thrown as
 * XtreamException, an abandoned guide load as XmlTvAbandoned.
 */
#include "xtream_client.h"

#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QTimer>

#include "body_decoding.h"
#include "json_out_of_range.h"
#include "password_mask.h"
#include "redirect_guard.h"
#include "xmltv_stream.h"

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::seconds kCategoryTimeout = 45s;
constexpr std::chrono::seconds kLiveStreamsTimeout = 75s;
constexpr std::chrono::seconds kLongListTimeout = 150s;
constexpr std::chrono::seconds kAccountTimeout = 30s;
constexpr std::chrono::seconds kXmlTvTimeout = 120s;
// Serves as the reply's read buffer in getChunks and streamGuide, and as the largest piece
// streamGuide's feed takes at once.
constexpr qint64 kChunkedReadBuffer = 256 * 1024;

// Form-encoding as HTML forms do it: reserved characters percent-encoded, a blank as "+".
QString formEncode(const QString &value)
{
    // Blanks are left out of the percent-encoding so that they can become "+" afterwards. A real
    // plus is already "%2B" by then, so the two stay apart: "a b+c" gives "a+b%2Bc".
    QByteArray encoded = QUrl::toPercentEncoding(value, " ");
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // Errors Qt derives from the answer's status rather than from the transfer itself.
    const int code = int(error);
    // The numbers are values of Qt's error enum, not HTTP statuses: a 404 arrives as
    // ContentNotFoundError (203), a 503 as ServiceUnavailableError (403). A 400 arrives as
    // ProtocolInvalidOperationError (302), outside both ranges, so it is named by itself.
    return error == QNetworkReply::NoError || (code > 200 && code < 300) ||
           (code > 400 && code < 500) || error == QNetworkReply::ProtocolInvalidOperationError;
}

// Ends a transfer as soon as its answer shows to be larger than the limit, by the length it
// announces or by the bytes received, rather than holding it all first.
class SizeGuard {
public:
    SizeGuard(QNetworkReply *reply, qint64 limit) : m_reply(reply), m_limit(limit) {}

    // Watches `reply` for as long as it exists.
    static std::shared_ptr<SizeGuard> watch(QNetworkReply *reply, qint64 limit)
    {
        // The connected handlers share ownership of the guard, so it lasts as long as the reply
        // even if the caller's coroutine has already ended with an exception.
        auto guard = std::make_shared<SizeGuard>(reply, limit);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, guard] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            // An answer that announces no length gives an invalid value here; then only the bytes
            // that arrive are counted.
            if (length.isValid())
                guard->check(length.toLongLong());
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [guard](qint64 received, qint64) { guard->check(received); });
        // The headers may be in already (the reply comes from following redirects).
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            guard->check(length.toLongLong());
        // Bytes buffered before the handlers were connected would otherwise go uncounted until the
        // next signal.
        guard->check(reply->bytesAvailable());
        return guard;
    }

    void check(qint64 bytes)
    {
        // A body of exactly the limit is accepted. Once exceeded, further calls do nothing, so the
        // reply is aborted at most once by the guard.
        if (bytes <= m_limit || m_exceeded)
            return;
        // Set before the abort, because abort() emits finished() at once and handlers such as
        // streamGuide's onFinished read exceeded() from there.
        m_exceeded = true;
        m_reply->abort();
    }
    bool exceeded() const { return m_exceeded; }

private:
    QNetworkReply *m_reply;
    qint64 m_limit;
    bool m_exceeded = false;
};

// A transfer ended for its size: the status says more when it is a failure of its own.
void throwIfTooLarge(const QString &label, const QUrl &address, const QVariant &status,
                     bool tooLarge, qint64 limit)
{
    if (!tooLarge)
        return;
    // An oversized error page with status 503 is told as HTTP 503, an oversized 200 as too large.
    // The validity test keeps an answer without any status from being told as HTTP 0.
    const int code = status.toInt();
    if (status.isValid() && (code < 200 || code > 299))
        throw XtreamException(XtreamClient::httpStatusMessage(label, code, address));
    throw XtreamException(XtreamClient::tooLargeMessage(label, limit, address));
}

// The body with room for the JSON parser's read-ahead, so parsing needs no second copy of a
// catalogue answer (fresh memory is slow to touch on these machines).
QByteArray readPadded(QNetworkReply *reply)
{
    const qint64 available = reply->bytesAvailable();
    QByteArray body;
    // Reserved before the resize, so the array is allocated once and has the padding behind its
    // text. parseJsonAnswer looks at this capacity and reserves again only when it is missing.
    body.reserve(qsizetype(available) + qsizetype(simdjson::SIMDJSON_PADDING));
    body.resize(qsizetype(available));
    const qint64 read = reply->read(body.data(), available);
    // read() gives -1 on failure, which becomes an empty body; a short read cuts the array to what
    // really came.
    body.resize(qsizetype(qMax<qint64>(0, read)));
    return body;
}

} // namespace

XtreamClient::XtreamClient(XtreamProfile profile, XtreamClientEnvironment environment)
    : m_profile(std::move(profile)), m_environment(std::move(environment))
{
    m_network = m_environment.networkFactory ? m_environment.networkFactory()
                                             : std::make_unique<QNetworkAccessManager>();
}

XtreamClient::~XtreamClient() = default;

QUrl XtreamClient::apiUri(const QString &action, const QueryItems &extra) const
{
    QUrl url(m_profile.baseUrl() + QStringLiteral("/player_api.php"));
    QueryItems items{{QStringLiteral("username"), m_profile.username},
                     {QStringLiteral("password"), m_profile.password}};
    if (!action.isEmpty())
        items.append({QStringLiteral("action"), action});
    for (const auto &entry : extra) {
        // An extra item with a key already present replaces its value in place instead of adding a
        // second one, and this includes the user name, password and action. Of two extras with the
        // same key the later one wins.
        auto same = std::find_if(items.begin(), items.end(),
                                 [&](const auto &item) { return item.first == entry.first; });
        if (same != items.end())
            same->second = entry.second;
        else
            items.append(entry);
    }
    QStringList parts;
    for (const auto &[key, value] : items)
        parts << formEncode(key) + u'=' + formEncode(value);
    // The text is already encoded, so strict mode has QUrl take it as it stands. A password "a&b"
    // has become "a%26b" and does not split the query.
    url.setQuery(parts.join(u'&'), QUrl::StrictMode);
    return url;
}

QUrl XtreamClient::xmlTvUri() const
{
    QUrl url(m_profile.baseUrl() + QStringLiteral("/xmltv.php"));
    url.setQuery(formEncode(QStringLiteral("username")) + u'=' + formEncode(m_profile.username) +
                     u'&' + formEncode(QStringLiteral("password")) + u'=' +
                     formEncode(m_profile.password),
                 QUrl::StrictMode);
    return url;
}

QDateTime XtreamClient::now() const
{
    return m_environment.clock ? m_environment.clock() : QDateTime::currentDateTime();
}

QByteArray XtreamClient::userAgent()
{
    return QByteArrayLiteral("VLC/3.0.20 LibVLC/3.0.20");
}

QList<QPair<QByteArray, QByteArray>> XtreamClient::headers() const
{
    return {{"Accept", "application/json,text/plain,*/*"},
            {"User-Agent", userAgent()},
            {"Referer", (m_profile.baseUrl() + u'/').toUtf8()}};
}

QString XtreamClient::timeoutMessage(const QString &label, std::chrono::seconds timeout,
                                     const QUrl &address)
{
    // Names only the host, since the query of the provider addresses carries the user name and
    // password.
    return QStringLiteral("%1 timed out after %2s: %3")
        .arg(label)
        .arg(timeout.count())
        .arg(address.host());
}

QString XtreamClient::networkErrorMessage(const QString &label, const QString &error) const
{
    // Qt's error text often quotes the whole request address, password included, hence the
    // masking.
    return label + QStringLiteral(" network error: ") + maskPassword(error, m_profile.password);
}

QString XtreamClient::httpStatusMessage(const QString &label, int status, const QUrl &address)
{
    return QStringLiteral("%1 HTTP %2: %3%4")
        .arg(label)
        .arg(status)
        .arg(address.host(), address.path());
}

QString XtreamClient::tooLargeMessage(const QString &label, qint64 limit, const QUrl &address)
{
    QString size;
    // Picks the largest unit that divides the limit exactly, so the number is never rounded:
    // 1073741824 gives "1 GiB", 1610612736 gives "1536 MiB", 1500 gives "1500 byte". Zero and
    // negative limits fall through to bytes.
    if (limit > 0 && limit % (qint64(1) << 30) == 0)
        size = QStringLiteral("%1 GiB").arg(limit >> 30);
    else if (limit > 0 && limit % (qint64(1) << 20) == 0)
        size = QStringLiteral("%1 MiB").arg(limit >> 20);
    else if (limit > 0 && limit % 1024 == 0)
        size = QStringLiteral("%1 KiB").arg(limit >> 10);
    else
        size = QStringLiteral("%1 byte").arg(limit);
    return QStringLiteral("%1 risposta troppo grande (oltre %2): %3%4")
        .arg(label, size, address.host(), address.path());
}

QString XtreamClient::invalidJsonMessage(const QString &label, const QString &body,
                                         const QString &password)
{
    // An error page may echo the request address. Masked before the cut, so a cut through the
    // password cannot leave a piece of it showing.
    const QString masked = maskPassword(body, password);
    return label + QStringLiteral(" invalid JSON: ") +
           (masked.size() > 120 ? masked.left(120) : masked);
}

std::chrono::milliseconds XtreamClient::scaled(std::chrono::seconds timeout) const
{
    // With a scale of 0.001, 45 s become 45 ms. The floor of 1 ms keeps a tiny scale from making a
    // deadline that has passed before the request starts.
    return std::chrono::milliseconds(
        qMax<qint64>(1, qint64(double(timeout.count()) * 1000.0 * m_environment.timeoutScale)));
}

std::chrono::milliseconds XtreamClient::left(const QDeadlineTimer &deadline)
{
    // An expired deadline has 0 ms left; raised to 1, it still gives each wait a positive time-out
    // that ends almost at once.
    return std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime()));
}

QCoro::Task<QNetworkReply *> XtreamClient::send(QString label, std::chrono::seconds timeout,
                                                QNetworkRequest request, QDeadlineTimer deadline,
                                                std::function<void(QNetworkReply *)> onReply)
{
    // Named values only in the awaited call: GCC 12 destroys some temporaries of a co_await
    // expression twice.
    QNetworkAccessManager &network = *m_network;
    // Only the deadline limits the wait. `timeout` is the nominal value and is used for the
    // message alone.
    const std::chrono::milliseconds wait = left(deadline);
    redirectguard::Followed followed =
        co_await redirectguard::follow(network, request, wait, std::move(onReply));
    if (!followed.refusal.isEmpty())
        throw XtreamException(label + u' ' + followed.refusal);
    if (followed.timedOut)
        throw XtreamException(timeoutMessage(label, timeout, request.url()));
    if (!followed.reply)
        throw XtreamException(networkErrorMessage(label, QStringLiteral("reply lost")));
    // Disposing of the reply is up to the caller, which has to call deleteLater() on every path,
    // as getBytes, getChunks, streamGuide and awaitAnswer do.
    co_return followed.reply;
}

QCoro::Task<XtreamClient::RawBody> XtreamClient::getBytes(QString label, QUrl address,
                                                          std::chrono::seconds timeout,
                                                          std::optional<qint64> maxBytes)
{
    QNetworkRequest request(address);
    for (const auto &[name, value] : headers())
        request.setRawHeader(name, value);
    // Started before the redirects are followed, so the time they take is no longer available for
    // the body.
    const QDeadlineTimer deadline(scaled(timeout));
    // The QPointer turns null if the reply is destroyed while this coroutine is suspended;
    // awaitAnswer tests it for that.
    QPointer<QNetworkReply> reply = co_await send(label, timeout, request, deadline);
    const qint64 limit = maxBytes.value_or(m_environment.maxAnswerBytes);
    auto guard = SizeGuard::watch(reply.data(), limit);
    // What the reply holds counts too (it may be decompressed from fewer bytes on the wire).
    QObject::connect(reply.data(), &QIODevice::readyRead, reply.data(),
                     [source = reply.data(), guard] { guard->check(source->bytesAvailable()); });

    co_await awaitAnswer(reply, label, timeout, address, deadline);
    // awaitAnswer returns only with a finished, living reply. Scheduling the deletion here covers
    // the throwing paths below too. The reply stays usable because nothing after this goes back to
    // the event loop; a co_await added below could lose it.
    reply->deleteLater();
    // The buffer is measured once more, for bytes that came in after the guard's last look.
    const bool tooLarge = guard->exceeded() || reply->bytesAvailable() > limit;
    throwIfFailed(reply.data(), label, address, tooLarge, limit);
    co_return RawBody{readPadded(reply.data()),
                      reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1()};
}

QCoro::Task<XtreamClient::RawChunks> XtreamClient::getChunks(QString label, QUrl address,
                                                             std::chrono::seconds timeout,
                                                             std::optional<qint64> maxBytes)
{
    QNetworkRequest request(address);
    for (const auto &[name, value] : headers())
        request.setRawHeader(name, value);
    const QDeadlineTimer deadline(scaled(timeout));
    // Taken as it arrives, so the body is never copied into one block at the end; the small read
    // buffer keeps each piece small, so no single copy holds up this thread (unbounded, a fast
    // download piles up tens of MB between two events, and copying them took most of a second).
    const std::function<void(QNetworkReply *)> smallBuffer = [](QNetworkReply *step) {
        step->setReadBufferSize(kChunkedReadBuffer);
    };
    QPointer<QNetworkReply> reply = co_await send(label, timeout, request, deadline, smallBuffer);
    const qint64 limit = maxBytes.value_or(m_environment.maxAnswerBytes);
    auto guard = SizeGuard::watch(reply.data(), limit);
    // The list and the counter are shared with the handler, which stays connected to the reply and
    // may outlive this coroutine when awaitAnswer throws.
    auto chunks = std::make_shared<QList<QByteArray>>();
    auto taken = std::make_shared<qint64>(0);
    const QMetaObject::Connection draining =
        QObject::connect(reply.data(), &QIODevice::readyRead, reply.data(),
                         [source = reply.data(), chunks, taken, guard] {
                             // Each readAll() empties the bounded buffer and so lets the download
                             // go on. It also means bytesAvailable() no longer shows the total,
                             // which is why `taken` is kept.
                             chunks->append(source->readAll());
                             *taken += chunks->last().size();
                             guard->check(*taken);
                         });

    // Bytes that arrived during send are not announced again. They are taken before the coroutine
    // suspends, so the handler cannot run first and the pieces stay in order.
    if (reply->bytesAvailable() > 0) {
        chunks->append(reply->readAll());
        *taken += chunks->last().size();
        guard->check(*taken);
    }
    co_await awaitAnswer(reply, label, timeout, address, deadline);
    // From here the rest is taken by hand below, after the checks, and nothing else writes to the
    // shared list when it is moved out.
    QObject::disconnect(draining);
    reply->deleteLater();
    // Counts what was taken plus what is still buffered: with a limit of 1000, 900 taken and 150
    // waiting make 1050 and are refused.
    const bool tooLarge = guard->exceeded() || *taken + reply->bytesAvailable() > limit;
    throwIfFailed(reply.data(), label, address, tooLarge, limit);
    if (reply->bytesAvailable() > 0)
        chunks->append(reply->readAll());
    co_return RawChunks{std::move(*chunks),
                        reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1()};
}

// Works on the reply's thread while `worker` reads the pipe. The worker may be waiting for data,
// so every end of the transfer must close or fail the pipe, and each path awaits the worker before
// it returns or throws.
QCoro::Task<XtreamClient::GuideTransfer>
XtreamClient::streamGuide(QUrl address, QList<QPair<QByteArray, QByteArray>> conditions,
                          std::shared_ptr<XmlTvChunkPipe> pipe, std::shared_ptr<XmlTvLoadStop> stop,
                          QFuture<void> worker)
{
    const QString label = QStringLiteral("xmltv");
    QNetworkRequest request(address);
    for (const auto &[name, value] : headers())
        request.setRawHeader(name, value);
    // Set after the common headers, so a condition of the same name replaces the common value.
    for (const auto &[name, value] : conditions)
        request.setRawHeader(name, value);
    const QDeadlineTimer deadline(scaled(kXmlTvTimeout));
    QPointer<QNetworkReply> reply;
    // C++ forbids co_await inside a catch block, so the exception is kept here and rethrown once
    // the worker has been awaited.
    std::exception_ptr failed;
    try {
        // A small read buffer: while the parser is behind, the reply stops reading the socket.
        const std::function<void(QNetworkReply *)> smallBuffer = [](QNetworkReply *step) {
            step->setReadBufferSize(kChunkedReadBuffer);
        };
        const std::chrono::seconds guideTimeout = kXmlTvTimeout;
        reply = co_await send(label, guideTimeout, request, deadline, smallBuffer);
    } catch (const XtreamException &) {
        failed = std::current_exception();
    }
    if (failed) {
        // The reader waits for the body: it ends before the failure is told.
        pipe->fail();
        co_await worker;
        std::rethrow_exception(failed);
    }
    const qint64 limit = m_environment.maxGuideBytes;
    auto guard = SizeGuard::watch(reply.data(), limit);
    auto taken = std::make_shared<qint64>(0);
    auto timedOut = std::make_shared<bool>(false);
    // The handlers use this raw pointer and have the reply as their context object, so they stop
    // with it. After the worker is awaited, `reply` has to be tested before `source` or `timer` is
    // touched.
    QNetworkReply *source = reply.data();
    const auto isSuccess = [source] {
        const int status = source->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status >= 200 && status <= 299;
    };
    const auto contentType = [source] {
        return source->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1();
    };
    // Moves pieces from the reply to the pipe until one side has enough. When the pipe is full,
    // the rest stays in the reply's bounded buffer, which holds back the socket; the wake callback
    // set below starts this again once there is room.
    const auto feed = [source, pipe, guard, taken] {
        while (source->bytesAvailable() > 0 && pipe->wantsMore()) {
            QByteArray chunk = source->read(kChunkedReadBuffer);
            *taken += chunk.size();
            guard->check(*taken);
            // The piece that crosses the limit is not pushed. The guard's abort ends the reply,
            // and onFinished then fails the pipe.
            if (guard->exceeded())
                return;
            pipe->push(std::move(chunk));
        }
    };
    // A QNetworkReply may only be used on its own thread, so the wake posts feed to that thread's
    // event loop instead of calling it directly.
    pipe->setWake(
        [source, feed] { QMetaObject::invokeMethod(source, feed, Qt::QueuedConnection); });
    const auto onReadyRead = [=] {
        if (!isSuccess()) {
            source->readAll(); // an error page: not the guide
            return;
        }
        // Runs on every readyRead and once more in onFinished, so begin has to accept being called
        // again.
        pipe->begin(contentType());
        feed();
    };
    QObject::connect(source, &QIODevice::readyRead, source, onReadyRead);
    const auto onFinished = [=] {
        // Only a complete 2xx body closes the pipe normally. A 304 also fails it, which ends the
        // worker; the status is judged further down.
        if (source->error() != QNetworkReply::NoError || !isSuccess() || guard->exceeded()) {
            pipe->fail();
            return;
        }
        pipe->begin(contentType());
        // All of it has arrived: what is left is at most one read buffer.
        const QByteArray rest = source->readAll();
        *taken += rest.size();
        guard->check(*taken);
        // Aborting a reply that has already finished does nothing and brings no second finished(),
        // so the pipe must be failed right here.
        if (guard->exceeded()) {
            pipe->fail();
            return;
        }
        // Pushed without asking wantsMore(), because no later signal would bring these bytes
        // again.
        pipe->push(rest);
        pipe->close();
    };
    // Connected before the state is looked at. A reply already finished will not emit the signal
    // again, so its handler is then called directly.
    QObject::connect(source, &QNetworkReply::finished, source, onFinished);
    // What arrived while the redirects were followed is not announced again.
    if (source->isFinished())
        onFinished();
    else if (source->bytesAvailable() > 0)
        onReadyRead();
    // The transfer's time-out; what the reader still does after the last byte is not counted.
    auto *timer = new QTimer(source);
    // The timer is a child of the reply and is destroyed with it.
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, source, [source, timedOut] {
        *timedOut = true;
        source->abort();
    });
    QObject::connect(source, &QNetworkReply::finished, timer, &QTimer::stop);
    if (!source->isFinished())
        timer->start(left(deadline));
    // The callback is registered first and the flag tested second, so a stop requested before this
    // point still aborts the transfer.
    stop->setOnStop([source] { source->abort(); });
    if (stop->stopped())
        source->abort();

    // While this is suspended, the event loop runs the handlers above, and they are what moves the
    // download along.
    co_await worker;

    // Both callbacks hold the raw reply pointer, so they are cleared before the reply is disposed
    // of.
    stop->setOnStop(nullptr);
    pipe->setWake(nullptr); // no more posts to the reply from here on
    pipe->fail();
    if (!reply)
        throw XtreamException(networkErrorMessage(label, QStringLiteral("reply lost")));
    // Noted before the abort below, which would make the reply count as finished. It tells a
    // complete transfer from one the reader cut short.
    const bool finished = reply->isFinished();
    timer->stop();
    // Disconnected before the abort, so the abort does not run onFinished again.
    QObject::disconnect(reply.data(), nullptr, nullptr, nullptr);
    if (!finished)
        reply->abort(); // the reader stopped early: the rest is of no use
    reply->deleteLater();
    // A stop, a time-out and the size guard all end the reply by aborting it, which leaves the
    // same "canceled" error. The stop and the time-out are therefore sorted out first;
    // throwIfFailed would call them network errors.
    if (stop->stopped())
        throw XmlTvAbandoned();
    if (*timedOut)
        throw XtreamException(timeoutMessage(label, kXmlTvTimeout, address));

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.toInt();
    GuideTransfer transfer;
    transfer.status = status;
    transfer.etag = reply->rawHeader("ETag");
    transfer.lastModified = reply->rawHeader("Last-Modified");
    // The reader had what it needed and the abort was made here, so its error is no failure; the
    // status goes back unchecked.
    if (!finished)
        co_return transfer;
    // A 304 counts as an answer only if conditions were sent; to a plain request it is thrown as
    // HTTP 304.
    throwIfFailed(reply.data(), label, address, guard->exceeded(), limit, !conditions.isEmpty());
    co_return transfer;
}

QCoro::Task<> XtreamClient::awaitAnswer(QPointer<QNetworkReply> reply, QString label,
                                        std::chrono::seconds timeout, QUrl address,
                                        QDeadlineTimer deadline) const
{
    // finished() is not emitted twice, so waiting on a reply that has already ended would run into
    // the time-out.
    bool finished = reply && reply->isFinished();
    if (reply && !finished) {
        QNetworkReply *waiting = reply.data();
        const std::chrono::milliseconds wait = left(deadline);
        // The awaited signal gives an empty optional when the time runs out.
        finished = (co_await qCoro(waiting, &QNetworkReply::finished, wait)).has_value();
    }
    // Tested again because the reply may have been destroyed during the wait. A lost reply also
    // ends in the time-out message below.
    if (finished && reply)
        co_return;
    if (reply) {
        reply->abort();
        reply->deleteLater();
    }
    throw XtreamException(timeoutMessage(label, timeout, address));
}

void XtreamClient::throwIfFailed(QNetworkReply *reply, const QString &label, const QUrl &address,
                                 bool tooLarge, qint64 limit, bool notModifiedIsAnswer) const
{
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.toInt();
    // Comes first, because the guard's abort leaves an error on the reply that the next test would
    // tell as a network error.
    throwIfTooLarge(label, address, statusAttribute, tooLarge, limit);
    const bool unfollowedRedirect = status >= 300 && status < 400;
    // Separates broken transfers from bad statuses. A connection dropped in the middle of a 200
    // has a status but a transfer error, so it is a network error. A 404, or a 302 that was not
    // followed, passes on and is told by its status.
    if (!statusAttribute.isValid() || (!isHttpStatusError(reply->error()) && !unfollowedRedirect))
        throw XtreamException(networkErrorMessage(label, reply->errorString()));
    if (status == 304 && notModifiedIsAnswer)
        return;
    if (status < 200 || status > 299)
        throw XtreamException(httpStatusMessage(label, status, address));
}

JsonDocument parseJsonAnswer(const QString &label, QByteArray utf8, const QString &password)
{
    // Kept on the heap, so moving it into the JsonDocument leaves the memory `root` points into
    // where it is.
    auto parser = std::make_unique<simdjson::dom::parser>();
    simdjson::dom::element root;
    const size_t length = size_t(utf8.size());
    // simdjson reads a little past the end of the text.
    if (utf8.capacity() < utf8.size() + qsizetype(simdjson::SIMDJSON_PADDING))
        utf8.reserve(utf8.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    // The `false` stops simdjson from making its own padded copy, which makes the reserve above a
    // precondition of this call.
    auto error = parser->parse(utf8.constData(), length, false).get(root);
    if (error == simdjson::NUMBER_ERROR || error == simdjson::STRING_ERROR) {
        // Perhaps valid JSON the parser refuses as it stands (a number out of range, a lone
        // surrogate): read it again with those values replaced. Rare, so only then is the text
        // scanned and copied. The parsed document holds its own copy of every string.
        if (std::optional<QByteArray> rewritten = rewriteOutOfRangeJson(utf8)) {
            rewritten->reserve(rewritten->size() + qsizetype(simdjson::SIMDJSON_PADDING));
            // Replaces the first error, so text that still fails after the rewriting is refused
            // below. The message quotes the original body, not the rewritten one.
            error =
                parser->parse(rewritten->constData(), size_t(rewritten->size()), false).get(root);
        }
    }
    if (error != simdjson::SUCCESS) {
        // Enough of the body for the 120 characters quoted and every spelling of a password
        // that begins among them.
        const qsizetype quoted = qMin<qsizetype>(utf8.size(), 1024 + 16 * password.size());
        // The excerpt is longer than the quote because the masking comes before the cut: an
        // 8-character password allows up to 1024 + 128 = 1152 bytes.
        throw XtreamException(XtreamClient::invalidJsonMessage(
            label, QString::fromUtf8(utf8.constData(), quoted), password));
    }
    return JsonDocument(std::move(parser), root);
}

QCoro::Task<JsonDocument> XtreamClient::getJson(QString label, QUrl address,
                                                std::chrono::seconds timeout)
{
    RawBody raw = co_await getBytes(label, address, timeout);
    DecodedBody body = decodeBody(std::move(raw.bytes), charsetForContentType(raw.contentType));
    if (!body.valid)
        throw XtreamException(
            invalidJsonMessage(label, QStringLiteral("body is not valid ") + body.charsetName));
    co_return parseJsonAnswer(label, std::move(body.utf8), m_profile.password);
}

QCoro::Task<QString> XtreamClient::getText(QUrl address)
{
    const QString label = QStringLiteral("xmltv");
    // Holds the whole guide in memory, under the guide's own limit instead of the one for ordinary
    // answers.
    RawBody raw = co_await getBytes(label, address, kXmlTvTimeout, m_environment.maxGuideBytes);
    DecodedBody body = decodeBody(std::move(raw.bytes), charsetForContentType(raw.contentType));
    if (!body.valid)
        throw XtreamException(
            networkErrorMessage(label, QStringLiteral("body is not valid ") + body.charsetName));
    co_return QString::fromUtf8(body.utf8);
}

QList<simdjson::dom::object> XtreamClient::asList(simdjson::dom::element answer,
                                                  std::string_view key)
{
    simdjson::dom::array array;
    // Takes a bare array or an object that has the array under `key`. Anything else gives an empty
    // list, not an error, so callers cannot tell it from a provider with no entries.
    if (answer.get(array) != simdjson::SUCCESS) {
        simdjson::dom::object object;
        simdjson::dom::element member;
        if (answer.get(object) != simdjson::SUCCESS ||
            object.at_key(key).get(member) != simdjson::SUCCESS ||
            member.get(array) != simdjson::SUCCESS)
            return {};
    }
    QList<simdjson::dom::object> objects;
    objects.reserve(qsizetype(array.size()));
    // Entries that are not objects are skipped: [{...}, null, 3] gives one. The objects point into
    // the parser's memory, so the JsonDocument must outlive the returned list.
    for (simdjson::dom::element element : array) {
        simdjson::dom::object object;
        if (element.get(object) == simdjson::SUCCESS)
            objects.append(object);
    }
    return objects;
}

namespace {

// Decides which records readList keeps: those with a positive numeric id. Categories have text ids
// and use the specialisation below, which asks only that the id is not empty.
template <typename Record> bool keep(const Record &record)
{
    return record.id > 0;
}
template <> bool keep<XtreamCategory>(const XtreamCategory &category)
{
    return !category.id.isEmpty();
}

} // namespace

template <typename Record>
QList<Record> XtreamClient::readList(simdjson::dom::element answer, std::string_view key)
{
    QList<Record> records;
    simdjson::dom::array array;
    const QList<simdjson::dom::object> objects = asList(answer, key);
    records.reserve(objects.size());
    for (const simdjson::dom::object &object : objects) {
        Record record = Record::fromJson(object);
        if (keep(record))
            records.append(std::move(record));
    }
    return records;
}

// The template's body is in this source file, so code elsewhere can link only to the record types
// instantiated here; a new type read from outside needs its own line.
template QList<XtreamCategory> XtreamClient::readList(simdjson::dom::element, std::string_view);
template QList<LiveChannel> XtreamClient::readList(simdjson::dom::element, std::string_view);
template QList<VodMovie> XtreamClient::readList(simdjson::dom::element, std::string_view);
template QList<SeriesShow> XtreamClient::readList(simdjson::dom::element, std::string_view);

QCoro::Task<QList<XtreamCategory>> XtreamClient::categories(QString action)
{
    // The action also serves as the label in error messages. `answer` has to stay alive until
    // readList is done, as the elements point into it.
    JsonDocument answer = co_await getJson(action, apiUri(action), kCategoryTimeout);
    co_return readList<XtreamCategory>(answer.root(), "categories");
}

template <typename Record>
QCoro::Task<QList<Record>> XtreamClient::streams(QString action, std::string_view key,
                                                 std::chrono::seconds timeout)
{
    // `key` is a view kept across this suspension, so it must refer to text that outlives the
    // task; the callers pass string literals.
    JsonDocument answer = co_await getJson(action, apiUri(action), timeout);
    co_return readList<Record>(answer.root(), key);
}

QCoro::Task<QList<XtreamCategory>> XtreamClient::liveCategories()
{
    return categories(QStringLiteral("get_live_categories"));
}

QCoro::Task<QList<XtreamCategory>> XtreamClient::vodCategories()
{
    return categories(QStringLiteral("get_vod_categories"));
}

QCoro::Task<QList<XtreamCategory>> XtreamClient::seriesCategories()
{
    return categories(QStringLiteral("get_series_categories"));
}

QCoro::Task<QList<LiveChannel>> XtreamClient::liveStreams()
{
    // "streams" matters only when the panel wraps its list, as in {"streams": [...]}; a bare array
    // is read without it.
    return streams<LiveChannel>(QStringLiteral("get_live_streams"), "streams", kLiveStreamsTimeout);
}

QCoro::Task<QList<VodMovie>> XtreamClient::vodStreams()
{
    return streams<VodMovie>(QStringLiteral("get_vod_streams"), "movies", kLongListTimeout);
}

QCoro::Task<QList<SeriesShow>> XtreamClient::seriesStreams()
{
    return streams<SeriesShow>(QStringLiteral("get_series"), "series", kLongListTimeout);
}

QCoro::Task<XtreamAccountInfo> XtreamClient::accountInfo()
{
    const QString action = QStringLiteral("get_account_info");
    JsonDocument answer = co_await getJson(action, apiUri(action), kAccountTimeout);
    // Reads the root as it came, without asList, since the answer is one record and not a list.
    co_return XtreamAccountInfo::fromJson(answer.root());
}
