#pragma once

#include <QHostAddress>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Which redirects a provider may send us along, and the following of them. Providers redirect
// media and answers to load balancers and CDNs, so other public hosts are fine; what is refused
// is a step down in safety: https to plain http (the address holds the password), a public
// origin pointing us at the user's own machine or network, or a scheme that is not HTTP.
namespace redirectguard {

inline constexpr int kMaxRedirects = 10;

// Loopback, private, link-local, unique-local and unspecified addresses (IPv4-mapped too).
bool isNonPublic(const QHostAddress &address);

// The refusal texts, naming hosts only (never a path or a query, which hold the credentials).
QString httpsToHttpText(const QUrl &from, const QUrl &to);
QString nonPublicText(const QUrl &from, const QUrl &to);
QString unknownHostText(const QUrl &from, const QUrl &to);
QString otherSchemeText(const QUrl &from, const QUrl &to);
QString tooManyText(const QUrl &address);

// The statuses of a redirect to follow: 301, 302, 303, 307, 308.
bool isRedirectStatus(int status);
// Whether the answer is a redirect to follow: one of those statuses, with a Location.
bool isRedirect(const QNetworkReply *reply);

// The rule for one step: empty when `to` may be followed from `from`. An address that carries no
// secret (a poster's) may step down from https to http.
enum class Carries { Credentials, NoSecret };
QCoro::Task<QString> check(QUrl from, QUrl to, Carries carries = Carries::Credentials);

struct Followed {
    // The answer that is not a redirect, its headers in and its body perhaps still arriving;
    // the caller owns it. None when a redirect was refused, the time ran out or the network
    // stack went away.
    QNetworkReply *reply = nullptr;
    QString refusal;
    bool timedOut = false;
};

// Sends a GET of `request` and follows its redirects by hand: each step is a new request with the
// same headers, judged by check() first. (Qt's own following sends some steps of a chain twice
// and ends a chain of two with a bogus answer.) `onReply` sees each step's reply as soon as it
// exists, before any of its data has been read.
QCoro::Task<Followed> follow(QNetworkAccessManager &network, QNetworkRequest request,
                             std::chrono::milliseconds timeout,
                             std::function<void(QNetworkReply *)> onReply = {});

} // namespace redirectguard
