/*
 * Exercises FakeProvider, a scripted HTTP server, over real loopback sockets: routing, request
 * records, body framing, connection reuse, delays, stalls, drops, byte ranges and teardown. init()
 * gives each test row a new server and a new QNetworkAccessManager; the test scripts answers with
 * setResponse, setAction or setHandler and then sends requests. get() goes through the Qt client
 * and shows what an application would see, while RawClient and takeResponse show the bytes on the
 * wire and let a test choose when to hang up. The sockets are asynchronous, so waiting runs an
 * event loop through waitUntil.
 */
#include "fake_provider.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using Headers = QList<QPair<QByteArray, QByteArray>>;
using QueryList = QList<QPair<QString, QString>>;

namespace {

// Each byte depends on its index alone, so pattern(10) equals the first ten bytes of
// pattern(1000), and a lost, repeated or shifted piece shows in a comparison. The i / 251 term
// breaks the 256-byte cycle that i * 7 would have: byte 0 is 0, but byte 256 is (1792 + 1) & 0xff
// = 1.
QByteArray pattern(qint64 size)
{
    // Leaving the buffer uninitialised is fine only because the loop below writes every byte of
    // it.
    QByteArray bytes(size, Qt::Uninitialized);
    char *out = bytes.data();
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Sets the body and a content type and leaves the other fields at their defaults; tests then
// change just the field they are about, such as delayMs or chunked.
FakeResponse text(const QByteArray &body)
{
    FakeResponse response;
    response.headers = {{"Content-Type", "text/plain"}};
    response.body = body;
    return response;
}

// Runs a real event loop until `done` holds. QTest's own waiting naps between rounds, which
// throttles a server that hands its socket one buffer per round.
template <typename Predicate> bool waitUntil(Predicate done, int timeoutMs = 5000)
{
    // `done` may consume what it found, so it is asked once per round and never again after
    // saying yes.
    bool met = done();
    // A condition that already holds returns here, without a single round of the event loop.
    if (met)
        return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    // Each tick asks the predicate first and looks at the clock second, so a condition that comes
    // true in the last tick still counts as met.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        met = done();
        if (met || clock.hasExpired(timeoutMs))
            loop.quit();
    });
    // Between the ticks, 1 ms apart, the loop delivers the socket and timer events that can make
    // the condition true.
    poll.start(1);
    loop.exec();
    // False means that the time ran out. Several tests ignore the result and compare the value
    // afterwards, so that a failure prints what was found.
    return met;
}

// Asks for the reply's state instead of waiting for its signal, so a reply that ended before the
// call is found too. True means only that the reply is over; a failed one counts as finished as
// well.
bool waitFinished(QNetworkReply *reply)
{
    return waitUntil([reply] { return reply->isFinished(); });
}

// One HTTP answer as it came over the wire.
struct WireResponse {
    // Stays 0 when the status line holds no readable number.
    int status = 0;
    // In the order received, with repeated names kept as separate entries.
    Headers headers;
    // The decoded body: chunk sizes and line ends of a chunked answer are left out.
    QByteArray body;
    bool complete = false; // the body framing was satisfied (last chunk seen, length reached)

    // Returns the first match, whatever the case of the name. A missing header gives a null array,
    // which compares equal to an empty one, so tests check for absence by comparing with
    // QByteArray().
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    // header() stops at the first match and would hide a header sent twice; this count shows it.
    int headerCount(const QByteArray &name) const
    {
        return int(std::count_if(headers.begin(), headers.end(), [&](const auto &h) {
            return h.first.compare(name, Qt::CaseInsensitive) == 0;
        }));
    }
};

// Takes one answer from the front of `stream`. Returns false while even the head is missing
// or when the stream does not start with a status line (stray bytes of an earlier answer);
// a partial body is decoded as far as it goes, consuming only what a complete answer spans.
bool takeResponse(QByteArray &stream, bool headRequest, WireResponse &out)
{
    // Nothing is parsed before the blank line that ends the head has come. The version is part of
    // the check, so an answer to an HTTP/1.0 request must also start with HTTP/1.1 to be accepted.
    const qsizetype headEnd = stream.indexOf("\r\n\r\n");
    if (headEnd < 0 || !stream.startsWith("HTTP/1.1 "))
        return false;
    // Tests reuse one WireResponse for several answers, so the old headers and body have to go
    // first. When the head is missing, the return above leaves `out` untouched.
    out = {};
    const QList<QByteArray> lines = stream.left(headEnd).split('\n');
    // The number is the second word: "HTTP/1.1 404 Not Found" gives 404. value(1) yields an empty
    // array when there is no second word, which becomes 0.
    out.status = lines.first().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at the line feed left a carriage return at the end of each line; trimmed()
        // removes it.
        const QByteArray line = lines[i].trimmed();
        // Only the first colon separates name from value, so a value such as a host with a port
        // keeps its own colon.
        const qsizetype colon = line.indexOf(':');
        out.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    qsizetype pos = headEnd + 4;
    // The caller has to say that it sent HEAD: the head may announce a length for a body that does
    // not follow. Statuses 204 and 304 carry no body either.
    if (headRequest || out.status == 204 || out.status == 304) {
        out.complete = true;
    } else if (out.header("Transfer-Encoding") == "chunked") {
        // For "5\r\nhello\r\n0\r\n\r\n" the first round reads size 5, appends "hello" and moves on
        // by 10 bytes; the second reads size 0, finds the closing blank line and ends at byte 15
        // with the answer complete.
        for (;;) {
            const qsizetype lineEnd = stream.indexOf("\r\n", pos);
            if (lineEnd < 0)
                break;
            bool ok = false;
            // Chunk sizes are hexadecimal, so "1a" means 26 bytes. A size that does not parse ends
            // the loop with the answer left incomplete.
            const qint64 size = stream.mid(pos, lineEnd - pos).toLongLong(&ok, 16);
            if (!ok)
                break;
            if (size == 0) {
                // The zero chunk counts only once the blank line after it is in as well. The four
                // bytes are the two line ends, so this expects no trailer fields.
                if (stream.size() >= lineEnd + 4) {
                    out.complete = true;
                    pos = lineEnd + 4;
                }
                break;
            }
            const qsizetype available = stream.size() - (lineEnd + 2);
            // A chunk that has only partly arrived is appended as far as it goes, which lets a
            // test count the body bytes of a stalled or dropped answer.
            out.body += stream.mid(lineEnd + 2, std::min<qint64>(size, available));
            // The two extra bytes are the line end after the chunk's data. Without them the answer
            // stays incomplete, even if all the data is already in the body.
            if (available < size + 2)
                break;
            pos = lineEnd + 2 + size + 2;
        }
    } else {
        const qint64 length = out.header("Content-Length").toLongLong();
        // At most `length` bytes are taken, so a following pipelined answer stays in the stream.
        // Without a Content-Length the length is 0 and the answer counts as complete with an empty
        // body.
        out.body = stream.mid(pos, length);
        out.complete = out.body.size() == length;
        pos += out.body.size();
    }
    // A partial answer stays in the stream, so that a later call can decode it again from its
    // start when more bytes have come.
    if (out.complete)
        stream.remove(0, pos);
    return true;
}

// A bare TCP client, for what a high-level client hides: pipelining, the exact bytes on the
// wire, and hanging up at a chosen moment.
class RawClient {
public:
    // Only starts connecting; call waitConnected() before relying on the connection. The lambda
    // below holds `this`, so the client has to stay at its address while the socket lives.
    explicit RawClient(quint16 port)
    {
        // The socket is emptied at each readyRead, so `received` grows whenever an event loop
        // runs, whether or not the test is waiting for an answer.
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                         [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool waitConnected()
    {
        return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    // A connection attempt that failed ends in the same state, so the result means "the server
    // closed" only after waitConnected() has succeeded.
    bool waitClosed()
    {
        return waitUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }
    // Waits for the next complete answer and takes it off the received bytes.
    bool next(WireResponse &out, bool headRequest = false)
    {
        return waitUntil([&] {
            // Decoding works on a copy, and `received` is replaced only by a complete answer.
            // After a timeout, `out` may hold the part that had arrived.
            QByteArray copy = received;
            if (!takeResponse(copy, headRequest, out) || !out.complete)
                return false;
            // Here the predicate consumes what it found: asked once more, it would wait for the
            // answer after this one.
            received = copy;
            return true;
        });
    }

    // Public, since tests write requests to it, limit its read buffer and abort it at a moment of
    // their choosing.
    QTcpSocket socket;
    // The bytes that next() has not yet taken off. Tests look here for anything the server sent
    // beyond its answer.
    QByteArray received;
};

} // namespace

// QTest runs a slot once for each row that its `_data` partner adds, with init() before and
// cleanup() after every row. Routes, records and connections therefore do not carry over from row
// to row; only the files in m_dir do.
class TestFakeProvider : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void routing_data();
    void routing();
    void statusLineAndHeadersAsScripted();
    void recordsQueryAndHeaders();
    void pipelinedRequestsOnOneConnection_data();
    void pipelinedRequestsOnOneConnection();
    void connectionFate_data();
    void connectionFate();
    void chunkedBodyArrivesWhole();
    void delayHoldsTheAnswerBack();
    void stalledAnswerTimesOutClientSide();
    void brokenAnswersGiveClientErrors_data();
    void brokenAnswersGiveClientErrors();
    void partialAnswersOnTheWire_data();
    void partialAnswersOnTheWire();
    void rangeRequests_data();
    void rangeRequests();
    void largeFileStreamsIntact();
    void requiredHeaders_data();
    void requiredHeaders();
    void headAnswersWithHeadersOnly_data();
    void headAnswersWithHeadersOnly();
    void manyConcurrentConnections();
    void clientHangsUpMidAnswer_data();
    void clientHangsUpMidAnswer();
    void destroyedWithAnswersPending();

private:
    QNetworkReply *get(const QString &target, const Headers &headers = {});
    bool serverStillAnswers();

    // Held by pointer so that init() can replace it and destroyedWithAnswersPending can destroy it
    // while answers are still due.
    std::unique_ptr<FakeProvider> m_provider;
    // New for each row, so that no connection kept open by an earlier row is reused.
    std::unique_ptr<QNetworkAccessManager> m_network;
    // One directory for the whole run, removed with the test object. Rows that write the same file
    // name overwrite each other's file.
    QTemporaryDir m_dir;
};

void TestFakeProvider::initTestCase()
{
    // Nothing may leave loopback, whatever the environment says about proxies.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // A failure here stops QTest before the first test, which is right because the file tests
    // write into this directory.
    QVERIFY(m_dir.isValid());
}

void TestFakeProvider::init()
{
    m_provider = std::make_unique<FakeProvider>();
    // Has to come before port() or baseUrl() is used to reach the server.
    QVERIFY(m_provider->listen());
    // serverStillAnswers() and several raw requests rely on this route and on its exact body.
    m_provider->setResponse("/ok", text("fine"));
    m_network = std::make_unique<QNetworkAccessManager>();
}

void TestFakeProvider::cleanup()
{
    // The client goes first, so the server is still there when the client's connections close.
    // After destroyedWithAnswersPending the provider pointer is already empty, and resetting it
    // does nothing.
    m_network.reset();
    m_provider.reset();
}

// Starts the request and returns at once; the caller owns the reply and keeps it in a unique_ptr.
// The target must already be percent-encoded and begin with a slash.
QNetworkReply *TestFakeProvider::get(const QString &target, const Headers &headers)
{
    // fromEncoded takes the escapes as given, so "/a%20b" goes out with its %20 and the raw query
    // can be compared byte for byte.
    QNetworkRequest request(QUrl::fromEncoded((m_provider->baseUrl() + target).toUtf8()));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return m_network->get(request);
}

// The client may reuse a connection it has kept open, so this can also show that an earlier answer
// left that connection usable. The order of the operands matters: the reply is read only after the
// wait.
bool TestFakeProvider::serverStillAnswers()
{
    std::unique_ptr<QNetworkReply> reply(get("/ok"));
    return waitFinished(reply.get()) && reply->error() == QNetworkReply::NoError &&
           reply->readAll() == "fine";
}

// The rows fix the order of precedence: first the handler, then the action route on
// /player_api.php, then the path route, then 404. The bodies differ, so each shows which route
// answered.
void TestFakeProvider::routing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("handler beats path route") << "/handled" << 200 << QByteArray("handler");
    QTest::newRow("handler beats action route")
        << "/player_api.php?username=u&password=p&action=handled" << 200 << QByteArray("handler");
    QTest::newRow("handler declines, action route")
        << "/player_api.php?username=u&password=p&action=get_live_categories" << 200
        << QByteArray("[\"live\"]");
    QTest::newRow("action before other parameters")
        << "/player_api.php?action=get_live_categories&username=u" << 200
        << QByteArray("[\"live\"]");
    QTest::newRow("no action, path route")
        << "/player_api.php?username=u&password=p" << 200 << QByteArray("{\"user_info\":{}}");
    // An action without a route of its own falls through to the path route instead of giving 404.
    QTest::newRow("unknown action, path route")
        << "/player_api.php?username=u&password=p&action=get_series" << 200
        << QByteArray("{\"user_info\":{}}");
    QTest::newRow("action elsewhere is just a parameter")
        << "/live.m3u?action=get_live_categories" << 200 << QByteArray("#EXTM3U");
    QTest::newRow("path route ignores the query")
        << "/live.m3u?x=1&y=2" << 200 << QByteArray("#EXTM3U");
    // The request carries %20 while the route is set as "/a b"; they match because the path is
    // compared after decoding.
    QTest::newRow("path compared decoded") << "/a%20b" << 200 << QByteArray("spaced");
    QTest::newRow("path compared exactly, case") << "/LIVE.m3u" << 404 << QByteArray("not found");
    QTest::newRow("path compared exactly, slash") << "/live.m3u/" << 404 << QByteArray("not found");
    QTest::newRow("unknown path") << "/nowhere" << 404 << QByteArray("not found");
}

void TestFakeProvider::routing()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    m_provider->setResponse("/player_api.php", FakeProvider::json("{\"user_info\":{}}"));
    m_provider->setAction("get_live_categories", FakeProvider::json("[\"live\"]"));
    // This route and the "/handled" one below are meant to lose to the handler; their bodies
    // differ from "handler", so a wrong order would show.
    m_provider->setAction("handled", FakeProvider::json("action route"));
    m_provider->setResponse("/handled", text("path route"));
    m_provider->setResponse("/live.m3u", text("#EXTM3U"));
    m_provider->setResponse("/a b", text("spaced"));
    m_provider->setHandler([](const RecordedRequest &request) -> std::optional<FakeResponse> {
        if (request.path == "/handled" || request.queryValue("action") == "handled")
            return text("handler");
        // An empty answer hands the request on to the action and path routes, which is what lets
        // the other rows reach them.
        return std::nullopt;
    });

    std::unique_ptr<QNetworkReply> reply(get(target));
    QVERIFY(waitFinished(reply.get()));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(reply->readAll(), body);
}

void TestFakeProvider::statusLineAndHeadersAsScripted()
{
    FakeResponse response = text("teapot body");
    response.status = 418;
    response.reason = "Short And Stout";
    // Framing headers in a script must not reach the wire; the server writes its own.
    response.headers = {{"X-Second", "2"},
                        {"Content-Type", "text/x-tea"},
                        {"Content-Length", "999"},
                        {"X-First", "1"},
                        {"Transfer-Encoding", "chunked"}};
    m_provider->setResponse("/tea", response);

    RawClient client(m_provider->port());
    QVERIFY(client.waitConnected());
    client.socket.write("GET /tea HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waits without taking anything off, because the next check needs the raw status line with its
    // reason text, and takeResponse keeps only the number.
    QVERIFY(waitUntil([&] { return client.received.contains("teapot body"); }));
    QVERIFY2(client.received.startsWith("HTTP/1.1 418 Short And Stout\r\n"), client.received);

    WireResponse wire;
    QVERIFY(client.next(wire));
    // The scripted headers keep their order without the two framing ones, and the server's own
    // length comes last: "teapot body" is 11 bytes, not the scripted 999.
    const Headers expected = {{"X-Second", "2"},
                              {"Content-Type", "text/x-tea"},
                              {"X-First", "1"},
                              {"Content-Length", "11"}};
    QCOMPARE(wire.headers, expected);
    QCOMPARE(wire.body, QByteArray("teapot body"));

    // A status without a reason of its own gets the standard one.
    client.socket.write("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(client.next(wire));
    QCOMPARE(wire.status, 404);
    // next() took off exactly one answer, so bytes left here would mean that the server sent more
    // than the announced length.
    QVERIFY2(client.received.isEmpty(), client.received);
}

void TestFakeProvider::recordsQueryAndHeaders()
{
    // Created before the request, since a spy sees only the signals sent after it is attached.
    QSignalSpy received(m_provider.get(), &FakeProvider::requestReceived);
    m_provider->setAction("get_vod_streams", FakeProvider::json("[]"));

    // Packs the decoding cases into one query: UTF-8 escapes, a plus for a space, an escaped
    // ampersand, an empty value, a name without an equals sign, an empty piece between two
    // ampersands and an escaped equals sign in a value.
    const QByteArray rawQuery =
        "username=j%C3%B6rg&password=tea+%26+cake&action=get_vod_streams&empty=&flag&&last=a%3Db";
    std::unique_ptr<QNetworkReply> reply(get("/player_api.php?" + QString::fromLatin1(rawQuery),
                                             {{"X-Zeta", "z"}, {"x-alpha", "a"}, {"X-Mid", "m"}}));
    QVERIFY(waitFinished(reply.get()));
    QCOMPARE(reply->error(), QNetworkReply::NoError);

    QCOMPARE(m_provider->requests().size(), 1);
    const RecordedRequest request = m_provider->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QString("/player_api.php"));
    QCOMPARE(request.rawQuery, rawQuery);
    // Seven pieces give six entries, because the empty one between the ampersands is dropped.
    // "empty=" and "flag" both end up with an empty value.
    const QueryList expectedQuery = {{"username", QString::fromUtf8("jörg")},
                                     {"password", "tea & cake"},
                                     {"action", "get_vod_streams"},
                                     {"empty", ""},
                                     {"flag", ""},
                                     {"last", "a=b"}};
    QCOMPARE(request.query, expectedQuery);

    // The client adds headers of its own; ours must keep their spelling and relative order.
    QList<QByteArray> ours;
    for (const auto &[name, value] : request.headers)
        if (name.compare("X-Zeta", Qt::CaseInsensitive) == 0 ||
            name.compare("X-Alpha", Qt::CaseInsensitive) == 0 ||
            name.compare("X-Mid", Qt::CaseInsensitive) == 0)
            ours.append(name + '=' + value);
    QCOMPARE(ours, (QList<QByteArray>{"X-Zeta=z", "x-alpha=a", "X-Mid=m"}));
    QCOMPARE(request.header("X-ALPHA"), QByteArray("a"));
    QCOMPARE(request.header("host"), "127.0.0.1:" + QByteArray::number(m_provider->port()));
    // isNull() tells a missing header from one that was sent empty, which a comparison with an
    // empty array would not.
    QVERIFY(request.header("X-Absent").isNull());

    // One request gives exactly one signal, and its record matches the one kept in requests().
    QCOMPARE(received.size(), 1);
    const auto signalled = received.first().first().value<RecordedRequest>();
    QCOMPARE(signalled.rawQuery, rawQuery);
    QCOMPARE(signalled.headers, request.headers);

    // Clears the records and not the routes: "/ok" still answers below and becomes the only entry.
    m_provider->clearRequests();
    QVERIFY(m_provider->requests().isEmpty());
    QVERIFY(serverStillAnswers());
    QCOMPARE(m_provider->requests().size(), 1);
}

void TestFakeProvider::pipelinedRequestsOnOneConnection_data()
{
    // How many bytes each write carries; 0 stands for everything at once.
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("all requests in one write") << 0;
    QTest::newRow("one byte at a time") << 1;
    // Seven bytes do not line up with the lines, so request heads and the POST body are cut at
    // arbitrary places.
    QTest::newRow("odd fragments") << 7;
}

void TestFakeProvider::pipelinedRequestsOnOneConnection()
{
    QFETCH(int, pieceSize);

    // The first answer is slow, so a server that answers in arrival order of readiness
    // rather than of request would put "second" first.
    FakeResponse slow = text("first");
    slow.delayMs = 50;
    m_provider->setResponse("/one", slow);
    m_provider->setResponse("/two", text("second"));
    FakeResponse chunked = text(pattern(40000));
    chunked.chunked = true;
    m_provider->setResponse("/three", chunked);

    // Four requests that end in different ways. The 11 bytes of "hello world" have to be taken as
    // the POST body, or they would be read as the start of the next request. Only the last request
    // asks for the connection to close.
    const QByteArray requests = "GET /one HTTP/1.1\r\nHost: x\r\nX-Case: a\r\nx-case: b\r\n\r\n"
                                "POST /two?k=v HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\n"
                                "hello world"
                                "HEAD /one HTTP/1.1\r\nHost: x\r\n\r\n"
                                "GET /three HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

    RawClient client(m_provider->port());
    QVERIFY(client.waitConnected());
    // Turns off the joining of small writes in the TCP stack, so that the pieces are more likely
    // to travel one by one.
    client.socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (pieceSize == 0) {
        client.socket.write(requests);
    } else {
        for (qsizetype i = 0; i < requests.size(); i += pieceSize) {
            client.socket.write(requests.mid(i, pieceSize));
            // flush() pushes the piece to the system now, and processEvents() gives the event loop
            // a turn before the next piece is written.
            client.socket.flush();
            QCoreApplication::processEvents();
        }
    }

    // The last request asked for a close, so once the line is down all four answers are in
    // `received`.
    QVERIFY(client.waitClosed());
    QByteArray stream = client.received;
    WireResponse first, second, head, third;
    // Each call takes one answer off the front, so the order of the calls checks the order of the
    // answers. The third call has to say that it decodes a HEAD answer, or the bytes of "/three"
    // would be taken as its body.
    QVERIFY(takeResponse(stream, false, first) && first.complete);
    QVERIFY(takeResponse(stream, false, second) && second.complete);
    QVERIFY(takeResponse(stream, true, head) && head.complete);
    QVERIFY(takeResponse(stream, false, third) && third.complete);
    QVERIFY2(stream.isEmpty(), stream.left(200));

    QCOMPARE(first.body, QByteArray("first"));
    QCOMPARE(first.header("Connection"), QByteArray());
    QCOMPARE(second.body, QByteArray("second"));
    // The length that GET would have had, "first" being 5 bytes, although no body follows.
    QCOMPARE(head.header("Content-Length"), QByteArray("5"));
    QCOMPARE(third.header("Transfer-Encoding"), QByteArray("chunked"));
    QCOMPARE(third.header("Content-Length"), QByteArray());
    QCOMPARE(third.body, pattern(40000));
    QCOMPARE(third.header("Connection"), QByteArray("close"));

    const QList<RecordedRequest> recorded = m_provider->requests();
    QCOMPARE(recorded.size(), 4);
    QCOMPARE(recorded[0].method, QByteArray("GET"));
    // The raw client adds no headers of its own, so the whole list can be compared, including the
    // two spellings of the repeated name.
    QCOMPARE(recorded[0].headers, (Headers{{"Host", "x"}, {"X-Case", "a"}, {"x-case", "b"}}));
    QCOMPARE(recorded[0].header("X-CASE"), QByteArray("a"));
    QCOMPARE(recorded[1].method, QByteArray("POST"));
    QCOMPARE(recorded[1].rawQuery, QByteArray("k=v"));
    QCOMPARE(recorded[2].method, QByteArray("HEAD"));
    QCOMPARE(recorded[3].path, QString("/three"));
    // The server may notice the end of the connection a little later than the client, so the count
    // is waited for.
    waitUntil([&] { return m_provider->connectionCount() == 0; });
    QCOMPARE(m_provider->connectionCount(), 0);
}

// Each row gives one raw request, the status it must get and whether the connection may go on
// afterwards.
void TestFakeProvider::connectionFate_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("staysOpen");

    QTest::newRow("1.1 keeps open")
        << QByteArray("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n") << 200 << true;
    QTest::newRow("1.1 asked to close")
        << QByteArray("GET /ok HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n") << 200 << false;
    // "close" has to be found inside a comma-separated list, and in any letter case.
    QTest::newRow("1.1 close among tokens")
        << QByteArray("GET /ok HTTP/1.1\r\nHost: x\r\nconnection: Upgrade, Close\r\n\r\n") << 200
        << false;
    QTest::newRow("1.0 closes") << QByteArray("GET /ok HTTP/1.0\r\n\r\n") << 200 << false;
    QTest::newRow("1.0 keep-alive stays")
        << QByteArray("GET /ok HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n") << 200 << true;
    QTest::newRow("script closes")
        << QByteArray("GET /closing HTTP/1.1\r\nHost: x\r\n\r\n") << 200 << false;
    // A 404 leaves the connection usable, in contrast to the malformed requests below, which get
    // 400 and a close.
    QTest::newRow("error answers keep open")
        << QByteArray("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n") << 404 << true;
    QTest::newRow("garbage") << QByteArray("NONSENSE\r\n\r\n") << 400 << false;
    QTest::newRow("header without colon")
        << QByteArray("GET /ok HTTP/1.1\r\nHost x\r\n\r\n") << 400 << false;
    QTest::newRow("chunked request body")
        << QByteArray("POST /ok HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n") << 400
        << false;
}

void TestFakeProvider::connectionFate()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(bool, staysOpen);

    FakeResponse closing = text("bye");
    // Here the script and not the client asks for the close.
    closing.headers.append({QByteArray("Connection"), QByteArray("close")});
    m_provider->setResponse("/closing", closing);

    RawClient client(m_provider->port());
    QVERIFY(client.waitConnected());
    client.socket.write(request);
    WireResponse wire;
    QVERIFY(client.next(wire));
    QCOMPARE(wire.status, status);
    // A scripted Connection header and one written by the server must not both go out.
    QVERIFY(wire.headerCount("Connection") <= 1);
    if (staysOpen) {
        QVERIFY(wire.header("Connection") != "close");
        // Proof that it stays open: it answers a second request.
        client.socket.write("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(client.next(wire));
        QCOMPARE(wire.body, QByteArray("fine"));
    } else {
        QCOMPARE(wire.header("Connection"), QByteArray("close"));
        // Announcing the close is not enough; the server also has to carry it out.
        QVERIFY(client.waitClosed());
    }
}

void TestFakeProvider::chunkedBodyArrivesWhole()
{
    FakeResponse response = text(pattern(100000));
    response.chunked = true;
    m_provider->setResponse("/chunked", response);

    std::unique_ptr<QNetworkReply> reply(get("/chunked"));
    QVERIFY(waitFinished(reply.get()));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->rawHeader("Transfer-Encoding"), QByteArray("chunked"));
    // The two ways of framing a body exclude each other, so a chunked answer must not announce a
    // length.
    QVERIFY(!reply->hasRawHeader("Content-Length"));
    QCOMPARE(reply->readAll(), pattern(100000));
    // The connection is fit for another request after the last chunk.
    QVERIFY(serverStillAnswers());
    // Still a single connection: the second request went over the first one's, which works only if
    // the client saw the chunked body end properly.
    QCOMPARE(m_provider->connectionCount(), 1);
}

void TestFakeProvider::delayHoldsTheAnswerBack()
{
    FakeResponse response = text("late");
    response.delayMs = 300;
    m_provider->setResponse("/late", response);

    std::unique_ptr<QNetworkReply> reply(get("/late"));
    // The request is recorded on arrival and not when it is answered, so the pause below starts
    // while the answer is still held back.
    waitUntil([&] { return m_provider->requests().size() == 1; });
    QCOMPARE(m_provider->requests().size(), 1);
    // A fixed pause, shorter than the delay: the answer must not come meanwhile.
    QTest::qWait(100);
    QVERIFY(!reply->isFinished());
    // No status yet either: the delay holds back the head as well as the body.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute), QVariant());

    QVERIFY(waitFinished(reply.get()));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("late"));
}

void TestFakeProvider::stalledAnswerTimesOutClientSide()
{
    FakeResponse response = text(pattern(1000));
    response.stallAfterBytes = 10;
    m_provider->setResponse("/stall", response);

    QNetworkRequest request(QUrl(m_provider->baseUrl() + "/stall"));
    // Aborts the transfer when no bytes move for 200 ms, which the client then reports as
    // OperationCanceledError.
    request.setTransferTimeout(200);
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    QByteArray body;
    // The body is gathered as it arrives, because the transfer ends in an abort and the reply
    // should not be relied on to hand it over afterwards.
    connect(reply.get(), &QNetworkReply::readyRead, this, [&] { body += reply->readAll(); });
    QVERIFY(waitFinished(reply.get()));

    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // The head still promises all 1000 bytes; only 10 of them come.
    QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 1000);
    QCOMPARE(body, pattern(10));
    QVERIFY(serverStillAnswers());
}

void TestFakeProvider::brokenAnswersGiveClientErrors_data()
{
    QTest::addColumn<FakeResponse>("response");

    FakeResponse base = text(pattern(100));
    FakeResponse r = base;
    // `r` carries over from row to row, and each row stores a copy of it as it is at that point.
    // `r = base` starts afresh where earlier settings must not remain.
    r.dropConnection = true;
    QTest::newRow("dropped without answer") << r;
    r.delayMs = 50;
    QTest::newRow("dropped after a delay") << r;
    r = base;
    // Zero still sends the head, unlike dropConnection, which sends nothing at all.
    r.dropAfterBytes = 0;
    QTest::newRow("dropped after the head") << r;
    r.dropAfterBytes = 10;
    QTest::newRow("dropped mid body") << r;
    r.dropAfterBytes = 99;
    QTest::newRow("dropped one byte short") << r;
    // No chunked rows: Qt 6.4's client now and then reports a chunked body cut short by the
    // server as a success. partialAnswersOnTheWire checks what the server sends instead.
}

void TestFakeProvider::brokenAnswersGiveClientErrors()
{
    QFETCH(FakeResponse, response);
    m_provider->setResponse("/broken", response);

    std::unique_ptr<QNetworkReply> reply(get("/broken"));
    QVERIFY(waitFinished(reply.get()));
    QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
    // The broken connection must not disturb the server's other work.
    QVERIFY(serverStillAnswers());
}

// bodyBytes counts decoded body bytes, without chunk framing. serverCloses tells a drop, where the
// line goes down, from a stall, where it stays up.
void TestFakeProvider::partialAnswersOnTheWire_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<bool>("headSent");
    QTest::addColumn<qint64>("bodyBytes");
    QTest::addColumn<bool>("serverCloses");

    FakeResponse base = text(pattern(100));
    FakeResponse r = base;
    r.dropConnection = true;
    QTest::newRow("drop") << r << false << qint64(0) << true;
    r = base;
    r.dropAfterBytes = 10;
    QTest::newRow("drop after 10") << r << true << qint64(10) << true;
    // dropAfterBytes is still 10 from the row above, so this is the same cut in a chunked body.
    r.chunked = true;
    QTest::newRow("drop chunked after 10") << r << true << qint64(10) << true;
    r = base;
    r.stallAfterBytes = 10;
    QTest::newRow("stall after 10") << r << true << qint64(10) << false;
    r.stallAfterBytes = 0;
    QTest::newRow("stall after the head") << r << true << qint64(0) << false;
    // The whole body goes out, but the closing zero chunk does not, so the answer must still count
    // as incomplete.
    r.stallAfterBytes = 100;
    r.chunked = true;
    QTest::newRow("stall before the last chunk") << r << true << qint64(100) << false;
    r = base;
    r.stallAfterBytes = 10;
    // With both limits set, the stall at 10 is passed over: 20 bytes arrive and then the line
    // closes.
    r.dropAfterBytes = 20;
    QTest::newRow("drop wins over stall") << r << true << qint64(20) << true;
}

void TestFakeProvider::partialAnswersOnTheWire()
{
    QFETCH(FakeResponse, response);
    QFETCH(bool, headSent);
    QFETCH(qint64, bodyBytes);
    QFETCH(bool, serverCloses);
    m_provider->setResponse("/partial", response);

    RawClient client(m_provider->port());
    QVERIFY(client.waitConnected());
    client.socket.write("GET /partial HTTP/1.1\r\nHost: x\r\n\r\n");

    WireResponse wire;
    // Decodes a copy, so it can be asked again as more bytes arrive. It gives -1 while the head is
    // missing, which keeps that apart from the 0 expected when the server stalls right after the
    // head.
    auto bodySoFar = [&] {
        QByteArray copy = client.received;
        return takeResponse(copy, false, wire) ? wire.body.size() : qsizetype(-1);
    };
    if (serverCloses) {
        QVERIFY(client.waitClosed());
    } else {
        waitUntil([&] { return bodySoFar() == bodyBytes; });
        QCOMPARE(bodySoFar(), bodyBytes);
        // Nothing more may follow, and the line stays up.
        QTest::qWait(100);
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(m_provider->connectionCount(), 1);
    }
    QByteArray copy = client.received;
    QCOMPARE(takeResponse(copy, false, wire), headSent);
    if (headSent) {
        QVERIFY(!wire.complete);
        QCOMPARE(wire.body, response.body.left(bodyBytes));
        if (response.chunked)
            QCOMPARE(wire.header("Transfer-Encoding"), QByteArray("chunked"));
        else
            QCOMPARE(wire.header("Content-Length"), QByteArray("100"));
    } else {
        // With no head expected, not even a stray byte may have been sent.
        QVERIFY(client.received.isEmpty());
    }

    // In the stalled rows it is the client that has to end the connection, and the server must
    // then let go of it. In the dropped rows the line is already down.
    client.socket.disconnectFromHost();
    waitUntil([&] { return m_provider->connectionCount() == 0; });
    QCOMPARE(m_provider->connectionCount(), 0);
}

// `first` and `length` name the slice of the 1000-byte file that the body must equal. Where the
// answer is 416 the length is 0, so an empty body is expected.
void TestFakeProvider::rangeRequests_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("length");

    QTest::newRow("no range") << QByteArray() << 200 << QByteArray() << qint64(0) << qint64(1000);
    // Both ends belong to the range, so 10-19 is ten bytes.
    QTest::newRow("closed range") << QByteArray("bytes=10-19") << 206
                                  << QByteArray("bytes 10-19/1000") << qint64(10) << qint64(10);
    QTest::newRow("single byte") << QByteArray("bytes=0-0") << 206 << QByteArray("bytes 0-0/1000")
                                 << qint64(0) << qint64(1);
    QTest::newRow("open-ended") << QByteArray("bytes=990-") << 206
                                << QByteArray("bytes 990-999/1000") << qint64(990) << qint64(10);
    QTest::newRow("end past the file is clamped")
        << QByteArray("bytes=995-5000") << 206 << QByteArray("bytes 995-999/1000") << qint64(995)
        << qint64(5);
    // A number after the dash alone counts from the end: the last 5 of 1000 bytes are 995 to 999.
    QTest::newRow("suffix") << QByteArray("bytes=-5") << 206 << QByteArray("bytes 995-999/1000")
                            << qint64(995) << qint64(5);
    QTest::newRow("suffix longer than the file")
        << QByteArray("bytes=-5000") << 206 << QByteArray("bytes 0-999/1000") << qint64(0)
        << qint64(1000);
    // The last byte has offset 999, so 1000 already lies outside. The 416 answer states the size
    // with a star in place of a range.
    QTest::newRow("start at the end")
        << QByteArray("bytes=1000-") << 416 << QByteArray("bytes */1000") << qint64(0) << qint64(0);
    QTest::newRow("start past the end") << QByteArray("bytes=5000-6000") << 416
                                        << QByteArray("bytes */1000") << qint64(0) << qint64(0);
    QTest::newRow("empty suffix") << QByteArray("bytes=-0") << 416 << QByteArray("bytes */1000")
                                  << qint64(0) << qint64(0);
    // A range that makes no sense is treated as if it had not been sent, giving the whole file
    // with 200, whereas a well-formed range outside the file gives 416.
    QTest::newRow("reversed range is ignored")
        << QByteArray("bytes=20-10") << 200 << QByteArray() << qint64(0) << qint64(1000);
    QTest::newRow("multiple ranges are ignored")
        << QByteArray("bytes=0-1,5-6") << 200 << QByteArray() << qint64(0) << qint64(1000);
    QTest::newRow("other unit is ignored")
        << QByteArray("items=0-5") << 200 << QByteArray() << qint64(0) << qint64(1000);
}

void TestFakeProvider::rangeRequests()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(qint64, first);
    QFETCH(qint64, length);

    const QString path = m_dir.filePath("small.ts");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pattern(1000));
    // Closing writes out what QFile still buffers, so the server finds the complete file.
    file.close();
    m_provider->setResponse("/movie/u/p/1.ts", FakeProvider::file(path, "video/mp2t"));

    Headers headers;
    // The row without a range sends no header at all, which is not the same as an empty one.
    if (!range.isEmpty())
        headers.append({"Range", range});
    std::unique_ptr<QNetworkReply> reply(get("/movie/u/p/1.ts", headers));
    QVERIFY(waitFinished(reply.get()));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(reply->rawHeader("Content-Range"), contentRange);
    // Expected in every row, the 200 and 416 answers included.
    QCOMPARE(reply->rawHeader("Accept-Ranges"), QByteArray("bytes"));
    QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), length);
    QCOMPARE(reply->readAll(), pattern(1000).mid(first, length));
    if (status == 200)
        QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("video/mp2t"));
}

void TestFakeProvider::largeFileStreamsIntact()
{
    // Several times the server's write window, so the body goes out in many steps.
    const qint64 size = 3 * 1024 * 1024 + 123;
    const QByteArray content = pattern(size);
    const QString path = m_dir.filePath("large.mkv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    m_provider->setResponse("/large", FakeProvider::file(path, "video/x-matroska"));

    std::unique_ptr<QNetworkReply> whole(get("/large"));
    QVERIFY(waitFinished(whole.get()));
    QCOMPARE(whole->error(), QNetworkReply::NoError);
    QVERIFY(whole->readAll() == content);

    std::unique_ptr<QNetworkReply> part(get("/large", {{"Range", "bytes=100000-2200000"}}));
    QVERIFY(waitFinished(part.get()));
    QCOMPARE(part->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
    // From 100000 to 2200000 with both ends included is 2200000 - 100000 + 1 = 2100001 bytes.
    QVERIFY(part->readAll() == content.mid(100000, 2100001));

    // The same file once more, this time with chunk framing instead of a known length.
    FakeResponse chunked = FakeProvider::file(path, "video/x-matroska");
    chunked.chunked = true;
    m_provider->setResponse("/large-chunked", chunked);
    std::unique_ptr<QNetworkReply> pieces(get("/large-chunked"));
    QVERIFY(waitFinished(pieces.get()));
    QCOMPARE(pieces->error(), QNetworkReply::NoError);
    QVERIFY(pieces->readAll() == content);
}

// All required headers must be present. Their names match in any letter case, while each value has
// to match exactly.
void TestFakeProvider::requiredHeaders_data()
{
    QTest::addColumn<Headers>("sent");
    QTest::addColumn<int>("status");

    QTest::newRow("none") << Headers{} << 403;
    QTest::newRow("one of two") << Headers{{"X-Client", "Dezav"}} << 403;
    QTest::newRow("both") << Headers{{"X-Client", "Dezav"}, {"X-Device", "box 1"}} << 200;
    QTest::newRow("names in other case")
        << Headers{{"x-device", "box 1"}, {"X-CLIENT", "Dezav"}} << 200;
    QTest::newRow("value in other case")
        << Headers{{"X-Client", "dezav"}, {"X-Device", "box 1"}} << 403;
    QTest::newRow("value with more text")
        << Headers{{"X-Client", "Dezav/2"}, {"X-Device", "box 1"}} << 403;
}

void TestFakeProvider::requiredHeaders()
{
    QFETCH(Headers, sent);
    QFETCH(int, status);

    m_provider->setRequiredHeaders({{"X-Client", "Dezav"}, {"X-Device", "box 1"}});
    // Strictness comes before every route, the handler included.
    m_provider->setHandler([](const RecordedRequest &) { return text("handler"); });

    std::unique_ptr<QNetworkReply> reply(get("/anything", sent));
    QVERIFY(waitFinished(reply.get()));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(reply->readAll(), status == 200 ? QByteArray("handler") : QByteArray("forbidden"));
    // A refused request is still recorded, so a test can see what was sent.
    QCOMPARE(m_provider->requests().size(), 1);
}

// An empty contentLength means that the header must be absent, which is the chunked case.
void TestFakeProvider::headAnswersWithHeadersOnly_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<QByteArray>("contentLength");

    QTest::newRow("body") << text(pattern(5000)) << QByteArray("5000");
    FakeResponse chunked = text(pattern(5000));
    chunked.chunked = true;
    QTest::newRow("chunked body") << chunked << QByteArray();
    // The file can be made here because initTestCase() has already run, and with it the check of
    // m_dir.
    const QString path = m_dir.filePath("head.ts");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(pattern(777));
    QTest::newRow("file") << FakeProvider::file(path, "video/mp2t") << QByteArray("777");
}

void TestFakeProvider::headAnswersWithHeadersOnly()
{
    QFETCH(FakeResponse, response);
    QFETCH(QByteArray, contentLength);
    m_provider->setResponse("/target", response);

    QNetworkRequest request(QUrl(m_provider->baseUrl() + "/target"));
    std::unique_ptr<QNetworkReply> reply(m_network->head(request));
    QVERIFY(waitFinished(reply.get()));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->rawHeader("Content-Length"), contentLength);
    QCOMPARE(m_provider->requests().first().method, QByteArray("HEAD"));

    // On the wire: a body sent after all would sit in front of the next answer.
    RawClient client(m_provider->port());
    QVERIFY(client.waitConnected());
    // Both requests go out in one write, so the GET answer follows straight after the HEAD
    // answer's headers.
    client.socket.write("HEAD /target HTTP/1.1\r\nHost: x\r\n\r\n"
                        "GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
    WireResponse wire;
    // Passing true ends the answer at its head. Otherwise the announced length would swallow the
    // bytes of the next answer.
    QVERIFY(client.next(wire, true));
    QCOMPARE(wire.status, 200);
    QCOMPARE(wire.header("Content-Length"), contentLength);
    QVERIFY(client.next(wire));
    QCOMPARE(wire.body, QByteArray("fine"));
}

void TestFakeProvider::manyConcurrentConnections()
{
    FakeResponse slow = text("slow");
    slow.delayMs = 100;
    // Captures a copy, since the provider keeps the handler after this function has returned. Each
    // answer carries the number from its own query, so answers sent to the wrong connection would
    // show.
    m_provider->setHandler([slow](const RecordedRequest &request) {
        FakeResponse response = slow;
        response.body = request.queryValue("n").toUtf8();
        return response;
    });

    constexpr int count = 60;
    std::vector<std::unique_ptr<RawClient>> clients;
    // All the connections are started before the first one is waited for.
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<RawClient>(m_provider->port()));
    for (int i = 0; i < count; ++i) {
        QVERIFY(clients[i]->waitConnected());
        clients[i]->socket.write("GET /slow?n=" + QByteArray::number(i) +
                                 " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    }
    // All are held at once by the delay.
    waitUntil([&] { return m_provider->requests().size() == count; });
    QCOMPARE(m_provider->requests().size(), count);
    // Each client has a connection of its own, and none is closed while its answer is held back.
    QCOMPARE(m_provider->connectionCount(), count);

    for (int i = 0; i < count; ++i) {
        WireResponse wire;
        QVERIFY(clients[i]->next(wire));
        QCOMPARE(wire.body, QByteArray::number(i));
        QVERIFY(clients[i]->waitClosed());
    }
    waitUntil([&] { return m_provider->connectionCount() == 0; });
    QCOMPARE(m_provider->connectionCount(), 0);
}

// waitBeforeHangUp is the time in milliseconds between the arrival of the request and the hang-up:
// 0 lands inside the 150 ms delay, and 50 gives the other answers time to get under way.
void TestFakeProvider::clientHangsUpMidAnswer_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<int>("waitBeforeHangUp");

    FakeResponse r = text("late");
    r.delayMs = 150;
    QTest::newRow("during a delay") << r << 0;
    r = text(pattern(1000));
    r.stallAfterBytes = 10;
    QTest::newRow("during a stall") << r << 50;
    // Far more than the socket buffers take, so the server is still feeding it.
    QTest::newRow("during a long body") << text(pattern(32 * 1024 * 1024)) << 50;
    r = text(pattern(32 * 1024 * 1024));
    r.chunked = true;
    QTest::newRow("during a long chunked body") << r << 50;
}

void TestFakeProvider::clientHangsUpMidAnswer()
{
    QFETCH(FakeResponse, response);
    QFETCH(int, waitBeforeHangUp);
    m_provider->setResponse("/target", response);

    {
        // The block ends the client's life before the server's count is checked.
        RawClient client(m_provider->port());
        QVERIFY(client.waitConnected());
        // Read nothing more than needed, so a long body backs up on the server.
        client.socket.setReadBufferSize(4096);
        client.socket.write("GET /target HTTP/1.1\r\nHost: x\r\n\r\n");
        waitUntil([&] { return m_provider->requests().size() == 1; });
        QCOMPARE(m_provider->requests().size(), 1);
        // The client hangs up at the moment the case is about.
        QTest::qWait(waitBeforeHangUp);
        // abort() drops the connection at once instead of closing it in an orderly way.
        client.socket.abort();
    }
    waitUntil([&] { return m_provider->connectionCount() == 0; });
    QCOMPARE(m_provider->connectionCount(), 0);
    // Let any timer the answer had set run out.
    QTest::qWait(response.delayMs + 20);
    // Shows that neither the hang-up nor a timer that ran out afterwards stopped the server from
    // answering.
    QVERIFY(serverStillAnswers());
}

// Destroys the server while one answer waits for its delay, one is stalled after 10 bytes and one
// is part-way through a long body. All three clients must then see their connection end.
void TestFakeProvider::destroyedWithAnswersPending()
{
    FakeResponse delayed = text("late");
    delayed.delayMs = 200;
    m_provider->setResponse("/delayed", delayed);
    FakeResponse stalled = text(pattern(100));
    stalled.stallAfterBytes = 10;
    m_provider->setResponse("/stalled", stalled);
    m_provider->setResponse("/long", text(pattern(32 * 1024 * 1024)));

    std::unique_ptr<QNetworkReply> first(get("/delayed"));
    std::unique_ptr<QNetworkReply> second(get("/stalled"));
    RawClient slowReader(m_provider->port());
    QVERIFY(slowReader.waitConnected());
    slowReader.socket.setReadBufferSize(4096);
    slowReader.socket.write("GET /long HTTP/1.1\r\nHost: x\r\n\r\n");
    // All three requests have to be recorded first, or the server would be destroyed before the
    // situation under test exists.
    waitUntil([&] { return m_provider->requests().size() == 3; });
    QCOMPARE(m_provider->requests().size(), 3);
    // The first bytes show that the long answer has begun. The small read buffer set above keeps
    // it from being taken in all at once.
    QVERIFY(waitUntil([&] { return !slowReader.received.isEmpty(); }));

    m_provider.reset();
    QVERIFY(waitFinished(first.get()));
    QVERIFY(waitFinished(second.get()));
    // The client resends a request that got no answer at all, and finds the port shut.
    QVERIFY2(first->error() == QNetworkReply::RemoteHostClosedError ||
                 first->error() == QNetworkReply::ConnectionRefusedError,
             qPrintable(first->errorString()));
    // Part of this answer had already arrived, so the client reports the closed connection,
    // without the second outcome allowed for the first reply.
    QCOMPARE(second->error(), QNetworkReply::RemoteHostClosedError);
    QVERIFY(slowReader.waitClosed());
    // The delay's timer would fire now if anything of the server were left behind.
    QTest::qWait(250);
}

// Supplies main() with an application object, which the event loops need. The include below brings
// in the meta-object code, as a Q_OBJECT class defined in a source file requires.
QTEST_MAIN(TestFakeProvider)
#include "tst_fake_provider.moc"
