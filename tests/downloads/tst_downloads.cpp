// Movie downloads against real loopback servers, into real files of a temporary HOME.
#include <QAbstractItemModelTester>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <sys/resource.h>

#include "download_fixture.h"
#include "download_list_model.h"
#include "download_transfer.h"
#include "dual_scheme_server.h"

namespace {

// 251 is prime, so the pattern does not line up with buffers sized in powers of two. A block lost
// or repeated at 1024 bytes shifts the content by 20 places (1024 % 251) and the comparison fails.
// Bodies made from different seeds differ from the first byte.
QByteArray pattern(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 251);
    return bytes;
}

// A missing file and an empty one both give an empty array, so comparing with a body that is not
// empty also proves that the file exists.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers every movie address with the given response.
void serveMovies(FakeProvider &provider, const FakeResponse &response)
{
    // The response is captured by value because the handler outlives this call. Calling
    // serveMovies again gives the later requests a new answer, which the failure test uses for its
    // second download.
    provider.setHandler([response](const RecordedRequest &request) -> std::optional<FakeResponse> {
        if (request.path.startsWith(QLatin1String("/movie/")))
            return response;
        return std::nullopt;
    });
}

// The largest file size this process may write, for the duration of a test.
class FileSizeLimit {
public:
    // The limit holds for the whole process, so an object of this class should live only around
    // the download under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Past the limit a write fails with an error instead of ending the process.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one stays as it was, so the destructor can
        // raise the soft limit again without special rights.
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes first and the signal handler second. The other way round, a write between
        // the two steps could raise SIGXFSZ with its default action, which ends the process.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

// Each test starts a server on loopback, points a shell at it with fixture.start() and calls
// fixture.download(). The tests read the task straight after that call, so it must not return
// before the transfer has ended or been turned down. They then check the task, the bytes on disk,
// the folder's entries and often the trace lines. Anything set on the fixture, such as
// timeoutScale or the environment, has to be set before start().
class TestDownloads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // These two certificates cover the servers that should be accepted. The one named
        // "untrusted" is left out on purpose, since anUntrustedCertificateFailsTheDownload depends
        // on its being refused.
        trustCertificate(QStringLiteral("trusted"));
        trustCertificate(QStringLiteral("other-host"));
        TraceRecorder quiet; // keeps the trace lines out of the log
    }

    // The whole road of one download, with every trace line and status text in order.
    void downloadsAMovieIntoTheHomeFolder()
    {
        TraceRecorder traces;
        FakeProvider provider;
        QVERIFY(provider.listen());
        const QByteArray body = pattern(300 * 1024, 'a');
        serveMovies(provider, {200, {}, {{"Content-Type", "video/x-matroska"}}, body});
        DownloadFixture fixture;
        VorniNativeShellState &shell = fixture.start(provider.baseUrl());

        // The title and the extension both need cleaning. Only the file name is cleaned: the
        // status texts and the trace keep the title as given, and the address keeps the raw
        // extension.
        const VodMovie movie =
            DownloadFixture::movie(7, QStringLiteral("Film: parte 1/2"), QStringLiteral(" .MKV "));
        fixture.download(movie);

        const QString path = fixture.folder() + QStringLiteral("/Film parte 1 2.MKV");
        const DownloadTask task = fixture.task(7);
        QCOMPARE(task.status, DownloadStatus::completed);
        QCOMPARE(task.progress, 1.0);
        QCOMPARE(task.filePath, path);
        QCOMPARE(task.error, std::nullopt);
        QCOMPARE(fileBytes(path), body);
        // The finished file is the only entry, so the partial file used during the transfer is
        // gone.
        QCOMPARE(fixture.folderEntries(), QStringList{QStringLiteral("Film parte 1 2.MKV")});
        QCOMPARE(shell.section(), AppSection::downloads);
        QCOMPARE(shell.menuSection(), AppSection::downloads);
        QVERIFY(!shell.menuMode());
        QCOMPARE(fixture.statuses,
                 (QStringList{QStringLiteral("Download avviato: Film: parte 1/2"),
                              QStringLiteral("Download completato: Film: parte 1/2")}));

        // The request: the movie address with the three headers in their order.
        QCOMPARE(provider.requests().size(), 1);
        const RecordedRequest request = provider.requests().constFirst();
        // On the wire the path carries the real password, while the trace lines below show
        // asterisks in its place. The check stops after "/7." and so leaves open how the blanks in
        // the extension are encoded.
        QVERIFY2(request.path.startsWith(QStringLiteral("/movie/mario/") +
                                         DownloadFixture::kPassword + QStringLiteral("/7.")),
                 qPrintable(request.path));
        // The names are collected in the order they arrived, in lower case, and other headers such
        // as Host are skipped. The comparison therefore checks the order of these three and that
        // none is sent twice.
        QList<QByteArray> names;
        for (const auto &[name, value] : request.headers)
            if (name.compare("user-agent", Qt::CaseInsensitive) == 0 ||
                name.compare("referer", Qt::CaseInsensitive) == 0 ||
                name.compare("accept", Qt::CaseInsensitive) == 0)
                names << name.toLower();
        QCOMPARE(names, (QList<QByteArray>{"user-agent", "referer", "accept"}));
        QCOMPARE(request.header("User-Agent"), QByteArray("VLC/3.0.20 LibVLC/3.0.20"));
        QCOMPARE(request.header("Referer"), (provider.baseUrl() + u'/').toUtf8());
        QCOMPARE(request.header("Accept"), QByteArray("*/*"));

        // The extension goes into the address untouched: "7", a dot and then " .MKV " give "7.
        // .MKV ", blanks included.
        const QString address = provider.baseUrl() + QStringLiteral("/movie/mario/***/7. .MKV ");
        const QString q = QStringLiteral("\"");
        // One number is expected twice: as the length the server announced and as the count of
        // bytes received, 307200 for this body.
        const QString size = QString::number(body.size());
        // The whole list is compared, so a line that is added, lost or moved fails the test, as
        // does one that shows the password.
        QCOMPARE(
            TraceRecorder::lines(),
            (QStringList{
                "[vorni-tv] download tap movieId=7 title=\"Film: parte 1/2\"",
                "[vorni-tv] download prepared movieId=7 url=" + q + address + q + " file=" + q +
                    path + q,
                "[vorni-tv] download directory ready path=" + q + fixture.folder() + q,
                "[vorni-tv] download candidate movieId=7 url=" + q + address + q,
                "[vorni-tv] download http start url=" + q + address + q,
                "[vorni-tv] download http response url=" + q + address + q +
                    " status=200 length=" + size,
                "[vorni-tv] download stream complete url=" + q + address + q + " received=" + size,
                "[vorni-tv] download candidate ok movieId=7 url=" + q + address + q,
                "[vorni-tv] download completed movieId=7 file=" + q + path + q,
            }));
    }

    void httpNotFoundIsRetriedOverHttps()
    {
        TraceRecorder traces;
        const QByteArray body = pattern(64 * 1024, 'h');
        // The server answers both schemes on one port, which the fallback needs because it changes
        // the scheme and keeps the port. A 404 on http alone makes the second address necessary.
        DualSchemeServer server(QStringLiteral("trusted"), [&](const auto &request) {
            return request.scheme == "https" ? DualSchemeServer::Reply{200, body}
                                             : DualSchemeServer::Reply{404, "no"};
        });
        QVERIFY(server.listen(QHostAddress::LocalHost));
        DownloadFixture fixture;
        fixture.start(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));

        fixture.download(
            DownloadFixture::movie(3, QStringLiteral("Doppio"), QStringLiteral("mp4")));

        const DownloadTask task = fixture.task(3);
        QCOMPARE(task.status, DownloadStatus::completed);
        QCOMPARE(task.progress, 1.0);
        QCOMPARE(fileBytes(task.filePath), body);
        QCOMPARE(server.requests.size(), 2);
        QCOMPARE(server.requests.at(0).scheme, QByteArray("http"));
        QCOMPARE(server.requests.at(1).scheme, QByteArray("https"));
        // The second request asks for the same path, so nothing but the scheme differs between the
        // two attempts.
        QCOMPARE(server.requests.at(1).path, server.requests.at(0).path);
        const QStringList failed =
            TraceRecorder::starting(QStringLiteral("download candidate failed"));
        // Only the http attempt counts as failed. Its trace line names the status and the address
        // with the password masked.
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().endsWith(QStringLiteral("error=\"HTTP 404: http://127.0.0.1:%1"
                                                        "/movie/mario/***/3.mp4\"")
                                             .arg(server.serverPort())),
                 qPrintable(failed.first()));
        QCOMPARE(fixture.folderEntries(), QStringList{QStringLiteral("Doppio.mp4")});
    }

    // Panels answer a movie's address with a redirect to where the file really is. Each hop
    // carries the headers the player sends, whatever host or port it goes to.
    void redirectsAreFollowedWithThePlayersHeaders_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("host"); // where the file is; "" for the list's own server
        QTest::addColumn<bool>("relative");
        QTest::addColumn<int>("hops");
        QTest::newRow("302, same server") << "http" << 302 << "" << false << 1;
        QTest::newRow("301, relative") << "http" << 301 << "" << true << 1;
        QTest::newRow("303") << "http" << 303 << "" << false << 1;
        // The host is the same as the list's, but the second server listens on a port of its own,
        // so this is still a different origin.
        QTest::newRow("307, another port") << "http" << 307 << "127.0.0.1" << false << 1;
        QTest::newRow("308, another host") << "http" << 308 << "127.0.0.2" << false << 1;
        // This row needs IPv6 loopback on the machine: without it the second server cannot listen
        // and the row fails.
        QTest::newRow("IPv6 host") << "http" << 302 << "::1" << false << 1;
        QTest::newRow("https, same server") << "https" << 302 << "" << false << 1;
        QTest::newRow("https, another host") << "https" << 302 << "127.0.0.2" << false << 1;
        // Ten redirects are the most that is followed; the "a loop" row of the next test shows the
        // eleventh being refused. The hops in between are relative, and only the last one names
        // the other host.
        QTest::newRow("a chain of ten") << "https" << 302 << "127.0.0.2" << true << 10;
    }
    void redirectsAreFollowedWithThePlayersHeaders()
    {
        QFETCH(QString, scheme);
        QFETCH(int, status);
        QFETCH(QString, host);
        QFETCH(bool, relative);
        QFETCH(int, hops);
        const QByteArray body = pattern(200 * 1024, 'r');
        // Both servers share this responder, since the file is on the list's own server when the
        // host column is empty. Any path outside /cdn/ gets a 404, so a wrongly built address
        // cannot pass.
        DualSchemeServer::Responder files = [&](const DualSchemeServer::Request &request) {
            if (request.path.startsWith("/cdn/"))
                return DualSchemeServer::Reply{200, body, {{"Content-Type", "video/mp4"}}};
            return DualSchemeServer::Reply{404, "no"};
        };
        const QHostAddress cdnAddress(host.isEmpty() ? QStringLiteral("127.0.0.1") : host);
        DualSchemeServer cdn(cdnAddress == QHostAddress::LocalHost ? QStringLiteral("trusted")
                                                                   : QStringLiteral("other-host"),
                             files);
        QVERIFY(cdn.listen(cdnAddress));
        // An IPv6 address needs square brackets in a URL, or its colons would be read as the start
        // of the port.
        const QString cdnHost = cdnAddress.protocol() == QAbstractSocket::IPv6Protocol
                                    ? u'[' + host + u']'
                                    : cdnAddress.toString();
        const QByteArray cdnBase = QStringLiteral("%1://%2:%3")
                                       .arg(scheme, cdnHost, QString::number(cdn.serverPort()))
                                       .toUtf8();
        // The list's server sends every movie address away (through `hops` redirects).
        quint16 panelPort = 0;
        // The port is known only after listen(), so the responder captures panelPort by reference
        // and finds the real value by the time a request comes.
        DualSchemeServer panel(QStringLiteral("trusted"), [&](const auto &request) {
            if (request.path.startsWith("/cdn/"))
                return files(request);
            // The movie address counts as hop 0, and "/hop/3" as hop 3, the number starting after
            // the five characters of the prefix. With ten hops the way is the movie address,
            // /hop/1 to /hop/9 and then the file, since 9 + 1 reaches the total.
            const int hop = request.path.startsWith("/hop/") ? request.path.mid(5).toInt() : 0;
            const bool last = hop + 1 >= hops;
            QByteArray next =
                last ? "/cdn/film.mp4?token=abc" : "/hop/" + QByteArray::number(hop + 1);
            // A last step to another host needs the full address even in a relative row. Otherwise
            // the path alone is sent when the row is relative, and the panel's own full address
            // when it is not.
            if (last && !host.isEmpty())
                next = cdnBase + next;
            else if (!relative)
                next = scheme.toUtf8() + "://127.0.0.1:" + QByteArray::number(panelPort) + next;
            return DualSchemeServer::Reply{status, "moved", {{"Location", next}}};
        });
        QVERIFY(panel.listen(QHostAddress::LocalHost));
        panelPort = panel.serverPort();
        DownloadFixture fixture;
        const QString base =
            QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(panel.serverPort());
        fixture.start(base);

        fixture.download(DownloadFixture::movie(5, QStringLiteral("Via"), QStringLiteral("mp4")));

        const DownloadTask task = fixture.task(5);
        // The error is compared before the status, so a failing row prints the reason and not just
        // two different states.
        QCOMPARE(task.error.value_or(QString()), QString());
        QCOMPARE(task.status, DownloadStatus::completed);
        QCOMPARE(fileBytes(task.filePath), body);
        QList<DualSchemeServer::Request> requests = panel.requests;
        // The second server is asked only at the last step, so adding its requests at the end
        // keeps the order in which they were made.
        if (!host.isEmpty())
            requests += cdn.requests;
        // There is one request for each redirect plus one for the file, so a chain of ten makes
        // eleven.
        QCOMPARE(requests.size(), hops + 1);
        QVERIFY(requests.first().path.startsWith("/movie/mario/"));
        QCOMPARE(requests.last().path, QByteArray("/cdn/film.mp4?token=abc"));
        for (const DualSchemeServer::Request &request : requests) {
            QCOMPARE(request.scheme, scheme.toUtf8());
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.header("User-Agent"), QByteArray("VLC/3.0.20 LibVLC/3.0.20"));
            // The Referer stays the list's base address at each hop. It does not become the
            // address that sent the redirect, which would pass the password in its path to the
            // next host.
            QCOMPARE(request.header("Referer"), (base + u'/').toUtf8());
            QCOMPARE(request.header("Accept"), QByteArray("*/*"));
        }
        QCOMPARE(fixture.folderEntries(), QStringList{QStringLiteral("Via.mp4")});
    }

    // A redirect that is not followed fails the download at once with why, naming hosts
    // only: the address of a movie holds the password, a redirect's target often a token.
    void redirectsThatAreRefused_data()
    {
        QTest::addColumn<QByteArray>("location"); // {port}: the second server's port
        QTest::addColumn<int>("panelRequests");
        QTest::addColumn<QString>("error");
        // The target is a running server that would deliver the file. The download must fail
        // because of the refusal and not because nobody answers there.
        QTest::newRow("https to http")
            << QByteArray("http://127.0.0.2:{port}/cdn/film.mp4?token=abc") << 1
            << "Reindirizzamento rifiutato: da https a http non cifrato (127.0.0.1 → 127.0.0.2)";
        QTest::newRow("another scheme")
            << QByteArray("ftp://127.0.0.2/film.mp4") << 1
            << "Reindirizzamento rifiutato: 127.0.0.1 rimanda a un indirizzo non HTTP (ftp:)";
        // The path is relative and leads back to the same server, which redirects every request.
        // The first request and ten followed redirects make 11, and the redirect in the eleventh
        // answer is refused.
        QTest::newRow("a loop") << QByteArray("/movie/again") << 11
                                << "Troppi reindirizzamenti (oltre 10): 127.0.0.1";
    }
    void redirectsThatAreRefused()
    {
        QFETCH(QByteArray, location);
        QFETCH(int, panelRequests);
        QFETCH(QString, error);
        TraceRecorder traces;
        DualSchemeServer cdn(QStringLiteral("trusted"), [](const auto &) {
            return DualSchemeServer::Reply{200, "film"};
        });
        QVERIFY(cdn.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        // The responder below holds `location` by reference, so the port is filled in before any
        // request can arrive. Rows without the placeholder stay as they are.
        location.replace("{port}", QByteArray::number(cdn.serverPort()));
        DualSchemeServer panel(QStringLiteral("trusted"), [&](const auto &) {
            return DualSchemeServer::Reply{302, "moved", {{"Location", location}}};
        });
        QVERIFY(panel.listen(QHostAddress::LocalHost));
        DownloadFixture fixture;
        VorniNativeShellState &shell =
            fixture.start(QStringLiteral("https://127.0.0.1:%1").arg(panel.serverPort()));

        fixture.download(DownloadFixture::movie(6, QStringLiteral("No"), QStringLiteral("mp4")));

        const DownloadTask task = fixture.task(6);
        QCOMPARE(task.status, DownloadStatus::failed);
        QCOMPARE(task.error.value_or(QString()), error);
        QCOMPARE(shell.status(), QStringLiteral("Download non riuscito: No"));
        QCOMPARE(panel.requests.size(), panelRequests);
        // The refusal comes before any connection to the target: the second server saw no request
        // at all.
        QVERIFY(cdn.requests.isEmpty());
        QVERIFY(fixture.folderEntries().isEmpty());
        // The trace must not leak the password on this way out either, so every recorded line is
        // searched for it.
        for (const QString &line : TraceRecorder::lines())
            QVERIFY2(!line.contains(DownloadFixture::kPasswordTrace), qPrintable(line));
    }

    // A provider on the internet may send a download to another public host (a CDN), never
    // to the user's own machine or network. The list's server stands at a public address
    // through a proxy on loopback, which serves every host the requests name.
    void aPublicProviderCannotSendADownloadHome_data()
    {
        QTest::addColumn<QByteArray>("target"); // {port}: the loopback server's port
        QTest::addColumn<QString>("error");     // "" when the download completes
        QTest::newRow("another public host")
            << QByteArray("http://198.51.100.7/cdn/film.mp4?token=abc") << "";
        // The port is that of the proxy itself, so following this redirect would reach a live
        // server. Only the refusal can keep the request from being made.
        QTest::newRow("loopback")
            << QByteArray("http://127.0.0.1:{port}/cdn/film.mp4?token=abc")
            << "Reindirizzamento rifiutato: 203.0.113.5 rimanda a un indirizzo privato o locale "
               "(127.0.0.1)";
        QTest::newRow("private network")
            << QByteArray("http://10.1.2.3/cdn/film.mp4")
            << "Reindirizzamento rifiutato: 203.0.113.5 rimanda a un indirizzo privato o locale "
               "(10.1.2.3)";
        QTest::newRow("link-local")
            << QByteArray("http://169.254.169.254/latest/meta-data")
            << "Reindirizzamento rifiutato: 203.0.113.5 rimanda a un indirizzo privato o locale "
               "(169.254.169.254)";
    }
    void aPublicProviderCannotSendADownloadHome()
    {
        QFETCH(QByteArray, target);
        QFETCH(QString, error);
        const QByteArray body = pattern(64 * 1024, 'p');
        // The proxy would hand out the body for each refused target as well. If such a redirect
        // were followed, the download would complete and the row would fail.
        DualSchemeServer proxy(QStringLiteral("trusted"), [&](const auto &request) {
            // Through a proxy the request line carries the whole address.
            if (request.path.contains("/cdn/") || request.path.contains("/latest/"))
                return DualSchemeServer::Reply{200, body};
            return DualSchemeServer::Reply{302, "moved", {{"Location", target}}};
        });
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        // As `target` is captured by reference, filling in the port here also changes what the
        // proxy sends. Rows without the placeholder stay as they are.
        target.replace("{port}", QByteArray::number(proxy.serverPort()));
        DownloadFixture fixture;
        const quint16 port = proxy.serverPort();
        // The factory has to be in the environment before start() builds the shell. It keeps the
        // port by value, so it does not depend on a local variable whenever it is called.
        fixture.environment.client.networkFactory = [port] {
            auto network = std::make_unique<QNetworkAccessManager>();
            network->setProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
            return network;
        };
        VorniNativeShellState &shell = fixture.start(QStringLiteral("http://203.0.113.5"));

        fixture.download(DownloadFixture::movie(8, QStringLiteral("Casa"), QStringLiteral("mp4")));

        const DownloadTask task = fixture.task(8);
        if (error.isEmpty()) {
            QCOMPARE(task.error.value_or(QString()), QString());
            QCOMPARE(task.status, DownloadStatus::completed);
            QCOMPARE(fileBytes(task.filePath), body);
            QCOMPARE(proxy.requests.size(), 2);
            // A request sent through a proxy names the whole address, so the recorded path equals
            // the redirect's target with its scheme and host.
            QCOMPARE(proxy.requests.last().path, target);
            QCOMPARE(proxy.requests.last().header("Referer"), QByteArray("http://203.0.113.5/"));
            return;
        }
        QCOMPARE(task.status, DownloadStatus::failed);
        QCOMPARE(task.error.value_or(QString()), error);
        QCOMPARE(shell.status(), QStringLiteral("Download non riuscito: Casa"));
        // Only the list's own address was asked; nothing at home, and no other scheme.
        QCOMPARE(proxy.requests.size(), 1);
        QVERIFY(proxy.requests.first().path.startsWith("http://203.0.113.5/movie/mario/"));
        QVERIFY(fixture.folderEntries().isEmpty());
    }

    // With a list on plain http, the https address is the fallback; what is shown at the end
    // is the failure of an address the server answered, else that of the list's own address.
    void otherSchemeFallbackRules_data()
    {
        QTest::addColumn<int>("plain");  // status of the http answer; 0: closed unanswered
        QTest::addColumn<int>("secure"); // the same for https
        QTest::addColumn<int>("addressesTried");
        QTest::addColumn<QString>("error"); // {port}: the server's port
        // When both addresses answer, the error of the list's own address is shown and not that of
        // the later attempt.
        QTest::newRow("not found on both")
            << 404 << 404 << 2 << "HTTP 404: http://127.0.0.1:{port}/movie/mario/***/3.mp4";
        // The http server closes without an answer, so the 403 over https is the only thing a
        // server really said, and it is shown although it came second.
        QTest::newRow("unanswered, then forbidden")
            << 0 << 403 << 2 << "HTTP 403: https://127.0.0.1:{port}/movie/mario/***/3.mp4";
        // A later connection failure does not replace the 404: an answer outranks silence, in
        // whichever order they come.
        QTest::newRow("not found, then unanswered")
            << 404 << 0 << 2 << "HTTP 404: http://127.0.0.1:{port}/movie/mario/***/3.mp4";
        // The https address would have delivered the file, but a 401 ends the attempt. Only a 404
        // or no answer at all leads on to the second address in this table.
        QTest::newRow("unauthorized")
            << 401 << 200 << 1 << "HTTP 401: http://127.0.0.1:{port}/movie/mario/***/3.mp4";
        QTest::newRow("gone") << 410 << 200 << 1
                              << "HTTP 410: http://127.0.0.1:{port}/movie/mario/***/3.mp4";
    }
    void otherSchemeFallbackRules()
    {
        QFETCH(int, plain);
        QFETCH(int, secure);
        QFETCH(int, addressesTried);
        QFETCH(QString, error);
        TraceRecorder traces;
        DualSchemeServer server(QStringLiteral("trusted"), [&](const auto &request) {
            const int status = request.scheme == "https" ? secure : plain;
            DualSchemeServer::Reply reply{status, "x"};
            // Status 0 is no HTTP status. It tells the server to close the connection without a
            // reply.
            reply.drop = status == 0;
            return reply;
        });
        QVERIFY(server.listen(QHostAddress::LocalHost));
        DownloadFixture fixture;
        VorniNativeShellState &shell =
            fixture.start(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));

        fixture.download(
            DownloadFixture::movie(3, QStringLiteral("Doppio"), QStringLiteral("mp4")));

        const DownloadTask task = fixture.task(3);
        QCOMPARE(task.status, DownloadStatus::failed);
        // replace() changes `error` in place, so the comparison of the trace line further down
        // uses the text with the port already filled in.
        QCOMPARE(task.error.value_or(QString()),
                 error.replace(QStringLiteral("{port}"), QString::number(server.serverPort())));
        QCOMPARE(shell.status(), QStringLiteral("Download non riuscito: Doppio"));
        // Only the line that opens an attempt begins this way. The lines for its outcome have "ok"
        // or "failed" before the movie id, so they are not counted.
        QCOMPARE(TraceRecorder::starting(QStringLiteral("download candidate movieId=")).size(),
                 addressesTried);
        QCOMPARE(TraceRecorder::starting(QStringLiteral("download failed all candidates")),
                 QStringList{QStringLiteral("[vorni-tv] download failed all candidates "
                                            "movieId=3 error=\"") +
                             error + u'"'});
        QVERIFY(fixture.folderEntries().isEmpty());
    }

    // Falling back to plain http would send the password in the clear to whoever broke the
    // secure attempt.
    void httpsIsNeverRetriedOverHttp()
    {
        TraceRecorder traces;
        // The server would answer plain http on this port too, so a second attempt in the clear
        // would show up in its list of requests. The 404 is the very answer that makes an http
        // list try its other address.
        DualSchemeServer server(QStringLiteral("trusted"), [](const auto &) {
            return DualSchemeServer::Reply{404, "no"};
        });
        QVERIFY(server.listen(QHostAddress::LocalHost));
        DownloadFixture fixture;
        VorniNativeShellState &shell =
            fixture.start(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));

        fixture.download(
            DownloadFixture::movie(4, QStringLiteral("Sicuro"), QStringLiteral("mkv")));

        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.at(0).scheme, QByteArray("https"));
        const DownloadTask task = fixture.task(4);
        QCOMPARE(task.status, DownloadStatus::failed);
        QCOMPARE(task.error, QStringLiteral("HTTP 404: https://127.0.0.1:%1/movie/mario/***/4.mkv")
                                 .arg(server.serverPort()));
        QCOMPARE(shell.status(), QStringLiteral("Download non riuscito: Sicuro"));
        // The trace agrees with the server: one address was tried, so no http attempt was begun
        // and then given up.
        QCOMPARE(TraceRecorder::starting(QStringLiteral("download candidate movieId=")).size(), 1);
        QVERIFY(fixture.folderEntries().isEmpty());
    }

    // A server that never answers the secure handshake: the connection time-out ends the
    // attempt, and nothing follows in the clear.
    void httpsToAServerWithoutTlsTimesOutAlone()
    {
        // This provider speaks plain HTTP only. It accepts the connection and then waits for a
        // request line, so the client's handshake stays unanswered.
        FakeProvider provider;
        QVERIFY(provider.listen());
        DownloadFixture fixture;
        // The scale shortens the real wait, here from 20 s to 0.4 s, while the message still names
        // the unscaled 20 s.
        fixture.timeoutScale = 0.02;
        VorniNativeShellState &shell =
            fixture.start(QStringLiteral("https://127.0.0.1:%1").arg(provider.port()));

        fixture.download(DownloadFixture::movie(5, QStringLiteral("Muto"), QStringLiteral("mp4")));

        const DownloadTask task = fixture.task(5);
        QCOMPARE(task.status, DownloadStatus::failed);
        QCOMPARE(task.error, QStringLiteral("Connessione non riuscita entro 20 s: 127.0.0.1"));
        QCOMPARE(shell.status(), QStringLiteral("Download non riuscito: Muto"));
        // With no request recorded, neither the secure attempt nor a plain one delivered a movie
        // address, and so the password was not sent.
        QVERIFY(provider.requests().isEmpty());
        QVERIFY(fixture.folderEntries().isEmpty());
    }

    void anUntrustedCertificateFailsTheDownload()
    {
        DualSchemeServer server(QStringLiteral("untrusted"), [](const auto &) {
            return DualSchemeServer::Reply{200, "x"};
        });
        QVERIFY(server.listen(QHostAddress::LocalHost));
        DownloadFixture fixture;
        fixture.start(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));

        fixture.download(DownloadFixture::movie(6, QStringLiteral("Falso"), QStringLiteral("mp4")));

        QCOMPARE(fixture.task(6).status, DownloadStatus::failed);
        // The certificate is refused during the handshake, before the request with the password in
        // its path is sent. The server would have answered 200, so nothing else can explain the
        // failure.
        QVERIFY(server.requests.isEmpty());
        QVERIFY(fixture.folderEntries().isEmpty());
    }

    void unknownLengthKeepsTheProgressUnknownUntilTheEnd()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        FakeResponse response{200, {}, {}, pattern(2 * 1024 * 1024, 'c')};
        // A chunked answer has no Content-Length, so the total is not known until the last chunk.
        response.chunked = true;
        serveMovies(provider, response);
        DownloadFixture fixture;
        fixture.start(provider.baseUrl());

        fixture.download(DownloadFixture::movie(8, QStringLiteral("Senza"), QStringLiteral("ts")));

        QCOMPARE(fixture.task(8).status, DownloadStatus::completed);
        // The list shows each change of progress: 0 at the start, -1 once the answer has no
        // length, and 1 at the end. The 2 MB arrive in many pieces, yet -1 is listed only once.
        QCOMPARE(fixture.progress.value(8), (QList<double>{0.0, -1.0, 1.0}));
        QCOMPARE(fileBytes(fixture.task(8).filePath), response.body);
    }

    // The body goes to disk as it arrives: half-way through, half of it is already in the
    // file beside the target.
    void theBodyIsWrittenWhileItArrives()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        const qsizetype size = 8 * 1024 * 1024;
        FakeResponse response{200, {}, {}, pattern(size, 's')};
        // The server sends 4 of the 8 MB and then goes quiet, which keeps the transfer in a steady
        // state that can be inspected at leisure.
        response.stallAfterBytes = size / 2;
        serveMovies(provider, response);
        DownloadFixture fixture;
        VorniNativeShellState &shell = fixture.start(provider.baseUrl());

        // The shell is called directly because the fixture's download() would wait for an end that
        // does not come. The returned object is kept in `running` for the rest of the test.
        auto running = shell.downloadMovie(
            DownloadFixture::movie(9, QStringLiteral("Lungo"), QStringLiteral("mkv")));
        const QString part = DownloadTransfer::partialPath(fixture.folder() + "/Lungo.mkv");
        // 4 of 8 MB is exactly 0.5, which a double holds without rounding, so comparing for
        // equality works. The longer limit leaves time for the 4 MB on a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.task(9).progress, 0.5, 20000);
        QCOMPARE(fixture.task(9).status, DownloadStatus::downloading);
        // The size equals the bytes sent, so nothing is held back in a buffer of the program. The
        // target name itself appears only when the download is complete.
        QCOMPARE(QFileInfo(part).size(), size / 2);
        QVERIFY(!QFileInfo::exists(fixture.folder() + "/Lungo.mkv"));

        // A second press only brings the page up.
        TraceRecorder traces;
        // The shell first leaves the downloads page. Otherwise the check that the second press
        // brings it up would pass without the press doing anything.
        shell.requestChangeSection(int(AppSection::home));
        QTRY_COMPARE(shell.section(), AppSection::home);
        fixture.download(DownloadFixture::movie(9, QStringLiteral("Lungo"), QStringLiteral("mkv")));
        QCOMPARE(shell.status(), QStringLiteral("Download gia in corso: Lungo"));
        QCOMPARE(shell.section(), AppSection::downloads);
        QCOMPARE(TraceRecorder::lines(),
                 (QStringList{"[vorni-tv] download tap movieId=9 title=\"Lungo\"",
                              "[vorni-tv] download skipped already-running movieId=9"}));
        // The second press did not start a transfer of its own: the server still knows of one
        // request.
        QCOMPARE(provider.requests().size(), 1);

        // The shell going away ends the transfer and leaves nothing on disk.
        fixture.shell.reset();
        // The folder is polled, which allows the partial file to disappear shortly after the shell
        // is gone.
        QTRY_VERIFY(fixture.folderEntries().isEmpty());
    }

    // A failure shows what the server really said (or the disk), and the https address is
    // tried only when it could help: after a 404, not after an answer or a local failure.
    void aFailureLeavesNoPartialFileAndKeepsTheEarlierOne_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error"); // {base}: the server's address
        QTest::addColumn<int>("addressesTried");
        // The text for a dropped connection comes from the network layer, so the row leaves it
        // empty and the test asks only that there is one.
        QTest::newRow("dropped connection") << "drop"
                                            << "" << 1;
        // The message names the unscaled 60 s. With the scale of 0.05 set below, the real wait is
        // 3 s.
        QTest::newRow("stalled transfer") << "stall"
                                          << "Nessun dato ricevuto per 60 s: 127.0.0.1" << 1;
        // A limit on the file size stands in for a full disk. The write fails in the same place,
        // and the end of the message is the system's own text for that error.
        QTest::newRow("full disk") << "disk"
                                   << "Scrittura del file non riuscita: File too large" << 1;
        QTest::newRow("forbidden") << "403"
                                   << "HTTP 403: {base}/movie/mario/***/11.mkv" << 1;
        QTest::newRow("server error") << "500"
                                      << "HTTP 500: {base}/movie/mario/***/11.mkv" << 1;
        // The https address cannot be reached (this server speaks plain http only): the
        // answer of the http address is what the user needs to know.
        QTest::newRow("not found") << "404"
                                   << "HTTP 404: {base}/movie/mario/***/11.mkv" << 2;
    }
    void aFailureLeavesNoPartialFileAndKeepsTheEarlierOne()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        QFETCH(int, addressesTried);
        FakeProvider provider;
        QVERIFY(provider.listen());
        const QByteArray first = pattern(100 * 1024, 'f');
        // A first, complete download puts a file in place. Each failure below then has something
        // to destroy, and the test proves that it does not.
        serveMovies(provider, {200, {}, {}, first});
        DownloadFixture fixture;
        fixture.timeoutScale = 0.05;
        VorniNativeShellState &shell = fixture.start(provider.baseUrl());
        const VodMovie movie =
            DownloadFixture::movie(11, QStringLiteral("Di nuovo"), QStringLiteral("mkv"));
        fixture.download(movie);
        QCOMPARE(fixture.task(11).status, DownloadStatus::completed);

        // The second body uses another seed and is larger, so neither a replaced nor a partly
        // overwritten file could pass for the first one.
        FakeResponse second{200, {}, {}, pattern(1024 * 1024, 'g')};
        if (failure == QLatin1String("drop"))
            second.dropAfterBytes = 300 * 1024;
        else if (failure == QLatin1String("stall"))
            second.stallAfterBytes = 300 * 1024;
        else if (failure != QLatin1String("disk"))
            second.status = failure.toInt();
        serveMovies(provider, second);
        TraceRecorder traces;
        {
            // The optional sets the limit in the "disk" row only, and the inner block lifts it
            // before the checks. The limit of 256 KB lies between the 100 KB file already there
            // and the 1 MB body, so the write fails on the way.
            std::optional<FileSizeLimit> limit;
            if (failure == QLatin1String("disk"))
                limit.emplace(256 * 1024);
            fixture.download(movie);
        }

        const DownloadTask task = fixture.task(11);
        QCOMPARE(task.status, DownloadStatus::failed);
        QVERIFY(task.error);
        const QStringList failed =
            TraceRecorder::starting(QStringLiteral("download candidate failed"));
        QCOMPARE(failed.size(), addressesTried);
        QCOMPARE(TraceRecorder::starting(QStringLiteral("download candidate movieId=")).size(),
                 addressesTried);
        // The error of the http address, the one the server answered.
        const QString plainError =
            failed.first().section(QStringLiteral(" error=\""), 1).chopped(1);
        QCOMPARE(*task.error, plainError);
        if (error.isEmpty())
            QVERIFY(!plainError.isEmpty());
        else
            QCOMPARE(*task.error,
                     QString(error).replace(QStringLiteral("{base}"), provider.baseUrl()));
        QCOMPARE(shell.status(), QStringLiteral("Download non riuscito: Di nuovo"));
        QCOMPARE(fixture.folderEntries(), QStringList{QStringLiteral("Di nuovo.mkv")});
        // The task still names the path of the earlier file, and its bytes are those of the first
        // download: a failed attempt does not touch the target.
        QCOMPARE(fileBytes(task.filePath), first);
        QCOMPARE(TraceRecorder::starting(QStringLiteral("download final failure")).size(), 1);
        for (const QString &line : TraceRecorder::lines())
            QVERIFY2(!line.contains(DownloadFixture::kPasswordTrace), qPrintable(line));
        QVERIFY(!task.error->contains(DownloadFixture::kPasswordTrace));
    }

    void aFolderThatCannotBeMadeFailsBeforeAnyRequest()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        DownloadFixture fixture;
        // An ordinary file stands where a parent folder would be needed, so the folder cannot be
        // made by any user, root included. Taking away permissions would not stop root.
        QFile blocker(fixture.home.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        fixture.environment.downloadFolder = blocker.fileName() + QStringLiteral("/sub");
        VorniNativeShellState &shell = fixture.start(provider.baseUrl());

        fixture.download(
            DownloadFixture::movie(12, QStringLiteral("Niente"), QStringLiteral("mp4")));

        const DownloadTask task = fixture.task(12);
        QCOMPARE(task.status, DownloadStatus::failed);
        QCOMPARE(task.error, QStringLiteral("Cartella dei download non creata: ") +
                                 fixture.environment.downloadFolder);
        QCOMPARE(shell.status(), QStringLiteral("Download non riuscito: Niente"));
        // The folder is made before the server is asked, so a failure here costs no connection and
        // the password does not leave the machine.
        QVERIFY(provider.requests().isEmpty());
    }

    // Two movies with one safe name get two files; downloading one again replaces its row
    // and its own file only.
    void moviesWithOneNameKeepTheirOwnFiles()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        provider.setHandler([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            // The body is the path of the request, so the content of each file tells which movie
            // it was downloaded for.
            return FakeResponse{200, {}, {}, request.path.toUtf8()};
        });
        DownloadFixture fixture;
        VorniNativeShellState &shell = fixture.start(provider.baseUrl());
        auto *model = qobject_cast<QAbstractItemModel *>(shell.downloadsModel());
        // The tester watches the model for the whole test and reports any change that breaks the
        // rules of item models, such as a row added without its signals.
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);

        // The last sign of each title is forbidden and becomes a blank, which is then cut off.
        // Both titles end up as "Film".
        const VodMovie one =
            DownloadFixture::movie(21, QStringLiteral("Film?"), QStringLiteral("mkv"));
        const VodMovie two =
            DownloadFixture::movie(22, QStringLiteral("Film*"), QStringLiteral("mkv"));
        fixture.download(one);
        fixture.download(two);
        QCOMPARE(fixture.task(21).filePath, fixture.folder() + QStringLiteral("/Film.mkv"));
        QCOMPARE(fixture.task(22).filePath, fixture.folder() + QStringLiteral("/Film (2).mkv"));
        QVERIFY(fileBytes(fixture.task(21).filePath).endsWith("/21.mkv"));
        QVERIFY(fileBytes(fixture.task(22).filePath).endsWith("/22.mkv"));

        // The spy starts once both rows exist. Downloading again has to update the row where it
        // stands, since a reset would make a view drop its current item and rebuild its list.
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        fixture.download(one);
        // The movie's own finished file does not count as a name already taken. Otherwise each new
        // download of it would move on to the next number.
        QCOMPARE(fixture.task(21).filePath, fixture.folder() + QStringLiteral("/Film.mkv"));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model->rowCount(), 2);
        // The first movie is still in row 0: downloading it again did not move it behind the
        // second.
        QCOMPARE(model->index(0, 0).data(DownloadListModel::MovieIdRole), QVariant(qint64(21)));
        QCOMPARE(model->index(1, 0).data(DownloadListModel::MovieIdRole), QVariant(qint64(22)));
        QCOMPARE(fixture.folderEntries(),
                 (QStringList{QStringLiteral("Film (2).mkv"), QStringLiteral("Film.mkv")}));
    }

    // Which file is whose outlives the run: after a restart a movie of the same name gets a
    // name of its own instead of replacing the finished file, and each movie downloaded
    // again replaces only its own file.
    void finishedFilesKeepTheirMovieAcrossRestarts()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        int round = 0;
        provider.setHandler([&](const RecordedRequest &request) -> std::optional<FakeResponse> {
            // The body starts with the round, as in "2:/movie/...", so a file shows both which
            // movie it holds and in which run it was written. The handler reads `round` by
            // reference and sees each increase.
            return FakeResponse{
                200, {}, {}, QByteArray::number(round) + ':' + request.path.toUtf8()};
        });
        const auto owner = [](const QByteArray &bytes) {
            // This cuts the round and the folders away: a body of "2:/movie/mario/x/21.mkv" gives
            // "21.mkv".
            return bytes.mid(bytes.indexOf(':') + 1).split('/').last();
        };
        DownloadFixture fixture;
        // The store is what carries the owner of each file over a restart, so it is set up before
        // the first start.
        fixture.useStore();
        fixture.start(provider.baseUrl());
        const VodMovie first =
            DownloadFixture::movie(21, QStringLiteral("Film"), QStringLiteral("mkv"));
        const VodMovie second =
            DownloadFixture::movie(22, QStringLiteral("Film"), QStringLiteral("mkv"));
        const QString plain = fixture.folder() + QStringLiteral("/Film.mkv");
        const QString numbered = fixture.folder() + QStringLiteral("/Film (2).mkv");
        fixture.download(first);
        QCOMPARE(fixture.task(21).filePath, plain);

        fixture.restart(provider.baseUrl());
        ++round;
        fixture.download(second);
        QCOMPARE(fixture.task(22).status, DownloadStatus::completed);
        // The new shell has not downloaded "Film" itself, so only the stored record tells it that
        // the plain name belongs to movie 21.
        QCOMPARE(fixture.task(22).filePath, numbered);
        QCOMPARE(owner(fileBytes(plain)), QByteArray("21.mkv"));
        QCOMPARE(owner(fileBytes(numbered)), QByteArray("22.mkv"));

        // Each again, in the other order, after another restart: each replaces its own file.
        fixture.restart(provider.baseUrl());
        ++round;
        // The second movie goes first this time. If names were handed out by order of arrival, it
        // would now take the plain name and overwrite the other movie's file.
        fixture.download(second);
        fixture.download(first);
        QCOMPARE(fixture.task(22).filePath, numbered);
        QCOMPARE(fixture.task(21).filePath, plain);
        // The "2:" proves that the file was really written again in this round and not merely left
        // alone.
        QCOMPARE(fileBytes(plain),
                 QByteArray("2:/movie/mario/") + DownloadFixture::kPassword.toUtf8() + "/21.mkv");
        QCOMPARE(fileBytes(numbered).left(2), QByteArray("2:"));
        QCOMPARE(fixture.folderEntries(),
                 (QStringList{QStringLiteral("Film (2).mkv"), QStringLiteral("Film.mkv")}));

        // The same movie id in another list is another movie; a file the program did not
        // write is no movie's, and stays.
        fixture.shell.reset();
        // The test writes this file itself, past the shell, so the program has no record of it and
        // knows of it only because it is on disk.
        QFile own(fixture.folder() + QStringLiteral("/Appunti.mkv"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("mio");
        own.close();
        fixture.start(provider.baseUrl(), QStringLiteral("ufficio"));
        fixture.download(first);
        // The second argument of start() names a different list, in which movie 21 is not the
        // earlier 21. "Film" and "Film (2)" are both taken, so the next number is 3.
        QCOMPARE(fixture.task(21).filePath, fixture.folder() + QStringLiteral("/Film (3).mkv"));
        fixture.download(
            DownloadFixture::movie(30, QStringLiteral("Appunti"), QStringLiteral("mkv")));
        // Although no movie owns "Appunti.mkv", the name counts as taken, because the file exists.
        // The next two checks show that neither this file nor the other list's was changed.
        QCOMPARE(fixture.task(30).filePath, fixture.folder() + QStringLiteral("/Appunti (2).mkv"));
        QCOMPARE(fileBytes(own.fileName()), QByteArray("mio"));
        QCOMPARE(owner(fileBytes(plain)), QByteArray("21.mkv"));
        QCOMPARE(fileBytes(plain).left(2), QByteArray("2:"));
    }

    void withoutAnActiveListNothingHappens()
    {
        DownloadFixture fixture;
        // The shell is built directly and start() is not called, so no list is active and there is
        // no address a movie could be fetched from.
        fixture.shell = std::make_unique<VorniNativeShellState>(ShellEnvironment{});
        TraceRecorder traces;
        fixture.download(DownloadFixture::movie(1, QStringLiteral("X"), QStringLiteral("mp4")));
        QVERIFY(fixture.shell->downloads().isEmpty());
        QVERIFY(TraceRecorder::lines().isEmpty());
        // The status is still the one a new shell starts with: the press is dropped without a
        // task, a trace line or a message.
        QCOMPARE(fixture.shell->status(), QStringLiteral("Pronto"));
    }
};

// Sockets and timers need an event loop but no display, so the tests run on a core application.
QTEST_GUILESS_MAIN(TestDownloads)
#include "tst_downloads.moc"
