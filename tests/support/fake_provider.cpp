/*
 * Runs a small HTTP/1.x server inside a test and answers from canned responses. Each accepted
 * socket gets a FakeConnection, which buffers input, cuts out one request at a time, has the
 * provider record it and choose the answer, then streams that answer back. The next request is not
 * read until the current answer has finished, so pipelined requests are answered in order.
 * Everything runs from signals and timers on the event loop, so a test must keep that loop
 * turning. Answers can be delayed, slowed, stalled or cut off to imitate bad links.
 */
#include "fake_provider.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// Body bytes handed to the socket per step, and how much may wait in its buffer before the
// server goes back to the event loop; keeps big files from hogging the loop or the memory.
constexpr qint64 kPieceSize = 64 * 1024;
// Checked before a piece is added, so the buffer can exceed this by one piece and its chunk
// framing.
constexpr qint64 kHighWater = 512 * 1024;
// A request head larger than this is treated as garbage rather than buffered forever.
constexpr qsizetype kMaxHeadSize = 64 * 1024;

QByteArray standardReason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Unknown";
    }
}

// Informational answers, 204 and 304 end at the blank line after the headers. For them no length
// or chunked header is written and no body bytes follow.
bool statusHasBody(int status)
{
    return status >= 200 && status != 204 && status != 304;
}

// The plus signs must be turned into spaces before percent-decoding, or an encoded plus would be
// lost too: "a%2Bb+c" becomes "a+b c".
QString formDecode(QByteArray part)
{
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

// Order and repeated keys are kept. Only the first "=" splits, so "a=1=2" gives "a" and "1=2";
// "flag" gets an empty value, and the empty piece in "a=1&&b=2" is skipped.
QList<QPair<QString, QString>> decodeQuery(const QByteArray &rawQuery)
{
    QList<QPair<QString, QString>> items;
    for (const QByteArray &piece : rawQuery.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0)
            items.append({formDecode(piece), QString()});
        else
            items.append({formDecode(piece.left(eq)), formDecode(piece.mid(eq + 1))});
    }
    return items;
}

FakeResponse plain(int status, const QByteArray &body)
{
    FakeResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "text/plain"}};
    response.body = body;
    return response;
}

// Headers the server writes itself, from the body and the connection's fate.
bool isFramingHeader(const QByteArray &name)
{
    return name.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
           name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 ||
           name.compare("Connection", Qt::CaseInsensitive) == 0;
}

// Looks for a whole item in a comma-separated header value, ignoring case and spaces: "Upgrade,
// Close" contains "close", but "closed" does not.
bool hasToken(const QByteArray &value, const char *token)
{
    for (const QByteArray &part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The outcome of looking at a Range header against a body of `size` bytes.
struct RangeChoice {
    // Whole means the range is ignored, Part that first and last are to be used, both inclusive,
    // and Unsatisfiable that the answer becomes a 416.
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    qint64 first = 0;
    qint64 last = -1;
};

// Only a single "bytes=" range is honoured. Anything unreadable or a multi-range is ignored,
// which a server may do: the client then simply gets the whole body.
RangeChoice chooseRange(const QByteArray &header, qint64 size)
{
    RangeChoice choice;
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes="))
        return choice;
    const QByteArray spec = value.mid(6).trimmed();
    if (spec.contains(','))
        return choice;
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return choice;
    const QByteArray from = spec.left(dash).trimmed();
    const QByteArray to = spec.mid(dash + 1).trimmed();
    bool okFrom = true;
    bool okTo = true;
    if (from.isEmpty()) {
        // Suffix form: the last n bytes.
        const qint64 n = to.toLongLong(&okTo);
        if (!okTo || n < 0)
            return choice;
        if (n == 0 || size == 0)
            return {RangeChoice::Unsatisfiable};
        // For 1000 bytes, "-200" gives 800 to 999. A suffix longer than the body, such as "-5000",
        // is cut to start at 0 and gives all of it.
        return {RangeChoice::Part, std::max<qint64>(0, size - n), size - 1};
    }
    const qint64 first = from.toLongLong(&okFrom);
    // An open end reaches the last byte: "500-" of 1000 bytes gives 500 to 999.
    const qint64 last = to.isEmpty() ? size - 1 : to.toLongLong(&okTo);
    // A reversed range such as "9-5" counts as unreadable. The test applies only to an explicit
    // end, so that "1000-" on 1000 bytes goes on to the unsatisfiable case below.
    if (!okFrom || !okTo || first < 0 || (!to.isEmpty() && last < first))
        return choice;
    // An empty body always ends here, since first is at least 0. This also keeps last from falling
    // below first in the result.
    if (first >= size)
        return {RangeChoice::Unsatisfiable};
    // An end past the body is cut back: "900-5000" of 1000 bytes gives 900 to 999.
    return {RangeChoice::Part, first, std::min(last, size - 1)};
}

} // namespace

// Returns the first match, ignoring case. A missing header and one with an empty value both come
// back empty.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Keys are compared exactly, after decoding, and the first of several equal keys wins. A missing
// key gives a null string.
QString RecordedRequest::queryValue(const QString &key) const
{
    for (const auto &[k, v] : query)
        if (k == key)
            return v;
    return {};
}

// One client connection: reads requests one after another, answers each in turn, and owns
// everything an answer in progress needs (timer, open file). Children die with it, so a
// client that hangs up mid-answer leaves nothing behind that could fire later.
class FakeConnection : public QObject {
public:
    FakeConnection(FakeProvider *provider, QTcpSocket *socket)
        : QObject(provider), m_provider(provider), m_socket(socket)
    {
        // The socket starts out as a child of the server; taking it over ties its life to this
        // connection.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &FakeConnection::processInput);
        connect(socket, &QTcpSocket::bytesWritten, this, &FakeConnection::pump);
        connect(socket, &QTcpSocket::disconnected, this, &FakeConnection::closed);
    }

private:
    // What happens once the allowed body bytes are sent: complete the answer, go silent with the
    // connection open, or hang up.
    enum class After { Finish, Stall, Drop };

    // The recorded part is what tests get to see; the two flags only steer how this connection is
    // answered and closed.
    struct Request {
        RecordedRequest recorded;
        bool keepAlive = true;
        bool http10 = false;
    };

    // Outcome of reading one request from the buffer.
    enum class Parse { Incomplete, Done, Bad };

    // Answers buffered requests until one is incomplete, an answer is still in progress, or the
    // connection is closing. It runs on new input and again from finish() when leftovers are
    // waiting.
    void processInput()
    {
        if (!m_socket)
            return;
        m_input += m_socket->readAll();
        // A slot or handler called below may run the event loop and bring us back here. The new
        // bytes are then only buffered, and the outer loop picks them up.
        if (m_inProcess)
            return;
        m_inProcess = true;
        while (!m_busy && !m_closing && m_socket &&
               m_socket->state() == QAbstractSocket::ConnectedState) {
            Request request;
            const Parse parse = takeRequest(request);
            if (parse == Parse::Incomplete)
                break;
            if (parse == Parse::Bad) {
                // After a malformed request there is no telling where the next one starts, so the
                // rest is discarded and the connection closes after the 400. Such a request is
                // neither recorded nor announced.
                m_input.clear();
                Request bad;
                bad.keepAlive = false;
                bad.recorded.method = "GET";
                start(bad, plain(400, "bad request"));
                break;
            }
            // Set before the signal, so nothing else takes up another request while this one
            // awaits its answer.
            m_busy = true;
            m_provider->m_requests.append(request.recorded);
            emit m_provider->requestReceived(request.recorded);
            // A slot above may have torn the connection down.
            if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
                break;
            start(request, m_provider->respond(request.recorded));
        }
        m_inProcess = false;
    }

    // Cuts one whole request off the front of the buffer. When it is incomplete the request stays
    // there and is parsed afresh with more bytes, so the caller passes a new Request each time.
    Parse takeRequest(Request &out)
    {
        // Blank lines ahead of a request are allowed for robustness.
        while (m_input.startsWith("\r\n"))
            m_input.remove(0, 2);
        const qsizetype headEnd = m_input.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return m_input.size() > kMaxHeadSize ? Parse::Bad : Parse::Incomplete;

        // Lines are split at the line feed only; the carriage return left on each is trimmed from
        // the request line and chopped from the headers.
        const QList<QByteArray> lines = m_input.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
            return Parse::Bad;

        RecordedRequest &recorded = out.recorded;
        recorded.method = requestLine[0];
        QByteArray target = requestLine[1];
        if (target.startsWith("http://") || target.startsWith("https://")) {
            // Absolute form, as sent to a proxy: keep path and query only.
            const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
        const qsizetype fragment = target.indexOf('#');
        if (fragment >= 0)
            target.truncate(fragment);
        const qsizetype question = target.indexOf('?');
        const QByteArray rawPath = question < 0 ? target : target.left(question);
        if (question >= 0)
            recorded.rawQuery = target.mid(question + 1);
        // Decoded only after the query was split off, so an encoded "%3F" stays part of the path
        // instead of starting a query.
        recorded.path = QUrl::fromPercentEncoding(rawPath);
        recorded.query = decodeQuery(recorded.rawQuery);

        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            // Rejects a line without a colon as well as one with an empty name.
            if (colon <= 0)
                return Parse::Bad;
            recorded.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }

        qint64 bodyLength = 0;
        const QByteArray contentLength = recorded.header("Content-Length");
        if (!contentLength.isEmpty()) {
            bool ok = false;
            bodyLength = contentLength.toLongLong(&ok);
            if (!ok || bodyLength < 0)
                return Parse::Bad;
        }
        // A chunked request body cannot be skipped without decoding it, and no client this
        // server stands in for sends one.
        if (!recorded.header("Transfer-Encoding").isEmpty())
            return Parse::Bad;
        // The 4 is the blank line ending the head. The body must have arrived in full before the
        // request counts as read.
        if (m_input.size() < headEnd + 4 + bodyLength)
            return Parse::Incomplete;
        // The body is dropped unrecorded, but has to be removed or it would be parsed as the next
        // request.
        m_input.remove(0, headEnd + 4 + bodyLength);

        const QByteArray connection = recorded.header("Connection");
        out.http10 = requestLine[2] == "HTTP/1.0";
        // HTTP/1.0 closes unless asked to stay open, while HTTP/1.1 stays open unless asked to
        // close.
        if (out.http10)
            out.keepAlive = hasToken(connection, "keep-alive");
        else
            out.keepAlive = !hasToken(connection, "close");
        return Parse::Done;
    }

    // Sends now or after the delay. The timer has this object as its context, so it dies with the
    // connection, and it holds copies because the caller's request and response are gone by then.
    void start(const Request &request, const FakeResponse &response)
    {
        m_busy = true;
        if (response.delayMs > 0) {
            QTimer::singleShot(response.delayMs, this, [this, request, response] {
                if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
                    send(request, response);
            });
        } else {
            send(request, response);
        }
    }

    void send(const Request &request, FakeResponse response)
    {
        if (response.dropConnection) {
            // Set before the abort, which can run closed() at once. The loop in processInput()
            // relies on it to stop.
            m_closing = true;
            m_socket->abort();
            return;
        }

        const bool head = request.recorded.method == "HEAD";
        bool keepAlive = request.keepAlive;
        // A canned "Connection: close" is never copied to the output, but it still decides that
        // the connection ends after this answer.
        for (const auto &[name, value] : response.headers)
            if (name.compare("Connection", Qt::CaseInsensitive) == 0 && hasToken(value, "close"))
                keepAlive = false;

        m_body = response.body;
        m_file.reset();
        m_bodyOffset = 0;
        qint64 bodyLength = response.body.size();
        QList<QPair<QByteArray, QByteArray>> extra;

        if (!response.filePath.isEmpty()) {
            auto file = std::make_unique<QFile>(response.filePath);
            if (!file->open(QIODevice::ReadOnly)) {
                qWarning("FakeProvider: cannot open %s", qPrintable(response.filePath));
                response = plain(404, "not found");
                m_body = response.body;
                bodyLength = m_body.size();
            } else {
                const qint64 size = file->size();
                bodyLength = size;
                extra.append({QByteArray("Accept-Ranges"), QByteArray("bytes")});
                const QByteArray rangeHeader = request.recorded.header("Range");
                // Ranges apply only to files answered with 200; any other canned status sends the
                // whole file.
                const RangeChoice range = response.status == 200 && !rangeHeader.isEmpty()
                                              ? chooseRange(rangeHeader, size)
                                              : RangeChoice{};
                if (range.kind == RangeChoice::Unsatisfiable) {
                    response.status = 416;
                    // A custom reason belonged to the old status, so it is cleared and the
                    // standard text for the new one is used.
                    response.reason.clear();
                    extra.append({"Content-Range", "bytes */" + QByteArray::number(size)});
                    bodyLength = 0;
                } else {
                    if (range.kind == RangeChoice::Part) {
                        response.status = 206;
                        response.reason.clear();
                        // For "bytes=100-199" of a 1000-byte file the offset is 100, the length
                        // 100 and the header "bytes 100-199/1000".
                        m_bodyOffset = range.first;
                        bodyLength = range.last - range.first + 1;
                        extra.append({"Content-Range", "bytes " + QByteArray::number(range.first) +
                                                           '-' + QByteArray::number(range.last) +
                                                           '/' + QByteArray::number(size)});
                    }
                    m_file = std::move(file);
                }
            }
        }

        // Taken after the file handling, since that may have changed the status to 206, 404 or
        // 416.
        const bool hasBody = statusHasBody(response.status);
        if (!hasBody)
            bodyLength = 0;
        const bool chunked = response.chunked && hasBody;
        // A HEAD answer announces the chunked framing but carries no chunks, not even the last.
        m_chunked = chunked && !head;

        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
            (response.reason.isEmpty() ? standardReason(response.status) : response.reason) +
            "\r\n";
        for (const auto &[name, value] : response.headers)
            if (!isFramingHeader(name))
                out += name + ": " + value + "\r\n";
        for (const auto &[name, value] : extra)
            out += name + ": " + value + "\r\n";
        // The two framings exclude each other: a chunked answer announces no length, and an answer
        // without a body gets neither header.
        if (chunked)
            out += "Transfer-Encoding: chunked\r\n";
        else if (hasBody)
            out += "Content-Length: " + QByteArray::number(bodyLength) + "\r\n";
        if (!keepAlive)
            out += "Connection: close\r\n";
        else if (request.http10)
            out += "Connection: keep-alive\r\n";
        out += "\r\n";
        m_socket->write(out);

        m_closeAfter = !keepAlive;
        m_sent = 0;
        // HEAD still announces the full length above, but sends none of it.
        m_limit = head ? 0 : bodyLength;
        m_after = After::Finish;
        // A negative value switches the fault off, while 0 sends the headers and no body. Dropping
        // wins over stalling if both are set. With a 1000-byte body, 300 stops after 300 bytes and
        // 5000 after all 1000, because of the minimum.
        if (response.dropAfterBytes >= 0) {
            m_limit = std::min(response.dropAfterBytes, m_limit);
            m_after = After::Drop;
        } else if (response.stallAfterBytes >= 0) {
            m_limit = std::min(response.stallAfterBytes, m_limit);
            m_after = After::Stall;
        }
        m_bytesPerSecond = response.bytesPerSecond;
        // The rate counts from here, so time spent in a response delay does not earn a burst.
        m_paceClock.start();
        m_streaming = true;
        // A body of no bytes is completed within this call.
        pump();
    }

    // Feeds the body in pieces, topping up the socket buffer whenever it drains.
    void pump()
    {
        // Also called by the socket for header bytes and by leftover timers, so calls outside an
        // answer must do nothing.
        if (!m_streaming || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        while (m_sent < m_limit && m_socket->bytesToWrite() < kHighWater) {
            qint64 n = std::min(kPieceSize, m_limit - m_sent);
            if (m_bytesPerSecond > 0) {
                // A slow link: no more than the rate allows by now; the rest a moment later.
                const qint64 due = m_bytesPerSecond * m_paceClock.elapsed() / 1000 - m_sent;
                // At 100000 bytes per second, 2000 bytes are allowed after 20 ms. With 1500
                // already sent, 500 are due; with 2000 sent, nothing is, and the timer tries
                // again.
                if (due <= 0) {
                    QTimer::singleShot(5, this, &FakeConnection::pump);
                    return;
                }
                n = std::min(n, due);
            }
            QByteArray piece;
            if (!m_file)
                piece = m_body.mid(m_bodyOffset + m_sent, n);
            else if (m_file->seek(m_bodyOffset + m_sent))
                piece = m_file->read(n);
            // A failed seek leaves the piece empty and ends up here too, as n is at least 1.
            if (piece.size() != n) {
                // The file shrank or failed under us; the client must not take a short body
                // for a whole one.
                qWarning("FakeProvider: body source ended early");
                m_streaming = false;
                m_closing = true;
                m_socket->abort();
                return;
            }
            // The chunk size is written in hexadecimal, so a full piece of 65536 bytes is
            // announced as "10000".
            if (m_chunked)
                m_socket->write(QByteArray::number(n, 16) + "\r\n" + piece + "\r\n");
            else
                m_socket->write(piece);
            // Counts body bytes only, not chunk framing, so it serves as the position in the
            // source and stays comparable with the limit.
            m_sent += n;
        }
        // The buffer is full; bytesWritten calls this method again once some of it has gone out.
        if (m_sent < m_limit)
            return;

        m_streaming = false;
        m_file.reset();
        m_body.clear();
        switch (m_after) {
        // The connection stays busy, so later requests are buffered but not answered until the
        // client gives up.
        case After::Stall:
            return;
        case After::Drop:
            m_closing = true;
            // Unlike an abort, this lets the bytes already queued go out first, so the client gets
            // exactly the allowed part. No last chunk is written, which leaves a chunked body
            // visibly cut short.
            m_socket->disconnectFromHost();
            return;
        case After::Finish:
            // The empty chunk marks the end of the body; without it the client would keep waiting.
            if (m_chunked)
                m_socket->write("0\r\n\r\n");
            finish();
            return;
        }
    }

    // Frees the connection for the next request or closes it. If the answer was completed inside
    // processInput(), the loop there carries on by itself; otherwise a fresh call is queued for
    // input already buffered.
    void finish()
    {
        m_busy = false;
        if (m_closeAfter) {
            // Keeps requests pipelined behind a closing answer from being served.
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        }
        // Requests pipelined behind this one may already be waiting in the buffer.
        if (!m_inProcess && !m_input.isEmpty())
            QTimer::singleShot(0, this, &FakeConnection::processInput);
    }

    // Leaves the provider's list before the deferred deletion, so the provider's destructor cannot
    // delete this object a second time. Deletion must be deferred because the signal may arrive
    // from an abort in one of this object's own methods.
    void closed()
    {
        m_streaming = false;
        m_closing = true;
        m_file.reset();
        m_provider->connectionClosed(this);
        deleteLater();
    }

    FakeProvider *m_provider;
    QPointer<QTcpSocket> m_socket;
    // Bytes received but not yet cut off as a request; may hold part of one or several.
    QByteArray m_input;
    // True while processInput() is on the stack.
    bool m_inProcess = false;
    // True from taking a request until its answer is finished; it stays true after a stall.
    bool m_busy = false;
    // Once set it is never cleared, and no further request is read.
    bool m_closing = false;

    // The answer being sent.
    QByteArray m_body;
    // Null when the body comes from memory; pump() picks its source by this.
    std::unique_ptr<QFile> m_file;
    // Where the answer starts in its source; above 0 only for a range.
    qint64 m_bodyOffset = 0;
    qint64 m_sent = 0;
    // Body bytes to send before m_after applies, which may be fewer than announced.
    qint64 m_limit = 0;
    bool m_chunked = false;
    bool m_streaming = false;
    bool m_closeAfter = false;
    After m_after = After::Finish;
    qint64 m_bytesPerSecond = 0;
    QElapsedTimer m_paceClock;
};

FakeProvider::FakeProvider(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    m_server->setMaxPendingConnections(1024);
    m_server->setListenBacklogSize(1024);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting sockets, so the queue is emptied each time.
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            m_connections.append(new FakeConnection(this, socket));
    });
}

// The list is emptied before the deletions begin, so a connection reporting its end meanwhile
// cannot alter the list being walked.
FakeProvider::~FakeProvider()
{
    // Connections go first, so none can outlive the routes and records it reaches into.
    qDeleteAll(std::exchange(m_connections, {}));
}

// Port 0 lets the system choose a free one, which port() then reports.
bool FakeProvider::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

quint16 FakeProvider::port() const
{
    return m_server->serverPort();
}

// Usable only after listen(). A specific IPv6 address is put in brackets as URLs require; in other
// cases, including listening on all addresses, the IPv4 loopback address is given.
QString FakeProvider::baseUrl() const
{
    const QHostAddress address = m_server->serverAddress();
    const bool v6 =
        address.protocol() == QAbstractSocket::IPv6Protocol && address != QHostAddress::AnyIPv6;
    return v6 ? QStringLiteral("http://[%1]:%2").arg(address.toString()).arg(port())
              : QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// The path is compared in decoded form and without its query. Setting it again replaces the
// earlier response.
void FakeProvider::setResponse(const QString &path, const FakeResponse &response)
{
    m_paths.insert(path, response);
}

// Applies only to requests for /player_api.php whose action parameter has this value.
void FakeProvider::setAction(const QString &action, const FakeResponse &response)
{
    m_actions.insert(action, response);
}

// Asked before the fixed routes; returning nullopt lets them answer. An empty handler turns this
// off.
void FakeProvider::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

// Replaces the earlier list; an empty one lets every request through. Names ignore case, values
// must match exactly.
void FakeProvider::setRequiredHeaders(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    m_requiredHeaders = headers;
}

QList<RecordedRequest> FakeProvider::requests() const
{
    return m_requests;
}

void FakeProvider::clearRequests()
{
    m_requests.clear();
}

int FakeProvider::connectionCount() const
{
    return int(m_connections.size());
}

FakeResponse FakeProvider::json(const QByteArray &body, int status)
{
    FakeResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = body;
    return response;
}

// The file is opened when an answer is sent, so one that is missing then results in a 404, and
// changes between requests show.
FakeResponse FakeProvider::file(const QString &path, const QByteArray &contentType)
{
    FakeResponse response;
    response.headers = {{"Content-Type", contentType}};
    response.filePath = path;
    return response;
}

// Chooses the answer in fixed order: required headers, handler, action, path, then 404. Requests
// refused here have already been recorded.
FakeResponse FakeProvider::respond(const RecordedRequest &request)
{
    for (const auto &[name, value] : m_requiredHeaders) {
        const bool present = std::any_of(
            request.headers.begin(), request.headers.end(),
            [&](const QPair<QByteArray, QByteArray> &h) {
                return h.first.compare(name, Qt::CaseInsensitive) == 0 && h.second == value;
            });
        if (!present)
            return plain(403, "forbidden");
    }
    // A copy, so a handler that replaces itself does not pull the rug from under its own call.
    if (const Handler handler = m_handler) {
        if (std::optional<FakeResponse> response = handler(request))
            return *response;
    }
    if (request.path == QLatin1String("/player_api.php")) {
        for (const auto &[key, value] : request.query) {
            if (key != QLatin1String("action"))
                continue;
            // Only the first action parameter counts. One without a response of its own falls
            // through to whatever is set for the path.
            const auto it = m_actions.constFind(value);
            if (it != m_actions.constEnd())
                return *it;
            break;
        }
    }
    const auto it = m_paths.constFind(request.path);
    if (it != m_paths.constEnd())
        return *it;
    return plain(404, "not found");
}

// Only forgets the connection, which deletes itself.
void FakeProvider::connectionClosed(FakeConnection *connection)
{
    m_connections.removeOne(connection);
}
