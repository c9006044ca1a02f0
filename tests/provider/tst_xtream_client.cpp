/*
 * Runs an XtreamClient against a FakeProvider on the local machine and compares the parsed lists,
 * the account data and the exact error texts. A test scripts the provider by action, by path or
 * with a handler, makes a client, and hands the operation's task to run(), which gives back a
 * value or an error message. Where a slot has a _data partner, each row gets a fresh provider
 * through init() and cleanup(). Time-outs are shortened by a scale factor, so messages still name
 * the full seconds while the wait takes a small part of them.
 */
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include "fake_provider.h"
#include "xtream_client.h"

namespace {

// The blank and the ampersand make the spellings differ: p+w%26x in a form query, p%20w%26x
// percent-encoded, p w&amp;x in HTML. The masking tests depend on this, so a password of plain
// letters would prove much less.
const QString kPassword = QStringLiteral("p w&x");

// The answer size limit of the limit tests, and its message.
constexpr qint64 kLimit = 64 * 1024;
// The 64 KiB in the text is kLimit / 1024, and the action name is part of it, so a change of
// kLimit or of the operation under test must be made here too.
const QString kTooLarge = QStringLiteral(
    "get_vod_streams risposta troppo grande (oltre 64 KiB): 127.0.0.1/player_api.php");

// Runs one client operation to its end and keeps either the value or the error text.
// (waitFor itself would never return from a task that throws.)
template <typename T> QCoro::Task<std::pair<std::optional<T>, QString>> capture(QCoro::Task<T> task)
{
    // The co_await has to stand inside the try: an exception thrown in the task is rethrown at
    // that point, and this is where it becomes a plain value.
    try {
        // On success the error text is empty, so a test that expects an error and meets success
        // sees an empty message that does not match.
        co_return std::pair<std::optional<T>, QString>{co_await std::move(task), QString()};
    } catch (const XtreamException &error) {
        co_return std::pair<std::optional<T>, QString>{std::nullopt, error.message()};
    }
}

// Blocks the test until the operation ends, while an event loop keeps running so that sockets and
// timers of this thread still work.
template <typename T> std::pair<std::optional<T>, QString> run(QCoro::Task<T> task)
{
    // A QCoro task can be moved but not copied, hence the move into capture().
    return QCoro::waitFor(capture(std::move(task)));
}

// The server text goes into the profile untouched, so a test can pass blanks, a bare host or a
// query and see how the client tidies it.
XtreamProfile profileFor(const QString &server)
{
    XtreamProfile profile;
    profile.serverUrl = server;
    profile.username = QStringLiteral("mario rossi");
    profile.password = kPassword;
    return profile;
}

} // namespace

// The provider is the one piece of state the tests share, and it is replaced around every test
// function and every data row, so no row sees the answers or recorded requests of another.
class TestXtreamClient : public QObject {
    Q_OBJECT

    FakeProvider *m_provider = nullptr;

    // Reads the provider's address, so it can be called only between init() and cleanup(). The
    // scale multiplies the real waits: 0.004 turns 45 s into 0.18 s.
    XtreamClient client(double timeoutScale = 1.0)
    {
        return XtreamClient(profileFor(m_provider->baseUrl() + u'/'), {{}, timeoutScale});
    }

private slots:
    // QTest calls this before each test function and each data row, and skips that function or row
    // if the listen check fails.
    void init()
    {
        m_provider = new FakeProvider(this);
        QVERIFY(m_provider->listen());
    }
    // Deleting here, rather than leaving it to the parent, closes the listening socket after each
    // row. A deleted child also leaves its parent's list, so it is not deleted twice.
    void cleanup()
    {
        delete m_provider;
        m_provider = nullptr;
    }

    void addressForms()
    {
        const XtreamClient c(profileFor(QStringLiteral(" 192.0.2.10:8080/ ")));
        // Form encoding is expected: the blank becomes + and the ampersand %26. A bare ampersand
        // would end the password at "p w" and start a new parameter x. FullyEncoded keeps QUrl
        // from decoding the text for display.
        QCOMPARE(c.apiUri(QStringLiteral("get_live_streams")).toString(QUrl::FullyEncoded),
                 QStringLiteral("http://192.0.2.10:8080/player_api.php?username=mario+rossi"
                                "&password=p+w%26x&action=get_live_streams"));
        // An empty action leaves the parameter out altogether instead of sending "action=" with no
        // value.
        QCOMPARE(c.apiUri(QString()).toString(QUrl::FullyEncoded),
                 QStringLiteral("http://192.0.2.10:8080/player_api.php?username=mario+rossi"
                                "&password=p+w%26x"));
        // stream_id is given twice. The later value 6 wins but keeps the place of the first, so
        // the result is stream_id=6&limit=16.
        const QUrl withExtra = c.apiUri(QStringLiteral("get_short_epg"),
                                        {{QStringLiteral("stream_id"), QStringLiteral("5")},
                                         {QStringLiteral("limit"), QStringLiteral("16")},
                                         {QStringLiteral("stream_id"), QStringLiteral("6")}});
        QCOMPARE(withExtra.query(QUrl::FullyEncoded),
                 QStringLiteral("username=mario+rossi&password=p+w%26x&action=get_short_epg"
                                "&stream_id=6&limit=16"));
        // A query typed with the server is replaced.
        const XtreamClient typedQuery(profileFor(QStringLiteral("http://h/?x=1")));
        QVERIFY(!typedQuery.apiUri(QStringLiteral("a")).query().contains(QStringLiteral("x=1")));
    }

    void requestHeadersAndQuery()
    {
        m_provider->setAction(QStringLiteral("get_live_categories"), FakeProvider::json("[]"));
        XtreamClient c = client();
        // An empty list is a value and not an error, so has_value() shows here that the exchange
        // itself worked.
        QVERIFY(run(c.liveCategories()).first.has_value());

        const QList<RecordedRequest> requests = m_provider->requests();
        // One call makes exactly one request, with no login or probe before it.
        QCOMPARE(requests.size(), 1);
        const RecordedRequest &request = requests.first();
        QCOMPARE(request.path, QStringLiteral("/player_api.php"));
        // A list and not a map, because the order of the parameters is compared as well.
        const QList<QPair<QString, QString>> expectedQuery{
            {QStringLiteral("username"), QStringLiteral("mario rossi")},
            {QStringLiteral("password"), kPassword},
            {QStringLiteral("action"), QStringLiteral("get_live_categories")}};
        QCOMPARE(request.query, expectedQuery);
        // The decoded pairs above would be the same for + and %20, so the raw bytes are checked to
        // fix the spelling on the wire.
        QCOMPARE(request.rawQuery,
                 QByteArray("username=mario+rossi&password=p+w%26x&action=get_live_categories"));

        QCOMPARE(request.header("Accept"), QByteArray("application/json,text/plain,*/*"));
        QCOMPARE(request.header("User-Agent"), QByteArray("VLC/3.0.20 LibVLC/3.0.20"));
        // The referer is the bare server address with a slash; it carries neither the path nor the
        // query with the credentials.
        QCOMPARE(request.header("Referer"), (m_provider->baseUrl() + u'/').toUtf8());
        // Collects just the three headers of interest, in the order they arrived, so that others
        // such as Host may stand between them. Names are lower-cased first because HTTP header
        // names ignore case.
        QStringList order;
        for (const auto &[name, value] : request.headers) {
            const QByteArray lower = name.toLower();
            if (lower == "accept" || lower == "user-agent" || lower == "referer")
                order << QString::fromLatin1(lower);
        }
        QCOMPARE(order, (QStringList{"accept", "user-agent", "referer"}));
    }

    // Every operation names itself and its own time-out; the test shrinks the real wait only.
    void timeouts_data()
    {
        // The seconds in these messages are the unscaled ones: "45s" stays in the text although
        // the scaled wait is 0.18 s.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("live categories") << "get_live_categories"
                                         << "get_live_categories timed out after 45s: 127.0.0.1";
        QTest::newRow("vod categories") << "get_vod_categories"
                                        << "get_vod_categories timed out after 45s: 127.0.0.1";
        QTest::newRow("series categories")
            << "get_series_categories"
            << "get_series_categories timed out after 45s: 127.0.0.1";
        QTest::newRow("live streams") << "get_live_streams"
                                      << "get_live_streams timed out after 75s: 127.0.0.1";
        QTest::newRow("vod streams") << "get_vod_streams"
                                     << "get_vod_streams timed out after 150s: 127.0.0.1";
        QTest::newRow("series") << "get_series"
                                << "get_series timed out after 150s: 127.0.0.1";
        QTest::newRow("account") << "get_account_info"
                                 << "get_account_info timed out after 30s: 127.0.0.1";
    }
    void timeouts()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        // Headers and half the body arrive, then nothing: only a time-out ends the wait.
        FakeResponse stalled = FakeProvider::json("[{\"stream_id\":1}, {\"stream_id\":2}]");
        // Five bytes are [{"st, which is no complete JSON, so the client has nothing it could
        // deliver before its time runs out.
        stalled.stallAfterBytes = 5;
        m_provider->setAction(action, stalled);
        // With 0.004 the waits are 0.12 s for 30 s, 0.3 s for 75 s and 0.6 s for 150 s.
        XtreamClient c = client(0.004);
        QString error;
        // The operations return different types, so a chain picks the call and keeps just the
        // error text. The last branch takes whatever is left, here get_account_info; a new row
        // needs a branch of its own or it would run accountInfo().
        if (action == QLatin1String("get_live_categories"))
            error = run(c.liveCategories()).second;
        else if (action == QLatin1String("get_vod_categories"))
            error = run(c.vodCategories()).second;
        else if (action == QLatin1String("get_series_categories"))
            error = run(c.seriesCategories()).second;
        else if (action == QLatin1String("get_live_streams"))
            error = run(c.liveStreams()).second;
        else if (action == QLatin1String("get_vod_streams"))
            error = run(c.vodStreams()).second;
        else if (action == QLatin1String("get_series"))
            error = run(c.seriesStreams()).second;
        else
            error = run(c.accountInfo()).second;
        // A time-out names the host alone, whereas an HTTP status or size error adds the path.
        QCOMPARE(error, message);
    }

    void xmltvTimeoutAndStatus()
    {
        FakeResponse slow;
        // The scaled time-out is 120 s * 0.002 = 0.24 s, far below these 5 s, so the time-out must
        // come first.
        slow.delayMs = 5000;
        // The guide is scripted by path because getText() takes a whole address and sends no
        // action.
        m_provider->setResponse(QStringLiteral("/xmltv.php"), slow);
        XtreamClient c = client(0.002);
        QUrl address(m_provider->baseUrl() + QStringLiteral("/xmltv.php"));
        QCOMPARE(run(c.getText(address)).second,
                 QStringLiteral("xmltv timed out after 120s: 127.0.0.1"));

        FakeResponse limited;
        limited.status = 429;
        m_provider->setResponse(QStringLiteral("/xmltv.php"), limited);
        // The query carries credentials, and the message expected below stops at the path: nothing
        // after the question mark may reach an error text.
        address.setQuery(QStringLiteral("username=u&password=secret"));
        QCOMPARE(run(c.getText(address)).second,
                 QStringLiteral("xmltv HTTP 429: 127.0.0.1/xmltv.php"));
    }

    void messageForms_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("message");
        FakeResponse forbidden;
        forbidden.status = 403;
        QTest::newRow("status without query")
            << forbidden << "get_series HTTP 403: 127.0.0.1/player_api.php";
        FakeResponse redirect;
        redirect.status = 302; // no Location: nothing to follow
        QTest::newRow("redirect not followed")
            << redirect << "get_series HTTP 302: 127.0.0.1/player_api.php";
        FakeResponse html;
        html.headers = {{"Content-Type", "text/html"}};
        // The markup before the filler is 57 characters long, so the first 120 end after 63 of the
        // 200 x's. The page is long enough to prove the cut.
        html.body = "<html><head><title>Account suspended</title></head><body>" +
                    QByteArray(200, 'x') + "</body></html>";
        // left(120) counts bytes, which equal characters here because the page is pure ASCII.
        QTest::newRow("html page")
            << html << "get_series invalid JSON: " + QString::fromLatin1(html.body.left(120));
        QTest::newRow("truncated json") << FakeProvider::json("[{\"series_id\":1,")
                                        << "get_series invalid JSON: [{\"series_id\":1,";
        // An empty body is an error and not an empty list. The message then ends right after the
        // colon and its blank.
        QTest::newRow("empty body") << FakeProvider::json("") << "get_series invalid JSON: ";
        // Each half is valid JSON alone. A parser that stopped after the first value would accept
        // this, so the whole body must be consumed.
        QTest::newRow("trailing garbage")
            << FakeProvider::json("[] []") << "get_series invalid JSON: [] []";
        FakeResponse badAscii;
        badAscii.headers = {{"Content-Type", "application/json; charset=us-ascii"}};
        // These two bytes are a letter in UTF-8 but lie above 127, outside ASCII. The charset
        // named in the header decides, with no second guess.
        badAscii.body = "[{\"name\":\"Citt\xc3\xa0\"}]";
        QTest::newRow("bytes invalid in charset")
            << badAscii << "get_series invalid JSON: body is not valid US-ASCII";
    }
    void messageForms()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, message);
        m_provider->setAction(QStringLiteral("get_series"), response);
        XtreamClient c = client();
        QCOMPARE(run(c.seriesStreams()).second, message);
    }

    void networkErrorsMaskThePassword()
    {
        FakeResponse dropped;
        dropped.dropConnection = true;
        m_provider->setAction(QStringLiteral("get_vod_streams"), dropped);
        XtreamClient c = client();
        const QString error = run(c.vodStreams()).second;
        // Just the start is compared, since the rest is text from the network stack and can differ
        // between systems.
        QVERIFY2(error.startsWith(QStringLiteral("get_vod_streams network error: ")),
                 qPrintable(error));

        // The complete body would be valid JSON, blanks and an empty list. Cut after 100 of its
        // 4002 bytes it must count as a network error, not as invalid JSON.
        FakeResponse broken = FakeProvider::json(QByteArray(4000, ' ') + "[]");
        broken.dropAfterBytes = 100;
        m_provider->setAction(QStringLiteral("get_live_streams"), broken);
        QVERIFY(run(c.liveStreams())
                    .second.startsWith(QStringLiteral("get_live_streams network error: ")));

        // Nothing listens on a port that was just freed.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The port has to be read before close(), because serverPort() gives 0 once the server no
        // longer listens.
        const quint16 closedPort = probe.serverPort();
        probe.close();
        XtreamClient refused(profileFor(QStringLiteral("127.0.0.1:%1").arg(closedPort)));
        QVERIFY(run(refused.accountInfo())
                    .second.startsWith(QStringLiteral("get_account_info network error: ")));

        // Whatever text the network stack gives, the password never shows.
        const QString raw = QStringLiteral("Error transferring http://h/player_api.php?"
                                           "username=u&password=p+w%26x - also p w&x, p%20w%26x");
        // Called directly with a made-up text, because a real failure cannot be relied on to quote
        // the address in all these spellings.
        const QString masked = c.networkErrorMessage(QStringLiteral("get_series"), raw);
        QVERIFY2(!masked.contains(QStringLiteral("p w")) &&
                     !masked.contains(QStringLiteral("p+w")) &&
                     !masked.contains(QStringLiteral("p%20w")),
                 qPrintable(masked));
        QVERIFY(masked.startsWith(QStringLiteral("get_series network error: ")));
        // The user name stays readable and the stars replace the whole value p+w%26x, not just the
        // part before the escaped ampersand.
        QVERIFY(masked.contains(QStringLiteral("username=u&password=***")));
    }

    // An error page that echoes the request must not carry the password into the message,
    // whatever spelling it echoes and wherever the first 120 characters end.
    void invalidJsonMasksThePassword_data()
    {
        // %Q: the query as sent; %D: the password decoded; %H: the same, HTML-escaped.
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("lead"); // filler characters before the page
        const QByteArray page = "<html><body><h1>Not Found</h1><p>/player_api.php?%Q</p></body>";
        QTest::newRow("query as sent") << page << 0;
        QTest::newRow("value decoded, HTML-escaped")
            << QByteArray("<html><body>Utente mario rossi, password %H errata</body>") << 0;
        QTest::newRow("value decoded") << QByteArray("Unknown password: %D") << 0;
        // The password begins three characters before the cut.
        QTest::newRow("password across the cut") << QByteArray("password=%Q") << 108;
    }
    void invalidJsonMasksThePassword()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, lead);
        // The page is built when the request arrives, since it has to echo the query exactly as
        // the client sent it.
        m_provider->setHandler([page, lead](const RecordedRequest &request) {
            FakeResponse response;
            response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            QByteArray body = QByteArray(lead, '.') + page;
            const QByteArray sent = request.rawQuery.mid(request.rawQuery.indexOf("password="));
            // A page with filler already contains "password=", so the nine characters of that name
            // are cut from the echoed text. With 108 fillers the value starts at index 117, and
            // p+w would be the last three characters of 120. Cutting before masking would leave
            // that stub behind, because the whole password would no longer be there to match.
            body.replace("%Q", lead ? sent.mid(9) : request.rawQuery);
            const QString password = request.queryValue(QStringLiteral("password"));
            body.replace("%D", password.toUtf8());
            body.replace("%H", password.toHtmlEscaped().toUtf8());
            response.body = body;
            return std::optional<FakeResponse>(response);
        });
        XtreamClient c = client();
        const QString error = run(c.vodStreams()).second;
        const QString prefix = QStringLiteral("get_vod_streams invalid JSON: ");
        QVERIFY2(error.startsWith(prefix), qPrintable(error));
        // At most 120, not exactly: pages may be short, and masking changes their length.
        QVERIFY2(error.size() <= prefix.size() + 120, qPrintable(error));
        // In the row with 108 fillers, 108 + 9 + 3 = 120, so the three stars just fit before the
        // cut.
        QVERIFY2(error.contains(QStringLiteral("***")), qPrintable(error));
        // Pieces are searched, not the whole password, so a value masked by halves fails too.
        for (const QString &spelling :
             {QStringLiteral("p w"), QStringLiteral("p+w"), QStringLiteral("p%20w"),
              QStringLiteral("w&x"), QStringLiteral("w&amp;x"), QStringLiteral("w%26x")})
            QVERIFY2(!error.contains(spelling), qPrintable(error));
    }

    // A broken or hostile server cannot fill the memory: an answer larger than the limit ends
    // the transfer as soon as that shows, by its announced length or by the bytes received.
    void answerSizeLimit_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("error"); // "" when the answer is read
        // Announced too large; only a few bytes ever come.
        FakeResponse announced = FakeProvider::json("[" + QByteArray(kLimit, ' ') + "]");
        // The announced length is 65538 bytes, two over the limit, while ten are sent. The error
        // can therefore come from the announcement alone.
        announced.stallAfterBytes = 10;
        QTest::newRow("announced length") << announced << kTooLarge;
        // Nothing announced; the bytes run past the limit, then nothing more comes.
        FakeResponse streamed = FakeProvider::json("[" + QByteArray(8 * kLimit, ' ') + "]");
        streamed.chunked = true;
        // This is 262144 bytes, four times the limit, and the answer then stays unfinished, so the
        // error has to come from counting what arrived.
        streamed.stallAfterBytes = 4 * kLimit;
        QTest::newRow("bytes received") << streamed << kTooLarge;
        // The two brackets bring the body to exactly 65536 bytes. The limit itself is still
        // allowed, and blanks are legal in JSON, so the result is an empty list.
        FakeResponse exact = FakeProvider::json("[" + QByteArray(kLimit - 2, ' ') + "]");
        exact.chunked = true;
        QTest::newRow("exactly the limit") << exact << "";
        // Both faults at once, too large and a failure status; the status is the one reported.
        FakeResponse failed = announced;
        failed.status = 500;
        QTest::newRow("a failure status says more")
            << failed << "get_vod_streams HTTP 500: 127.0.0.1/player_api.php";
    }
    void answerSizeLimit()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, error);
        m_provider->setAction(QStringLiteral("get_vod_streams"), response);
        XtreamClientEnvironment environment;
        environment.timeoutScale = 0.02; // a stalled answer ends in a time-out after 3 s
        environment.maxAnswerBytes = kLimit;
        // client() leaves the size limit alone, so this test builds its own. The address has no
        // final slash here, which must work just as well.
        XtreamClient c(profileFor(m_provider->baseUrl()), environment);
        const auto [movies, message] = run(c.vodStreams());
        QCOMPARE(message, error);
        // The stalled server side does not finish the answer, so a count of zero means that the
        // client closed. This happens a little later, hence the polling. The row without an error
        // is left out, as its connection may stay open for reuse.
        if (!error.isEmpty())
            QTRY_COMPARE(m_provider->connectionCount(), 0); // the client hung up
    }

    // The limits as shipped: 1 GiB for an answer, 2 GiB for the guide. Files with holes stand in
    // for the bodies; the server announces their length and then sends almost nothing.
    void defaultSizeLimits()
    {
        QTemporaryDir dir;
        auto announcing = [&](qint64 size) {
            // The size is the file name, so different sizes get different files inside a folder
            // that is removed at the end of the test.
            QFile file(dir.filePath(QString::number(size)));
            // qFatal and not QVERIFY, because QVERIFY returns without a value and this lambda has
            // to return a response.
            if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
                qFatal("cannot make a file of %lld bytes", size);
            FakeResponse response = FakeProvider::file(file.fileName(), "application/json");
            response.stallAfterBytes = 10;
            return response;
        };
        // The cast comes before the shift: 2 * gib is 2^31, one more than a 32-bit int can hold.
        const qint64 gib = qint64(1) << 30;
        // The waits become 3 s for the list (150 s) and 2.4 s for the guide (120 s).
        XtreamClient c = client(0.02);
        m_provider->setAction(QStringLiteral("get_vod_streams"), announcing(gib + 1));
        QCOMPARE(run(c.vodStreams()).second,
                 QStringLiteral("get_vod_streams risposta troppo grande (oltre 1 GiB): "
                                "127.0.0.1/player_api.php"));
        const QUrl guide(m_provider->baseUrl() + QStringLiteral("/xmltv.php"));
        m_provider->setResponse(QStringLiteral("/xmltv.php"), announcing(2 * gib + 1));
        QCOMPARE(run(c.getText(guide)).second,
                 QStringLiteral("xmltv risposta troppo grande (oltre 2 GiB): 127.0.0.1/xmltv.php"));
        // A guide over 1 GiB is no error by its size: only the time-out ends this one.
        m_provider->setResponse(QStringLiteral("/xmltv.php"), announcing(gib + 1));
        QCOMPARE(run(c.getText(guide)).second,
                 QStringLiteral("xmltv timed out after 120s: 127.0.0.1"));
    }

    // How bytes become text, by Content-Type.
    void charsets_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        // A hex escape runs on through any hex digits after it. Both texts end the escape with a
        // backslash, and a letter from a to f put there would change the byte.
        const QByteArray utf8 = "[{\"category_id\":\"1\",\"category_name\":\"Citt\xc3\xa0\"}]";
        const QByteArray latin1 = "[{\"category_id\":\"1\",\"category_name\":\"Citt\xe0\"}]";
        const QString citta = QStringLiteral("Città");
        QTest::newRow("json without charset") << QByteArray("application/json") << utf8 << citta;
        QTest::newRow("utf-8 named") << QByteArray("text/plain; charset=UTF-8") << utf8 << citta;
        QTest::newRow("utf-8 quoted")
            << QByteArray("text/plain;charset=\"utf-8\"") << utf8 << citta;
        QTest::newRow("latin-1 named")
            << QByteArray("application/json; charset=ISO-8859-1") << latin1 << citta;
        QTest::newRow("latin-1 alias")
            << QByteArray("text/html; charset=latin1") << latin1 << citta;
        // A named charset is obeyed even where the bytes would be valid UTF-8, so the one letter
        // becomes two characters.
        QTest::newRow("utf-8 bytes named latin-1") << QByteArray("text/html; charset=iso-8859-1")
                                                   << utf8 << QString::fromLatin1("Citt\xc3\xa0");
        // This row and the next two name no charset: bytes that are valid UTF-8 are read as such,
        // the others as Latin-1.
        QTest::newRow("html, utf-8 bytes") << QByteArray("text/html") << utf8 << citta;
        QTest::newRow("html, latin-1 bytes") << QByteArray("text/html") << latin1 << citta;
        QTest::newRow("no content type, latin-1 bytes") << QByteArray() << latin1 << citta;
        QTest::newRow("other charset read as latin-1")
            << QByteArray("text/plain; charset=windows-1252") << latin1 << citta;
        QTest::newRow("ascii") << QByteArray("text/plain; charset=us-ascii")
                               << QByteArray("[{\"category_id\":\"1\",\"category_name\":\"A\"}]")
                               << QStringLiteral("A");
    }
    void charsets()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        FakeResponse response;
        // An empty type means that the header is not set at all, rather than set to an empty text.
        if (!contentType.isEmpty())
            response.headers = {{"Content-Type", contentType}};
        response.body = body;
        m_provider->setAction(QStringLiteral("get_vod_categories"), response);
        XtreamClient c = client();
        const auto [categories, error] = run(c.vodCategories());
        // Guards the two lines below, which look into the optional, and prints the client's error
        // if there is no value.
        QVERIFY2(categories.has_value(), qPrintable(error));
        QCOMPARE(categories->size(), 1);
        QCOMPARE(categories->first().name, name);
    }

    void invalidUtf8WhenNamed()
    {
        FakeResponse response;
        response.headers = {{"Content-Type", "application/json"}};
        // In UTF-8 the byte e0 opens a three-byte sequence, and the quote after it cannot continue
        // one. The same body passes as Latin-1 under text/html, but JSON without a charset is held
        // to UTF-8.
        response.body = "[{\"category_id\":\"1\",\"category_name\":\"Citt\xe0\"}]";
        m_provider->setAction(QStringLiteral("get_vod_categories"), response);
        XtreamClient c = client();
        QCOMPARE(run(c.vodCategories()).second,
                 QStringLiteral("get_vod_categories invalid JSON: body is not valid UTF-8"));
    }

    void listShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("bare list")
            << QByteArray("[{\"stream_id\":1},{\"stream_id\":\"2\"}]") << QList<qint64>{1, 2};
        QTest::newRow("object with key")
            << QByteArray("{\"streams\":[{\"stream_id\":3}]}") << QList<qint64>{3};
        // Valid JSON of an unexpected shape gives an empty list and no error; this and the three
        // rows after it fix that.
        QTest::newRow("object without key")
            << QByteArray("{\"movies\":[{\"stream_id\":3}]}") << QList<qint64>{};
        QTest::newRow("key not a list")
            << QByteArray("{\"streams\":{\"stream_id\":3}}") << QList<qint64>{};
        QTest::newRow("scalar answer") << QByteArray("42") << QList<qint64>{};
        QTest::newRow("null answer") << QByteArray("null") << QList<qint64>{};
        // Bad entries fall out one by one without spoiling the list: the non-objects, "abc", 0, -4
        // and the entry without an id go. The text " 9 " is trimmed to 9, and the order of the
        // rest is kept.
        QTest::newRow("non-objects and bad ids dropped")
            << QByteArray("[1,\"x\",null,[],{\"stream_id\":\"abc\"},{\"stream_id\":0},"
                          "{\"stream_id\":-4},{\"name\":\"no id\"},{\"stream_id\":\" 9 \"},"
                          "{\"stream_id\":8}]")
            << QList<qint64>{9, 8};
        QTest::newRow("values out of range")
            << QByteArray("[{\"stream_id\":1,\"rating\":1e400,\"name\":\"\\ud800\"},"
                          "{\"stream_id\":99999999999999999999},{\"stream_id\":\"2\"}]")
            << QList<qint64>{1, 2};
    }
    void listShapes()
    {
        QFETCH(QByteArray, body);
        m_provider->setAction(QStringLiteral("get_live_streams"), FakeProvider::json(body));
        XtreamClient c = client();
        const auto [channels, error] = run(c.liveStreams());
        QVERIFY2(channels.has_value(), qPrintable(error));
        QList<qint64> ids;
        for (const LiveChannel &channel : *channels)
            ids << channel.id;
        QTEST(ids, "ids");
    }

    void categoriesKeepNonEmptyIds()
    {
        // An empty or null id drops the category, and the number 7 becomes the text "7".
        m_provider->setAction(
            QStringLiteral("get_series_categories"),
            FakeProvider::json("{\"categories\":[{\"category_id\":\"\"},{\"category_id\":null},"
                               "{\"category_id\":7,\"category_name\":\"Drammi\"}]}"));
        XtreamClient c = client();
        const auto categories = run(c.seriesCategories()).first;
        QVERIFY(categories.has_value());
        QCOMPARE(categories->size(), 1);
        QCOMPARE(categories->first().id, QStringLiteral("7"));
    }

    void chunkedAnswerAndAccount()
    {
        FakeResponse chunked = FakeProvider::json(
            "{\"user_info\":{\"auth\":1,\"exp_date\":\"1735689600\"},\"server_info\":{}}");
        // Sent in chunks, so the client must join the body without knowing its length.
        chunked.chunked = true;
        m_provider->setAction(QStringLiteral("get_account_info"), chunked);
        XtreamClient c = client();
        const auto info = run(c.accountInfo()).first;
        QVERIFY(info.has_value());
        QVERIFY(info->expiresAt.has_value());
        // The expiry arrives as text and is read as seconds since the epoch.
        QCOMPARE(info->expiresAt->toSecsSinceEpoch(), 1735689600);

        // Wrong credentials are no error here.
        m_provider->setAction(QStringLiteral("get_account_info"),
                              FakeProvider::json("{\"user_info\":{\"auth\":0}}"));
        const auto denied = run(c.accountInfo());
        QVERIFY(denied.first.has_value());
        QVERIFY(!denied.first->expiresAt.has_value());
    }

    void concurrentRequestsOfOneClient()
    {
        FakeResponse slow = FakeProvider::json("[{\"category_id\":\"1\"}]");
        // The delay makes the first request finish last, so answers handed out by order of arrival
        // would be swapped.
        slow.delayMs = 100;
        m_provider->setAction(QStringLiteral("get_live_categories"), slow);
        m_provider->setAction(QStringLiteral("get_vod_categories"),
                              FakeProvider::json("[{\"category_id\":\"2\"}]"));
        XtreamClient c = client();
        // The captures live in the lambda object and not in the coroutine, so the lambda must have
        // a name that outlives waitFor(). There is no capture() here, so both operations have to
        // succeed.
        auto both = [&]() -> QCoro::Task<QString> {
            // A QCoro task starts at once, so both requests are under way before the first
            // co_await.
            auto live = c.liveCategories();
            auto vod = c.vodCategories();
            const auto vodResult = co_await vod;
            const auto liveResult = co_await live;
            // Live comes first although it was awaited second: "12" means that each task got its
            // own answer.
            co_return liveResult.first().id + vodResult.first().id;
        };
        QCOMPARE(QCoro::waitFor(both()), QStringLiteral("12"));
    }
};

// The tests need an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestXtreamClient)
#include "tst_xtream_client.moc"
