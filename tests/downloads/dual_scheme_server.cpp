/*
 * Answers HTTP requests on one listening port, in the clear or over TLS, choosing for each
 * connection. The client's first byte is peeked at, then serve() wraps the same descriptor in a
 * QSslSocket that starts encryption only for a TLS client. From there both kinds share one path:
 * bytes are gathered up to the blank line ending the headers, parsed into a Request, recorded in
 * `requests` and passed to the responder, whose Reply is written or dropped. Everything is driven
 * by signals, so an event loop must run in the server's thread.
 */
#include "dual_scheme_server.h"

#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray certificateFile(const QString &name, const char *part)
{
    QFile file(QStringLiteral(VORNI_DOWNLOAD_CERTS_DIR "/%1-%2.pem").arg(name, part));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test certificate %s", qPrintable(file.fileName()));
    return file.readAll();
}

} // namespace

DualSchemeServer::DualSchemeServer(const QString &certificateName, Responder responder)
    : m_responder(std::move(responder))
{
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setLocalCertificate(QSslCertificate(certificateFile(certificateName, "cert")));
    m_tls.setPrivateKey(QSslKey(certificateFile(certificateName, "key"), QSsl::Rsa));
    m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
}

void DualSchemeServer::incomingConnection(qintptr descriptor)
{
    // Wait for the first byte without taking it, then hand the socket over.
    auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, descriptor] {
        // The peeked byte stays in the kernel's buffer, so an enabled notifier would fire again
        // for it. Deletion is deferred because this code runs inside the notifier's own signal.
        notifier->setEnabled(false);
        notifier->deleteLater();
        char first = 0;
        // Zero means the client closed before sending anything, a negative value an error. No
        // socket object owns the descriptor yet, so it is closed by hand.
        if (::recv(int(descriptor), &first, 1, MSG_PEEK) <= 0) {
            ::close(int(descriptor));
            return;
        }
        serve(descriptor, first == 0x16);
    });
}

void DualSchemeServer::serve(qintptr descriptor, bool tls)
{
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    auto input = std::make_shared<QByteArray>();
    connect(socket, &QIODevice::readyRead, socket, [this, socket, input, tls] {
        *input += socket->readAll();
        const qsizetype end = input->indexOf("\r\n\r\n");
        // Headers may arrive in several pieces; `input` keeps them between calls until the blank
        // line is there.
        if (end < 0)
            return;
        // Splitting at the line feed leaves a carriage return that trimmed() removes: "GET /a
        // HTTP/1.1" yields method "GET" and path "/a". value() gives an empty array for a missing
        // part.
        const QList<QByteArray> lines = input->left(end).split('\n');
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        Request request;
        request.scheme = tls ? "https" : "http";
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Only the first colon separates, so "Host: a:80" becomes "Host" and "a:80". Lines
            // without a name before the colon are skipped.
            if (colon > 0)
                request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        input->clear();
        // Recorded before the responder runs, so dropped requests are listed too.
        requests.append(request);
        const Reply reply = m_responder(request);
        if (reply.drop) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) +
                          " X\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                          "\r\nConnection: close\r\n";
        for (const auto &[name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        socket->write(head + "\r\n" + reply.body);
        // Pending output is still sent before the socket closes, and `disconnected` then deletes
        // it.
        socket->disconnectFromHost();
    });
    if (tls) {
        socket->setSslConfiguration(m_tls);
        socket->startServerEncryption();
    }
}

QByteArray DualSchemeServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void trustCertificate(const QString &certificateName)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates({QSslCertificate(certificateFile(certificateName, "cert"))});
    QSslConfiguration::setDefaultConfiguration(configuration);
}
