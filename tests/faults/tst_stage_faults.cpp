// Every provider request the shell makes, failing in each way real providers fail, through the
// shell's own actions with the real SQLite store and the loopback provider: each failure ends in
// its text, the busy flags go off, what was loaded or stored before stays, and the next action
// against a healthy provider works.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "catalog_cache.h"
#include "download_fixture.h"
#include "fault_answers.h"
#include "shell_fixture.h"
#include "shell_test_access.h"

using A = ShellTestAccess;
using faults::Fault;
using namespace std::chrono_literals;

namespace {

// The password of the test profile. checkNoPasswordShown and downloadFaults search for this exact
// text in what the shell shows, so it has to stay a string that no sound status could contain by
// chance.
const QString kPassword = QStringLiteral("segreto-42");
// The three list sizes differ from one another, so a count read from the wrong list shows up. They
// are also written out in kLoaded, in the ". Live: 3" and ". Film: 4" endings and in the cache
// status: change them together.
constexpr int kLive = 3;
constexpr int kMovies = 4;
constexpr int kSeries = 2;
const QString kLoaded = QStringLiteral("Caricati 3 canali, 4 film e 2 serie.");
// The largest answer the client takes in the tests that need one refused.
constexpr qint64 kAnswerLimit = 64 * 1024;

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Builds a JSON array from entries numbered 1 to count, so an element's id is its index plus one:
// A::movies(s).at(1) is movie 2. A count of 0 gives "[]".
QByteArray list(int count, const std::function<QString(int)> &entry)
{
    QStringList entries;
    for (int i = 1; i <= count; ++i)
        entries << entry(i);
    return utf8(u'[' + entries.join(u',') + u']');
}

// Short-guide titles of channel 1, then its XMLTV titles, in the order of their starts.
const QStringList kShortTitles{QStringLiteral("Mattina è"), QStringLiteral("Pomeriggio"),
                               QStringLiteral("Sera")};
// The number of titles matters too: these two and channel 2's single "Notiziario" are the 3
// programmes that guidePageFaults expects from a sound XMLTV guide.
const QStringList kGuideTitles{QStringLiteral("Notte è"), QStringLiteral("Alba")};

QStringList titles(const QList<EpgProgramme> &programmes)
{
    QStringList result;
    for (const EpgProgramme &p : programmes)
        result << p.title;
    return result;
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file can
// never pass for an empty one and the failed comparison says what happened.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

// Each test loads a healthy shell, breaks one route, runs the shell action that uses it, checks
// what is left, then heals the provider and repeats the action. The handler set in init looks the
// route up at each request, so breakRoute and heal work between two steps of one test with nothing
// to install again.
class TestStageFaults : public QObject {
    Q_OBJECT

private:
    // Shared by all the tests and listening from initTestCase on. The data functions build
    // expected texts from its address, so it must not be started later than that or restarted on
    // another port.
    FakeProvider provider;
    // Made anew by init for each data row and dropped by cleanup, so no row sees the stores or
    // statuses of another.
    std::unique_ptr<ShellFixture> fixture;
    // Lives as long as the test object, unlike the fixture; init empties it between rows.
    QTemporaryDir downloads;
    // Answers that replace the healthy one, by route ("get_vod_streams", "xmltv") or by route
    // and id ("get_short_epg:1", "movie:2").
    QHash<QString, FakeResponse> faultsByRoute;
    // XMLTV guide channels ("c1.it") and their programme titles.
    QList<QPair<QString, QStringList>> guide;
    // Bumped to make a new download differ from the one before.
    int movieVersion = 1;

    // Computed again at each call from the same three values. The cache and favourites keys are
    // derived from it, so it must give the profile the shell is using, or the helpers would read
    // another profile's entries.
    XtreamProfile profile() const
    {
        return A::profileWithStableId(
            makeProfile(provider.baseUrl(), QStringLiteral("mario"), kPassword));
    }

    // The fixture's clock, not the system's: programme times and the age handed to the cache
    // decoder are measured from the same moment. It needs the fixture, so nothing that builds a
    // guide may run before init has made one.
    QDateTime now() const { return fixture->clock; }

    // One-hour programmes back to back, the first starting half an hour before now + fromHour.
    // With fromHour 0 and three names the starts are -30, +30 and +90 minutes, and the last one
    // ends at +150. The first is therefore on air now. Titles travel as Base64 of their UTF-8
    // bytes, and no names give an empty but valid list.
    FakeResponse programmesAnswer(const QStringList &names, int fromHour) const
    {
        QStringList entries;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QDateTime start = now().addSecs((fromHour + i) * 3600 - 1800);
            entries << QStringLiteral(R"({"title":"%1","start_timestamp":"%2",)"
                                      R"("stop_timestamp":"%3"})")
                           .arg(QString::fromLatin1(names.at(i).toUtf8().toBase64()))
                           .arg(start.toSecsSinceEpoch())
                           .arg(start.addSecs(3600).toSecsSinceEpoch());
        }
        // The note keeps a character outside ASCII in every answer.
        return FakeProvider::json(utf8(QStringLiteral(R"({"note":"guida è","epg_listings":[)") +
                                       entries.join(u',') + QStringLiteral("]}")));
    }

    // Builds the XMLTV document from the guide member as it stands at the call. The channel
    // vuoto.it is always there and has no programmes; its name keeps a character outside ASCII in
    // the document even when a test has taken channel 1 out of the guide.
    FakeResponse guideDocument() const
    {
        // XMLTV times carry their own offset, so the value is turned to UTC first to match the
        // fixed +0000: 20:15:30 UTC on 1 March 2026 becomes "20260301201530 +0000".
        const auto time = [](const QDateTime &t) {
            return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(" +0000");
        };
        QString body = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n"
                                      "<channel id=\"vuoto.it\"><display-name>Vuoto è"
                                      "</display-name></channel>\n");
        // The channels are written in a first pass and the programmes in a second, so each channel
        // is declared before a programme refers to it.
        for (const auto &[id, names] : guide)
            body += QStringLiteral("<channel id=\"%1\"><display-name>%1</display-name></channel>\n")
                        .arg(id);
        for (const auto &[id, names] : guide) {
            // After channel 1's short guide: its three hours start half an hour ago.
            for (qsizetype i = 0; i < names.size(); ++i) {
                // For i = 0 this is 3 * 3600 - 1800 = 9000 s, or 2 h 30 from now, the moment the
                // third short-guide programme ends. The two guides of channel 1 thus join without
                // overlapping, which lets channelGuideFaults expect the short titles followed by
                // these.
                const QDateTime start = now().addSecs((3 + i) * 3600 - 1800);
                body += QStringLiteral("<programme channel=\"%1\" start=\"%2\" stop=\"%3\">"
                                       "<title>%4</title></programme>\n")
                            .arg(id, time(start), time(start.addSecs(3600)), names.at(i));
            }
        }
        FakeResponse response;
        response.headers = {{"Content-Type", "application/xml; charset=utf-8"}};
        response.body = utf8(body + QStringLiteral("</tv>\n"));
        return response;
    }

    // The bytes depend on both the movie and movieVersion, so a file left from an earlier
    // download, or holding another movie, cannot compare equal. One unit such as "versione 1 del
    // film è 2;" is 25 bytes in UTF-8, which makes a body of 102400 bytes. Bodies to compare with
    // later must be taken before movieVersion changes.
    QByteArray movieBody(qint64 id) const
    {
        return utf8(QStringLiteral("versione %1 del film è %2;").arg(movieVersion).arg(id))
            .repeated(4096);
    }

    // What a sound provider answers on a route.
    FakeResponse healthy(const QString &route, const QString &id) const
    {
        // Like the other sound answers below, the text has an "è": a body sent in another charset
        // would be the same bytes as the sound one if it were all ASCII.
        if (route == QLatin1String("get_account_info"))
            return FakeProvider::json(
                utf8(QStringLiteral(R"({"user_info":{"auth":1,"exp_date":"1735689600",)"
                                    R"("message":"Benvenuto, è tutto pronto"}})")));
        // Serves the three category routes alike, with one category of id 1, the id that the
        // channels, movies and series below refer to. The route in the name tells the three apart.
        if (route.endsWith(QLatin1String("_categories")))
            return FakeProvider::json(list(1, [&](int) {
                return QStringLiteral(R"({"category_id":"1","category_name":"Categoria è %1"})")
                    .arg(route);
            }));
        // The epg_channel_id is what ties a channel to the XMLTV guide: channels 1 and 2 match
        // c1.it and c2.it, while channel 3 asks for c3.it, which no guide here has.
        if (route == QLatin1String("get_live_streams"))
            return FakeProvider::json(list(kLive, [](int i) {
                return QStringLiteral(R"({"stream_id":%1,"name":"Canale è %1","category_id":"1",)"
                                      R"("epg_channel_id":"c%1.it","tv_archive":1})")
                    .arg(i);
            }));
        // Name and extension together give the file names the download tests look for: movie 2 is
        // saved as "Film è 2.mkv".
        if (route == QLatin1String("get_vod_streams"))
            return FakeProvider::json(list(kMovies, [](int i) {
                return QStringLiteral(R"({"stream_id":%1,"name":"Film è %1","category_id":"1",)"
                                      R"("container_extension":"mkv"})")
                    .arg(i);
            }));
        if (route == QLatin1String("get_series"))
            return FakeProvider::json(list(kSeries, [](int i) {
                return QStringLiteral(R"({"series_id":%1,"name":"Serie è %1","category_id":"1"})")
                    .arg(i);
            }));
        // Channel 1 has three programmes, channel 2 one, and the others a sound answer with none.
        // Together that is the 4 programmes the guide page reports when only short guides are
        // left.
        if (route == QLatin1String("get_short_epg")) {
            if (id == QLatin1String("1"))
                return programmesAnswer(kShortTitles, 0);
            if (id == QLatin1String("2"))
                return programmesAnswer({QStringLiteral("Telegiornale")}, 0);
            return programmesAnswer({}, 0);
        }
        // Two episodes in season 1, hence the "(2)" in the status that detailFaults expects after
        // a sound answer.
        if (route == QLatin1String("get_series_info"))
            return FakeProvider::json(
                utf8(QStringLiteral(R"({"info":{"plot":"Trama è"},"episodes":{"1":[)"
                                    R"({"id":"11","episode_num":1,"title":"Primo"},)"
                                    R"({"id":"12","episode_num":2,"title":"Secondo"}]}})")));
        if (route == QLatin1String("get_vod_info"))
            return FakeProvider::json(
                utf8(QStringLiteral(R"({"info":{"plot":"Descrizione è"},"movie_data":{}})")));
        if (route == QLatin1String("xmltv"))
            return guideDocument();
        if (route == QLatin1String("movie")) {
            FakeResponse response;
            response.headers = {{"Content-Type", "video/x-matroska"}};
            response.body = movieBody(id.toLongLong());
            return response;
        }
        // A route the tests do not know is refused, so a request that a change in the shell adds
        // or renames ends as a failure and not as an empty success.
        return FakeProvider::json("{}", 404);
    }

    // Reduces a request to the keys faultsByRoute uses. The path /movie/mario/<password>/2.mkv
    // gives {"movie", "2"}: the last segment, up to its first dot. Other requests give their
    // action and the first of the three id parameters that is set, or an empty id for whole lists.
    static QPair<QString, QString> routeOf(const RecordedRequest &request)
    {
        if (request.path == QLatin1String("/xmltv.php"))
            return {QStringLiteral("xmltv"), QString()};
        if (request.path.startsWith(QLatin1String("/movie/")))
            return {QStringLiteral("movie"), request.path.section(u'/', -1).section(u'.', 0, 0)};
        const QString action = request.queryValue(QStringLiteral("action"));
        for (const QString &key :
             {QStringLiteral("stream_id"), QStringLiteral("series_id"), QStringLiteral("vod_id")}) {
            const QString id = request.queryValue(key);
            if (!id.isEmpty())
                return {action, id};
        }
        return {action, QString()};
    }

    // Puts a faulty form of the sound answer in the table. "get_short_epg:1" breaks channel 1
    // alone, while "get_series" breaks the route for all ids. The sound answer is taken now, not
    // at the request, so changes to guide or movieVersion have to come first.
    void breakRoute(const QString &route, Fault fault)
    {
        const QString base = route.section(u':', 0, 0);
        const QString id = route.section(u':', 1);
        faultsByRoute.insert(route, faults::faulty(fault, healthy(base, id), kPassword));
    }

    void heal() { faultsByRoute.clear(); }

    // Valid only after fixture->start() has made a shell in this row.
    VorniNativeShellState &shell() { return *fixture->shell; }

    // A shell whose list has been loaded whole from the provider, with a favourite marked and
    // a finished download in its list.
    VorniNativeShellState &startLoaded()
    {
        VorniNativeShellState &s = fixture->start();
        // The profile goes straight into the shell's state, because nothing was saved for this
        // start to find. The list and the active profile must agree, as in a real start.
        A::profiles(s) = {profile()};
        A::activeProfile(s) = profile();
        ShellFixture::wait(A::loadCatalog(s, profile(), false));
        // Only a warning: QCOMPARE returns without a value, which a function returning a reference
        // cannot do. The test's own checks fail afterwards, and this line tells why.
        if (s.status() != kLoaded)
            qWarning() << "the healthy load ended with" << s.status();
        // Index 1 is movie 2. Saving is waited for, so that storedFavourites finds "2" before the
        // fault is brought in.
        A::toggleFavoriteMovie(s, A::movies(s).at(1));
        ShellFixture::wait(A::persistUserLists(s));
        // The finished download of movie 3 is only an entry in the list: no file is written, which
        // is why downloadFaults expects just the files of movies 1 and 2 in the folder.
        A::setTask(s, {A::movies(s).at(2), DownloadStatus::completed, 1.0,
                       downloads.filePath(QStringLiteral("Film è 3.mkv")), std::nullopt});
        // From here on the recorded statuses belong to the step under test, not to the healthy
        // load.
        fixture->statuses.clear();
        return s;
    }

    // The cache entry as stored, without decoding, so a test can tell that it was left alone to
    // the last character. It is nullopt when nothing was ever cached.
    std::optional<QString> cacheText()
    {
        return ShellFixture::wait(fixture->preferences->getString(A::catalogCacheKey(profile())));
    }

    // Reads the store and not the shell, so it shows what a next start would find.
    std::optional<QStringList> storedFavourites()
    {
        return ShellFixture::wait(
            fixture->preferences->getStringList(A::favoriteMoviesKey(profile())));
    }

    // The request only starts the guide load, so the busy flag must be on as soon as it returns;
    // then the event loop runs until it goes off. A failed check here leaves only this helper: the
    // calling test is marked failed but goes on.
    void selectChannel(qint64 id)
    {
        shell().requestSelectLiveChannel(id);
        QVERIFY(shell().loadingGuide());
        QTRY_VERIFY_WITH_TIMEOUT(!shell().loadingGuide(), 10000);
    }

    // Covers the statuses recorded since the last clear, passing ones included, so it has to be
    // called before the list is cleared for the next step.
    void checkNoPasswordShown()
    {
        for (const QString &status : std::as_const(fixture->statuses))
            QVERIFY2(!status.contains(kPassword), qPrintable(status));
    }

    // The rows stream their values in this order. A data function that needs more columns adds
    // them after this call.
    static void addFaultColumns()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("failureText");
    }

private slots:
    // Runs before any data function, which is what makes provider.baseUrl() usable in the expected
    // texts.
    void initTestCase() { QVERIFY(provider.listen()); }

    // Runs before each data row and puts back whatever a test may have changed: the faults, the
    // guide, the movie version, the requests and the handler. The shell comes last, so it has a
    // provider ready to answer.
    void init()
    {
        heal();
        // Channel 1 has to stay first: tests that want it without an XMLTV guide call
        // guide.removeFirst().
        guide = {{QStringLiteral("c1.it"), kGuideTitles},
                 {QStringLiteral("c2.it"), {QStringLiteral("Notiziario")}}};
        movieVersion = 1;
        provider.clearRequests();
        provider.setHandler([this](const RecordedRequest &request) {
            const auto [route, id] = routeOf(request);
            // A fault for one id goes before a fault for the whole route. A request without an id
            // looks up a key such as "xmltv:", which no test inserts, and so falls through to the
            // bare route.
            const auto broken = faultsByRoute.constFind(route + u':' + id);
            if (broken != faultsByRoute.cend())
                return std::optional(*broken);
            if (faultsByRoute.contains(route))
                return std::optional(faultsByRoute.value(route));
            return std::optional(healthy(route, id));
        });
        fixture = std::make_unique<ShellFixture>();
        // Makes the stalled answers end soon: at this scale 150 s is 1.5 s. The expected texts
        // still name the full time, as a user would read it.
        fixture->timeoutScale = 0.01;
        fixture->downloadFolder = downloads.path();
        // Removes the folder itself and not just its files, so the first download of a row also
        // has to make its folder.
        QDir(downloads.path()).removeRecursively();
    }

    // QtTest calls this after a failed row as well, so a shell with work still pending does not
    // live on into the next row.
    void cleanup() { fixture.reset(); }

    // One row for each pair of stage and fault. The expected status is the stage's prefix, the
    // fault's message and, for the later stages, what had been loaded before.
    void catalogueStageFaults_data()
    {
        addFaultColumns();
        // The timeout is the stage's full limit as the stall message states it, and has to follow
        // the one the client uses. The last field is the count added after the message.
        struct Stage {
            const char *action;
            std::chrono::seconds timeout;
            QString before;
            QString after;
        };
        const Stage stages[] = {
            {"get_account_info", 30s, QStringLiteral("Errore catalogo: "), QString()},
            {"get_live_categories", 45s, QStringLiteral("Categorie non caricate: "), QString()},
            {"get_vod_categories", 45s, QStringLiteral("Categorie non caricate: "), QString()},
            {"get_series_categories", 45s, QStringLiteral("Categorie non caricate: "), QString()},
            {"get_live_streams", 75s, QStringLiteral("Live non caricata: "), QString()},
            {"get_vod_streams", 150s, QStringLiteral("Film non caricati: "),
             QStringLiteral(". Live: 3")},
            {"get_series", 150s, QStringLiteral("Serie non caricate: "),
             QStringLiteral(". Film: 4")},
        };
        for (const Stage &stage : stages) {
            for (const faults::FaultKind &kind : faults::kAll) {
                // For the series stage this gives "Serie non caricate: ", the message, then ".
                // Film: 4", the number of movies loaded by the stage before it.
                const QString text =
                    stage.before +
                    faults::message(kind.fault, QLatin1String(stage.action), stage.timeout,
                                    QStringLiteral("/player_api.php")) +
                    stage.after;
                QTest::addRow("%s, %s", stage.action, kind.name)
                    << QString::fromLatin1(stage.action) << kind.fault << text;
            }
        }
    }

    // A forced reload whose one stage fails.
    void catalogueStageFaults()
    {
        QFETCH(QString, route);
        QFETCH(Fault, fault);
        QFETCH(QString, failureText);
        VorniNativeShellState &s = startLoaded();
        const std::optional<QString> cacheBefore = cacheText();
        // Without this check, two empty values would compare equal below and "the cache was kept"
        // would prove nothing.
        QVERIFY(cacheBefore);
        const std::optional<QStringList> favouritesBefore = storedFavourites();
        QCOMPARE(favouritesBefore, QStringList{QStringLiteral("2")});

        breakRoute(route, fault);
        // Forced, because the cache written by startLoaded is fresh and could answer in place of
        // the provider.
        ShellFixture::wait(A::loadCatalog(s, std::nullopt, true));

        // The failure is the load's last word, whatever the stages after it did.
        QCOMPARE(s.status(), failureText);
        QVERIFY(!s.loadingCatalog());
        checkNoPasswordShown();
        // The failed stage is empty, the others are loaded (after a failed account request no
        // stage runs).
        const bool account = route == QLatin1String("get_account_info");
        // The three category requests stand or fall together: one failure leaves the categories
        // empty but not the streams, so the checks below need only the ending of the route.
        const bool categories = route.endsWith(QLatin1String("_categories"));
        QCOMPARE(A::liveChannels(s).size(),
                 account || route == QLatin1String("get_live_streams") ? 0 : kLive);
        QCOMPARE(A::movies(s).size(),
                 account || route == QLatin1String("get_vod_streams") ? 0 : kMovies);
        QCOMPARE(A::series(s).size(),
                 account || route == QLatin1String("get_series") ? 0 : kSeries);
        QCOMPARE(A::liveCategories(s).size(), account || categories ? 0 : 1);
        QCOMPARE(A::seriesCategories(s).size(), account || categories ? 0 : 1);
        // The cache: kept when a stage failed (the failed list is never cached empty), otherwise
        // what is now shown.
        if (!categories) {
            QCOMPARE(cacheText(), cacheBefore);
        } else {
            // With just the categories missing the lists are whole, so they are cached again; the
            // cache is decoded and held against the shell list by list.
            const std::optional<CatalogSnapshot> cached =
                catalogcache::decode(cacheText().value_or(QString()).toUtf8(), now());
            QVERIFY(cached);
            QCOMPARE(cached->liveChannels, A::liveChannels(s));
            QCOMPARE(cached->movies, A::movies(s));
            QCOMPARE(cached->series, A::series(s));
        }
        // Marks and finished downloads are the list's and the user's, not the load's.
        QCOMPARE(s.favoriteMovieIds().values(), QList<qint64>{2});
        QCOMPARE(storedFavourites(), favouritesBefore);
        QCOMPARE(s.downloads().value(3).status, DownloadStatus::completed);

        heal();
        fixture->statuses.clear();
        // The same forced load, now sound, shows that the fault left nothing behind: lists,
        // categories and cache are all filled again, also where the failed load had cached no
        // categories.
        ShellFixture::wait(A::loadCatalog(s, std::nullopt, true));
        QCOMPARE(s.status(), kLoaded);
        QCOMPARE(A::liveCategories(s).size(), 1);
        QCOMPARE(A::movieCategories(s).size(), 1);
        QCOMPARE(A::seriesCategories(s).size(), 1);
        const std::optional<CatalogSnapshot> cached =
            catalogcache::decode(cacheText().value_or(QString()).toUtf8(), now());
        QVERIFY(cached);
        QCOMPARE(cached->movies.size(), kMovies);
        QCOMPARE(cached->liveCategories.size(), 1);
    }

    // Here the part after the colon names the kind of fault, not an id as in the other tests. The
    // test splits it off and gives breakRoute the action alone.
    void aFailedStageIsAskedForAgainAtTheNextStart_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("failureText");
        const QString address = provider.baseUrl() + QStringLiteral("/player_api.php");
        // Takes the text from the client's own function, so the row checks where the message
        // appears and with which limit and address, not its wording.
        const auto tooLarge = [&](const char *action) {
            return XtreamClient::tooLargeMessage(QLatin1String(action), kAnswerLimit,
                                                 QUrl(address));
        };
        QTest::newRow("live channels time out")
            << "get_live_streams:stall"
            << QStringLiteral("Live non caricata: ") +
                   faults::message(Fault::Stall, QStringLiteral("get_live_streams"), 75s,
                                   QString());
        QTest::newRow("live channels too large")
            << "get_live_streams:large"
            << QStringLiteral("Live non caricata: ") + tooLarge("get_live_streams");
        QTest::newRow("movies time out")
            << "get_vod_streams:stall"
            << QStringLiteral("Film non caricati: ") +
                   faults::message(Fault::Stall, QStringLiteral("get_vod_streams"), 150s,
                                   QString()) +
                   QStringLiteral(". Live: 3");
        QTest::newRow("movies too large")
            << "get_vod_streams:large"
            << QStringLiteral("Film non caricati: ") + tooLarge("get_vod_streams") +
                   QStringLiteral(". Live: 3");
        QTest::newRow("movies invalid JSON")
            << "get_vod_streams:html"
            << QStringLiteral("Film non caricati: ") +
                   faults::message(Fault::HtmlPage, QStringLiteral("get_vod_streams"), 150s,
                                   QString()) +
                   QStringLiteral(". Live: 3");
    }

    // The saved list's first load, at a start, loses one stage; the next start, with the
    // provider sound again, asks for it rather than showing it empty for a day.
    void aFailedStageIsAskedForAgainAtTheNextStart()
    {
        QFETCH(QString, route);
        QFETCH(QString, failureText);
        const QString action = route.section(u':', 0, 0);
        const QString kind = route.section(u':', 1);
        // Must be set before the shell is started. The sound answers are far below 64 KB, so the
        // lower limit touches only the row that sends a large one.
        fixture->maxAnswerBytes = kAnswerLimit;
        if (kind == QLatin1String("stall")) {
            breakRoute(action, Fault::Stall);
        } else if (kind == QLatin1String("html")) {
            breakRoute(action, Fault::HtmlPage);
        } else {
            // Cuts the closing bracket and adds one more entry whose name alone fills the limit of
            // 65536 bytes. The answer stays valid JSON, so its size is the only thing that can get
            // it refused.
            FakeResponse large = healthy(action, QString());
            large.body = large.body.chopped(1) + ",{\"name\":\"" +
                         QByteArray(int(kAnswerLimit), 'x') + "\"}]";
            faultsByRoute.insert(action, large);
        }
        // Unlike startLoaded, this saves the profile where a start looks for it: the list, with
        // its password, in the credential store and the active id in the preferences. The shell
        // then loads the catalogue by itself.
        ShellFixture::wait(
            fixture->credentials->write(QStringLiteral("vorni.native.profiles"),
                                        u'[' + QString::fromUtf8(profile().toJson()) + u']'));
        ShellFixture::wait(fixture->preferences->setString(
            QStringLiteral("vorni.native.active_profile_id"), profile().id));

        // The start comes back with its first load over, so the status and the lists can be
        // checked without waiting.
        VorniNativeShellState &first = fixture->start();
        QCOMPARE(first.status(), failureText);
        QVERIFY(!first.loadingCatalog());
        checkNoPasswordShown();
        QCOMPARE(A::liveChannels(first).size(),
                 action == QLatin1String("get_live_streams") ? 0 : kLive);
        QCOMPARE(A::movies(first).size(), action == QLatin1String("get_vod_streams") ? 0 : kMovies);
        QCOMPARE(A::series(first).size(), kSeries);
        // There was no earlier cache to keep, and a catalogue with a stage missing is not stored.
        // An entry here would be served at the next start with the failed list empty.
        QCOMPARE(cacheText(), std::nullopt);

        heal();
        // The store is opened again for the second start, which must rely on what was saved and
        // not on what the first shell held in memory.
        fixture->reopenPreferences();
        provider.clearRequests();
        fixture->statuses.clear();
        VorniNativeShellState &again = fixture->start();
        QCOMPARE(again.status(), kLoaded);
        // The right counts alone would not show where the lists came from, so the actions asked
        // for are collected to prove that the failed stage went to the provider again.
        QStringList asked;
        for (const RecordedRequest &request : provider.requests())
            asked << request.queryValue(QStringLiteral("action"));
        QVERIFY2(asked.contains(action), qPrintable(asked.join(u' ')));
        QCOMPARE(A::liveChannels(again).size(), kLive);
        QCOMPARE(A::movies(again).size(), kMovies);
        const std::optional<CatalogSnapshot> cached =
            catalogcache::decode(cacheText().value_or(QString()).toUtf8(), now());
        QVERIFY(cached);
        QCOMPARE(cached->liveChannels.size(), kLive);
        QCOMPARE(cached->movies.size(), kMovies);

        // And the start after that is served by the cache alone.
        fixture->reopenPreferences();
        // Cleared just before the third start, so the empty list below means that this start sent
        // no request at all, not even for the account.
        provider.clearRequests();
        VorniNativeShellState &third = fixture->start();
        QCOMPARE(third.status(),
                 QStringLiteral("Catalogo caricato dalla cache (3 canali, 4 film, 2 serie)."));
        QVERIFY(provider.requests().isEmpty());
    }

    // The short-guide fault is set for channel 1 only, so channel 2 can be loaded soundly beside
    // it.
    void channelGuideFaults_data()
    {
        addFaultColumns();
        for (const faults::FaultKind &kind : faults::kAll) {
            QTest::addRow("short guide, %s", kind.name)
                << "get_short_epg:1" << kind.fault
                << QStringLiteral("EPG non caricato: ") +
                       faults::message(kind.fault, QStringLiteral("get_short_epg"), 45s,
                                       QStringLiteral("/player_api.php"));
        }
        // A failed XMLTV guide is passed over: the short guide stands alone, with no text.
        for (const faults::FaultKind &kind : faults::kAll)
            QTest::addRow("xmltv, %s", kind.name) << "xmltv" << kind.fault << QString();
    }

    // Choosing a live channel whose guide source fails.
    void channelGuideFaults()
    {
        QFETCH(QString, route);
        QFETCH(Fault, fault);
        QFETCH(QString, failureText);
        // Decides when the fault comes in. The XMLTV guide is broken before anything asks for it,
        // since a whole guide may be kept; the short guide is broken only after channel 2 has been
        // loaded.
        const bool shortGuide = route.startsWith(QLatin1String("get_short_epg"));
        // A channel the XMLTV guide leaves empty, so that the short guide's failure shows.
        if (shortGuide)
            guide.removeFirst();
        else
            breakRoute(route, fault);
        VorniNativeShellState &s = startLoaded();
        selectChannel(2);
        // What channel 2 had before the failure, compared again afterwards: a failed guide for one
        // channel must not touch another's. It must not be empty, or that comparison would say
        // nothing.
        const QList<EpgProgramme> secondChannel = s.guideProgrammes().value(2);
        QVERIFY(!secondChannel.isEmpty());

        if (shortGuide)
            breakRoute(route, fault);
        selectChannel(1);

        if (shortGuide) {
            QCOMPARE(s.status(), failureText);
            QVERIFY(s.channelProgrammes().isEmpty());
        } else {
            QCOMPARE(s.status(), QStringLiteral("Canale selezionato: Canale è 1"));
            QCOMPARE(titles(s.channelProgrammes()), kShortTitles);
        }
        QVERIFY(!s.loadingGuide());
        checkNoPasswordShown();
        QCOMPARE(s.guideProgrammes().value(2), secondChannel);
        QCOMPARE(A::liveChannels(s).size(), kLive);

        heal();
        selectChannel(1);
        QCOMPARE(s.status(), QStringLiteral("Canale selezionato: Canale è 1"));
        // Once healed, the XMLTV case shows both guides joined in time order, 3 + 2 titles, so the
        // guide that failed was asked for again. In the short-guide case channel 1 was taken out
        // of the XMLTV guide, which leaves the three short titles.
        QCOMPARE(titles(s.channelProgrammes()),
                 shortGuide ? kShortTitles : kShortTitles + kGuideTitles);
    }

    void guidePageFaults_data()
    {
        addFaultColumns();
        // Two texts per row: the page shows the failure on the way and then ends with a count, so
        // the failure is not the last status here.
        QTest::addColumn<QString>("finalText");
        // Whether the failure text is only known up to its start: what the XML reader says of
        // a document it cannot read is its own.
        QTest::addColumn<bool>("readerText");
        for (const faults::FaultKind &kind : faults::kAll) {
            const bool unreadable =
                kind.fault == Fault::HtmlPage || kind.fault == Fault::WrongCharset;
            // The 4 programmes come from the short guides alone: three of channel 1 and one of
            // channel 2.
            QTest::addRow("xmltv, %s", kind.name)
                << "xmltv" << kind.fault
                << QStringLiteral("XMLTV non caricato: ") +
                       (unreadable ? QStringLiteral("xmltv ")
                                   : faults::message(kind.fault, QStringLiteral("xmltv"), 120s,
                                                     QStringLiteral("/xmltv.php")))
                << QStringLiteral("Guida TV caricata (4 programmi)") << unreadable;
        }
        for (const faults::FaultKind &kind : faults::kAll) {
            // The one programme left is channel 2's "Notiziario" from the XMLTV guide, as channel
            // 1 has no entry there and its short guide fails. A 429 is also counted in the text.
            QTest::addRow("short guide fallback, %s", kind.name)
                << "get_short_epg:1" << kind.fault
                << QStringLiteral("Guida TV fallback limitato") +
                       (kind.fault == Fault::RateLimited ? QStringLiteral(" (1 rate limit)")
                                                         : QString()) +
                       QStringLiteral(": ") +
                       faults::message(kind.fault, QStringLiteral("get_short_epg"), 45s,
                                       QStringLiteral("/player_api.php"))
                << QStringLiteral("Guida TV caricata (1 programmi)") << false;
        }
    }

    // The guide page shown again (no force) while one of its sources fails.
    void guidePageFaults()
    {
        QFETCH(QString, route);
        QFETCH(Fault, fault);
        QFETCH(QString, failureText);
        QFETCH(QString, finalText);
        QFETCH(bool, readerText);
        const bool fallback = route.startsWith(QLatin1String("get_short_epg"));
        if (fallback)
            guide.removeFirst();
        // The XMLTV guide fails from the first request: a guide fetched whole once may be kept.
        breakRoute(route, fault);
        VorniNativeShellState &s = startLoaded();
        QList<EpgProgramme> secondChannel;
        if (!fallback) {
            // Channel 2's programmes, from its short guide.
            selectChannel(2);
            secondChannel = s.guideProgrammes().value(2);
            // "Telegiornale" is the short guide's title; the XMLTV one would be "Notiziario". The
            // title therefore shows which source filled the channel.
            QCOMPARE(titles(secondChannel), QStringList{QStringLiteral("Telegiornale")});
        }
        fixture->statuses.clear();

        ShellFixture::wait(s.loadEpgPage(false));

        // Looks through all the statuses of the page load, because the final count has already
        // replaced the failure in status(). Where the reader words the error, only the start is
        // compared.
        const bool failureShown =
            readerText ? std::any_of(fixture->statuses.cbegin(), fixture->statuses.cend(),
                                     [&](const QString &t) { return t.startsWith(failureText); })
                       : fixture->statuses.contains(failureText);
        QVERIFY2(failureShown, qPrintable(fixture->statuses.join(u'\n')));
        QCOMPARE(s.status(), finalText);
        QVERIFY(!s.loadingGuide());
        checkNoPasswordShown();
        // In the fallback case channel 2 keeps its XMLTV title, so its sound short guide did not
        // replace it. In the other case its earlier programmes stay and channel 1 gets its short
        // guide.
        if (fallback) {
            QVERIFY(s.guideProgrammes().value(1).isEmpty());
            QCOMPARE(titles(s.guideProgrammes().value(2)),
                     QStringList{QStringLiteral("Notiziario")});
        } else {
            QCOMPARE(s.guideProgrammes().value(2), secondChannel);
            QCOMPARE(titles(s.guideProgrammes().value(1)), kShortTitles);
        }

        heal();
        // After an XMLTV failure the channels already have short guides, so the reload is forced;
        // after a short-guide failure an unforced one must ask for the missing channel itself. The
        // totals are 2 + 1 = 3 from the XMLTV guide, and 1 + 3 = 4 from both sources.
        ShellFixture::wait(s.loadEpgPage(!fallback));
        QCOMPARE(s.status(), fallback ? QStringLiteral("Guida TV caricata (4 programmi)")
                                      : QStringLiteral("Guida TV caricata (3 programmi)"));
        QCOMPARE(titles(s.guideProgrammes().value(1)), fallback ? kShortTitles : kGuideTitles);
    }

    void detailFaults_data()
    {
        addFaultColumns();
        for (const faults::FaultKind &kind : faults::kAll)
            QTest::addRow("series, %s", kind.name)
                << "get_series_info:1" << kind.fault
                << QStringLiteral("Episodi non caricati: ") +
                       faults::message(kind.fault, QStringLiteral("get_series_info"), 75s,
                                       QStringLiteral("/player_api.php"));
        // A movie without its description is still shown, with no text of failure.
        for (const faults::FaultKind &kind : faults::kAll)
            QTest::addRow("movie, %s", kind.name)
                << "get_vod_info:2" << kind.fault << QStringLiteral("Dettaglio film: Film è 2");
    }

    // Opens a series or a movie whose details fail: it must still be selected, with its details
    // empty, and open fully on the second try.
    void detailFaults()
    {
        QFETCH(QString, route);
        QFETCH(Fault, fault);
        QFETCH(QString, failureText);
        const bool series = route.startsWith(QLatin1String("get_series_info"));
        VorniNativeShellState &s = startLoaded();
        breakRoute(route, fault);

        // Index 0 is series 1 and index 1 is movie 2, the ids named in the rows' routes. Another
        // index would meet a sound answer.
        if (series)
            ShellFixture::wait(s.openSeries(A::series(s).at(0)));
        else
            ShellFixture::wait(s.openMovie(A::movies(s).at(1)));

        QCOMPARE(s.status(), failureText);
        QVERIFY(!s.loadingSeries());
        checkNoPasswordShown();
        if (series) {
            QCOMPARE(A::selectedSeries(s)->id, 1);
            QVERIFY(s.episodes().isEmpty());
            QVERIFY(s.seriesPlot().isEmpty());
        } else {
            QCOMPARE(s.selectedMovie()->id, 2);
            QVERIFY(s.movieDescription().isEmpty());
        }
        QCOMPARE(A::movies(s).size(), kMovies);
        QCOMPARE(A::series(s).size(), kSeries);
        QCOMPARE(s.favoriteMovieIds().values(), QList<qint64>{2});

        heal();
        if (series) {
            // Opening the same series again must send a new request: an empty result kept from the
            // failure would show here as no episodes.
            ShellFixture::wait(s.openSeries(A::series(s).at(0)));
            QCOMPARE(s.status(), QStringLiteral("Episodi caricati: Serie è 1 (2)"));
            QCOMPARE(s.seriesPlot(), QStringLiteral("Trama è"));
        } else {
            ShellFixture::wait(s.openMovie(A::movies(s).at(1)));
            QCOMPARE(s.movieDescription(), QStringLiteral("Descrizione è"));
        }
    }

    void downloadFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<QString>("firstError");
        // The address as it may be shown, with the password replaced by ***; the same masked form
        // is expected in the trace line.
        const QString address = provider.baseUrl() + QStringLiteral("/movie/mario/***/2.mkv");
        QTest::newRow("stalled answer")
            << Fault::Stall << false << QStringLiteral("Nessun dato ricevuto per 60 s: 127.0.0.1");
        QTest::newRow("connection dropped mid-body")
            << Fault::Drop << false << faults::kDroppedText;
        // An error page is not the movie, whatever its status says.
        QTest::newRow("HTML page with status 200")
            << Fault::HtmlPage << false
            << QStringLiteral("Pagina web al posto del film: ") + address;
        QTest::newRow("429") << Fault::RateLimited << false
                             << QStringLiteral("HTTP 429: ") + address;
        QTest::newRow("503") << Fault::ServerError << false
                             << QStringLiteral("HTTP 503: ") + address;
        // Bytes are bytes: a charset says nothing to a download.
        QTest::newRow("body in an undeclared charset") << Fault::WrongCharset << true << QString();
    }

    // Downloading a movie again, with a finished earlier copy of it and of another movie.
    void downloadFaults()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, completes);
        QFETCH(QString, firstError);
        VorniNativeShellState &s = startLoaded();
        const VodMovie first = A::movies(s).at(0);
        const VodMovie second = A::movies(s).at(1);
        // Both movies are first downloaded soundly, so the failing download has a finished file of
        // the same name to spare and a neighbour to leave alone.
        ShellFixture::wait(s.downloadMovie(first));
        ShellFixture::wait(s.downloadMovie(second));
        const QString firstPath = downloads.filePath(QStringLiteral("Film è 1.mkv"));
        const QString secondPath = downloads.filePath(QStringLiteral("Film è 2.mkv"));
        const QByteArray firstBytes = movieBody(1);
        const QByteArray secondBytes = movieBody(2);
        QCOMPARE(fileBytes(firstPath), firstBytes);
        QCOMPARE(fileBytes(secondPath), secondBytes);
        const QStringList files{QStringLiteral("Film è 1.mkv"), QStringLiteral("Film è 2.mkv")};

        breakRoute(QStringLiteral("movie:2"), fault);
        // Kept for the row that completes: the file must hold the bytes exactly as sent, so it is
        // compared with the faulty body and not with movieBody(2).
        const FakeResponse answer = faultsByRoute.value(QStringLiteral("movie:2"));
        fixture->statuses.clear();
        // Made only now, after the two sound downloads, so that the traces looked at are those of
        // the failing one.
        TraceRecorder traces;
        ShellFixture::wait(s.downloadMovie(second));

        checkNoPasswordShown();
        const DownloadTask task = s.downloads().value(2);
        if (completes) {
            QCOMPARE(s.status(), QStringLiteral("Download completato: Film è 2"));
            QCOMPARE(task.status, DownloadStatus::completed);
            QCOMPARE(fileBytes(secondPath), answer.body);
        } else {
            QCOMPARE(s.status(), QStringLiteral("Download non riuscito: Film è 2"));
            QCOMPARE(task.status, DownloadStatus::failed);
            QVERIFY(task.error && !task.error->contains(kPassword));
            // The status says only that the download failed. The cause is checked in the trace,
            // with the movie's id and the masked address.
            const QString failedLine =
                QStringLiteral("[vorni-tv] download candidate failed movieId=2 url=\"%1\" "
                               "error=\"%2\"")
                    .arg(provider.baseUrl() + QStringLiteral("/movie/mario/***/2.mkv"), firstError);
            QVERIFY2(TraceRecorder::lines().contains(failedLine),
                     qPrintable(TraceRecorder::lines().join(u'\n')));
            // The earlier finished copy stays as it was.
            QCOMPARE(fileBytes(secondPath), secondBytes);
        }
        QCOMPARE(fileBytes(firstPath), firstBytes);
        QCOMPARE(s.downloads().value(1).status, DownloadStatus::completed);
        // No partial file anywhere in the folder.
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden), files);

        heal();
        // With the same bytes as before, a download that wrote nothing would still pass. Version 2
        // differs, so the comparison below proves that the old copy was replaced.
        movieVersion = 2;
        ShellFixture::wait(s.downloadMovie(second));
        QCOMPARE(s.status(), QStringLiteral("Download completato: Film è 2"));
        QCOMPARE(fileBytes(secondPath), movieBody(2));
        // The same two names as before: the new copy took the place of the old one, with no second
        // name beside it and no partial file left.
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden), files);
    }
};

// Runs with a QCoreApplication and no display. Its event loop is still needed, as the shell and
// the loopback provider talk to each other within this one process.
QTEST_GUILESS_MAIN(TestStageFaults)
#include "tst_stage_faults.moc"
