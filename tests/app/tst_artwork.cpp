// The artwork pipeline as the engine's image reader uses it: requests through the image
// provider, answered by loopback servers, decoded for real.
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkProxy>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

#include "artwork_images.h"
#include "artwork_pipeline.h"
#include "artwork_shaping.h"
#include "fake_provider.h"

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray picture(QSize size, const char *format = "PNG", QColor colour = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, format);
}

FakeResponse image(const QByteArray &bytes, const QByteArray &type = "image/png")
{
    return {200, {}, {{"Content-Type", type}}, bytes};
}

int countOf(const FakeProvider &server, const QString &path)
{
    int count = 0;
    for (const RecordedRequest &request : server.requests())
        count += request.path == path;
    return count;
}

// What the engine's reader gets for one request.
struct Answer {
    bool finished = false;
    QString error;
    QImage image;
};

// A request as the engine's reader makes it, heard from the start.
struct Request {
    std::unique_ptr<QQuickImageResponse> response;
    std::unique_ptr<QSignalSpy> finished;
};

// Starts a request for the address drawn at `size` device pixels.
Request start(ArtworkImageProvider &provider, const QString &address, QSize size,
              ArtworkShape shape = ArtworkShape::Poster)
{
    const QString id =
        (shape == ArtworkShape::Logo ? QStringLiteral("logo/") : QStringLiteral("poster/")) +
        QString::fromLatin1(QUrl::toPercentEncoding(address));
    Request request;
    request.response.reset(provider.requestImageResponse(id, size));
    request.finished =
        std::make_unique<QSignalSpy>(request.response.get(), &QQuickImageResponse::finished);
    return request;
}

Answer finish(Request &request)
{
    Answer answer;
    answer.finished = !request.finished->isEmpty() || request.finished->wait(10000);
    answer.error = request.response->errorString();
    if (answer.finished && answer.error.isEmpty()) {
        std::unique_ptr<QQuickTextureFactory> factory(request.response->textureFactory());
        answer.image = factory ? factory->image() : QImage();
    }
    return answer;
}

Answer ask(ArtworkImageProvider &provider, const QString &address, QSize size,
           ArtworkShape shape = ArtworkShape::Poster)
{
    Request request = start(provider, address, size, shape);
    return finish(request);
}

std::shared_ptr<ArtworkPipeline> pipelineWith(ArtworkLimits limits = {},
                                              ArtworkPipeline::Clock clock = {})
{
    return std::make_shared<ArtworkPipeline>(limits, std::move(clock));
}

// A clock the test moves by hand; the pipeline reads it from its own threads.
struct ManualClock {
    std::atomic<qint64> now{1'000'000};
    ArtworkPipeline::Clock reader()
    {
        return [this] { return now.load(); };
    }
};

// The ways an image host can fail for a moment.
enum class Outage { Refused, TooSlow, ServerError, Busy, CutOff };

} // namespace

Q_DECLARE_METATYPE(Outage)

class TestArtwork : public QObject {
    Q_OBJECT
private slots:
    // The provider's host gets the User-Agent and the Referer; any other host the User-Agent
    // only, even when the provider's own image redirects there. Another port of the provider's
    // host is the same party and gets the Referer too. No cookie goes back to an image host.
    void headersFollowTheImageHost()
    {
        FakeProvider provider, otherPort, elsewhere;
        QVERIFY(provider.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        QVERIFY(otherPort.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        QVERIFY(elsewhere.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        const QString elsewhereBase = QStringLiteral("http://127.0.0.2:%1").arg(elsewhere.port());
        const QByteArray png = picture({8, 8});
        FakeResponse withCookie = image(png);
        withCookie.headers.append(
            qMakePair(QByteArray("Set-Cookie"), QByteArray("track=1; Path=/")));
        for (FakeProvider *server : {&provider, &otherPort, &elsewhere}) {
            server->setResponse(QStringLiteral("/a.png"), withCookie);
            server->setResponse(QStringLiteral("/b.png"), image(png));
        }
        provider.setResponse(
            QStringLiteral("/moved.png"),
            {302, {}, {{"Location", (elsewhereBase + "/moved.png").toUtf8()}}, {}});
        elsewhere.setResponse(QStringLiteral("/moved.png"), image(png));

        ArtworkImageProvider images(pipelineWith());
        images.pipeline()->setProviderAddress(provider.baseUrl());
        const QByteArray userAgent = "VLC/3.0.20 LibVLC/3.0.20";
        const QByteArray referer = (provider.baseUrl() + "/").toUtf8();

        struct Case {
            const char *what;
            FakeProvider *server;
            QString base;
            bool referer;
        };
        const Case cases[] = {
            {"provider", &provider, provider.baseUrl(), true},
            {"provider host, other port", &otherPort, otherPort.baseUrl(), true},
            {"other host", &elsewhere, elsewhereBase, false},
        };
        for (const Case &c : cases) {
            for (const char *path : {"/a.png", "/b.png"}) {
                const Answer answer = ask(images, c.base + path, {64, 64});
                QVERIFY2(!answer.image.isNull(), c.what);
                const RecordedRequest last = c.server->requests().constLast();
                QCOMPARE(last.path, QString::fromLatin1(path));
                QCOMPARE(last.header("User-Agent"), userAgent);
                QCOMPARE(last.header("Referer"), c.referer ? referer : QByteArray());
                QVERIFY2(last.header("Cookie").isEmpty(), c.what);
            }
        }

        const Answer moved = ask(images, provider.baseUrl() + "/moved.png", {64, 64});
        QVERIFY(!moved.image.isNull());
        QCOMPARE(provider.requests().constLast().header("Referer"), referer);
        QCOMPARE(elsewhere.requests().constLast().path, QStringLiteral("/moved.png"));
        QCOMPARE(elsewhere.requests().constLast().header("User-Agent"), userAgent);
        QVERIFY(elsewhere.requests().constLast().header("Referer").isEmpty());

        // No list active: nobody gets a Referer.
        images.pipeline()->setProviderAddress(QString());
        QVERIFY(!ask(images, provider.baseUrl() + "/b.png?again", {64, 64}).image.isNull());
        QCOMPARE(provider.requests().constLast().header("User-Agent"), userAgent);
        QVERIFY(provider.requests().constLast().header("Referer").isEmpty());
    }

    // When the server's answer is the failure, the view gets the placeholder and the address is
    // not asked again in this run: neither by a view asking at the same time nor by one asking
    // later, however much later.
    void failuresAreAskedOnce_data()
    {
        QTest::addColumn<FakeResponse>("response");
        const QByteArray png = picture({40, 60});
        QTest::newRow("404") << FakeResponse{404, {}, {{"Content-Type", "text/html"}}, "no"};
        QTest::newRow("403") << FakeResponse{403, {}, {{"Content-Type", "text/html"}}, "no"};
        QTest::newRow("html page") << FakeResponse{
            200, {}, {{"Content-Type", "text/html"}}, "<html><body>Accesso negato</body></html>"};
        QTest::newRow("truncated png") << image(png.left(png.size() / 2));
        QTest::newRow("empty body") << image({});
        QTest::newRow("announced too large") << image(picture({600, 600}, "BMP"));
        FakeResponse chunked = image(picture({600, 600}, "BMP"));
        chunked.chunked = true;
        QTest::newRow("too large, no length") << chunked;
        QTest::newRow("redirect loop") << FakeResponse{302, {}, {{"Location", "/art/loop"}}, {}};
    }
    void failuresAreAskedOnce()
    {
        QFETCH(FakeResponse, response);
        FakeProvider server;
        QVERIFY(server.listen());
        const QString path = QStringLiteral("/art/x.png");
        server.setResponse(path, response);
        server.setResponse(QStringLiteral("/art/loop"),
                           {302, {}, {{"Location", "/art/loop?again"}}, {}});
        ArtworkLimits limits;
        limits.maxBodyBytes = 512 * 1024; // the 600 x 600 bitmap is about 1 MB
        ManualClock clock;
        ArtworkImageProvider images(pipelineWith(limits, clock.reader()));
        // An address may carry a password; the engine prints the error text.
        const QString address = server.baseUrl() + "/art/x.png?password=segreta";

        Request first = start(images, address, {160, 240});
        Request second = start(images, address, {160, 240});
        for (Request *request : {&first, &second}) {
            const Answer answer = finish(*request);
            QVERIFY(answer.finished);
            QVERIFY(!answer.error.isEmpty());
            QVERIFY(!answer.error.contains(QLatin1String("segreta")));
        }
        clock.now += 2LL * limits.retryAfterMaxMs;
        const Answer later = ask(images, address, {160, 240});
        QVERIFY(!later.error.isEmpty());
        QCOMPARE(countOf(server, path), 1);
        QVERIFY(images.pipeline()->hasFailed(address));
        QVERIFY(ArtworkImageProvider::source(*images.pipeline(), address, ArtworkShape::Poster)
                    .isEmpty());
    }

    // Which failures could pass by asking again: those of the way there and of a server in
    // trouble; a 4xx other than "later" is the server's answer, as is a 3xx left unfollowed.
    void failuresAreClassified_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("passing");
        QTest::newRow("no answer") << 0 << true;
        QTest::newRow("200 cut off") << 200 << true;
        QTest::newRow("206 cut off") << 206 << true;
        QTest::newRow("408") << 408 << true;
        QTest::newRow("429") << 429 << true;
        QTest::newRow("500") << 500 << true;
        QTest::newRow("502") << 502 << true;
        QTest::newRow("503") << 503 << true;
        QTest::newRow("504") << 504 << true;
        QTest::newRow("400") << 400 << false;
        QTest::newRow("401") << 401 << false;
        QTest::newRow("403") << 403 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("410") << 410 << false;
        QTest::newRow("451") << 451 << false;
        QTest::newRow("300") << 300 << false;
        QTest::newRow("304") << 304 << false;
    }
    void failuresAreClassified()
    {
        QFETCH(int, status);
        QFETCH(bool, passing);
        QCOMPARE(classifyArtworkAnswer(status) == ArtworkFailure::Passing, passing);
    }

    // The rest doubles with each failure in a row up to its ceiling, without overflowing.
    void restGrowsToItsCeiling_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("ceiling");
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("rest");
        const ArtworkLimits defaults;
        QCOMPARE(defaults.retryAfterMs, 5000);
        QCOMPARE(defaults.retryAfterMaxMs, 300000);
        QTest::newRow("first") << 5000 << 300000 << 1 << qint64(5000);
        QTest::newRow("second") << 5000 << 300000 << 2 << qint64(10000);
        QTest::newRow("third") << 5000 << 300000 << 3 << qint64(20000);
        QTest::newRow("sixth") << 5000 << 300000 << 6 << qint64(160000);
        QTest::newRow("seventh, capped") << 5000 << 300000 << 7 << qint64(300000);
        QTest::newRow("many") << 5000 << 300000 << 100000 << qint64(300000);
        QTest::newRow("ceiling below the double") << 1000 << 1500 << 2 << qint64(1500);
        QTest::newRow("no rest") << 0 << 300000 << 40 << qint64(0);
    }
    void restGrowsToItsCeiling()
    {
        QFETCH(int, first);
        QFETCH(int, ceiling);
        QFETCH(int, failures);
        QFETCH(qint64, rest);
        ArtworkLimits limits;
        limits.retryAfterMs = first;
        limits.retryAfterMaxMs = ceiling;
        QCOMPARE(artworkRetryDelayMs(failures, limits), rest);
    }

    // A host that fails for a moment costs the view its image only until the rest is over:
    // while it rests the address shows the placeholder without a request, even though the host
    // is back; a view that asks after the rest gets the image. A second failure in a row makes
    // the rest twice as long.
    void passingFailuresAreAskedAgainAfterARest_data()
    {
        QTest::addColumn<Outage>("outage");
        QTest::newRow("connection refused") << Outage::Refused;
        QTest::newRow("too slow") << Outage::TooSlow;
        QTest::newRow("503") << Outage::ServerError;
        QTest::newRow("429") << Outage::Busy;
        QTest::newRow("body cut off") << Outage::CutOff;
    }
    void passingFailuresAreAskedAgainAfterARest()
    {
        QFETCH(Outage, outage);
        const QString path = QStringLiteral("/art/flaky.png");
        const QByteArray png = picture({40, 60});
        auto server = std::make_unique<FakeProvider>();
        QVERIFY(server->listen());
        const quint16 port = server->port();
        const QString address = server->baseUrl() + path;
        FakeResponse failing = image(png);
        switch (outage) {
        case Outage::Refused:
            server.reset(); // nobody listens on the port any more
            break;
        case Outage::TooSlow:
            failing.delayMs = 5000;
            break;
        case Outage::ServerError:
            failing = {503, {}, {{"Content-Type", "text/html"}}, "in manutenzione"};
            break;
        case Outage::Busy:
            failing = {429, {}, {{"Retry-After", "1"}}, {}};
            break;
        case Outage::CutOff:
            failing.dropAfterBytes = png.size() / 2;
            break;
        }
        if (server)
            server->setResponse(path, failing);
        ArtworkLimits limits;
        limits.timeoutMs = 300;
        ManualClock clock;
        ArtworkImageProvider images(pipelineWith(limits, clock.reader()));
        const ArtworkPipeline &pipeline = *images.pipeline();
        auto offered = [&] {
            return !ArtworkImageProvider::source(pipeline, address, ArtworkShape::Poster).isEmpty();
        };

        QVERIFY(!ask(images, address, {160, 240}).error.isEmpty());
        QVERIFY(!offered());
        clock.now += limits.retryAfterMs;
        QVERIFY(offered());
        QVERIFY(!ask(images, address, {160, 240}).error.isEmpty()); // still down
        if (server)
            QCOMPARE(countOf(*server, path), 2);

        // The host is back.
        if (!server) {
            server = std::make_unique<FakeProvider>();
            QVERIFY(server->listen(QHostAddress::LocalHost, port));
        }
        server->setResponse(path, image(png));
        server->clearRequests();
        clock.now += limits.retryAfterMs; // half of the second rest
        QVERIFY(!offered());
        QVERIFY(!ask(images, address, {160, 240}).error.isEmpty());
        QCOMPARE(countOf(*server, path), 0);

        clock.now += limits.retryAfterMs;
        QVERIFY(offered());
        QCOMPARE(ask(images, address, {160, 240}).image.size(), QSize(40, 60));
        QCOMPARE(countOf(*server, path), 1);
        QVERIFY(!pipeline.hasFailed(address));
    }

    // An image host on the internet may send the view on to another public host (a CDN), but not
    // to the user's own machine or network: that redirect is refused, as a failure for good.
    // The public hosts are reached through a proxy on loopback, which stands in for all of them.
    void redirectsToPrivateAddressesAreRefused()
    {
        FakeProvider proxy;
        QVERIFY(proxy.listen());
        const QByteArray png = picture({40, 60});
        const QByteArray inside =
            QStringLiteral("http://127.0.0.1:%1/art/inside.png").arg(proxy.port()).toUtf8();
        proxy.setHandler([&](const RecordedRequest &request) -> std::optional<FakeResponse> {
            const QByteArray host = request.header("Host");
            if (host == "203.0.113.5" && request.path == u"/art/cdn.png")
                return FakeResponse{302, {}, {{"Location", "http://198.51.100.7/art/cdn.png"}}, {}};
            if (host == "203.0.113.5" && request.path == u"/art/inward.png")
                return FakeResponse{302, {}, {{"Location", inside}}, {}};
            if (host == "203.0.113.5" && request.path == u"/art/link-local.png")
                return FakeResponse{
                    307, {}, {{"Location", "http://169.254.169.254/art/inside.png"}}, {}};
            return std::nullopt;
        });
        proxy.setResponse(QStringLiteral("/art/cdn.png"), image(png));
        proxy.setResponse(QStringLiteral("/art/inside.png"), image(png));
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        const auto restore =
            qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        ManualClock clock;
        ArtworkLimits limits;
        ArtworkImageProvider images(pipelineWith(limits, clock.reader()));

        QCOMPARE(ask(images, "http://203.0.113.5/art/cdn.png", {160, 240}).image.size(),
                 QSize(40, 60));
        QCOMPARE(proxy.requests().constLast().header("Host"), QByteArray("198.51.100.7"));

        for (const QString &address : {QStringLiteral("http://203.0.113.5/art/inward.png"),
                                       QStringLiteral("http://203.0.113.5/art/link-local.png")}) {
            proxy.clearRequests();
            const Answer answer = ask(images, address, {160, 240});
            QVERIFY2(answer.finished && !answer.error.isEmpty(), qPrintable(address));
            QCOMPARE(countOf(proxy, QUrl(address).path()), 1);
            QCOMPARE(countOf(proxy, "/art/inside.png"), 0);
            clock.now += 2LL * limits.retryAfterMaxMs;
            QVERIFY(images.pipeline()->hasFailed(address));
            QVERIFY(!ask(images, address, {160, 240}).error.isEmpty());
            QCOMPARE(proxy.requests().size(), 1);
        }
    }

    // Only web addresses are fetched; anything else is the placeholder without a request.
    void onlyWebAddressesAreFetched()
    {
        ArtworkImageProvider images(pipelineWith());
        for (const QString &address :
             {QStringLiteral("file:///etc/hostname"), QStringLiteral("ftp://127.0.0.1/a.png"),
              QStringLiteral("qrc:/fonts/a.png"), QStringLiteral("/art/a.png"), QString()}) {
            const Answer answer = ask(images, address, {64, 64});
            QVERIFY2(answer.finished && !answer.error.isEmpty(), qPrintable(address));
            QVERIFY(ArtworkImageProvider::source(*images.pipeline(), address, ArtworkShape::Poster)
                        .isEmpty());
        }
    }

    // A large poster is decoded at the size it is drawn, not at the provider's.
    void decodesAtTheDrawnSize_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("PNG");
        QTest::newRow("jpeg") << QByteArray("JPEG");
    }
    void decodesAtTheDrawnSize()
    {
        QFETCH(QByteArray, format);
        FakeProvider server;
        QVERIFY(server.listen());
        server.setResponse(QStringLiteral("/big"),
                           image(picture({2000, 3000}, format.constData())));
        ArtworkImageProvider images(pipelineWith());
        const QString address = server.baseUrl() + "/big";

        // 2000 x 3000 into 210 x 240: the height decides.
        QCOMPARE(ask(images, address, {210, 240}).image.size(), QSize(160, 240));
        // Smaller again: scaled from the kept image, no new download.
        QCOMPARE(ask(images, address, {105, 120}).image.size(), QSize(80, 120));
        QCOMPARE(countOf(server, "/big"), 1);
        // Larger: the kept image is too small, so it is fetched and decoded again.
        QCOMPARE(ask(images, address, {420, 480}).image.size(), QSize(320, 480));
        QCOMPARE(countOf(server, "/big"), 2);
        // Never enlarged beyond the picture itself.
        server.setResponse(QStringLiteral("/small"), image(picture({40, 60}, format.constData())));
        QCOMPARE(ask(images, server.baseUrl() + "/small", {400, 600}).image.size(), QSize(40, 60));
    }

    // With a budget for two decoded images, a third pushes out the one used least recently;
    // the one used again stays.
    void cacheKeepsTheRecentlyUsedWithinItsBudget()
    {
        FakeProvider server;
        QVERIFY(server.listen());
        for (const char *name : {"/a", "/b", "/c"})
            server.setResponse(QString::fromLatin1(name), image(picture({100, 100})));
        ArtworkLimits limits;
        limits.cacheBytes = 100 * 1000; // one 100 x 100 image decodes to 40,000 bytes
        ArtworkImageProvider images(pipelineWith(limits));
        auto load = [&](const char *name) {
            return !ask(images, server.baseUrl() + name, {100, 100}).image.isNull();
        };

        QVERIFY(load("/a"));
        QVERIFY(load("/b"));
        QVERIFY(load("/a")); // from the cache; now the most recently used
        QCOMPARE(countOf(server, "/a"), 1);
        QVERIFY(load("/c")); // pushes out /b
        QVERIFY(load("/a"));
        QVERIFY(load("/c"));
        QCOMPARE(countOf(server, "/a"), 1);
        QCOMPARE(countOf(server, "/c"), 1);
        QVERIFY(load("/b"));
        QCOMPARE(countOf(server, "/b"), 2);
    }

    // A view that goes away stops its download; the address is not counted as failed and loads
    // when asked again. The engine still hears `finished` for the cancelled request.
    void cancelledRequestsAreNotFailures()
    {
        FakeProvider server;
        QVERIFY(server.listen());
        FakeResponse slow = image(picture({40, 60}));
        slow.delayMs = 1500;
        server.setResponse(QStringLiteral("/slow"), slow);
        ArtworkImageProvider images(pipelineWith());
        const QString address = server.baseUrl() + "/slow";

        Request request = start(images, address, {64, 64});
        QVERIFY(QTest::qWaitFor([&] { return countOf(server, "/slow") == 1; }));
        request.response->cancel();
        QVERIFY(finish(request).finished);
        QTRY_COMPARE(server.connectionCount(), 0);
        QVERIFY(!images.pipeline()->hasFailed(address));

        QCOMPARE(ask(images, address, {64, 64}).image.size(), QSize(40, 60));
        QCOMPARE(countOf(server, "/slow"), 2);
    }

    // At most the configured number of downloads run at once; the rest wait and then load.
    void downloadsWaitForAFreeSlot()
    {
        FakeProvider server;
        QVERIFY(server.listen());
        // Each answer waits this long after its request arrives, so a third request can only
        // arrive that long after the first once a slot has come free.
        constexpr int answerDelayMs = 500;
        FakeResponse slow = image(picture({10, 10}));
        slow.delayMs = answerDelayMs;
        for (int i = 0; i < 5; ++i)
            server.setResponse(QStringLiteral("/%1").arg(i), slow);
        QElapsedTimer clock;
        clock.start();
        QList<qint64> arrivals;
        connect(&server, &FakeProvider::requestReceived, this,
                [&] { arrivals.append(clock.elapsed()); });
        ArtworkLimits limits;
        limits.maxDownloads = 2;
        ArtworkImageProvider images(pipelineWith(limits));

        std::vector<Request> requests;
        for (int i = 0; i < 5; ++i)
            requests.push_back(
                start(images, server.baseUrl() + QStringLiteral("/%1").arg(i), {16, 16}));
        for (Request &request : requests)
            QCOMPARE(finish(request).image.size(), QSize(10, 10));
        QCOMPARE(arrivals.size(), 5);
        // Timer slack of a few milliseconds aside, the third waited for the first answer.
        QVERIFY2(arrivals.at(2) - arrivals.at(0) >= answerDelayMs - 50,
                 qPrintable(QStringLiteral("third request %1 ms after the first")
                                .arg(arrivals.at(2) - arrivals.at(0))));
    }

    // A logo keeps its aspect: a wide one is fitted across the square and centred, not stretched
    // to fill it; the square's corners are cut round.
    void logosAreFittedNotStretched()
    {
        QImage wide(96, 32, QImage::Format_RGB32);
        wide.fill(Qt::red);
        const QImage shaped = shapeArtwork(wide, {48, 48}, ArtworkShape::Logo);
        QCOMPARE(shaped.size(), QSize(48, 48));
        QCOMPARE(shaped.pixelColor(24, 24), QColor(Qt::red)); // the middle band: 48 x 16
        QCOMPARE(shaped.pixelColor(24, 17).alpha(), 255);
        QCOMPARE(shaped.pixelColor(24, 4).alpha(), 0); // above the band: empty
        QCOMPARE(shaped.pixelColor(24, 44).alpha(), 0);

        QImage square(24, 24, QImage::Format_RGB32);
        square.fill(Qt::red);
        const QImage round = shapeArtwork(square, {48, 48}, ArtworkShape::Logo);
        QCOMPARE(round.pixelColor(24, 24), QColor(Qt::red)); // enlarged to fill the square
        QCOMPARE(round.pixelColor(24, 0).alpha(), 255);
        QCOMPARE(round.pixelColor(0, 0).alpha(), 0); // corner cut
        QCOMPARE(round.pixelColor(47, 47).alpha(), 0);
    }

    // The same, end to end: the logo arrives as the finished square, at the requested size.
    void logoArrivesShaped()
    {
        FakeProvider server;
        QVERIFY(server.listen());
        server.setResponse(QStringLiteral("/wide.png"), image(picture({300, 100}, "PNG", Qt::red)));
        ArtworkImageProvider images(pipelineWith());
        const Answer answer =
            ask(images, server.baseUrl() + "/wide.png", {96, 96}, ArtworkShape::Logo);
        QCOMPARE(answer.image.size(), QSize(96, 96));
        QCOMPARE(answer.image.pixelColor(48, 48), QColor(Qt::red));
        QCOMPARE(answer.image.pixelColor(48, 8).alpha(), 0);
    }
};

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
