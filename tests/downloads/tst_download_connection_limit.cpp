// An account the provider allows one connection cannot stream and download at once: a download
// asked for while the player holds a stream starts nothing and says why. The limit comes from
// the account answer of a load from a loopback provider, or from that load's cache later.
#include "download_fixture.h"
#include "fake_player.h"

using A = ShellTestAccess;

namespace {

const QByteArray kMovieBody(64 * 1024, 'm');

// A provider with one movie whose account answer carries `userInfo`'s members.
void serveAccount(FakeProvider &provider, const QByteArray &userInfo)
{
    // `userInfo` is spliced in right after "auth":1, so it must be empty or begin with a comma:
    // `,"max_connections":"0"` gives {"user_info":{"auth":1,"max_connections":"0"}}.
    provider.setAction(QStringLiteral("get_account_info"),
                       FakeProvider::json(R"({"user_info":{"auth":1)" + userInfo + "}}"));
    for (const char *action :
         {"get_live_categories", "get_vod_categories", "get_series_categories"})
        provider.setAction(QString::fromLatin1(action),
                           FakeProvider::json(R"([{"category_id":"1","category_name":"Tutti"}])"));
    for (const char *action : {"get_live_streams", "get_series"})
        provider.setAction(QString::fromLatin1(action), FakeProvider::json("[]"));
    provider.setAction(
        QStringLiteral("get_vod_streams"),
        FakeProvider::json(R"([{"stream_id":7,"name":"Il film","container_extension":"mkv"}])"));
    // Only paths under /movie/ get the movie's bytes here; for other paths the handler returns no
    // response of its own.
    provider.setHandler([](const RecordedRequest &request) -> std::optional<FakeResponse> {
        if (request.path.startsWith(QLatin1String("/movie/")))
            return FakeResponse{200, {}, {{"Content-Type", "video/x-matroska"}}, kMovieBody};
        return std::nullopt;
    });
}

// Counts the recorded requests for movie files by adding each comparison as 0 or 1, which tells a
// download that reached the provider from one refused beforehand.
int movieRequests(const FakeProvider &provider)
{
    int count = 0;
    for (const RecordedRequest &request : provider.requests())
        count += request.path.startsWith(QLatin1String("/movie/"));
    return count;
}

// The id, title and extension match the single entry serveAccount() puts in get_vod_streams, so
// keep the two in step.
VodMovie theMovie()
{
    return DownloadFixture::movie(7, QStringLiteral("Il film"), QStringLiteral("mkv"));
}

// The factory hands ownership of the player to its caller and leaves a plain pointer in the test's
// variable. That variable is captured by reference, so it must outlive every call of the factory,
// and it keeps its initial null until the first one.
void usePlayer(DownloadFixture &fixture, FakePlayer *&player)
{
    fixture.environment.playerFactory = [&player] {
        auto made = std::make_unique<FakePlayer>();
        player = made.get();
        return made;
    };
}

// Blocks until the load coroutine has finished, so callers can check the catalogue right after. A
// profile must already be active, as the pointer is dereferenced unchecked.
void loadCatalogue(VorniNativeShellState &shell, bool forced)
{
    const XtreamProfile list = *A::activeProfile(shell);
    QCoro::waitFor(A::loadCatalog(shell, list, forced));
}

// The text includes the movie's title, so it fits only a refusal for theMovie().
const QString kRefusal =
    QStringLiteral("Il provider consente una sola connessione: chiudi il player per scaricare "
                   "Il film");

} // namespace

class TestDownloadConnectionLimit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TraceRecorder quiet; }

    // A refusal is expected only when the limit is one and a stream is playing. The other rows
    // vary one side of that: nothing playing, a higher limit, or a limit that is zero, absent or
    // not numeric, none of which may block a download.
    void aDownloadBesideTheStream_data()
    {
        QTest::addColumn<QByteArray>("userInfo");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("refused");
        QTest::newRow("one connection, a stream playing")
            << QByteArray(R"(,"active_cons":"1","max_connections":"1")") << true << true;
        // Same case as the row above with JSON numbers instead of strings, since both forms must
        // be understood.
        QTest::newRow("one connection as a number")
            << QByteArray(R"(,"active_cons":1,"max_connections":1)") << true << true;
        QTest::newRow("one connection, nothing playing")
            << QByteArray(R"(,"active_cons":"0","max_connections":"1")") << false << false;
        QTest::newRow("two connections")
            << QByteArray(R"(,"active_cons":"1","max_connections":"2")") << true << false;
        QTest::newRow("no limit") << QByteArray(R"(,"max_connections":"0")") << true << false;
        QTest::newRow("no limit said") << QByteArray() << true << false;
        QTest::newRow("a limit that is no number")
            << QByteArray(R"(,"max_connections":"uno")") << true << false;
    }

    void aDownloadBesideTheStream()
    {
        QFETCH(QByteArray, userInfo);
        QFETCH(bool, playing);
        QFETCH(bool, refused);
        FakeProvider provider;
        QVERIFY(provider.listen());
        serveAccount(provider, userInfo);
        DownloadFixture fixture;
        FakePlayer *player = nullptr;
        usePlayer(fixture, player);
        VorniNativeShellState &shell = fixture.start(provider.baseUrl());
        loadCatalogue(shell, true);
        QCOMPARE(shell.movieCount(), 1);
        // Playback starts after the catalogue load, which is what brings in the account's limit.
        // The loaded media is checked so that a refusal cannot be confused with a player that
        // never started.
        if (playing) {
            QCoro::waitFor(shell.playMovie(theMovie()));
            QVERIFY(player && !player->loadedMedia().isEmpty());
        }
        const AppSection before = shell.section();
        // Clears what loading and playback reported, so the comparison with a one-element list
        // below sees only what the download adds. The trace recorder is created at this point for
        // the same reason.
        fixture.statuses.clear();
        TraceRecorder traces;

        fixture.download(theMovie());

        // Allowed rows end here, with exactly one movie request and a completed task.
        if (!refused) {
            QCOMPARE(fixture.task(7).status, DownloadStatus::completed);
            QCOMPARE(movieRequests(provider), 1);
            QCOMPARE(shell.status(), QStringLiteral("Download completato: Il film"));
            return;
        }
        QCOMPARE(fixture.statuses, QStringList{kRefusal});
        QVERIFY(shell.downloads().isEmpty());
        // The refusal has to come before any network or disk work: no task, no movie request and
        // no file in the folder.
        QCOMPARE(movieRequests(provider), 0);
        QVERIFY(fixture.folderEntries().isEmpty());
        QCOMPARE(shell.section(), before); // the user stays with what plays
        // `player` cannot be null here, because every refused row also has `playing` set and
        // passed the check above.
        QVERIFY(!player->loadedMedia().isEmpty());
        QCOMPARE(TraceRecorder::lines(),
                 (QStringList{QStringLiteral("[vorni-tv] download tap movieId=7 title=\"Il film\""),
                              QStringLiteral("[vorni-tv] download skipped "
                                             "single-connection-in-use movieId=7")}));

        // With the player closed the connection is free.
        QCoro::waitFor(shell.closePlayer());
        // The same shell and movie are used again, so only closing the player can explain the
        // different result. The count is one because the refused attempt sent no request.
        fixture.download(theMovie());
        QCOMPARE(fixture.task(7).status, DownloadStatus::completed);
        QCOMPARE(movieRequests(provider), 1);
    }

    // A later run shows the catalogue from its cache without asking for the account: the
    // limit comes with it.
    void theLimitHoldsForACatalogueFromTheCache()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        serveAccount(provider, R"(,"active_cons":"0","max_connections":"1")");
        DownloadFixture fixture;
        // The store is set up before the first start, so that the load below leaves a cache for
        // the restarted shell to read.
        fixture.useStore();
        FakePlayer *player = nullptr;
        usePlayer(fixture, player);
        loadCatalogue(fixture.start(provider.baseUrl()), true);

        // The provider now claims five connections. Had the second run used this answer, the
        // download would be allowed, so the refusal below shows that the cached limit of one was
        // applied.
        serveAccount(provider, R"(,"max_connections":"5")");
        provider.clearRequests();
        VorniNativeShellState &shell = fixture.restart(provider.baseUrl());
        // Loaded unforced, unlike the first run, so the cache may serve it; the status text and
        // the empty request list confirm that it did.
        loadCatalogue(shell, false);
        QVERIFY(shell.status().startsWith(QStringLiteral("Catalogo caricato dalla cache")));
        QVERIFY(provider.requests().isEmpty());
        QCoro::waitFor(shell.playMovie(theMovie()));
        fixture.download(theMovie());
        QCOMPARE(shell.status(), kRefusal);
        QVERIFY(shell.downloads().isEmpty());
        QCOMPARE(movieRequests(provider), 0);
    }
};

// Runs the tests with a core application object and no GUI, which still provides the event loop
// that the sockets and coroutines depend on.
QTEST_GUILESS_MAIN(TestDownloadConnectionLimit)
#include "tst_download_connection_limit.moc"
