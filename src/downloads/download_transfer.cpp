/*
 * Fetches one address into a ".part" file beside the target and renames it over the target once
 * the body is complete. send() issues a GET for the current hop; onMetaData() judges the answer
 * and either goes on to the next hop, fails, or opens the file that drain() then fills. The
 * reply's signals, the timers and outside calls all meet in m_finished: whichever ends the
 * transfer first sets it, and later arrivals return early. Both endings, complete() and fail(),
 * pass through finish(), which posts the finished signal.
 */
#include "download_transfer.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <filesystem>
#include <system_error>

#include "download_texts.h"
#include "password_mask.h"
#include "redirect_guard.h"
#include "trace.h"

DownloadTransfer::DownloadTransfer(QString address, QString targetPath,
                                   QList<QPair<QByteArray, QByteArray>> headers, Options options,
                                   QObject *parent)
    : QObject(parent), m_address(std::move(address)), m_targetPath(std::move(targetPath)),
      m_headers(std::move(headers)), m_options(std::move(options))
{
    m_url = QUrl(m_address);
    m_maskedUrl = masked(m_address);
    m_connectTimer.setSingleShot(true);
    m_stallTimer.setSingleShot(true);
    m_progressTimer.setSingleShot(true);
    // The host of the hop under way: after a redirect, that is the one that did not answer.
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        fail(downloadtexts::connectTimeout(m_options.connectTimeoutSeconds, m_url.host()),
             FailureKind::noAnswer);
    });
    // The same silence counts differently by stage. Before an accepted answer it is noAnswer,
    // which lets downloadMovie() try its next address; once m_responded is set it is final and
    // ends the tries.
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        fail(downloadtexts::stalled(m_options.stallTimeoutSeconds, m_url.host()),
             m_responded ? FailureKind::final : FailureKind::noAnswer);
    });
    connect(&m_progressTimer, &QTimer::timeout, this, &DownloadTransfer::tellProgress);
}

DownloadTransfer::~DownloadTransfer()
{
    // Destroyed while running (the shell went away): nothing of it stays on disk.
    if (!m_finished)
        fail(downloadtexts::interrupted(), FailureKind::final);
}

QString DownloadTransfer::partialPath(const QString &targetPath)
{
    return targetPath + QStringLiteral(".part");
}

QString DownloadTransfer::masked(const QString &text) const
{
    return maskPassword(text, m_options.password);
}

void DownloadTransfer::start()
{
    m_network = m_options.networkFactory ? m_options.networkFactory()
                                         : std::make_unique<QNetworkAccessManager>();
    send();
}

void DownloadTransfer::send()
{
    QNetworkRequest request{m_url};
    for (const auto &[name, value] : std::as_const(m_headers))
        request.setRawHeader(name, value);
    // Each hop is judged here before it is sent; the stack would follow without asking.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    traceTv(downloadtexts::traceHttpStart(m_maskedUrl));
    m_responded = false;
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(m_options.readBufferSize);
    // Hands over from the connect timer to the stall timer, so a server that takes the request and
    // then says nothing is still cut off.
    connect(m_reply, &QNetworkReply::requestSent, this, [this] {
        m_connectTimer.stop();
        m_stallTimer.start(m_options.stallTimeout);
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &DownloadTransfer::onMetaData);
    connect(m_reply, &QIODevice::readyRead, this, &DownloadTransfer::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadTransfer::onReplyFinished);
    m_connectTimer.start(m_options.connectTimeout);
}

void DownloadTransfer::abort(const QString &error)
{
    fail(error, FailureKind::final);
}

void DownloadTransfer::dropReply()
{
    if (!m_reply)
        return;
    // Disconnected first, so the finished signal that the later abort() causes cannot come back
    // into this object.
    disconnect(m_reply, nullptr, this, nullptr);
    // Not from inside the reply's own signal (the network stack would report twice).
    QTimer::singleShot(0, m_reply, [reply = m_reply] {
        reply->abort();
        reply->deleteLater();
    });
    // Cleared at once, although the reply lives a little longer: onReplyFinished() and drain()
    // read a null m_reply as "this reply was let go".
    m_reply = nullptr;
}

void DownloadTransfer::followRedirect(int status, const QByteArray &location)
{
    // Started when the request was sent; left running, it could end the transfer as stalled while
    // the next hop is being judged.
    m_stallTimer.stop();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    traceTv(downloadtexts::traceHttpResponse(m_maskedUrl, status,
                                             length.isValid() ? length.toLongLong() : -1));
    // The redirect's own body is not wanted.
    dropReply();
    const QUrl from = m_url;
    // A relative Location keeps the scheme and host of the hop before: "/b/film.mkv" changes only
    // the path. An absolute one replaces them.
    const QUrl to = from.resolved(QUrl::fromEncoded(location.trimmed()));
    // Counted before comparing and never reset, so exactly kMaxRedirects redirects are followed
    // and the next one fails.
    if (++m_redirects > redirectguard::kMaxRedirects) {
        fail(redirectguard::tooManyText(from), FailureKind::final);
        return;
    }
    // The wait for the next hop's connection includes the judging (names to resolve).
    m_connectTimer.start(m_options.connectTimeout);
    // The check answers later, and a time-out or abort() may have ended the transfer by then;
    // without the m_finished test a new request would start for a dead transfer. An empty refusal
    // means the hop is allowed.
    QCoro::connect(redirectguard::check(from, to), this, [this, to](const QString &refusal) {
        if (m_finished)
            return;
        if (!refusal.isEmpty()) {
            fail(refusal, FailureKind::final);
            return;
        }
        m_url = to;
        m_maskedUrl = masked(to.toString(QUrl::RemovePassword));
        send();
    });
}

void DownloadTransfer::onMetaData()
{
    // Called by the signal and also by onReadyRead() and onReplyFinished(), so m_responded makes
    // sure an answer is judged, and the file truncated, only once.
    if (m_finished || m_responded || !m_reply)
        return;
    const QVariant statusAttribute = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        return;
    const int status = statusAttribute.toInt();
    m_connectTimer.stop();
    // A redirect status without a Location is not followed: a bare 302 falls through to the range
    // test below and fails as final.
    if (redirectguard::isRedirectStatus(status) && m_reply->hasRawHeader("Location")) {
        followRedirect(status, m_reply->rawHeader("Location"));
        return;
    }
    m_responded = true;
    m_stallTimer.start(m_options.stallTimeout);
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    m_expected = length.isValid() ? length.toLongLong() : -1;
    traceTv(downloadtexts::traceHttpResponse(m_maskedUrl, status, m_expected));
    if (status < 200 || status > 299) {
        fail(downloadtexts::httpStatus(status, m_maskedUrl),
             status == 404 ? FailureKind::notFound : FailureKind::final);
        return;
    }
    // Providers answer a refused or expired address with a web page and status 200; kept under
    // the movie's name it would look like a finished download that never plays.
    const QByteArray mime = m_reply->header(QNetworkRequest::ContentTypeHeader)
                                .toByteArray()
                                .split(';')
                                .value(0)
                                .trimmed()
                                .toLower();
    // Parameters and case are gone by now: "Text/HTML; charset=utf-8" compares as "text/html". A
    // response with no content type passes.
    if (mime == "text/html" || mime == "application/xhtml+xml") {
        fail(downloadtexts::webPageInstead(m_maskedUrl), FailureKind::final);
        return;
    }
    m_file.setFileName(partialPath(m_targetPath));
    // Unbuffered: each piece goes to the file at once, and a full disk fails that write.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        fail(downloadtexts::writeFailed(m_file.errorString()), FailureKind::final);
}

void DownloadTransfer::onReadyRead()
{
    if (m_finished)
        return;
    // The body must not be drained before the status is judged and the file is open. After a
    // redirect m_responded stays false, and the test below leaves.
    if (!m_responded)
        onMetaData();
    if (m_finished || !m_responded)
        return;
    // Restarted for each arrival, so it limits silence and not the length of the whole download.
    m_stallTimer.start(m_options.stallTimeout);
    drain();
    if (m_finished)
        return;
    // With an interval of 100 ms, a piece arriving 30 ms after the last report sets the timer to
    // 70 ms; further pieces in that time leave it alone. The first piece is reported at once.
    const qint64 interval = m_options.progressInterval.count();
    if (!m_sinceProgress.isValid() || m_sinceProgress.elapsed() >= interval)
        tellProgress();
    else if (!m_progressTimer.isActive())
        m_progressTimer.start(int(interval - m_sinceProgress.elapsed()));
}

void DownloadTransfer::drain()
{
    // One buffer for the whole transfer: fresh memory for every piece costs more than the copy.
    if (m_buffer.isEmpty())
        m_buffer.resize(qsizetype(qMax<qint64>(m_options.readBufferSize, 64 * 1024)));
    while (!m_finished && m_reply && m_reply->bytesAvailable() > 0) {
        const qint64 read = m_reply->read(m_buffer.data(), m_buffer.size());
        if (read <= 0)
            break;
        // A write cut short (the disk filled up) says why only when the rest is tried.
        for (qint64 written = 0; written < read;) {
            const qint64 step = m_file.write(m_buffer.constData() + written, read - written);
            if (step <= 0) {
                fail(downloadtexts::writeFailed(m_file.errorString()), FailureKind::final);
                return;
            }
            written += step;
        }
        // Counted only when the whole piece is in the file, since onReplyFinished() compares this
        // sum with the declared length.
        m_received += read;
    }
}

void DownloadTransfer::tellProgress()
{
    m_progressTimer.stop();
    m_sinceProgress.start();
    emit progressed(currentProgress());
}

double DownloadTransfer::currentProgress() const
{
    // Covers both an unknown length (-1) and a declared 0, which would divide by zero. Otherwise
    // 250 of 1000 bytes gives 0.25.
    if (m_expected <= 0)
        return -1.0;
    return qMin(1.0, double(m_received) / double(m_expected));
}

void DownloadTransfer::onReplyFinished()
{
    if (m_finished || !m_reply)
        return;
    if (!m_responded)
        onMetaData();
    // (A redirect has let this reply go.)
    if (m_finished || !m_reply)
        return;
    // Bad statuses have already failed in onMetaData(), so what arrives here is a body broken off
    // midway (final) or a reply that never brought a status (noAnswer).
    if (m_reply->error() != QNetworkReply::NoError || !m_responded) {
        fail(masked(m_reply->errorString()),
             m_responded ? FailureKind::final : FailureKind::noAnswer);
        return;
    }
    // The reply can finish with bytes still in its buffer; they have to be written before the
    // lengths are compared.
    drain();
    if (m_finished)
        return;
    // 600 bytes received of 1000 declared fails here, and so does a surplus. With no declared
    // length (-1) the end of the reply is taken as the end of the body.
    if (m_expected >= 0 && m_received != m_expected) {
        fail(downloadtexts::incomplete(m_received, m_expected), FailureKind::final);
        return;
    }
    traceTv(downloadtexts::traceStreamComplete(m_maskedUrl, m_received));
    complete();
}

void DownloadTransfer::complete()
{
    m_connectTimer.stop();
    m_stallTimer.stop();
    if (m_reply)
        m_reply->deleteLater();
    m_file.close();
    // Checked before the rename, so a failed close leaves the earlier target untouched.
    if (m_file.error() != QFileDevice::NoError) {
        fail(downloadtexts::writeFailed(m_file.errorString()), FailureKind::final);
        return;
    }
    // Replaces an earlier file of the same name in one step.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(m_file.fileName()).toStdString(),
                            QFile::encodeName(m_targetPath).toStdString(), error);
    if (error) {
        fail(downloadtexts::writeFailed(QString::fromStdString(error.message())),
             FailureKind::final);
        return;
    }
    // Set only after the rename: fail() returns at once when m_finished is set, so setting it
    // earlier would lose a close or rename error and leave the partial file behind.
    m_finished = true;
    // The last state is always told exactly.
    tellProgress();
    finish();
}

void DownloadTransfer::fail(const QString &error, FailureKind kind)
{
    if (m_finished)
        return;
    // Set before the clean-up, so the first error is the one kept and a later call changes
    // nothing.
    m_finished = true;
    m_error = error;
    m_failureKind = kind;
    m_connectTimer.stop();
    m_stallTimer.stop();
    m_progressTimer.stop();
    dropReply();
    // The name is set just before the file is opened, so an empty one means no partial file was
    // begun.
    if (!m_file.fileName().isEmpty()) {
        m_file.close();
        m_file.remove();
    }
    finish();
}

void DownloadTransfer::finish()
{
    // Posted to this object: a receiver runs after the current call has unwound. When the
    // destructor led here, the posted call is discarded with the object and finished is not
    // emitted.
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
}
