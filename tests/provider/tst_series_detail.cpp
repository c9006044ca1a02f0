/*
 * Checks how series and movie detail answers become episodes, a plot and a description. Most tests
 * are tables: a data slot lists raw JSON with the expected result, and the slot of the same name
 * parses it and calls the static readers without any network. The last two tests send the same
 * kinds of answer through a FakeProvider and a real XtreamClient, so they also cover the query
 * sent and the error text. Those two build their own provider and client, and the provider must be
 * listening before its base URL goes into the profile.
 */
#include <QNetworkProxy>
#include <QTest>

#include "fake_provider.h"
#include "provider_test_support.h"
#include "xtream_client.h"

using providertest::Json;

namespace {

// An episode as "id:season:episode", the order and identity the series screen depends on.
QStringList keys(const QList<SeriesEpisode> &episodes)
{
    // Keeps the order of the input, so comparing two such lists checks sorting as well as content.
    QStringList out;
    for (const SeriesEpisode &e : episodes)
        out << QStringLiteral("%1:%2:%3").arg(e.id).arg(e.season).arg(e.episodeNum);
    return out;
}

XtreamProfile profileFor(const FakeProvider &provider)
{
    // The blank in the password cannot stand raw in a URL. requests() expects the same text back
    // from the recorded query, so this value also tests the escaping.
    XtreamProfile profile;
    profile.serverUrl = provider.baseUrl();
    profile.username = QStringLiteral("user");
    profile.password = QStringLiteral("p@ss word");
    return profile;
}

} // namespace

class SeriesDetailTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. Without it a proxy set up on the machine
    // could catch the requests meant for the fake provider on 127.0.0.1.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // Expected episodes are ordered by season, then by episode number, whatever order the JSON
    // has. A missing episode number reads as 0.
    void episodeShapes_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("expected");

        // Season 2 stands first in the text but comes out last. Inside season 1, id 4 (episode 1)
        // moves ahead of id 3 (episode 2).
        QTest::newRow("object keyed by season gives the season")
            << QByteArray(R"({"episodes":{"2":[{"id":"5","episode_num":1}],
                                           "1":[{"id":"3","episode_num":2},{"id":"4","episode_num":1}]}})")
            << QStringList{"4:1:1", "3:1:2", "5:2:1"};
        // Id 1 sits under key "1" but carries season "3", so it is sorted after id 2, which takes
        // its season from the key.
        QTest::newRow("the episode's own season wins over its key")
            << QByteArray(R"({"episodes":{"1":[{"id":"1","season":"3","episode_num":1},
                                                {"id":"2","episode_num":1}]}})")
            << QStringList{"2:1:1", "1:3:1"};
        QTest::newRow("a key that is no number is season 0 and sorts first")
            << QByteArray(R"({"episodes":{"1":[{"id":"1","episode_num":1}],
                                           "Specials":[{"id":"9","episode_num":1}]}})")
            << QStringList{"9:0:1", "1:1:1"};
        // Text that does not parse as a whole number counts as no season at all, so the lookup
        // goes on to the key.
        QTest::newRow("a season that is no number falls back to the key")
            << QByteArray(R"({"episodes":{"4":[{"id":"1","season":"S4","episode_num":2}]}})")
            << QStringList{"1:4:2"};
        // A flat list has no key to fall back on, and its index is not used as a season: ids 1 and
        // 3 both get 0.
        QTest::newRow("flat list: season 0 unless the episode has one")
            << QByteArray(R"({"episodes":[{"id":"1","episode_num":2},
                                           {"id":"2","season":2,"episode_num":1},
                                           {"id":"3","episode_num":1}]})")
            << QStringList{"3:0:1", "1:0:2", "2:2:1"};
        // Panels turn season keys 0..n-1 into a list of lists: the index is the season key.
        QTest::newRow("list of lists: the outer index is the season")
            << QByteArray(R"({"episodes":[[{"id":"10","episode_num":1}],
                                           [{"id":"12","episode_num":2},{"id":"11","episode_num":1}]]})")
            << QStringList{"10:0:1", "11:1:1", "12:1:2"};
        QTest::newRow("list of lists: the episode's own season wins")
            << QByteArray(R"({"episodes":[[{"id":"10","season":"5","episode_num":1}],
                                           [{"id":"11","episode_num":1}]]})")
            << QStringList{"11:1:1", "10:5:1"};
        // Bad entries are passed over one by one, so id 1 survives next to 3, "x" and null. A
        // season whose value is not a list gives nothing, which is why id 7 is missing although it
        // looks like an episode.
        QTest::newRow("entries that are not episodes are skipped")
            << QByteArray(R"({"episodes":{"1":[3,"x",null,{"id":"1"}],"2":"none","3":{"id":"7"}}})")
            << QStringList{"1:1:0"};
        // As text "10" would sort before "2". The row also mixes numbers and number texts in
        // episode_num, and both must parse to the same kind of value.
        QTest::newRow("numeric order, not text order")
            << QByteArray(
                   R"({"episodes":{"1":[{"id":"2","episode_num":"2"},{"id":"10","episode_num":10},
                                                {"id":"1","episode_num":"1"}]}})")
            << QStringList{"1:1:1", "2:1:2", "10:1:10"};
        // The id is looked up under "id" first and under "stream_id" when that is absent or null.
        // Zero, negative and unreadable ids drop the episode.
        QTest::newRow("ids that do not parse or are not positive are dropped")
            << QByteArray(R"({"episodes":[{"id":"abc"},{"title":"no id"},{"id":0},{"id":"-4"},
                                           {"stream_id":"77"},{"id":null,"stream_id":78}]})")
            << QStringList{"77:0:0", "78:0:0"};
        // From here on the answers hold no usable episodes. They must give an empty list and not
        // an error, even when the root is a list or null.
        QTest::newRow("no episodes key") << QByteArray(R"({"info":{"plot":"x"}})") << QStringList{};
        QTest::newRow("episodes an empty list")
            << QByteArray(R"({"episodes":[]})") << QStringList{};
        QTest::newRow("episodes a text") << QByteArray(R"({"episodes":"none"})") << QStringList{};
        QTest::newRow("unknown series answers []") << QByteArray("[]") << QStringList{};
        QTest::newRow("answer null") << QByteArray("null") << QStringList{};
    }

    void episodeShapes()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, expected);
        // Kept in a named variable because a simdjson element points into its parsed document,
        // which has to outlive the read.
        const Json json(answer);
        QCOMPARE(keys(XtreamClient::readSeriesDetail(json.root).episodes), expected);
    }

    void episodeFields_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("duration");

        // An empty object still gives an episode with fallback texts. The string literals become
        // QString values, matching the column types.
        QTest::newRow("defaults") << QByteArray("{}") << "Episodio"
                                  << "mp4"
                                  << "";
        // Falling back depends on a key being absent or null, not on its text being empty. An
        // empty title therefore stays empty, while the null title in the next row gives way to the
        // name.
        QTest::newRow("empty title is kept") << QByteArray(R"({"title":""})") << ""
                                             << "mp4"
                                             << "";
        QTest::newRow("name when no title") << QByteArray(R"({"title":null,"name":"N"})") << "N"
                                            << "mp4"
                                            << "";
        QTest::newRow("alternative container key")
            << QByteArray(R"({"containerExtension":"mkv"})") << "Episodio"
            << "mkv"
            << "";
        // The duration inside info beats the one on the episode itself, so "99" is ignored.
        QTest::newRow("duration from info first")
            << QByteArray(R"({"info":{"duration":"00:45:00"},"duration":"99"})") << "Episodio"
            << "mp4"
            << "00:45:00";
        QTest::newRow("info a list: the episode's duration")
            << QByteArray(R"({"info":[],"duration":"00:20:00"})") << "Episodio"
            << "mp4"
            << "00:20:00";
        // A null duration is passed over like a missing one. The seconds are kept as plain text,
        // "2700", and are not turned into a clock format.
        QTest::newRow("duration seconds as number")
            << QByteArray(R"({"info":{"duration":null},"duration_secs":2700})") << "Episodio"
            << "mp4"
            << "2700";
    }

    void episodeFields()
    {
        QFETCH(QByteArray, object);
        const Json json(object);
        // The 6 is the season handed in by the caller. None of the rows has a season of its own,
        // so the value must come through unchanged. The rows have no id either: fromJson accepts
        // that, while readSeriesDetail drops such episodes.
        const SeriesEpisode episode = SeriesEpisode::fromJson(json.object(), 6);
        QTEST(episode.title, "title");
        QTEST(episode.containerExtension, "container");
        QTEST(episode.duration, "duration");
        QCOMPARE(episode.season, 6);
    }

    void plot_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("plot");
        QTest::newRow("plot trimmed")
            << QByteArray(R"({"info":{"plot":"  A story. "}})") << "A story.";
        // A plot that is present but empty ends the search, as with episode titles. Only null or a
        // missing key lets the description in.
        QTest::newRow("empty plot wins over description")
            << QByteArray(R"({"info":{"plot":"","description":"Other"}})") << "";
        QTest::newRow("description when plot is null")
            << QByteArray(R"({"info":{"plot":null,"description":"Other"}})") << "Other";
        QTest::newRow("base64 plot decoded")
            << QByteArray(R"({"info":{"plot":"VW5hIHN0b3JpYQ=="}})") << "Una storia";
        QTest::newRow("info a list") << QByteArray(R"({"info":[]})") << "";
    }

    void plot()
    {
        QFETCH(QByteArray, answer);
        const Json json(answer);
        QTEST(XtreamClient::readSeriesDetail(json.root).plot, "plot");
    }

    void vodDescription_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("description");
        // All three candidates are filled, so the row fixes the priority: the plot in info wins
        // over its description and over movie_data.
        QTest::newRow("info plot first")
            << QByteArray(R"({"info":{"plot":"P","description":"D"},"movie_data":{"plot":"M"}})")
            << "P";
        // Having an info object is not enough to stop the search; it must hold a text. The result
        // is trimmed, as the plot of a series is.
        QTest::newRow("movie_data when info has none")
            << QByteArray(R"({"info":{"name":"X"},"movie_data":{"description":" From data "}})")
            << "From data";
        QTest::newRow("unknown movie") << QByteArray(R"({"info":[]})") << "";
        QTest::newRow("answer a list") << QByteArray("[]") << "";
        QTest::newRow("raw description decoded")
            << QByteArray(R"({"info":{"description_raw":"RGVzY3JpemlvbmU="}})") << "Descrizione";
    }

    void vodDescription()
    {
        QFETCH(QByteArray, answer);
        const Json json(answer);
        QTEST(XtreamClient::readVodDescription(json.root), "description");
    }

    void requests()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        provider.setAction(QStringLiteral("get_series_info"),
                           FakeProvider::json(R"({"episodes":{"1":[{"id":"8","title":"Pilota"}]},
                                                  "info":{"plot":"Trama"}})"));
        provider.setAction(QStringLiteral("get_vod_info"),
                           FakeProvider::json(R"({"info":{"plot":"Un film"}})"));
        XtreamClient client(profileFor(provider));

        SeriesShow show;
        show.id = 31;
        const auto series = providertest::run(client.seriesDetail(show));
        // value_or keeps the message valid when there is no error to read.
        QVERIFY2(series.value, qPrintable(series.error.value_or(QString())));
        QCOMPARE(series.value->plot, QStringLiteral("Trama"));
        // Season 1 comes from the key, and the missing episode_num gives 0.
        QCOMPARE(keys(series.value->episodes), QStringList{"8:1:0"});
        QCOMPARE(series.value->episodes.first().title, QStringLiteral("Pilota"));

        VodMovie movie;
        movie.id = 45;
        const auto description = providertest::run(client.vodDescription(movie));
        QVERIFY2(description.value, qPrintable(description.error.value_or(QString())));
        QCOMPARE(*description.value, QStringLiteral("Un film"));

        const QList<RecordedRequest> requests = provider.requests();
        // Exactly one request per call: a login or a retry added to the client would show up here.
        QCOMPARE(requests.size(), 2);
        // Compares names, values and order of the whole query. The extra parentheses keep the
        // commas inside the braces from splitting the macro arguments.
        QCOMPARE(requests[0].query, (QList<QPair<QString, QString>>{{"username", "user"},
                                                                    {"password", "p@ss word"},
                                                                    {"action", "get_series_info"},
                                                                    {"series_id", "31"}}));
        QCOMPARE(requests[1].queryValue(QStringLiteral("vod_id")), QStringLiteral("45"));
    }

    void failures()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        // The body is valid JSON on purpose, so the failure can come only from the status.
        provider.setAction(QStringLiteral("get_series_info"), FakeProvider::json("{}", 500));
        FakeResponse html;
        html.headers = {{"Content-Type", "text/html"}};
        html.body = "<html>" + QByteArray(200, 'x');
        provider.setAction(QStringLiteral("get_vod_info"), html);
        XtreamClient client(profileFor(provider));

        const auto series = providertest::run(client.seriesDetail(SeriesShow{}));
        // The expected message names the action, the status, the host and the path but leaves out
        // the query, which carries the user name and password.
        QCOMPARE(series.error,
                 QStringLiteral("get_series_info HTTP 500: 127.0.0.1/player_api.php"));
        const auto description = providertest::run(client.vodDescription(VodMovie{}));
        QVERIFY(description.error);
        // The message quotes the start of the body. Just the prefix is compared, so the length of
        // the quoted part is not fixed here.
        QVERIFY(description.error->startsWith(QStringLiteral("get_vod_info invalid JSON: <html>")));
    }
};

// Gives the test a QCoreApplication, which Qt networking needs, without a GUI. The moc include
// must follow because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(SeriesDetailTest)
#include "tst_series_detail.moc"
