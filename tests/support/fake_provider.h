#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QTcpServer;
class FakeConnection;

// One scripted answer. The framing headers (Content-Length, Transfer-Encoding, Connection) are
// always written by the server from the body and the flags below; any given in `headers` are
// left out so a script cannot contradict itself by accident. A "Connection: close" among them
// still makes the server announce it and close after the answer.
struct FakeResponse {
    int status = 200;
    QByteArray reason;                            // default: standard reason phrase
    QList<QPair<QByteArray, QByteArray>> headers; // sent in this order (Content-Type etc.)
    QByteArray body;
    int delayMs = 0;             // wait before sending anything
    bool chunked = false;        // Transfer-Encoding: chunked, no Content-Length
    qint64 stallAfterBytes = -1; // send only this many body bytes, then keep the connection open
                                 // silently (a chunked body never gets its last chunk)
    bool dropConnection = false; // close the socket without any answer (after delayMs)
    qint64 dropAfterBytes = -1;  // send headers (with the full Content-Length) + this many body
                                 // bytes, then close; wins over stallAfterBytes
    qint64 bytesPerSecond = 0;   // pace the body at this rate (0: as fast as the socket takes it)
    // Serve this file as the body instead of `body`, streamed rather than loaded whole. A Range
    // of bytes=a-b, a- or -n gives 206 with Content-Range, or 416 when out of range.
    QString filePath;
};
Q_DECLARE_METATYPE(FakeResponse)

struct RecordedRequest {
    QByteArray method;
    QString path;                                    // decoded path, e.g. "/player_api.php"
    QByteArray rawQuery;                             // exactly as sent, without '?'
    QList<QPair<QString, QString>> query;            // form-decoded ('+' → blank, %XX), in order
    QList<QPair<QByteArray, QByteArray>> headers;    // in the order received, names as sent
    QByteArray header(const QByteArray &name) const; // case-insensitive lookup, first match
    QString queryValue(const QString &key) const;    // first match, empty when absent
};
Q_DECLARE_METATYPE(RecordedRequest)

// A scriptable HTTP/1.1 server on loopback that stands in for a provider in tests. It lives on
// the thread that made it and is driven by that thread's event loop.
class FakeProvider : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<std::optional<FakeResponse>(const RecordedRequest &)>;

    explicit FakeProvider(QObject *parent = nullptr);
    ~FakeProvider() override;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>" ("http://[::1]:<port>" on IPv6)

    // Routing, most specific first: a handler (if set and it returns a response) wins; then a
    // player_api.php "action" route; then an exact path route; otherwise 404 "not found".
    void setResponse(const QString &path, const FakeResponse &response);
    // Answers /player_api.php?...&action=X.
    void setAction(const QString &action, const FakeResponse &response);
    void setHandler(Handler handler);
    // A strict provider: requests that lack any of these header values get 403 (names compared
    // case-insensitively, values exactly). Checked before any route.
    void setRequiredHeaders(const QList<QPair<QByteArray, QByteArray>> &headers);

    QList<RecordedRequest> requests() const;
    void clearRequests();
    // Client connections currently open; lets a test see that its client hangs up.
    int connectionCount() const;

    // Content-Type: application/json.
    static FakeResponse json(const QByteArray &body, int status = 200);
    static FakeResponse file(const QString &path, const QByteArray &contentType);

signals:
    // Emitted once a request is read in full, before it is routed.
    void requestReceived(const RecordedRequest &request);

private:
    friend class FakeConnection;
    FakeResponse respond(const RecordedRequest &request);
    void connectionClosed(FakeConnection *connection);

    QTcpServer *m_server = nullptr;
    QList<FakeConnection *> m_connections;
    QHash<QString, FakeResponse> m_paths;
    QHash<QString, FakeResponse> m_actions;
    Handler m_handler;
    QList<QPair<QByteArray, QByteArray>> m_requiredHeaders;
    QList<RecordedRequest> m_requests;
};
