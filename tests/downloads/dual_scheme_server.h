#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>

// A loopback server that answers plain HTTP and HTTPS on the same port, as a provider reached
// under both schemes at one address. It looks at the first byte a client sends: a TLS
// handshake is answered over TLS with the given certificate, anything else in the clear.
class DualSchemeServer : public QTcpServer {
    Q_OBJECT
public:
    struct Request {
        QByteArray scheme; // "http" or "https"
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray header(const QByteArray &name) const; // case-insensitive, first match
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Close the connection without any answer.
        bool drop = false;
    };
    using Responder = std::function<Reply(const Request &)>;

    // `certificateName` names a pair of files in the certificates folder ("trusted").
    DualSchemeServer(const QString &certificateName, Responder responder);

    QList<Request> requests;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(qintptr descriptor, bool tls);

    QSslConfiguration m_tls;
    Responder m_responder;
};

// Makes the certificate of the given pair one the client trusts, for this process.
void trustCertificate(const QString &certificateName);
