// Catalogue loading against a loopback provider: the stages and their texts, failures that let
// the load go on, the 24-hour cache and loads that overlap.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "catalog_cache.h"
#include "download_list_model.h"
#include "shell_fixture.h"
#include "shell_test_access.h"

using A = ShellTestAccess;

namespace {

// The status texts of a complete load from the provider, in order, for the 3 channels, 4 films and
// 2 series most tests serve. Tests compare the whole list, so an added, missing or reordered text
// fails them; loads with other counts or with failures check single texts instead.
const QStringList kFullLoad = {
    QStringLiteral("Caricamento lista: Casa..."),
    QStringLiteral("Caricamento account..."),
    QStringLiteral("Account OK. Caricamento Live TV..."),
    QStringLiteral("Caricamento Live TV..."),
    QStringLiteral("Live TV caricata (3). Caricamento Film..."),
    QStringLiteral("Caricamento Film... Live disponibili: 3"),
    QStringLiteral("Film caricati (4). Caricamento Serie..."),
    QStringLiteral("Caricamento Serie... Film disponibili: 4"),
    QStringLiteral("Caricati 3 canali, 4 film e 2 serie."),
};

// The actions asked of the provider, in the order it recorded them. An empty list shows that a
// load was served without the network.
QStringList actions(const FakeProvider &provider)
{
    QStringList result;
    for (const RecordedRequest &request : provider.requests())
        result << request.queryValue(QStringLiteral("action"));
    return result;
}

} // namespace

// Each test gets a new provider and a new fixture, and the provider is the only server it talks to
// unless it starts another. The shell is reached through the access class, so loads can be started
// directly and awaited, and the lists, cache and requests inspected afterwards.
class TestShellCatalog : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeProvider> provider;
    std::unique_ptr<ShellFixture> fixture;

    // Built anew on each call, yet the same within a test, since the provider's address does not
    // change. The tests rely on this: the cache key is derived from the profile, so the shell and
    // the test must arrive at the same one.
    XtreamProfile profile() const
    {
        return A::profileWithStableId(makeProfile(provider->baseUrl()));
    }

    // Puts the profile straight into the shell, without the form or the saving of lists. The
    // statuses are cleared last, so that a test sees just the texts of the load it starts.
    VorniNativeShellState &startShell()
    {
        VorniNativeShellState &shell = fixture->start();
        A::profiles(shell) = {profile()};
        A::activeProfile(shell) = profile();
        fixture->statuses.clear();
        return shell;
    }

    // The cached catalogue of the test's own profile as the program would decode it. Nothing is
    // returned both when no text is stored and when the text is not usable, so a bare absence does
    // not say which.
    std::optional<CatalogSnapshot> storedCache()
    {
        const auto text =
            ShellFixture::wait(fixture->preferences->getString(A::catalogCacheKey(profile())));
        if (!text)
            return std::nullopt;
        // A clock one minute on: what was just written is fresh.
        return catalogcache::decode(text->toUtf8(), fixture->clock.addSecs(60));
    }

private slots:
    void init()
    {
        // The provider listens first because profiles are built from its address.
        provider = std::make_unique<FakeProvider>();
        QVERIFY(provider->listen());
        fixture = std::make_unique<ShellFixture>();
        // Shrinks the time-outs a hundredfold: 150 s become 1.5 s.
        fixture->timeoutScale = 0.01;
    }

    void cleanup()
    {
        // The shell is taken down while the provider still exists, so that requests in flight do
        // not outlive the server they were sent to.
        fixture.reset();
        provider.reset();
    }

    void loadsInStagesAndWritesTheCache()
    {
        fakecatalog::serve(*provider, 3, 4, 2);
        VorniNativeShellState &shell = startShell();
        // Values that differ from those a load leaves behind; otherwise the checks on the section,
        // the index and the search below would pass even if nothing were reset.
        A::section(shell) = AppSection::settings;
        A::tvContentIndex(shell) = 7;
        A::searchQuery(shell) = QStringLiteral("vecchia ricerca");

        // The last argument is the forced reload; false lets a valid cache be used, though here
        // there is none yet.
        ShellFixture::wait(A::loadCatalog(shell, profile(), false));

        QCOMPARE(fixture->statuses, kFullLoad);
        QCOMPARE(A::liveChannels(shell).size(), 3);
        QCOMPARE(A::movies(shell).size(), 4);
        QCOMPARE(A::series(shell).size(), 2);
        QCOMPARE(A::movieCategories(shell).first().name, QStringLiteral("Azione"));
        QVERIFY(A::accountInfo(shell).has_value());
        QCOMPARE(A::accountInfo(shell)->expiresAt, QDateTime::fromSecsSinceEpoch(1735689600));
        QCOMPARE(A::section(shell), AppSection::home);
        QVERIFY(!A::menuMode(shell));
        QCOMPARE(A::tvContentIndex(shell), 0);
        QVERIFY(A::searchQuery(shell).isEmpty());
        QVERIFY(!shell.loadingCatalog());

        // The account request has to come first, because its failure ends the load. For the rest
        // the number is checked: three lists and three sets of categories make seven in all.
        QCOMPARE(actions(*provider).mid(0, 1), QStringList{QStringLiteral("get_account_info")});
        QCOMPARE(actions(*provider).size(), 7);

        // Read back from the store and decoded, so these comparisons also cover the encoding of
        // the lists.
        const auto cache = storedCache();
        QVERIFY(cache.has_value());
        QCOMPARE(cache->liveChannels, A::liveChannels(shell));
        QCOMPARE(cache->movies, A::movies(shell));
        QCOMPARE(cache->series, A::series(shell));
        // The write waited for the categories.
        QCOMPARE(cache->liveCategories, A::liveCategories(shell));
        QCOMPARE(cache->seriesCategories.size(), 1);
    }

    void aFailingStageLetsTheLoadGoOn_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("failureText");
        QTest::addColumn<QString>("finalText");
        QTest::addColumn<bool>("cacheWritten");

        FakeResponse serverError = FakeProvider::json("{}", 500);
        FakeResponse slow = FakeProvider::json("[]");
        // Twice the scaled limit, so the time-out strikes well before the answer. The expected
        // text still says 150s: the message gives the unscaled figure.
        slow.delayMs = 3000; // the scaled 150 s time-out is 1.5 s
        FakeResponse page = FakeProvider::json("<html>nope</html>");
        // The answer arrives with a success status, so it is the parsing of the body that has to
        // fail, and the text quotes the body.
        page.headers = {{"Content-Type", "text/html"}};

        // The failure stays the last word, and the failed list is not cached as an empty one.
        QTest::newRow("live channels answer 500")
            << "get_live_streams" << serverError
            << "Live non caricata: get_live_streams HTTP 500: 127.0.0.1/player_api.php"
            << "Live non caricata: get_live_streams HTTP 500: 127.0.0.1/player_api.php" << false;
        QTest::newRow("movies time out")
            << "get_vod_streams" << slow
            << "Film non caricati: get_vod_streams timed out after 150s: 127.0.0.1. Live: 3"
            << "Film non caricati: get_vod_streams timed out after 150s: 127.0.0.1. Live: 3"
            << false;
        QTest::newRow("series answer an HTML page")
            << "get_series" << page
            << "Serie non caricate: get_series invalid JSON: <html>nope</html>. Film: 4"
            << "Serie non caricate: get_series invalid JSON: <html>nope</html>. Film: 4" << false;
    }

    void aFailingStageLetsTheLoadGoOn()
    {
        QFETCH(QString, action);
        QFETCH(FakeResponse, answer);
        QFETCH(QString, failureText);
        QFETCH(QString, finalText);
        QFETCH(bool, cacheWritten);

        fakecatalog::serve(*provider, 3, 4, 2);
        // Set after the full catalogue is served, since serving it again would put the good answer
        // back.
        provider->setAction(action, answer);
        VorniNativeShellState &shell = startShell();

        ShellFixture::wait(A::loadCatalog(shell, profile(), false));

        // The whole list of texts is printed on failure, because a missing text alone would not
        // show how far the load came.
        QVERIFY2(fixture->statuses.contains(failureText), qPrintable(fixture->statuses.join('\n')));
        QCOMPARE(shell.status(), finalText);
        // Every stage ran.
        QVERIFY(actions(*provider).contains(QStringLiteral("get_series")));
        // A cache holding an empty list in place of the failed one would hide that part of the
        // catalogue for a day, so nothing may be stored.
        QCOMPARE(storedCache().has_value(), cacheWritten);
        QVERIFY(!shell.loadingCatalog());
    }

    void aFailedAccountRequestEndsTheLoad_data()
    {
        QTest::addColumn<bool>("unreachable");
        // Only the start of the text is compared: what follows a network error is the system's own
        // wording.
        QTest::addColumn<QString>("statusStart");
        QTest::newRow("HTTP 403")
            << false << "Errore catalogo: get_account_info HTTP 403: 127.0.0.1/player_api.php";
        QTest::newRow("nothing listening")
            << true << "Errore catalogo: get_account_info network error: ";
    }

    void aFailedAccountRequestEndsTheLoad()
    {
        QFETCH(bool, unreachable);
        QFETCH(QString, statusStart);
        fakecatalog::serve(*provider, 3, 4, 2);
        provider->setAction(QStringLiteral("get_account_info"), FakeProvider::json("{}", 403));
        VorniNativeShellState &shell = startShell();
        XtreamProfile target = profile();
        // The second provider closes at the end of this block. Its port is therefore known to have
        // been usable, and by the time of the load it refuses connections.
        if (unreachable) {
            // A port that was just free: nothing answers there.
            FakeProvider closed;
            QVERIFY(closed.listen());
            target.serverUrl = closed.baseUrl();
        }

        ShellFixture::wait(A::loadCatalog(shell, target, false));

        QVERIFY2(shell.status().startsWith(statusStart), qPrintable(shell.status()));
        QVERIFY(A::liveChannels(shell).isEmpty());
        QVERIFY(!shell.loadingCatalog());
        // No later stage may be tried after this failure. In the unreachable case the test's own
        // provider must have heard nothing, as the load was aimed at another address.
        QCOMPARE(actions(*provider),
                 unreachable ? QStringList() : QStringList{QStringLiteral("get_account_info")});
    }

    void failedCategoriesReplaceTheTextAndAreAskedForAgainAfterTheCache()
    {
        fakecatalog::serve(*provider, 3, 4, 2);
        // Both fail after the series stage; the movie categories fail first.
        FakeResponse liveFails = FakeProvider::json("{}", 502);
        // The delays fix the order of the failures, 300 ms for the movies and 600 ms for the live
        // channels, so it is certain which of the two the text has to name.
        liveFails.delayMs = 600;
        FakeResponse moviesFail = FakeProvider::json("{}", 500);
        moviesFail.delayMs = 300;
        provider->setAction(QStringLiteral("get_live_categories"), liveFails);
        provider->setAction(QStringLiteral("get_vod_categories"), moviesFail);
        VorniNativeShellState &shell = startShell();

        ShellFixture::wait(A::loadCatalog(shell, profile(), false));

        const QString failed = QStringLiteral(
            "Categorie non caricate: get_vod_categories HTTP 500: 127.0.0.1/player_api.php");
        QCOMPARE(shell.status(), failed);
        // The final counts were shown first and then replaced, so this text is looked for in the
        // history and not in the current status.
        QVERIFY(fixture->statuses.contains(QStringLiteral("Caricati 3 canali, 4 film e 2 serie.")));
        QVERIFY(A::liveCategories(shell).isEmpty());
        QVERIFY(A::seriesCategories(shell).isEmpty()); // none is set when one fails
        QCOMPARE(A::movies(shell).size(), 4);
        // The catalogue is cached all the same, without categories.
        const auto written = storedCache();
        QVERIFY(written.has_value());
        QCOMPARE(written->movies.size(), 4);
        QVERIFY(written->movieCategories.isEmpty());
        // Cuts the time out of the raw text. Split at the quotation marks, {"savedAt":"T" gives {,
        // savedAt, :, T, so field 3 is the time; this holds as long as savedAt is the first member
        // written.
        const auto savedAt = [&] {
            const auto text =
                ShellFixture::wait(fixture->preferences->getString(A::catalogCacheKey(profile())));
            return text ? text->section(u'"', 3, 3) : QString();
        };
        const QString firstSavedAt = savedAt();
        // Guards the later comparisons: two empty strings would be equal as well.
        QVERIFY(!firstSavedAt.isEmpty());

        // The next start shows the cache and asks only for the categories; still failing,
        // they leave the cache as it was.
        provider->clearRequests();
        // An hour is well inside the 24, so the cache stays valid, yet long enough that a cache
        // stamped anew would show a different time.
        fixture->clock = fixture->clock.addSecs(3600);
        fixture->statuses.clear();
        ShellFixture::wait(A::loadCatalog(shell, profile(), false));
        QVERIFY(fixture->statuses.contains(
            QStringLiteral("Catalogo caricato dalla cache (3 canali, 4 film, 2 serie).")));
        QCOMPARE(shell.status(), failed);
        // Just the three category requests, without the account or the lists, which came from the
        // cache.
        QCOMPARE(actions(*provider), (QStringList{QStringLiteral("get_live_categories"),
                                                  QStringLiteral("get_vod_categories"),
                                                  QStringLiteral("get_series_categories")}));
        QCOMPARE(savedAt(), firstSavedAt);

        // Once they arrive they fill the filters and the cache, which keeps its age.
        fakecatalog::serve(*provider, 3, 4, 2);
        provider->clearRequests();
        fixture->statuses.clear();
        ShellFixture::wait(A::loadCatalog(shell, profile(), false));
        // A success must leave the cache text as the last word, with no trace of the earlier
        // failure.
        QCOMPARE(shell.status(),
                 QStringLiteral("Catalogo caricato dalla cache (3 canali, 4 film, 2 serie)."));
        QCOMPARE(actions(*provider).size(), 3);
        QCOMPARE(A::movieCategories(shell).first().name, QStringLiteral("Azione"));
        QCOMPARE(storedCache()->liveCategories, A::liveCategories(shell));
        QCOMPARE(storedCache()->movies.size(), 4);
        // Filling in the categories rewrites the stored text but must keep its time. A new time
        // would make hour-old lists count as fresh for another full day.
        QCOMPARE(savedAt(), firstSavedAt);

        // From then on the cache is enough.
        provider->clearRequests();
        ShellFixture::wait(A::loadCatalog(shell, profile(), false));
        // The stored catalogue now has its categories as well, so nothing is left to ask for.
        QVERIFY(provider->requests().isEmpty());
        QCOMPARE(A::seriesCategories(shell).size(), 1);
    }

    void theCacheServesTheNextLoadForADay_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("used");
        QTest::newRow("just written") << qint64(0) << true;
        // The limit itself still counts as fresh: 86,400,000 ms is used and 86,400,001 ms is not.
        QTest::newRow("exactly 24 hours") << qint64(24) * 3600 * 1000 << true;
        QTest::newRow("24 hours and 1 ms") << qint64(24) * 3600 * 1000 + 1 << false;
        QTest::newRow("25 hours") << qint64(25) * 3600 * 1000 << false;
        // The clock is set back an hour, as after a correction of the system time. A negative age
        // is within the limit, so the cache is used.
        QTest::newRow("saved in the future") << qint64(-3600) * 1000 << true;
    }

    void theCacheServesTheNextLoadForADay()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, used);
        fakecatalog::serve(*provider, 3, 4, 2);
        VorniNativeShellState &shell = startShell();
        ShellFixture::wait(A::loadCatalog(shell, profile(), false));
        // Kept for comparison: a load from the cache makes no account request and must leave this
        // as it was.
        const auto account = A::accountInfo(shell);

        // The provider now has another catalogue; only a provider load would show it.
        fakecatalog::serve(*provider, 5, 5, 5);
        // An account without an expiry, so that a load from the provider can be told from one that
        // kept the old account.
        provider->setAction(QStringLiteral("get_account_info"), FakeProvider::json("{}"));
        provider->clearRequests();
        // Only the fixture's clock moves; the age of the cache is measured by it, so no test has
        // to wait.
        fixture->clock = fixture->clock.addMSecs(ageMs);
        fixture->statuses.clear();
        ShellFixture::wait(A::loadCatalog(shell, profile(), false));

        if (used) {
            QCOMPARE(
                fixture->statuses,
                (QStringList{
                    QStringLiteral("Caricamento lista: Casa..."),
                    QStringLiteral("Catalogo caricato dalla cache (3 canali, 4 film, 2 serie).")}));
            // The cached lists include their categories, so not even those are asked for.
            QVERIFY(provider->requests().isEmpty());
            QCOMPARE(A::accountInfo(shell), account);
            QCOMPARE(A::movieCategories(shell).size(), 1);
        } else {
            QCOMPARE(shell.status(), QStringLiteral("Caricati 5 canali, 5 film e 5 serie."));
            // The new account replaced the old one whole, and the expiry known before did not
            // linger.
            QVERIFY(!A::accountInfo(shell)->expiresAt.has_value());
        }
        QVERIFY(!shell.loadingCatalog());
    }

    void aCacheOfAnotherVersionOrEmptyGoesToTheProvider_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // This one does contain a movie, so it is the version and not a lack of content that must
        // rule it out.
        QTest::newRow("version 2") << QByteArray(
            R"({"savedAt":"2026-03-01T20:00:00.000000","version":2,"movies":[{"stream_id":1}]})");
        // The right version with nothing in it: accepting it would show an empty catalogue until
        // it expired.
        QTest::newRow("empty lists") << QByteArray(
            R"({"savedAt":"2026-03-01T20:00:00.000000","version":3,"liveChannels":[],"movies":[],"series":[]})");
        QTest::newRow("not JSON") << QByteArray("{\"savedAt\":");
    }

    void aCacheOfAnotherVersionOrEmptyGoesToTheProvider()
    {
        QFETCH(QByteArray, stored);
        fakecatalog::serve(*provider, 3, 4, 2);
        VorniNativeShellState &shell = startShell();
        // Stored under the key of the test's profile before the load, as if an earlier run had
        // left it there.
        ShellFixture::wait(fixture->preferences->setString(A::catalogCacheKey(profile()),
                                                           QString::fromUtf8(stored)));
        ShellFixture::wait(A::loadCatalog(shell, profile(), false));
        // The full sequence of texts, with no mention of the cache: an unusable one is passed over
        // silently.
        QCOMPARE(fixture->statuses, kFullLoad);
        QVERIFY(storedCache().has_value()); // replaced by the complete load
    }

    void aForcedReloadIgnoresAValidCache()
    {
        fakecatalog::serve(*provider, 3, 4, 2);
        VorniNativeShellState &shell = startShell();
        ShellFixture::wait(A::loadCatalog(shell, profile(), false));
        // The count of channels is changed so that the result tells which source was used: 3 from
        // the cache, 6 from the provider.
        fakecatalog::serve(*provider, 6, 4, 2);
        provider->clearRequests();
        // A state away from the start screen, to show that a reload returns there just as a first
        // load does.
        A::section(shell) = AppSection::epg;
        A::menuMode(shell) = true;
        A::tvContentIndex(shell) = 12;
        fixture->statuses.clear();

        ShellFixture::wait(A::loadCatalog(shell, profile(), true));

        QCOMPARE(fixture->statuses.first(), QStringLiteral("Caricamento lista: Casa..."));
        QCOMPARE(shell.status(), QStringLiteral("Caricati 6 canali, 4 film e 2 serie."));
        // All seven requests are made again; a forced reload does not borrow the account or the
        // categories from before.
        QCOMPARE(actions(*provider).size(), 7);
        QCOMPARE(A::section(shell), AppSection::home);
        QVERIFY(!A::menuMode(shell));
        QCOMPARE(A::tvContentIndex(shell), 0);
        // The reload also replaces the valid cache, so the next start does not fall back to the
        // old three channels.
        QCOMPARE(storedCache()->liveChannels.size(), 6);
    }

    void aLoadOfAnotherListSupersedesARunningOne()
    {
        // List A answers slowly; list B is chosen while A's movies are on their way.
        fakecatalog::serve(*provider, 3, 4, 2);
        // Forty movies against the one of list B: if this late answer were taken over, the count
        // would give it away.
        FakeResponse slowMovies = FakeProvider::json(fakecatalog::vodStreams(40));
        slowMovies.delayMs = 700;
        provider->setAction(QStringLiteral("get_vod_streams"), slowMovies);
        FakeProvider other;
        QVERIFY(other.listen());
        fakecatalog::serve(other, 1, 1, 1);

        VorniNativeShellState &shell = startShell();
        const XtreamProfile listA = profile();
        // Another address and another user give list B an identity of its own, so the two lists do
        // not share a cache entry.
        const XtreamProfile listB =
            A::profileWithStableId(makeProfile(other.baseUrl(), QStringLiteral("luigi")));
        QSignalSpy finished(&shell, &VorniNativeShellState::catalogLoadFinished);

        // The load is started and held in the task, not awaited; it moves on whenever the event
        // loop runs, as it does in the check below.
        QCoro::Task<> first = A::loadCatalog(shell, listA, false);
        // Makes sure that the first load is past its live channels and waiting for its movies when
        // it is superseded.
        QTRY_VERIFY(actions(*provider).contains(QStringLiteral("get_vod_streams")));
        ShellFixture::wait(A::loadCatalog(shell, listB, false));
        QCOMPARE(shell.status(), QStringLiteral("Caricati 1 canali, 1 film e 1 serie."));
        // The superseded load must still run to its end. Awaiting it lets its late answer arrive
        // before the checks below.
        ShellFixture::wait(std::move(first));
        // Each load announces its end once, the superseded one included, so that whoever waits for
        // the signal is not left hanging.
        QCOMPARE(finished.size(), 2);

        // A's late answers changed nothing, and A wrote no cache.
        QCOMPARE(shell.status(), QStringLiteral("Caricati 1 canali, 1 film e 1 serie."));
        QCOMPARE(A::movies(shell).size(), 1);
        QCOMPARE(A::liveChannels(shell).size(), 1);
        QVERIFY(!shell.loadingCatalog());
        // The first load stops at the movies it was waiting for. This provider serves list A
        // alone, so a request for series here could come from no other load.
        QVERIFY(!actions(*provider).contains(QStringLiteral("get_series")));
        // This looks under the key of list A, the test's own profile.
        QVERIFY(!storedCache().has_value());
    }

    // Several failures: each is in the last text, in the order the stages ran.
    void everyFailureStaysInTheLastText()
    {
        fakecatalog::serve(*provider, 3, 4, 2);
        // One failure in a list and one in the categories, which are reported at different points
        // of the load and joined with a middle dot.
        provider->setAction(QStringLiteral("get_live_streams"), FakeProvider::json("{}", 500));
        FakeResponse moviesFail = FakeProvider::json("{}", 502);
        provider->setAction(QStringLiteral("get_vod_categories"), moviesFail);
        VorniNativeShellState &shell = startShell();

        ShellFixture::wait(A::loadCatalog(shell, profile(), false));

        QCOMPARE(shell.status(),
                 QStringLiteral("Live non caricata: get_live_streams HTTP 500: "
                                "127.0.0.1/player_api.php · Categorie non caricate: "
                                "get_vod_categories HTTP 502: 127.0.0.1/player_api.php"));
        QCOMPARE(A::movies(shell).size(), 4);
        // The missing live list is what prevents the cache here; failed categories alone would
        // not, as the test above on categories shows.
        QVERIFY(!storedCache().has_value());
    }

    // A hostile provider's huge names, addresses and ids: held to their bounds in the lists and
    // in the cache written from them, so that no screen lays out megabytes on every visit.
    void hugeProviderTextsAreBoundedInTheListsAndTheCache()
    {
        const QString huge(1'500'000, u'è'); // 3 MB of UTF-8 in each text
        // The bound counts the ellipsis: a text that is too long keeps one character less than the
        // limit and ends in the mark, which makes it exactly the limit long.
        const QString name = huge.left(jsonfields::kMaxNameChars - 1) + u'…';
        const QString address = huge.left(jsonfields::kMaxAddressChars - 1) + u'…';
        const QByteArray quoted = '"' + huge.toUtf8() + '"';
        fakecatalog::serve(*provider, 3, 4, 2);
        // The huge text is placed in each kind of field that the lists show, so names, addresses,
        // ratings and guide ids are all covered.
        provider->setAction(
            QStringLiteral("get_live_categories"),
            FakeProvider::json(R"([{"category_id":"1","category_name":)" + quoted + "}]"));
        provider->setAction(QStringLiteral("get_live_streams"),
                            FakeProvider::json(R"([{"stream_id":1,"name":)" + quoted +
                                               R"(,"stream_icon":)" + quoted +
                                               R"(,"epg_channel_id":)" + quoted + "}]"));
        provider->setAction(QStringLiteral("get_vod_streams"),
                            FakeProvider::json(R"([{"stream_id":2,"name":)" + quoted +
                                               R"(,"rating":)" + quoted + "}]"));
        provider->setAction(QStringLiteral("get_series"),
                            FakeProvider::json(R"([{"series_id":3,"title":)" + quoted +
                                               R"(,"cover":)" + quoted + "}]"));
        VorniNativeShellState &shell = startShell();

        ShellFixture::wait(A::loadCatalog(shell, profile(), false));

        QCOMPARE(shell.status(), QStringLiteral("Caricati 1 canali, 1 film e 1 serie."));
        // Shared by the load from the provider and the one from the cache. Asking for value(0)
        // gives a default entry when a list is empty, so a failed load shows up as a wrong text
        // and not as a crash. A failed comparison leaves just this function, but the test is still
        // marked as failed.
        const auto check = [&](VorniNativeShellState &s) {
            QCOMPARE(A::liveCategories(s).value(0).name, name);
            QCOMPARE(A::liveChannels(s).value(0).name, name);
            QCOMPARE(A::liveChannels(s).value(0).streamIcon, address);
            QCOMPARE(A::liveChannels(s).value(0).epgChannelId, name);
            QCOMPARE(A::movies(s).value(0).name, name);
            QCOMPARE(A::movies(s).value(0).rating, name);
            QCOMPARE(A::series(s).value(0).name, name);
            QCOMPARE(A::series(s).value(0).cover, address);
        };
        check(shell);
        // The stored text is measured as it is, not decoded: decoding could shorten it and hide an
        // oversized entry.
        const auto text =
            ShellFixture::wait(fixture->preferences->getString(A::catalogCacheKey(profile())));
        QVERIFY(text);
        // Each text at most its bound: kilobytes, not the megabytes sent.
        QVERIFY2(text->size() < 100'000, qPrintable(QString::number(text->size())));

        // The next start shows the bounded lists from the cache.
        provider->clearRequests();
        ShellFixture::wait(A::loadCatalog(shell, profile(), false));
        QCOMPARE(shell.status(),
                 QStringLiteral("Catalogo caricato dalla cache (1 canali, 1 film, 1 serie)."));
        QVERIFY(provider->requests().isEmpty());
        check(shell);
    }

    // A cache written before the bounds existed may hold a text of any length: it is read
    // bounded, by the reader of this program's own form and by the general one alike.
    void anOldCacheWithHugeTextsIsReadBounded_data()
    {
        QTest::addColumn<bool>("ownForm");
        QTest::newRow("this program's form") << true;
        QTest::newRow("another writer's form") << false;
    }
    void anOldCacheWithHugeTextsIsReadBounded()
    {
        QFETCH(bool, ownForm);
        // A three-byte letter, so that counting characters and counting bytes give clearly
        // different lengths.
        const QString huge(1'500'000, u'€'); // 4.5 MB of UTF-8 in each text
        const QString name = huge.left(jsonfields::kMaxNameChars - 1) + u'…';
        const QString address = huge.left(jsonfields::kMaxAddressChars - 1) + u'…';
        // Filled in directly and not by a load, because a load would already have shortened the
        // texts.
        CatalogSnapshot lists;
        lists.liveCategories = {{QStringLiteral("1"), huge}};
        // All three present: a cache without categories has them asked for again.
        lists.movieCategories = {{QStringLiteral("10"), QStringLiteral("Azione")}};
        lists.seriesCategories = {{QStringLiteral("20"), QStringLiteral("Drammi")}};
        lists.liveChannels = {{1, huge, huge, QStringLiteral("1"), huge, QString(), 0}};
        lists.movies = {{2, huge, huge, QStringLiteral("mkv"), huge, huge}};
        lists.series = {{3, huge, huge, huge, QStringLiteral("1"), QStringLiteral("2020")}};
        // Dated one minute before the fixture's clock, so the age gives no reason to refuse it.
        QByteArray stored = catalogcache::encode(lists, fixture->clock.addSecs(-60));
        // A member this program never writes sends the text to the general reader.
        if (!ownForm)
            stored.replace(R"({"stream_id":2,)", R"({"stream_id":2,"added":"2020",)");
        // Confirms that each row takes the reader it is meant for. If the written form changed and
        // the replacement above no longer matched, the second row would be caught here instead of
        // quietly repeating the first.
        QVERIFY(catalogcache::detail::decodeOwnForm(stored, fixture->clock).has_value() == ownForm);
        // Working answers are on offer, so a load that went to the provider would succeed and be
        // noticed by its text and requests.
        fakecatalog::serve(*provider, 3, 4, 2);
        VorniNativeShellState &shell = startShell();
        ShellFixture::wait(fixture->preferences->setString(A::catalogCacheKey(profile()),
                                                           QString::fromUtf8(stored)));

        ShellFixture::wait(A::loadCatalog(shell, profile(), false));

        QCOMPARE(shell.status(),
                 QStringLiteral("Catalogo caricato dalla cache (1 canali, 1 film, 1 serie)."));
        QCOMPARE(A::liveCategories(shell).value(0).name, name);
        QCOMPARE(A::liveChannels(shell).value(0).name, name);
        QCOMPARE(A::liveChannels(shell).value(0).streamIcon, address);
        QCOMPARE(A::liveChannels(shell).value(0).epgChannelId, name);
        QCOMPARE(A::movies(shell).value(0).name, name);
        QCOMPARE(A::movies(shell).value(0).streamIcon, address);
        QCOMPARE(A::movies(shell).value(0).rating, name);
        // The category id is held to the bound for names, not to the longer one for addresses.
        QCOMPARE(A::movies(shell).value(0).categoryId, name);
        QCOMPARE(A::series(shell).value(0).name, name);
        QCOMPARE(A::series(shell).value(0).rating, name);
        QVERIFY(provider->requests().isEmpty());
    }

    // A new run on the same store shows what the last one knew without asking the provider:
    // the account's end (the catalogue coming from the cache) and the finished downloads whose
    // files are still on disk. Neither is kept with the password.
    void aRestartKeepsTheAccountAndTheFinishedDownloads()
    {
        fakecatalog::serve(*provider, 3, 4, 2);
        // Answers the film downloads. Returning nothing hands the other requests on to the
        // catalogue served above. The body ends with the tail of the path, which ties each file to
        // the film it was asked for.
        provider->setHandler([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path.startsWith(QLatin1String("/movie/")))
                return FakeResponse{200, {}, {}, "film " + request.path.toUtf8().right(5)};
            return std::nullopt;
        });
        QTemporaryDir downloads;
        // Set before the start, since the shell is given its environment when it is created.
        fixture->downloadFolder = downloads.path();
        // Started without the helper used elsewhere: this test needs the list to be saved by the
        // shell itself, so that the next run can restore it.
        VorniNativeShellState &shell = fixture->start();
        const XtreamProfile list = makeProfile(provider->baseUrl());
        // The form is filled in as a user would do it, and saving reads the list from there.
        shell.titleController()->setText(list.title);
        shell.serverController()->setText(list.serverUrl);
        shell.userController()->setText(list.username);
        shell.passController()->setText(list.password);
        ShellFixture::wait(A::saveAndLoadProfile(shell));
        QCOMPARE(shell.status(), QStringLiteral("Caricati 3 canali, 4 film e 2 serie."));
        const QDateTime expiry = QDateTime::fromSecsSinceEpoch(1735689600);
        QCOMPARE(shell.accountExpiresAt(), QVariant(expiry));
        // A copy, so the films can still be named by their position whatever the shell does with
        // its own list.
        const QList<VodMovie> movies = A::movies(shell);
        for (const VodMovie &movie : movies.mid(0, 2))
            ShellFixture::wait(shell.downloadMovie(movie));
        const DownloadTask kept = shell.downloads().value(movies[0].id);
        const DownloadTask deleted = shell.downloads().value(movies[1].id);
        QCOMPARE(kept.status, DownloadStatus::completed);
        QCOMPARE(deleted.status, DownloadStatus::completed);
        // Deleted behind the program's back, while the stored record still calls the download
        // completed.
        QVERIFY(QFile::remove(deleted.filePath));

        fixture->reopenPreferences();
        // Searches the raw bytes of the store, so a readable password would be found in whatever
        // entry it had been written to.
        QVERIFY(!fixture->storeBytes().contains(list.password.toUtf8()));
        provider->clearRequests();
        VorniNativeShellState &again = fixture->start();
        QCOMPARE(again.status(),
                 QStringLiteral("Catalogo caricato dalla cache (3 canali, 4 film, 2 serie)."));
        QVERIFY(provider->requests().isEmpty());
        QCOMPARE(again.accountExpiresAt(), QVariant(expiry));
        // Just the download whose file still exists comes back, equal in each compared field to
        // what it was; the model for the screen must agree.
        QCOMPARE(again.downloadTasks(), QList<DownloadTask>{kept});
        QCOMPARE(again.downloadsModel()->rowCount(), 1);
    }

    // The code given at start fills in its preset and loads it, only while no list is saved.
    void theFirstListCodeIsLoadedWhenNoListIsSaved()
    {
        fakecatalog::serve(*provider, 3, 4, 2);
        QTemporaryDir folder;
        const QString table = folder.filePath(QStringLiteral("playlist-presets.json"));
        QFile file(table);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The address is filled in at run time because the provider's port differs from run to
        // run. The file is closed below, before a shell starts, so that the table is complete on
        // disk.
        file.write(QStringLiteral(R"({"presets":[{"code":"DEMO","title":"DEMO","serverUrl":"%1",)"
                                  R"("username":"demo","password":"eziv-demo"}]})")
                       .arg(provider->baseUrl())
                       .toUtf8());
        file.close();
        fixture->presetsPath = table;

        // Without the code the program starts on the empty form.
        VorniNativeShellState &alone = fixture->start();
        QVERIFY(!alone.hasActiveProfile());
        QVERIFY(provider->requests().isEmpty());
        fixture->stop();

        ShellEnvironment environment = fixture->environment();
        // Given in lower case while the table has "DEMO": the code is matched without regard to
        // case.
        environment.firstListCode = QStringLiteral("demo");
        // Created by hand, since the code belongs to this one environment and not to the fixture's
        // settings.
        auto shell = std::make_unique<VorniNativeShellState>(environment);
        // Connected after the shell is built, which works because the restoring finishes later,
        // once the event loop runs.
        QSignalSpy restored(shell.get(), &VorniNativeShellState::restoreFinished);
        QVERIFY(restored.wait(20000));
        QVERIFY(shell->hasActiveProfile());
        QCOMPARE(A::profiles(*shell).size(), 1);
        const XtreamProfile demo = A::profiles(*shell).first();
        QCOMPARE(demo.title, QStringLiteral("DEMO"));
        QCOMPARE(demo.serverUrl, provider->baseUrl());
        QCOMPARE(demo.username, QStringLiteral("demo"));
        QCOMPARE(shell->status(), QStringLiteral("Caricati 3 canali, 4 film e 2 serie."));
        QCOMPARE(actions(*provider).value(0), QStringLiteral("get_account_info"));

        // A saved list is left as it is: restored into the form (saving would empty it) and
        // loaded from its cache.
        shell.reset();
        // The first shell is gone before the store is reopened, and the environment is then
        // fetched again, so that the new shell works on the reopened store.
        fixture->reopenPreferences();
        provider->clearRequests();
        environment = fixture->environment();
        environment.firstListCode = QStringLiteral("DEMO");
        shell = std::make_unique<VorniNativeShellState>(environment);
        QSignalSpy restoredAgain(shell.get(), &VorniNativeShellState::restoreFinished);
        QVERIFY(restoredAgain.wait(20000));
        // The same code is given again, and still there is one list and not two: the saved one
        // wins over the preset.
        QCOMPARE(A::profiles(*shell), QList<XtreamProfile>{demo});
        QCOMPARE(shell->activeProfileId(), demo.id);
        QCOMPARE(shell->titleController()->text(), demo.title);
        QVERIFY(provider->requests().isEmpty()); // from the cache
    }

    void anIncompleteProfileChangesNothing()
    {
        fakecatalog::serve(*provider, 3, 4, 2);
        VorniNativeShellState &shell = startShell();
        XtreamProfile noPassword = profile();
        noPassword.password.clear();
        ShellFixture::wait(A::loadCatalog(shell, noPassword, false));
        // The missing password is noticed before the first text is set, so neither the status nor
        // the provider shows a trace of the attempt.
        QVERIFY(fixture->statuses.isEmpty());
        QVERIFY(provider->requests().isEmpty());
    }

    void endingTheShellDuringALoadLeavesTheLateAnswerUnused_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("disposed") << false;
        QTest::newRow("destroyed") << true;
    }

    void endingTheShellDuringALoadLeavesTheLateAnswerUnused()
    {
        QFETCH(bool, destroy);
        fakecatalog::serve(*provider, 3, 4, 2);
        // Long enough for the shell to be ended between the request and its answer.
        FakeResponse slow = FakeProvider::json(fakecatalog::liveStreams(3));
        slow.delayMs = 300;
        provider->setAction(QStringLiteral("get_live_streams"), slow);
        VorniNativeShellState &shell = startShell();
        QCoro::Task<> load = A::loadCatalog(shell, profile(), false);
        // Waits until the request has really gone out; ending the shell earlier would test a load
        // that had not yet reached the live channels.
        QTRY_VERIFY(actions(*provider).contains(QStringLiteral("get_live_streams")));
        if (destroy) {
            // The shell is destroyed while its load is suspended, so the reference above is dead
            // from here on and this branch must not use it. The load still has to come to an end
            // on its own, without touching the shell.
            fixture->stop();
            ShellFixture::wait(std::move(load));
        } else {
            shell.dispose();
            // After disposal the object still exists and can be asked. The text is taken at this
            // point, so that a late answer changing it would be seen.
            const QString statusAtDisposal = shell.status();
            ShellFixture::wait(std::move(load));
            QCOMPARE(shell.status(), statusAtDisposal);
            QVERIFY(A::liveChannels(shell).isEmpty());
        }
        // In both cases the load stops at the answer it was waiting for and does not go on to the
        // next stage.
        QVERIFY(!actions(*provider).contains(QStringLiteral("get_vod_streams")));
    }
};

QTEST_GUILESS_MAIN(TestShellCatalog)
#include "tst_shell_catalog.moc"
