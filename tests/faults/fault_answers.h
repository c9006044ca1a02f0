#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

#include "fake_provider.h"

// The ways a provider's answer goes wrong, each as the loopback provider sends it, and the
// client's message for it.
namespace faults {

enum class Fault { Stall, Drop, HtmlPage, RateLimited, ServerError, WrongCharset };

struct FaultKind {
    const char *name;
    Fault fault;
};

inline constexpr FaultKind kAll[] = {
    {"stalled answer", Fault::Stall},
    {"connection dropped mid-body", Fault::Drop},
    {"HTML page with status 200", Fault::HtmlPage},
    {"429", Fault::RateLimited},
    {"503", Fault::ServerError},
    {"body in an undeclared charset", Fault::WrongCharset},
};

// A front end's error page that echoes the request, password and all. Longer than the 120
// characters an invalid-JSON message quotes.
inline const QString kPageHead = QStringLiteral(
    "<!DOCTYPE html><html><head><title>Servizio non disponibile</title></head><body><p>"
    "/player_api.php?username=mario&password=");
inline const QString kPageTail =
    QStringLiteral(" rifiutata. Riprovare più tardi, grazie.</p></body></html>");

inline QByteArray htmlPage(const QString &password)
{
    return (kPageHead + password + kPageTail).toUtf8();
}

// What the client quotes of that page: the password masked, then cut to 120 characters.
inline QString quotedPage()
{
    return (kPageHead + QStringLiteral("***") + kPageTail).left(120);
}

// Qt's text for a body cut short by the server closing the connection.
inline const QString kDroppedText = QStringLiteral("Connection closed");

// `healthy` gone wrong. The healthy body must hold a character outside ASCII, so that its
// Latin-1 spelling is not UTF-8, and be longer than 16 bytes.
inline FakeResponse faulty(Fault fault, const FakeResponse &healthy, const QString &password)
{
    FakeResponse answer = healthy;
    switch (fault) {
    case Fault::Stall:
        // Headers and the start of the body, then silence with the connection open.
        answer.stallAfterBytes = 16;
        break;
    case Fault::Drop:
        answer.dropAfterBytes = healthy.body.size() / 2;
        break;
    case Fault::HtmlPage:
        answer.status = 200;
        answer.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        answer.body = htmlPage(password);
        break;
    case Fault::RateLimited:
        answer.status = 429;
        answer.headers = {{"Content-Type", "text/plain"}, {"Retry-After", "30"}};
        answer.body = "Too Many Requests";
        break;
    case Fault::ServerError:
        answer.status = 503;
        answer.headers = {{"Content-Type", "text/html"}};
        answer.body = htmlPage(password);
        break;
    case Fault::WrongCharset:
        answer.headers = {{"Content-Type", "application/json; charset=utf-8"}};
        answer.body = QString::fromUtf8(healthy.body).toLatin1();
        break;
    }
    return answer;
}

// The client's message for the fault on a request with this label, nominal time-out and path.
inline QString message(Fault fault, const QString &label, std::chrono::seconds timeout,
                       const QString &path)
{
    switch (fault) {
    case Fault::Stall:
        return QStringLiteral("%1 timed out after %2s: 127.0.0.1").arg(label).arg(timeout.count());
    case Fault::Drop:
        return label + QStringLiteral(" network error: ") + kDroppedText;
    case Fault::HtmlPage:
        return label + QStringLiteral(" invalid JSON: ") + quotedPage();
    case Fault::RateLimited:
        return label + QStringLiteral(" HTTP 429: 127.0.0.1") + path;
    case Fault::ServerError:
        return label + QStringLiteral(" HTTP 503: 127.0.0.1") + path;
    case Fault::WrongCharset:
        return label + QStringLiteral(" invalid JSON: body is not valid UTF-8");
    }
    return {};
}

} // namespace faults

Q_DECLARE_METATYPE(faults::Fault)
