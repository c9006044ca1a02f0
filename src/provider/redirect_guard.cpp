/*
 * Sends a GET and walks its redirects one request at a time. follow() waits only until a reply's
 * headers are in, hands back the first answer that is not a redirect, and otherwise passes the old
 * and new address to check(). That resolves both hosts and returns a refusal text, or an empty
 * string to go on. A single deadline is shared by the steps, and pointers that may die during a
 * wait are tested again after it.
 */
#include "redirect_guard.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <QCoroSignal>

#include <algorithm>
#include <memory>

namespace redirectguard {
namespace {

bool inSubnet(const QHostAddress &address, const char *subnet)
{
    return address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet)));
}

bool isHttp(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// Fires once when its reply's status line and headers are in, or when it ended.
class Waiter : public QObject {
    Q_OBJECT
public:
    // Both signals lead to one test, because a request that fails before any headers arrive only
    // reports that it finished. Using this object as the connection context ends the connections
    // when the waiter is destroyed.
    explicit Waiter(QNetworkReply *reply)
    {
        const auto answered = [this, reply] {
            if (!m_done && (reply->isFinished() ||
                            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())) {
                m_done = true;
                emit ready();
            }
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, answered);
        connect(reply, &QNetworkReply::finished, this, answered);
    }
    // Tells an answer from a timeout, since a wait with a time limit resumes in either case.
    bool done() const { return m_done; }
signals:
    void ready();

private:
    bool m_done = false;
};

// Context object for a host lookup. It lives in the coroutine's frame, so if that is destroyed the
// callback no longer runs and cannot write to locals that are gone.
class LookupWaiter : public QObject {
    Q_OBJECT
signals:
    void answered();
};

// The host's addresses: the literal itself, or what the name resolves to (none when unknown).
QCoro::Task<QList<QHostAddress>> resolve(QString host)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        co_return QList<QHostAddress>{literal};
    auto waiter = std::make_unique<LookupWaiter>();
    QList<QHostAddress> found;
    bool answered = false;
    QHostInfo::lookupHost(host, waiter.get(), [&](const QHostInfo &info) {
        if (info.error() == QHostInfo::NoError)
            found = info.addresses();
        answered = true;
        emit waiter->answered();
    });
    // If the callback has already run, its signal has passed and waiting for it would never end.
    if (!answered)
        co_await qCoro(waiter.get(), &LookupWaiter::answered);
    co_return found;
}

// One non-public address among several is enough. An empty list gives false, so check() has to
// deal with an unresolved target itself.
bool anyNonPublic(const QList<QHostAddress> &addresses)
{
    return std::any_of(addresses.begin(), addresses.end(), isNonPublic);
}

} // namespace

bool isNonPublic(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    const QHostAddress plain = mapped ? QHostAddress(v4) : address;
    // A null address counts as non-public, so an address that could not be read is never taken for
    // a public one.
    if (plain.isNull() || plain.isLoopback() || plain.isLinkLocal() ||
        plain.isUniqueLocalUnicast() || plain.isSiteLocal() || plain.isBroadcast() ||
        plain.isMulticast())
        return true;
    if (plain == QHostAddress::AnyIPv4 || plain == QHostAddress::AnyIPv6)
        return true;
    static const char *const kPrivate[] = {"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10",
                                           "172.16.0.0/12", "192.168.0.0/16"};
    return std::any_of(std::begin(kPrivate), std::end(kPrivate),
                       [&](const char *subnet) { return inSubnet(plain, subnet); });
}

QString httpsToHttpText(const QUrl &from, const QUrl &to)
{
    return QStringLiteral("Reindirizzamento rifiutato: da https a http non cifrato (%1 → %2)")
        .arg(from.host(), to.host());
}

QString nonPublicText(const QUrl &from, const QUrl &to)
{
    return QStringLiteral("Reindirizzamento rifiutato: %1 rimanda a un indirizzo privato o "
                          "locale (%2)")
        .arg(from.host(), to.host());
}

QString unknownHostText(const QUrl &from, const QUrl &to)
{
    return QStringLiteral("Reindirizzamento rifiutato: %1 rimanda a un host sconosciuto (%2)")
        .arg(from.host(), to.host());
}

QString otherSchemeText(const QUrl &from, const QUrl &to)
{
    return QStringLiteral("Reindirizzamento rifiutato: %1 rimanda a un indirizzo non HTTP (%2:)")
        .arg(from.host(), to.scheme());
}

QString tooManyText(const QUrl &address)
{
    return QStringLiteral("Troppi reindirizzamenti (oltre %1): %2")
        .arg(kMaxRedirects)
        .arg(address.host());
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isRedirect(const QNetworkReply *reply)
{
    // Without a status the attribute converts to 0, which is no redirect. A 302 that names no
    // target is not one either, so follow() returns it as the final answer.
    return isRedirectStatus(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) &&
           !reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().isEmpty();
}

// The addresses are taken by value because the coroutine still uses them after its waits, when a
// caller's own objects may be gone.
QCoro::Task<QString> check(QUrl from, QUrl to, Carries carries)
{
    if (!isHttp(to))
        co_return otherSchemeText(from, to);
    const bool fromTls = from.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    const bool toTls = to.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    // Needs no lookup, so it comes before them and holds for private origins too. A step from http
    // to https passes.
    if (fromTls && !toTls && carries == Carries::Credentials)
        co_return httpsToHttpText(from, to);
    // A provider on the user's own network may send us anywhere on it. An origin that cannot be
    // resolved here (reached through a proxy) counts as public.
    // Named values only in the awaited calls: GCC 12 destroys some temporaries of a co_await
    // expression twice.
    const QString fromHost = from.host();
    const QString toHost = to.host();
    const QList<QHostAddress> origin = co_await resolve(fromHost);
    // Returns before the target is looked up, so a private origin may also name a host that does
    // not resolve here.
    if (anyNonPublic(origin))
        co_return QString();
    const QList<QHostAddress> target = co_await resolve(toHost);
    if (target.isEmpty())
        co_return unknownHostText(from, to);
    if (anyNonPublic(target))
        co_return nonPublicText(from, to);
    co_return QString();
}

QCoro::Task<Followed> follow(QNetworkAccessManager &network, QNetworkRequest request,
                             std::chrono::milliseconds timeout,
                             std::function<void(QNetworkReply *)> onReply)
{
    // Started once, outside the loop: with 10 seconds allowed and 4 spent on the first step, the
    // second waits at most the remaining 6.
    const QDeadlineTimer deadline(timeout);
    QPointer<QNetworkAccessManager> alive(&network);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (int step = 0;; ++step) {
        QPointer<QNetworkReply> reply = network.get(request);
        if (onReply)
            onReply(reply.data());
        auto waiter = std::make_unique<Waiter>(reply.data());
        if (!waiter->done()) {
            // An expired deadline has 0 left; the wait is still given 1 ms.
            const auto left = std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime()));
            Waiter *waiting = waiter.get();
            co_await qCoro(waiting, &Waiter::ready, left);
        }
        // The reply can be deleted during the wait, for instance along with its network manager.
        // The result then has no reply, no refusal and no timeout.
        if (!reply)
            co_return Followed{};
        if (!waiter->done()) {
            reply->abort();
            reply->deleteLater();
            co_return Followed{nullptr, QString(), true};
        }
        if (!isRedirect(reply.data()))
            co_return Followed{reply.data(), QString(), false};

        // Both addresses are copied out before the reply is given up. A relative target is
        // completed from the current one: "/b" keeps the scheme, host and port.
        const QUrl from = request.url();
        const QUrl to =
            from.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        // A redirect's own body is of no use; a finished one leaves its connection for reuse.
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
        QString refused;
        // step counts the redirects already followed, so steps 0 to 9 are checked and an eleventh
        // redirect is refused. check() runs with its default, Credentials, so a step from https to
        // http ends the chain.
        if (step >= kMaxRedirects)
            refused = tooManyText(from);
        else
            refused = co_await check(from, to);
        if (!refused.isEmpty())
            co_return Followed{nullptr, refused, false};
        // check() may have waited on lookups, so the manager and the deadline are tested again
        // before the next request.
        if (!alive)
            co_return Followed{};
        if (deadline.hasExpired())
            co_return Followed{nullptr, QString(), true};
        request.setUrl(to);
    }
}

} // namespace redirectguard

#include "redirect_guard.moc"
