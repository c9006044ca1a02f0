/*
 * Checks how the JSON answers of an Xtream provider become records, and how records are written
 * back. Small texts go through read() or readAccount(), which parse with simdjson and call the
 * record's fromJson; whole lists go through parseJsonAnswer and XtreamClient::readList, which also
 * drop entries without a usable id. Pairs of slots feed rows of input and expected values, while
 * the tests on recorded provider answers work out their expectation with Qt's own JSON reader. The
 * slots share only constants and files, so they can run alone and in any order.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "fixture_files.h"
#include "xtream_client.h"
#include "xtream_records.h"

namespace {

// Parses a JSON object text and hands it to the reader under test.
template <typename Record> Record read(const QByteArray &json)
{
    // The object points into the parser's memory, which ends with this function. The returned
    // record therefore has to hold its own copies of the texts.
    simdjson::dom::parser parser;
    simdjson::dom::object object;
    // Covers both a text that does not parse and one that is not an object. Either is a mistake in
    // the test's input, so the whole program stops instead of failing one row.
    if (jsonfields::parse(parser, json).get(object) != simdjson::SUCCESS)
        qFatal("fixture is not an object: %s", json.constData());
    return Record::fromJson(object);
}

// Unlike read(), hands over the parse result unchecked, so that the account reader itself meets
// answers such as "[1,2]" that are no object.
XtreamAccountInfo readAccount(const QByteArray &json)
{
    simdjson::dom::parser parser;
    return XtreamAccountInfo::fromJson(jsonfields::parse(parser, json));
}

// Tries the plain file first and then its gzip copy; with neither, the program stops, so callers
// need not check for a missing file.
QByteArray readFile(const QString &path)
{
    return providertest::fixtureBytes(path);
}

// The movies of a get_vod_streams answer, or the client's error text.
QList<VodMovie> readMovies(const QByteArray &answer, QString &error)
{
    // On failure the list is empty, just as for an empty answer, so callers tell the two apart by
    // the error text. It is not touched on success and must come in empty.
    try {
        // Kept in a variable because the root refers into the document, which has to live until
        // the list is read.
        const JsonDocument document = parseJsonAnswer(QStringLiteral("get_vod_streams"), answer);
        return XtreamClient::readList<VodMovie>(document.root(), "movies");
    } catch (const XtreamException &e) {
        error = e.message();
        return {};
    }
}

// Compared byte for byte, so key order and escaping count: the quotes in the title are escaped,
// while "&" and the blank stay as they are.
const QByteArray kProfileWritten =
    "{\"id\":\"id-1\",\"title\":\"Casa \\\"1\\\"\",\"serverUrl\":\"http://h:1\","
    "\"username\":\"user\",\"password\":\"p&w d\",\"liveContainer\":\"ts\"}";
const QByteArray kMovieWritten =
    "{\"stream_id\":9,\"name\":\"Città\",\"stream_icon\":\"\",\"container_extension\":\"mkv\","
    "\"rating\":\"6.4\",\"category_id\":\"11\"}";

} // namespace

// For a slot with a partner ending in _data, Qt Test calls the partner first and then the slot
// once for each row. QFETCH and QTEST find a column by its name and type, so a renamed column must
// be changed in both.
class TestRecords : public QObject {
    Q_OBJECT

private slots:
    // Blanks around the number, either sign and a 0x prefix are accepted; anything else gives no
    // value at all, which is not the same as 0. The value in a refused row is only a filler.
    void integerParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "42" << true << qint64(42);
        QTest::newRow("blanks and sign") << "  -17 " << true << qint64(-17);
        QTest::newRow("plus sign") << "+5" << true << qint64(5);
        // 1 x 16 + 15 = 31; the sign in the next row applies to the hexadecimal value as a whole.
        QTest::newRow("hex") << "0x1F" << true << qint64(31);
        QTest::newRow("negative hex") << "-0x10" << true << qint64(-16);
        // A fraction is refused even when it is a whole number, so 7.0 does not become 7.
        QTest::newRow("fraction") << "7.0" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("word null") << "null" << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        // The prefix without a digit after it is no number, although it begins with a 0.
        QTest::newRow("bare 0x") << "0x" << false << qint64(0);
        QTest::newRow("max") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
        // The size of this value is one more than the largest qint64, so reading the digits as a
        // positive number and negating afterwards would refuse it.
        QTest::newRow("min") << "-9223372036854775808" << true
                             << std::numeric_limits<qint64>::min();
        // One past the largest value: refused, neither wrapped to a negative number nor held at
        // the limit.
        QTest::newRow("overflow") << "9223372036854775808" << false << qint64(0);
    }
    void integerParsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(qint64, value);
        const auto parsed = jsonfields::parseInteger(text);
        // Checked first, because dereferencing the result is allowed only when it holds a value.
        QCOMPARE(parsed.has_value(), parses);
        if (parses)
            QCOMPARE(*parsed, value);
    }

    // Fields may come as numbers, texts or null and under several keys. The rows fix which key
    // wins, and that null counts as a missing key.
    void liveChannelReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("epgChannelId");
        QTest::addColumn<QString>("catchup");
        QTest::addColumn<qint64>("archiveDays");
        // An id that is no number becomes 0 and the channel is still read; dropping it is left to
        // readList.
        QTest::newRow("id as letters") << QByteArray("{\"stream_id\":\"abc\"}") << qint64(0) << ""
                                       << "" << qint64(0);
        QTest::newRow("id as text") << QByteArray("{\"stream_id\":\" 12 \"}") << qint64(12) << ""
                                    << "" << qint64(0);
        // With an empty catchup text, a tv_archive of 1 selects the mode "xtream"; the flag says
        // nothing about the number of days, which stays 0.
        QTest::newRow("archive number")
            << QByteArray("{\"stream_id\":1,\"catchup\":\"\",\"tv_archive\":1}") << qint64(1) << ""
            << "xtream" << qint64(0);
        QTest::newRow("archive text")
            << QByteArray("{\"stream_id\":1,\"tv_archive\":\"1\"}") << qint64(1) << ""
            << "xtream" << qint64(0);
        // A mode the channel names itself is kept, trimmed, even though tv_archive is 0.
        QTest::newRow("own mode trimmed")
            << QByteArray("{\"stream_id\":1,\"catchup\":\"  shift \",\"tv_archive\":0}")
            << qint64(1) << ""
            << "shift" << qint64(0);
        QTest::newRow("no archive")
            << QByteArray("{\"stream_id\":1,\"tv_archive\":0}") << qint64(1) << ""
            << "" << qint64(0);
        QTest::newRow("catchup days as text")
            << QByteArray("{\"stream_id\":1,\"catchupDays\":\"3\"}") << qint64(1) << ""
            << "" << qint64(3);
        // Both keys are present, and tv_archive_duration decides: 7, not 3. In the next row it is
        // null, so catchupDays supplies the 2.
        QTest::newRow("duration wins over days")
            << QByteArray("{\"stream_id\":1,\"tv_archive_duration\":\"7\",\"catchupDays\":3}")
            << qint64(1) << ""
            << "" << qint64(7);
        QTest::newRow("null duration falls through")
            << QByteArray("{\"stream_id\":1,\"tv_archive_duration\":null,\"catchupDays\":2}")
            << qint64(1) << ""
            << "" << qint64(2);
        // A guide id sent as a number is kept as its text, since the field is a text.
        QTest::newRow("tvg id number")
            << QByteArray("{\"stream_id\":1,\"tvg_id\":42}") << qint64(1) << "42"
            << "" << qint64(0);
        QTest::newRow("null epg id falls through")
            << QByteArray("{\"stream_id\":1,\"epg_channel_id\":null,\"tvgId\":\"rai1.it\"}")
            << qint64(1) << "rai1.it"
            << "" << qint64(0);
    }
    void liveChannelReading()
    {
        QFETCH(QByteArray, json);
        const LiveChannel channel = read<LiveChannel>(json);
        // QTEST fetches the named column and compares it with the field, so no QFETCH is needed
        // for the expected values.
        QTEST(channel.id, "id");
        QTEST(channel.epgChannelId, "epgChannelId");
        QTEST(channel.catchup, "catchup");
        QTEST(channel.archiveDays, "archiveDays");
    }

    // What a record holds when keys are missing, null or spelled another way. Reading does not
    // fail in these cases; a name gets a default that differs by record type.
    void defaultsAndAlternativeKeys()
    {
        const LiveChannel channel = read<LiveChannel>("{}");
        QCOMPARE(channel.name, QStringLiteral("Channel"));

        // Neither stream_id nor name is present, so id and title stand in. The container falls
        // back to mp4.
        const VodMovie movie = read<VodMovie>("{\"id\":7,\"title\":\"X\"}");
        QCOMPARE(movie.id, 7);
        QCOMPARE(movie.name, QStringLiteral("X"));
        QCOMPARE(movie.containerExtension, QStringLiteral("mp4"));
        // A null stream_id or name counts as absent: the id key is tried next, and the name ends
        // at its default.
        QCOMPARE(read<VodMovie>("{\"stream_id\":null,\"id\":3,\"name\":null}").name,
                 QStringLiteral("Movie"));
        QCOMPARE(read<VodMovie>("{\"stream_id\":1,\"rating\":6.4}").rating, QStringLiteral("6.4"));
        // A numeric rating keeps its fraction when it becomes text: 7.0 gives "7.0", not "7".
        QCOMPARE(read<VodMovie>("{\"stream_id\":1,\"rating\":7.0}").rating, QStringLiteral("7.0"));
        QCOMPARE(read<VodMovie>("{\"stream_id\":1.0}").id, 0); // a fraction is not an id
        QCOMPARE(read<VodMovie>("{\"stream_id\":1,\"cover\":\"c.jpg\"}").streamIcon,
                 QStringLiteral("c.jpg"));

        // The year field takes the whole release date; it is not cut to "2020".
        const SeriesShow show =
            read<SeriesShow>("{\"series_id\":\"9\",\"releaseDate\":\"2020-05-01\"}");
        QCOMPARE(show.id, 9);
        QCOMPARE(show.year, QStringLiteral("2020-05-01"));
        QCOMPARE(show.name, QStringLiteral("Serie"));

        // Category ids are texts, so the number 5 becomes "5".
        const XtreamCategory category = read<XtreamCategory>("{\"category_id\":5}");
        QCOMPARE(category.id, QStringLiteral("5"));
        QCOMPARE(category.name, QStringLiteral("Categoria"));
    }

    // An expiry is read from user_info or from the top level, as a number or as text. Null, words
    // and answers without the key give no expiry instead of an error.
    void accountExpiry_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("hasExpiry");
        // 2025-01-01 00:00 UTC.
        QTest::newRow("number") << QByteArray("{\"user_info\":{\"exp_date\":1735689600}}") << true;
        QTest::newRow("text") << QByteArray("{\"user_info\":{\"exp_date\":\"1735689600\"}}")
                              << true;
        QTest::newRow("top level") << QByteArray("{\"exp_date\":\"1735689600\"}") << true;
        QTest::newRow("null") << QByteArray("{\"user_info\":{\"exp_date\":null}}") << false;
        // An answer that is no object must come through the account reader without a failure.
        QTest::newRow("list answer") << QByteArray("[1,2]") << false;
        QTest::newRow("failed login") << QByteArray("{\"user_info\":{\"auth\":0}}") << false;
        QTest::newRow("not a number")
            << QByteArray("{\"user_info\":{\"exp_date\":\"soon\"}}") << false;
    }
    void accountExpiry()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, hasExpiry);
        const XtreamAccountInfo info = readAccount(json);
        QCOMPARE(info.expiresAt.has_value(), hasExpiry);
        if (hasExpiry) {
            // The expiry is handed out in local time. The next check converts it to UTC first, so
            // it holds whatever zone the machine is set to.
            QCOMPARE(info.expiresAt->timeSpec(), Qt::LocalTime);
            QCOMPARE(info.expiresAt->toUTC(), QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
        }
    }

    // -1 stands for no number at all.
    void accountConnections_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("active");
        QTest::addColumn<qint64>("max");
        QTest::newRow("numbers") << QByteArray(
                                        R"({"user_info":{"active_cons":1,"max_connections":2}})")
                                 << qint64(1) << qint64(2);
        QTest::newRow("texts, as older panels send them")
            << QByteArray(R"({"user_info":{"active_cons":"1","max_connections":"3"}})") << qint64(1)
            << qint64(3);
        QTest::newRow("a number and a text, as current panels send them")
            << QByteArray(R"({"user_info":{"active_cons":0,"max_connections":"5"}})") << qint64(0)
            << qint64(5);
        // A limit of 0 is a real value and is kept as 0; only a missing or unusable count is
        // absent. Code that shows the limit can tell the two apart.
        QTest::newRow("no limit")
            << QByteArray(R"({"user_info":{"active_cons":"2","max_connections":"0"}})") << qint64(2)
            << qint64(0);
        QTest::newRow("top level")
            << QByteArray(R"({"active_cons":1,"max_connections":1})") << qint64(1) << qint64(1);
        QTest::newRow("missing") << QByteArray(R"({"user_info":{"auth":1}})") << qint64(-1)
                                 << qint64(-1);
        QTest::newRow("null") << QByteArray(
                                     R"({"user_info":{"active_cons":null,"max_connections":null}})")
                              << qint64(-1) << qint64(-1);
        QTest::newRow("words")
            << QByteArray(R"({"user_info":{"active_cons":"uno","max_connections":"tante"}})")
            << qint64(-1) << qint64(-1);
        // Neither 1.5 nor "2.5" is cut to a whole number; both counts are absent.
        QTest::newRow("fractions")
            << QByteArray(R"({"user_info":{"active_cons":1.5,"max_connections":"2.5"}})")
            << qint64(-1) << qint64(-1);
        // A count below zero is not taken over: the "-2" must come out as the -1 that stands for
        // no number.
        QTest::newRow("negative")
            << QByteArray(R"({"user_info":{"active_cons":-1,"max_connections":"-2"}})")
            << qint64(-1) << qint64(-1);
        // True is not read as 1, and a list is not searched for a number inside it.
        QTest::newRow("other types")
            << QByteArray(R"({"user_info":{"active_cons":true,"max_connections":[2]}})")
            << qint64(-1) << qint64(-1);
        // The two counts are independent: the one that is there is kept when the other is missing.
        QTest::newRow("one of the two")
            << QByteArray(R"({"user_info":{"max_connections":"1"}})") << qint64(-1) << qint64(1);
    }
    void accountConnections()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, active);
        QFETCH(qint64, max);
        const XtreamAccountInfo info = readAccount(json);
        QCOMPARE(info.activeConnections.value_or(-1), active);
        QCOMPARE(info.maxConnections.value_or(-1), max);
    }

    // The panel's zone from the account answer's server_info. An empty id with no offset
    // stands for no zone.
    void providerTimeZone_data()
    {
        QTest::addColumn<QByteArray>("serverInfo");
        QTest::addColumn<QByteArray>("zoneId");
        QTest::addColumn<int>("offset");
        // An empty id together with offset 0 is how a row tells the test that no zone at all is
        // expected.
        const auto none = [](const char *tag, const char *info) {
            QTest::newRow(tag) << QByteArray(info) << QByteArray() << 0;
        };
        // A zone known by name carries its id and leaves the offset at 0.
        const auto named = [](const char *tag, const char *info, const char *id) {
            QTest::newRow(tag) << QByteArray(info) << QByteArray(id) << 0;
        };
        // A zone known only from the clock has no id. The seconds given here must not be 0, or the
        // row would be taken for one without a zone.
        const auto offset = [](const char *tag, const char *info, int seconds) {
            QTest::newRow(tag) << QByteArray(info) << QByteArray() << seconds;
        };
        named("a named zone", R"({"timezone":"Europe/Rome"})", "Europe/Rome");
        named("escaped slash, as panels write it", R"({"timezone":"America\/New_York"})",
              "America/New_York");
        named("UTC", R"({"timezone":"UTC"})", "UTC");
        // The clock in this answer is four hours behind UTC, which contradicts Rome; the name is
        // believed all the same.
        named(
            "the name wins over the clock",
            R"({"timezone":"Europe/Rome","time_now":"2018-08-25 16:46:59","timestamp_now":1535230019})",
            "Europe/Rome");
        // 1714586703 is 2024-05-01 18:05:03 UTC.
        offset("the clock's offset",
               R"({"time_now":"2024-05-01 20:05:03","timestamp_now":1714586703})", 7200);
        // The offset is time_now, read as if it were UTC, minus timestamp_now. Here 20:05:03 minus
        // 18:05:40 is 7163 s, which goes to 7200, the nearest quarter of an hour. In the
        // quarter-hour row below, 17:51:40 minus 12:00:00 is 21100 s, and the nearest quarter is
        // 20700, or 5:45.
        offset("a clock 37 s behind rounds to the hour",
               R"({"time_now":"2024-05-01 20:05:03","timestamp_now":1714586740})", 7200);
        // 1714564800 is 12:00 UTC.
        offset("a quarter-hour zone with a drifting clock",
               R"({"time_now":"2024-05-01 17:51:40","timestamp_now":1714564800})", 5 * 3600 + 2700);
        // 16:46:59 minus 20:46:59 is exactly -14400 s, so no rounding is involved.
        offset("a negative offset from a real panel",
               R"({"time_now":"2018-08-25 16:46:59","timestamp_now":1535230019})", -4 * 3600);
        // 09:28:20 minus 12:00:00 is -9100 s. The nearest quarter is -9000, or -2:30; rounding
        // down instead would give -9900.
        offset("a negative half hour, rounded towards it",
               R"({"time_now":"2024-05-01 09:28:20","timestamp_now":1714564800})", -9000);
        offset("time stamp as text",
               R"({"time_now":"2024-05-01 20:05:03","timestamp_now":"1714586703"})", 7200);
        offset("ISO separator", R"({"time_now":"2024-05-01T20:05:03","timestamp_now":1714586703})",
               7200);
        // A name that is no known zone does not end the search: the clock is still used.
        offset(
            "an unknown name falls back to the clock",
            R"({"timezone":"Mars/Olympus","time_now":"2024-05-01 20:05:03","timestamp_now":1714586703})",
            7200);
        // A name shaped like a path must not be accepted as a zone id, even though zone data is
        // commonly kept in files. The clock decides here, and the absolute path after it has no
        // clock to fall back on.
        offset(
            "a path is no zone name",
            R"({"timezone":"../../../etc/localtime","time_now":"2024-05-01 20:05:03","timestamp_now":1714586703})",
            7200);
        none("an absolute path", R"({"timezone":"/etc/localtime"})");
        none("an empty name", R"({"timezone":""})");
        none("a number for a name", R"({"timezone":2})");
        // The clock is 26 hours ahead of the time stamp, more than any real zone, so the two do
        // not belong together and nothing is derived.
        none("beyond any zone", R"({"time_now":"2024-05-02 20:05:03","timestamp_now":1714586703})");
        none("a clock text that is no clock", R"({"time_now":"ieri","timestamp_now":1714586703})");
        none("a date without a time", R"({"time_now":"2024-05-01","timestamp_now":1714586703})");
        // Hour 25 makes the clock text invalid as a whole; it is not carried over into the next
        // day.
        none("an impossible time",
             R"({"time_now":"2024-05-01 25:05:03","timestamp_now":1714586703})");
        none("a time stamp that is no number",
             R"({"time_now":"2024-05-01 20:05:03","timestamp_now":"adesso"})");
        // Subtracting this time stamp from the clock would overflow 64 bits, so it has to be
        // turned away before the difference is used.
        none("a huge time stamp",
             R"({"time_now":"2024-05-01 20:05:03","timestamp_now":-9223372036854775807})");
        // A clock without a time stamp has nothing to be compared with.
        none("no time stamp", R"({"time_now":"2024-05-01 20:05:03"})");
        none("nothing", R"({})");
        none("not an object", R"([])");
    }
    void providerTimeZone()
    {
        QFETCH(QByteArray, serverInfo);
        QFETCH(QByteArray, zoneId);
        QFETCH(int, offset);
        // The row's text is placed in the answer as it is, so it has to be valid JSON; the last
        // row puts a list where an object is expected.
        const XtreamAccountInfo info =
            readAccount(R"({"user_info":{"auth":1},"server_info":)" + serverInfo + '}');
        // No zone means that the optional is empty, not that it holds a zone with offset 0.
        if (zoneId.isEmpty() && offset == 0) {
            QVERIFY(!info.timeZone.has_value());
            return;
        }
        QVERIFY(info.timeZone.has_value());
        // Exactly one of the two is set: a named zone must report offset 0, and a zone from the
        // clock an empty id.
        QCOMPARE(info.timeZone->ianaId, zoneId);
        QCOMPARE(info.timeZone->utcOffsetSeconds, offset);
        const QTimeZone zone = info.timeZone->zone();
        QVERIFY(zone.isValid());
        // An offset zone is the same all year, so any moment will do for the check. A named zone
        // moves with daylight saving time, so its id is compared instead.
        if (zoneId.isEmpty())
            QCOMPARE(zone.offsetFromUtc(QDateTime::currentDateTimeUtc()), offset);
        else
            QCOMPARE(zone.id(), zoneId);
    }

    // Without the server_info key there is no zone, for an accepted login and a refused one alike.
    void anAnswerWithoutServerInfoHasNoZone()
    {
        QVERIFY(!readAccount(R"({"user_info":{"auth":1,"exp_date":null}})").timeZone);
        QVERIFY(!readAccount(R"({"user_info":{"auth":0}})").timeZone);
    }

    void profileRules()
    {
        QCOMPARE(XtreamProfile::normalizeBaseUrl(QStringLiteral("  192.0.2.10/ ")),
                 QStringLiteral("http://192.0.2.10"));
        QCOMPARE(XtreamProfile::normalizeBaseUrl(QStringLiteral("HTTPS://192.0.2.10:8080//")),
                 QStringLiteral("HTTPS://192.0.2.10:8080"));
        QCOMPARE(XtreamProfile::normalizeBaseUrl(QStringLiteral("192.0.2.10/path/")),
                 QStringLiteral("http://192.0.2.10/path"));
        QCOMPARE(XtreamProfile::normalizeBaseUrl(QStringLiteral("   ")), QString());

        XtreamProfile profile;
        // The shown name is the trimmed title; failing that, host and port of the address; failing
        // that, a fixed text. The profile is changed step by step to reach each of the three.
        profile.serverUrl = QStringLiteral("https://192.0.2.10:8080/");
        profile.title = QStringLiteral("  ");
        QCOMPARE(profile.displayName(), QStringLiteral("192.0.2.10:8080"));
        profile.serverUrl.clear();
        QCOMPARE(profile.displayName(), QStringLiteral("Playlist Xtream"));
        profile.title = QStringLiteral(" Casa ");
        QCOMPARE(profile.displayName(), QStringLiteral("Casa"));

        profile.serverUrl = QStringLiteral("192.0.2.10");
        profile.username = QStringLiteral("u");
        QVERIFY(!profile.isComplete());
        profile.password = QStringLiteral(" ");
        QVERIFY(profile.isComplete()); // user name and password are not trimmed

        // Only the field named in the braces changes; the rest is taken from the original.
        const XtreamProfile copy = profile.copyWith({.title = QStringLiteral("Nuova")});
        QCOMPARE(copy.title, QStringLiteral("Nuova"));
        QCOMPARE(copy.password, profile.password);
        QCOMPARE(copy.id, profile.id);

        // Only the exact lower-case "ts" selects that container; "TS" falls back to m3u8.
        QCOMPARE(read<XtreamProfile>("{\"liveContainer\":\"TS\"}").liveContainer,
                 QStringLiteral("m3u8"));
        QCOMPARE(read<XtreamProfile>("{\"liveContainer\":\"ts\"}").liveContainer,
                 QStringLiteral("ts"));
    }

    // What toJson writes, fromJson must read back as an equal record. Empty texts, quotes and
    // characters beyond ASCII are included because those are easily lost on the way.
    void writtenFormsReadBack()
    {
        // The values are given by position, and the fields are all texts, so reordering the struct
        // would still compile and put them in the wrong places.
        XtreamProfile profile{QStringLiteral("id-1"),       QStringLiteral("Casa \"1\""),
                              QStringLiteral("http://h:1"), QStringLiteral("user"),
                              QStringLiteral("p&w d"),      QStringLiteral("ts")};
        QCOMPARE(read<XtreamProfile>(profile.toJson()), profile);
        // The round trip alone would still pass if a key were renamed in both the writer and the
        // reader; comparing the exact bytes catches that.
        QCOMPARE(profile.toJson(), kProfileWritten);

        XtreamCategory category{QStringLiteral("3"), QStringLiteral("Sport ⚽")};
        QCOMPARE(read<XtreamCategory>(category.toJson()), category);

        // The empty mode matters as much as the others: a channel without catch-up must not come
        // back with one.
        for (const QString &mode : {QString(), QStringLiteral("xtream"), QStringLiteral("shift")}) {
            LiveChannel channel{5,
                                QStringLiteral("Rai 1 HD"),
                                QStringLiteral("http://i/1.png"),
                                QStringLiteral("2"),
                                QStringLiteral("rai1.it"),
                                mode,
                                3};
            QCOMPARE(read<LiveChannel>(channel.toJson()), channel);
        }

        VodMovie movie{9,
                       QStringLiteral("Città"),
                       QString(),
                       QStringLiteral("mkv"),
                       QStringLiteral("6.4"),
                       QStringLiteral("11")};
        QCOMPARE(read<VodMovie>(movie.toJson()), movie);
        QCOMPARE(movie.toJson(), kMovieWritten);

        // The empty text in fourth place has to survive as well.
        SeriesShow show{4,         QStringLiteral("Serie"), QStringLiteral("c"),
                        QString(), QStringLiteral("1"),     QStringLiteral("2020")};
        QCOMPARE(read<SeriesShow>(show.toJson()), show);
    }

    // Valid JSON that a strict reader refuses: numbers beyond a double or a 64-bit integer, and
    // escapes of lone UTF-16 surrogates. The list is read; only the odd value changes: a number
    // becomes the nearest double (so an integer field reads 0), a lone surrogate U+FFFD.
    void outOfRangeValues_data()
    {
        // Several rows carry an extra key "x" with 1e400. It makes the text one that a strict
        // reader refuses, so the row shows that the good values beside it survive.
        QTest::addColumn<QByteArray>("movie"); // one element of a get_vod_streams answer
        QTest::addColumn<qint64>("id");        // 0: the movie is dropped
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rating");
        // Numbers.
        QTest::newRow("integer beyond 64 bits")
            << QByteArray("{\"stream_id\":5,\"rating\":123456789012345678901234567890}")
            << qint64(5) << "Movie"
            << "1.2345678901234568e+29";
        // One more than the largest unsigned 64-bit integer, so it becomes a double and its text
        // ends in ".0".
        QTest::newRow("2^64") << QByteArray("{\"stream_id\":5,\"rating\":18446744073709551616}")
                              << qint64(5) << "Movie"
                              << "18446744073709551616.0";
        // One below the smallest qint64. The nearest double is that smallest value itself, hence
        // the last digit 8 and the ".0".
        QTest::newRow("below the least 64-bit integer")
            << QByteArray("{\"stream_id\":5,\"rating\":-9223372036854775809}") << qint64(5)
            << "Movie"
            << "-9223372036854775808.0";
        // Beyond the range of a double the value stops at the largest finite one; it does not
        // become infinity.
        QTest::newRow("1e400") << QByteArray("{\"stream_id\":5,\"rating\":1e400}") << qint64(5)
                               << "Movie"
                               << "1.7976931348623157e+308";
        QTest::newRow("-1E+400 with fraction")
            << QByteArray("{\"stream_id\":5,\"rating\":-1.5E+400}") << qint64(5) << "Movie"
            << "-1.7976931348623157e+308";
        // The exponent itself does not fit into 64 bits, so it cannot simply be read as an integer
        // to judge the size of the number.
        QTest::newRow("a huge exponent")
            << QByteArray("{\"stream_id\":5,\"rating\":1e99999999999999999999}") << qint64(5)
            << "Movie"
            << "1.7976931348623157e+308";
        // The 1 stands at decimal place 401, so the value is 10^-401 x 10^402 = 10. An exponent
        // above 308 alone does not put a number out of range; its digits count too.
        QTest::newRow("many digits, small value")
            << QByteArray("{\"stream_id\":5,\"rating\":0." + QByteArray(400, '0') +
                          "1e402,\"x\":1e400}")
            << qint64(5) << "Movie"
            << "10.0";
        // Too small for a double gives 0.0, not the largest value.
        QTest::newRow("tiny values stay tiny")
            << QByteArray("{\"stream_id\":5,\"rating\":1e-400,\"x\":1e400}") << qint64(5) << "Movie"
            << "0.0";
        // The key stream_id is present, so its unusable value counts as 0 and the id of 7 is not
        // tried. With null it would be.
        QTest::newRow("id beyond 64 bits")
            << QByteArray("{\"stream_id\":123456789012345678901234567890,\"id\":7}") << qint64(0)
            << ""
            << "";
        QTest::newRow("id 1e400") << QByteArray("{\"stream_id\":1e400}") << qint64(0) << ""
                                  << "";
        // The bad numbers sit in a nested list under a key that no record field takes, and they
        // must not cost the movie.
        QTest::newRow("in a list the reader skips")
            << QByteArray("{\"stream_id\":5,\"backdrop_path\":[1e400,[-1e999]],\"name\":\"B\"}")
            << qint64(5) << "B"
            << "";
        // Lone surrogates.
        QTest::newRow("lone high surrogate")
            << QByteArray("{\"stream_id\":5,\"name\":\"A\\ud800B\"}") << qint64(5) << "A\uFFFDB"
            << "";
        // A low half with no high half before it is replaced too, and capitals in the escape make
        // no difference.
        QTest::newRow("lone low surrogate, upper case")
            << QByteArray("{\"stream_id\":5,\"name\":\"\\uDC00\"}") << qint64(5) << "\uFFFD"
            << "";
        QTest::newRow("high surrogate at the end")
            << QByteArray("{\"stream_id\":5,\"name\":\"A\\ud83c\"}") << qint64(5) << "A\uFFFD"
            << "";
        // The escape after the high half is an ordinary letter, so only the half is replaced; the
        // A and the line break stay.
        QTest::newRow("high surrogate before another escape")
            << QByteArray("{\"stream_id\":5,\"name\":\"\\ud83c\\u0041\\n\"}") << qint64(5)
            << "\uFFFDA\n"
            << "";
        // The first half has no partner, but the second pairs with the low one after it. Replacing
        // two escapes at a time would destroy the good pair.
        QTest::newRow("two high, then low")
            << QByteArray("{\"stream_id\":5,\"name\":\"\\ud83c\\ud83c\\udfac\"}") << qint64(5)
            << QStringLiteral("\uFFFD🎬") << "";
        // The repaired key is no longer "name", so the movie gets the default name, while the
        // rating after it is still read.
        QTest::newRow("in a key") << QByteArray(
                                         "{\"stream_id\":5,\"na\\udfffme\":\"X\",\"rating\":\"7\"}")
                                  << qint64(5) << "Movie"
                                  << "7";
        // What only looks like the faults stays as it is.
        QTest::newRow("an escaped backslash before u")
            << QByteArray("{\"stream_id\":5,\"name\":\"C:\\\\ud800\\\\\",\"x\":\"\\udc00\"}")
            << qint64(5) << "C:\\ud800\\"
            << "";
        // Digits inside quotes are text, and the escaped quotes do not end it; only the number
        // under "x" may be changed.
        QTest::newRow("numbers inside text")
            << QByteArray("{\"stream_id\":5,\"name\":\"1e400 \\\"99999999999999999999\\\"\","
                          "\"x\":1e400}")
            << qint64(5) << "1e400 \"99999999999999999999\""
            << "";
        // The largest signed and unsigned integers stay exact. Going through a double would round
        // them, since a double holds only 53 bits precisely.
        QTest::newRow("largest integers")
            << QByteArray("{\"stream_id\":9223372036854775807,\"rating\":18446744073709551615,"
                          "\"name\":\"-9223372036854775808\",\"x\":1e400}")
            << std::numeric_limits<qint64>::max() << "-9223372036854775808"
            << "18446744073709551615";
    }
    void outOfRangeValues()
    {
        QFETCH(QByteArray, movie);
        QFETCH(qint64, id);
        // A good movie follows the odd one, which shows that reading goes on after it.
        const QByteArray answer = "[" + movie + ",{\"stream_id\":2,\"name\":\"dopo\"}]";
        QString error;
        const QList<VodMovie> movies = readMovies(answer, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(movies.size(), id ? 2 : 1);
        QCOMPARE(movies.last().name, QStringLiteral("dopo"));
        // The odd movie was dropped, so first() would be the good one and there is nothing more to
        // compare.
        if (!id)
            return;
        QCOMPARE(movies.first().id, id);
        QTEST(movies.first().name, "name");
        QTEST(movies.first().rating, "rating");
    }

    // A real provider's movie list (1,669 movies) with such values in it reads like the list
    // without them.
    void outOfRangeValuesInARealList()
    {
        // The expectation comes from the same reader on the untouched text, then gets by hand the
        // few changes that the injected values should cause.
        const QByteArray original = readFile(
            QStringLiteral(VORNI_FIXTURES_DIR "/xtream/real-panels-2018/tnt/get_vod_streams.json"));
        const JsonDocument clean = parseJsonAnswer(QStringLiteral("fixture"), original);
        QList<VodMovie> expected = XtreamClient::readList<VodMovie>(clean.root(), "movies");
        // Guards the test's ground: a shortened or replaced fixture would be noticed here and not
        // as a puzzling difference later.
        QCOMPARE(expected.size(), 1669);

        QByteArray injected = original;
        // The first movie's name begins with a lone surrogate; every "rating_5based" is out of
        // range; two movies join at the end, one with an id beyond 64 bits.
        injected.replace(injected.indexOf("\"name\":\"") + 8, 0, "\\udbff");
        // The old value moves under the key "was": "rating_5based":3 turns into
        // "rating_5based":1e400,"was":3. The text stays valid JSON.
        injected.replace("\"rating_5based\":", "\"rating_5based\":1e400,\"was\":");
        // Takes off the closing bracket so that more entries can be added; the fixture must
        // therefore end with the bracket itself, without a line break.
        injected.chop(1);
        // The first of the two has an unusable id and must not show up. The second has its id as
        // text, a lone surrogate at the end of its name and a rating out of range.
        injected += ",{\"stream_id\":123456789012345678901234567890,\"name\":\"perso\"}"
                    ",{\"stream_id\":\"777777\",\"name\":\"ultimo\\udfff\",\"rating\":-1e400}]";
        expected.first().name.prepend(QChar(0xFFFD));
        // Fields not set here keep the struct's defaults, which must equal what the reader gives
        // for missing keys.
        VodMovie last;
        last.id = 777777;
        last.name = QStringLiteral("ultimo\uFFFD");
        last.rating = QStringLiteral("-1.7976931348623157e+308");
        expected.append(last);

        QString error;
        const QList<VodMovie> movies = readMovies(injected, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Equality covers order, count and each field: 1670 movies, without the one named "perso".
        QCOMPARE(movies, expected);
    }

    // Faults that are not valid JSON stay faults.
    void invalidJsonStaysInvalid_data()
    {
        // Several rows put a value that would be tolerated next to a real fault, so that mending
        // the first cannot hide the second.
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("leading zeros") << QByteArray("[{\"stream_id\":0123456789012345678901}]");
        QTest::newRow("bare exponent") << QByteArray("[{\"rating\":1e}, 1e400]");
        QTest::newRow("bad escape") << QByteArray("[\"\\ud800\", \"\\x\"]");
        QTest::newRow("short unicode escape") << QByteArray("[\"\\ud80\"]");
        QTest::newRow("unterminated") << QByteArray("[1e400, \"abc");
    }
    void invalidJsonStaysInvalid()
    {
        QFETCH(QByteArray, answer);
        QString error;
        // The list is of no interest here; the error text is.
        readMovies(answer, error);
        // The message quotes the answer as it was received, not a partly repaired copy of it.
        QCOMPARE(error, "get_vod_streams invalid JSON: " + QString::fromUtf8(answer));
    }

    // Characters are code points: a pair of UTF-16 surrogates or a UTF-8 sequence of two to
    // four bytes is one, and a cut never falls inside one. Bound 4 here.
    void textBounds_data()
    {
        // The ellipsis counts towards the bound, so a text that is too long keeps three characters
        // and the sign.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shorter") << "abc"
                                 << "abc";
        QTest::newRow("exactly the bound") << "abcd"
                                           << "abcd";
        // Five characters against a bound of 4: "abc" and the ellipsis, 4 in all.
        QTest::newRow("one over") << "abcde"
                                  << "abc…";
        QTest::newRow("empty") << ""
                               << "";
        // Eight UTF-16 units but four characters, so nothing is cut; counting units would shorten
        // it.
        QTest::newRow("four pairs are four characters") << "😀😀😀😀"
                                                        << "😀😀😀😀";
        // The cut comes just before the pair, which is left out whole.
        QTest::newRow("cut before a pair") << "abc😀d"
                                           << "abc…";
        QTest::newRow("cut after a pair") << "a😀bcd"
                                          << "a😀b…";
        QTest::newRow("pairs only") << "😀😀😀😀😀😀"
                                    << "😀😀😀…";
        // Ten bytes in UTF-8, again four characters; counting bytes would cut it.
        QTest::newRow("two and three byte sequences kept") << "è€è€"
                                                           << "è€è€";
        QTest::newRow("two and three byte sequences cut") << "è€è€è"
                                                          << "è€è…";
        // Five code points: e, mark, e, mark, e. Three are kept, so the second e loses its accent.
        QTest::newRow("combining marks count on their own") << "e\u0301e\u0301e"
                                                            << "e\u0301e…";
    }
    void textBounds()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The bound exists for QString and for UTF-8 bytes, and both must give the same result for
        // the same text.
        QCOMPARE(jsonfields::bounded(text, 4), expected);
        // Named because the string_view only points at these bytes.
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(
            jsonfields::boundedFromUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), 4),
            expected);
    }

    // Every text field a provider fills is held to its bound before it reaches a record: names
    // and the other short texts to 1000 characters, addresses to 8192, descriptions and plots
    // to 65536, Base64 texts once decoded. A text within its bound stays as it came.
    void providerTextsAreBounded_data()
    {
        // The name picks the branch in the test that builds the JSON and reads the field back, so
        // a new row here needs a branch there.
        QTest::addColumn<QString>("field");
        QTest::addColumn<qsizetype>("bound");
        QTest::addColumn<bool>("base64");
        const qsizetype name = jsonfields::kMaxNameChars;
        const qsizetype address = jsonfields::kMaxAddressChars;
        const qsizetype description = jsonfields::kMaxDescriptionChars;
        for (const char *field :
             {"category id", "category name", "channel name", "channel category",
              "channel guide id", "channel catchup", "movie name", "movie container",
              "movie rating", "series name", "series year", "episode title", "episode duration",
              "name given as a list"})
            QTest::newRow(field) << QString::fromLatin1(field) << name << false;
        // Picture addresses have a larger bound than names, since a link cut short would no longer
        // work.
        for (const char *field : {"channel logo", "movie poster", "series cover"})
            QTest::newRow(field) << QString::fromLatin1(field) << address << false;
        QTest::newRow("movie description") << "movie description" << description << false;
        QTest::newRow("series plot in Base64") << "series plot" << description << true;
        // Guide titles are tried as plain text and as Base64, because the reader has to tell the
        // two apart.
        QTest::newRow("short guide title") << "guide title" << name << false;
        QTest::newRow("short guide title in Base64") << "guide title" << name << true;
        QTest::newRow("short guide description in Base64")
            << "guide description" << description << true;
    }
    void providerTextsAreBounded()
    {
        QFETCH(QString, field);
        QFETCH(qsizetype, bound);
        QFETCH(bool, base64);
        // Two bytes a character in UTF-8, and several times the bound.
        for (const qsizetype length : {bound, 3 * bound + 7}) {
            // For a bound of 1000 the lengths are 1000, which must pass whole, and 3007, which
            // must be cut.
            const QString huge = QString(length, u'è');
            QString sent = huge;
            // Base64 makes the text longer: 1000 letters are 2000 bytes and 2668 characters. A
            // bound applied before decoding would damage a text that is within it.
            if (base64)
                sent = QString::fromLatin1(huge.toUtf8().toBase64());
            // Carries its own quotes, so the patterns place %1 where a whole JSON value goes.
            const QString jsonText = u'"' + sent + u'"';
            const auto json = [&](const char *pattern) {
                return QString::fromLatin1(pattern).arg(jsonText).toUtf8();
            };
            QString value;
            // One parser for the round; parsing again makes the previous root invalid, so a branch
            // parses once and takes its value out as a QString.
            simdjson::dom::parser parser;
            const auto root = [&](const QByteArray &text) {
                return jsonfields::parse(parser, text);
            };
            // Calls the reader of a single record, so the id that a list would insist on may be
            // missing from these patterns.
            if (field == QLatin1String("category id"))
                value = read<XtreamCategory>(json(R"({"category_id":%1})")).id;
            else if (field == QLatin1String("category name"))
                value = read<XtreamCategory>(json(R"({"category_name":%1})")).name;
            else if (field == QLatin1String("channel name"))
                value = read<LiveChannel>(json(R"({"stream_id":1,"name":%1})")).name;
            else if (field == QLatin1String("channel category"))
                value = read<LiveChannel>(json(R"({"category_id":%1})")).categoryId;
            else if (field == QLatin1String("channel guide id"))
                value = read<LiveChannel>(json(R"({"tvg_id":%1})")).epgChannelId;
            else if (field == QLatin1String("channel catchup"))
                value = read<LiveChannel>(json(R"({"catchup":%1})")).catchup;
            else if (field == QLatin1String("channel logo"))
                value = read<LiveChannel>(json(R"({"stream_icon":%1})")).streamIcon;
            else if (field == QLatin1String("movie name"))
                value = read<VodMovie>(json(R"({"title":%1})")).name;
            else if (field == QLatin1String("movie container"))
                value = read<VodMovie>(json(R"({"container_extension":%1})")).containerExtension;
            else if (field == QLatin1String("movie rating"))
                value = read<VodMovie>(json(R"({"rating":%1})")).rating;
            else if (field == QLatin1String("movie poster"))
                value = read<VodMovie>(json(R"({"cover":%1})")).streamIcon;
            else if (field == QLatin1String("series name"))
                value = read<SeriesShow>(json(R"({"name":%1})")).name;
            else if (field == QLatin1String("series year"))
                value = read<SeriesShow>(json(R"({"releaseDate":%1})")).year;
            else if (field == QLatin1String("series cover"))
                value = read<SeriesShow>(json(R"({"cover":%1})")).cover;
            else if (field == QLatin1String("episode title") ||
                     field == QLatin1String("episode duration")) {
                simdjson::dom::object object;
                const QByteArray text = field == QLatin1String("episode title")
                                            ? json(R"({"id":1,"title":%1})")
                                            : json(R"({"id":1,"info":{"duration":%1}})");
                QVERIFY(root(text).get(object) == simdjson::SUCCESS);
                const SeriesEpisode episode = SeriesEpisode::fromJson(object, 1);
                value = field == QLatin1String("episode title") ? episode.title : episode.duration;
            } else if (field == QLatin1String("name given as a list")) {
                // A list's text form is its compact JSON: two characters more than the text.
                value = read<LiveChannel>(json(R"({"name":[%1]})")).name;
                // The quotes and brackets add four characters: 1000 become 1004, so even the
                // shorter text is cut to 1000. The result is no plain run of one letter, so only
                // its size is compared.
                QCOMPARE(value.size(), qMin(length + 4, bound));
                continue;
            } else if (field == QLatin1String("movie description")) {
                value = XtreamClient::readVodDescription(root(json(R"({"info":{"plot":%1}})")));
            } else if (field == QLatin1String("series plot")) {
                value = XtreamClient::readSeriesDetail(
                            root(json(R"({"info":{"plot":%1},"episodes":[]})")))
                            .plot;
            } else if (field.startsWith(QLatin1String("guide"))) {
                // The description row brings a short title along, so the programme has one; the
                // count after it makes first() valid.
                const QList<EpgProgramme> programmes = XtreamClient::readShortEpg(
                    root(json(field == QLatin1String("guide title")
                                  ? R"({"epg_listings":[{"title":%1}]})"
                                  : R"({"epg_listings":[{"title":"T","description":%1}]})")));
                QCOMPARE(programmes.size(), 1);
                value = field == QLatin1String("guide title") ? programmes.first().title
                                                              : programmes.first().description;
            } else {
                // Reached when a row names a field without a branch, which would otherwise compare
                // an empty text.
                QFAIL(qPrintable(field));
            }
            // For 3007 letters and a bound of 1000 this is 999 letters and the ellipsis.
            const QString expected = length <= bound ? huge : huge.left(bound - 1) + u'…';
            // Compared before the texts, so a wrong length is reported as two numbers and not as
            // two very long strings.
            QCOMPARE(value.size(), expected.size());
            QCOMPARE(value, expected);
        }
    }

    // The test material travels with the sources, so a clone anywhere finds it.
    void fixturesLiveInTheSourceTree()
    {
        // Canonical paths have links and ".." resolved, so the two can be compared as text. A
        // folder that does not exist gives an empty path, which is checked for next.
        const QString fixtures = QDir(QStringLiteral(VORNI_FIXTURES_DIR)).canonicalPath();
        const QString source = QDir(QStringLiteral(VORNI_SOURCE_DIR)).canonicalPath();
        // The slash keeps a neighbour out: "/src/app-old" begins with "/src/app" but not with
        // "/src/app/".
        QVERIFY2(!fixtures.isEmpty() && fixtures.startsWith(source + u'/'),
                 VORNI_FIXTURES_DIR " is not a folder of the source tree");
    }

    // Each real provider's lists keep exactly the entries with a positive id (or a non-empty
    // category id), in order. The expectation is computed with Qt's own JSON reader.
    void realPanels_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        const QDir root(QStringLiteral(VORNI_FIXTURES_DIR "/xtream/real-panels-2018"));
        // The folders on disk make the rows, so a new provider is tested as soon as its folder is
        // added. It needs all six files, because a missing one stops the program.
        for (const QString &panel : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // The kind tells the test which record type to read; the three category lists share
            // one.
            for (const auto &[name, kind] : {std::pair{"get_live_streams", "live"},
                                             {"get_vod_streams", "vod"},
                                             {"get_series", "series"},
                                             {"get_live_categories", "category"},
                                             {"get_vod_categories", "category"},
                                             {"get_series_categories", "category"}}) {
                const QString path = root.filePath(panel + u'/' + QLatin1String(name) + ".json");
                QTest::newRow(qPrintable(panel + u'/' + QLatin1String(name)))
                    << path << QString::fromLatin1(kind);
            }
        }
    }
    void realPanels()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        const QByteArray bytes = readFile(file);

        QStringList expected;
        // A parser independent of simdjson works out the expected ids, so a mistake in the reader
        // cannot repeat itself in the expectation.
        for (const QJsonValue &value : QJsonDocument::fromJson(bytes).array()) {
            const QJsonObject object = value.toObject();
            if (kind == QLatin1String("category")) {
                // A category id may be a text or a number, and a number is compared as its text.
                // Other types give an empty text, and the entry is not expected in the result.
                const QJsonValue id = object.value(QStringLiteral("category_id"));
                const QString text = id.isString()   ? id.toString()
                                     : id.isDouble() ? QString::number(id.toInteger())
                                                     : QString();
                if (!text.isEmpty())
                    expected << text;
                continue;
            }
            const QString key = kind == QLatin1String("series") ? QStringLiteral("series_id")
                                                                : QStringLiteral("stream_id");
            const QJsonValue id = object.value(key);
            // A text that is no number gives 0, as does a value of another type, and the check for
            // positive ids then leaves the entry out.
            const qint64 number =
                id.isString() ? id.toString().trimmed().toLongLong() : id.toInteger();
            if (number > 0)
                expected << QString::number(number);
        }

        // Has to outlive the loops, which read lists from its root.
        JsonDocument answer = parseJsonAnswer(QStringLiteral("fixture"), bytes);
        QStringList actual;
        if (kind == QLatin1String("live"))
            for (const auto &r : XtreamClient::readList<LiveChannel>(answer.root(), "streams"))
                actual << QString::number(r.id);
        else if (kind == QLatin1String("vod"))
            for (const auto &r : XtreamClient::readList<VodMovie>(answer.root(), "movies"))
                actual << QString::number(r.id);
        else if (kind == QLatin1String("series"))
            for (const auto &r : XtreamClient::readList<SeriesShow>(answer.root(), "series"))
                actual << QString::number(r.id);
        else
            for (const auto &r :
                 XtreamClient::readList<XtreamCategory>(answer.root(), "categories"))
                actual << r.id;
        // Ids are collected as texts for every kind, so one comparison covers number, order and
        // content.
        QCOMPARE(actual, expected);
    }

    void realPanelAccounts()
    {
        const QDir root(QStringLiteral(VORNI_FIXTURES_DIR "/xtream/real-panels-2018"));
        for (const QString &panel : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QByteArray bytes = readFile(root.filePath(panel + QStringLiteral("/auth.json")));
            const QJsonValue expiry = QJsonDocument::fromJson(bytes)
                                          .object()
                                          .value(QStringLiteral("user_info"))
                                          .toObject()
                                          .value(QStringLiteral("exp_date"));
            const XtreamAccountInfo info = readAccount(bytes);
            // An account without an end date sends null, and nothing else may lead to an absent
            // expiry here.
            QCOMPARE(info.expiresAt.has_value(), !expiry.isNull());
            if (info.expiresAt)
                QCOMPARE(info.expiresAt->toSecsSinceEpoch(), expiry.toString().toLongLong());

            // Connection counts come as texts.
            const QJsonObject answer = QJsonDocument::fromJson(bytes).object();
            const QJsonObject user = answer.value(QStringLiteral("user_info")).toObject();
            // The count is read as text only; were it a number, toString() would be empty and the
            // expected value 0.
            QCOMPARE(info.activeConnections.value_or(-1),
                     user.value(QStringLiteral("active_cons")).toString().toLongLong());
            QCOMPARE(info.maxConnections.value_or(-1),
                     user.value(QStringLiteral("max_connections")).toString().toLongLong());

            // The zone each panel names, and the same offset from its clock alone.
            QJsonObject server = answer.value(QStringLiteral("server_info")).toObject();
            const QByteArray named = server.value(QStringLiteral("timezone")).toString().toUtf8();
            QVERIFY(info.timeZone.has_value());
            QCOMPARE(info.timeZone->ianaId, named);
            // With the name gone, the reader has only the clock to go by.
            server.remove(QStringLiteral("timezone"));
            // Qt's JSON objects are values: changing server does not change answer, so the
            // shortened object has to be inserted into a copy.
            QJsonObject withoutName = answer;
            withoutName.insert(QStringLiteral("server_info"), server);
            const XtreamAccountInfo byClock =
                readAccount(QJsonDocument(withoutName).toJson(QJsonDocument::Compact));
            QVERIFY2(byClock.timeZone.has_value(), qPrintable(panel));
            // The moment at which the provider read its clock, needed to ask the named zone for
            // its offset.
            const qint64 now = server.value(QStringLiteral("timestamp_now")).toInteger();
            // A named zone's offset depends on the date, 3600 s in winter and 7200 s in summer for
            // Rome, so it is taken at the answer's own time and not at today's.
            QCOMPARE(byClock.timeZone->utcOffsetSeconds,
                     QTimeZone(named).offsetFromUtc(QDateTime::fromSecsSinceEpoch(now, Qt::UTC)));
        }
    }
};

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
