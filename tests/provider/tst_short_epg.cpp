/*
 * Checks how short programme guide answers are read, from the smallest piece upwards: a date text,
 * a JSON date value, a text that may be base64, one entry, a list of entries, and finally a
 * request to a FakeProvider. Dates are compared as text made by describe(), which shows both the
 * instant and whether it is held as local time or UTC. A date that cannot be read is simply
 * absent, whereas a time stamp outside the range throws and ends up as the error of the whole
 * request. Expected local times are built in the zone of the machine, so the rows do not depend on
 * where they run.
 */
#include <QNetworkProxy>
#include <QTest>

#include <stdexcept>

#include "fake_provider.h"
#include "provider_test_support.h"
#include "xtream_client.h"

using providertest::Json;

namespace {

// 2024-05-01 20:00 UTC.
constexpr qint64 kEvening = 1714593600;

QDateTime utc(int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute), Qt::UTC);
}

// The same wall clock is a different instant in another zone. Expected values for dates without a
// zone must come from here and not from utc(), or the tests would pass only on machines set to
// UTC.
QDateTime local(int hour, int minute = 0, int second = 0, int msec = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute, second, msec), Qt::LocalTime);
}

// The instant and whether it is held as local time or UTC.
QString describe(const std::optional<QDateTime> &time)
{
    if (!time)
        return QStringLiteral("none");
    // Two QDateTime values are equal when their instants are, so a plain comparison would miss a
    // wrong time spec. Here kEvening held as local time reads "2024-05-01T20:00:00.000Z local" in
    // any zone.
    return QStringLiteral("%1 %2").arg(time->toUTC().toString(Qt::ISODateWithMs),
                                       time->timeSpec() == Qt::UTC ? QStringLiteral("utc")
                                                                   : QStringLiteral("local"));
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot it
// is named after.
class ShortEpgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void xtreamDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // Time stamps count from the epoch in UTC, but the parser hands them back as local time,
        // so the expected text ends in "local".
        const QString evening = describe(QDateTime::fromSecsSinceEpoch(kEvening, Qt::LocalTime));
        QTest::newRow("empty") << ""
                               << "none";
        QTest::newRow("seconds") << QString::number(kEvening) << evening;
        QTest::newRow("seconds with blanks and sign")
            << QStringLiteral(" +%1 ").arg(kEvening) << evening;
        // 1714593600000 is above the threshold of 20000000000, so it is read as milliseconds and
        // gives the same instant as the row with seconds.
        QTest::newRow("milliseconds, thirteen digits")
            << QString::number(kEvening * 1000) << evening;
        // The two threshold rows differ by 1 in the text but by centuries in the result:
        // 20000000000 seconds lies in the year 2603, 20000000001 milliseconds in August 1970.
        QTest::newRow("the threshold itself is seconds")
            << "20000000000" << describe(QDateTime::fromSecsSinceEpoch(20000000000, Qt::LocalTime));
        QTest::newRow("just above the threshold is milliseconds")
            << "20000000001"
            << describe(QDateTime::fromMSecsSinceEpoch(20000000001, Qt::LocalTime));
        QTest::newRow("hexadecimal seconds")
            << "0x10" << describe(QDateTime::fromSecsSinceEpoch(16));
        QTest::newRow("wall clock without zone is local")
            << "2024-05-01 20:00:00" << describe(local(20));
        // The digits after the point are a fraction of a second: .25 is 250 ms, not 25.
        QTest::newRow("T separator, fraction")
            << "2024-05-01T20:00:00.25" << describe(local(20, 0, 0, 250));
        QTest::newRow("date only is local midnight") << "2024-05-01" << describe(local(0));
        QTest::newRow("compact date and time") << "20240501 2000" << describe(local(20));
        QTest::newRow("Z is UTC") << "2024-05-01T18:00:00Z" << describe(utc(18));
        // A zone moves the time to UTC and the offset itself is not kept: 18:00 at +02:00 is 16:00
        // UTC. In the next row 18:00 at -01:30 becomes 19:30.
        QTest::newRow("offset with colon is UTC") << "2024-05-01T18:00+02:00" << describe(utc(16));
        QTest::newRow("offset without colon")
            << "2024-05-01 18:00:00 -0130" << describe(utc(19, 30));
        // Month 13 of 2024 is read as January 2025 instead of being rejected.
        QTest::newRow("overflowing month carries into the year")
            << "2024-13-01 00:00:00"
            << describe(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::LocalTime));
        QTest::newRow("a word") << "news"
                                << "none";
        QTest::newRow("a fraction of seconds is no time stamp") << "1714593600.5"
                                                                << "none";
        // Blanks are accepted around a number, as in the row with the sign, but not in front of a
        // date.
        QTest::newRow("leading blank before a date") << " 2024-05-01"
                                                     << "none";
        // This value is still accepted; one millisecond more throws, as the first row of
        // xtreamDateOutOfRange_data shows.
        QTest::newRow("largest time stamp")
            << "8640000000000000"
            << describe(QDateTime::fromMSecsSinceEpoch(8640000000000000, Qt::LocalTime));
    }

    void xtreamDate()
    {
        QFETCH(QString, text);
        QTEST(describe(EpgProgramme::parseXtreamDate(QStringView(text))), "expected");
    }

    void xtreamDateOutOfRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("milliseconds beyond the range") << "8640000000000001";
        QTest::newRow("seventeen digits") << "99999999999999999";
        // Far below the threshold, so it counts as seconds. Times 1000 it is -9000000000000000000,
        // which still fits in a signed 64-bit integer, so a check for overflow alone would not
        // catch it.
        QTest::newRow("seconds far in the past") << "-9000000000000000";
    }

    void xtreamDateOutOfRange()
    {
        QFETCH(QString, text);
        // A number outside the range is an exception, unlike a word such as "news", which gives no
        // date. Code calling the parser has to expect both outcomes.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                                 EpgProgramme::parseXtreamDate(QStringView(text)));
    }

    void jsonDateValues()
    {
        // Uses the overload that takes a JSON element. A number and its text must agree, and true
        // must not pass for the number 1.
        const Json json(R"([1714593600, "1714593600", null, true])");
        simdjson::dom::array values = json.root.get_array().value();
        QList<QString> seen;
        for (simdjson::dom::element value : values)
            seen << describe(EpgProgramme::parseXtreamDate(value));
        const QString evening = describe(QDateTime::fromSecsSinceEpoch(kEvening, Qt::LocalTime));
        QCOMPARE(seen, (QList<QString>{evening, evening, "none", "none"}));
    }

    // Text is decoded only when it is complete base64, padding included, and the bytes are valid
    // UTF-8. When either condition fails, the text comes back as it was, except that blanks alone
    // give an empty text.
    void maybeBase64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("base64") << "TmV3cw=="
                                << "News";
        QTest::newRow("base64 of UTF-8") << "UGVyY2jDqSBubw=="
                                         << "Perché no";
        QTest::newRow("URL-safe alphabet") << "Pz4_"
                                           << "?>?";
        // Four letters of the alphabet are formally valid base64: "Film" gives the bytes 0x16,
        // 0x29 and 0x66, all of them valid UTF-8. The row pins this behaviour, so test titles
        // elsewhere contain a blank to stay untouched.
        QTest::newRow("a plain title that is valid base64 is decoded")
            << "Film" << QStringLiteral("\u0016)f");
        QTest::newRow("blanks make it plain text") << "Il film"
                                                   << "Il film";
        // The text is not trimmed before the check, so one leading blank is enough to keep it from
        // being decoded.
        QTest::newRow("blank around base64 is kept as text") << " TmV3cw=="
                                                             << " TmV3cw==";
        QTest::newRow("blanks only") << "   "
                                     << "";
        // With its padding, "Tg==" would decode to "N"; without it the text is left alone.
        QTest::newRow("missing padding") << "Tg"
                                         << "Tg";
        QTest::newRow("wrong padding") << "TmV3cw="
                                       << "TmV3cw=";
        QTest::newRow("padding in the middle") << "TmV3cw==TmV3cw=="
                                               << "TmV3cw==TmV3cw==";
        QTest::newRow("bytes that are not UTF-8") << "/w=="
                                                  << "/w==";
        // "2024" decodes to the bytes DB 4D B8. DB opens a two-byte UTF-8 sequence that 4D cannot
        // continue, so the year stays readable.
        QTest::newRow("digits that decode to no UTF-8") << "2024"
                                                        << "2024";
    }

    void maybeBase64()
    {
        QFETCH(QString, text);
        QTEST(EpgProgramme::decodeMaybeBase64(text), "expected");
    }

    void programmeFromJson_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");

        QTest::newRow("base64 title, local texts")
            << QByteArray(
                   R"({"title":"TmV3cw==","start":"2024-05-01 20:00:00","end":"2024-05-01 21:00:00"})")
            << "News" << describe(local(20)) << describe(local(21));
        QTest::newRow("time stamps as numbers and texts")
            << QByteArray(
                   R"({"title":"x y","start_timestamp":1714593600,"stop_timestamp":"1714597200"})")
            << "x y" << describe(QDateTime::fromSecsSinceEpoch(kEvening, Qt::LocalTime))
            << describe(QDateTime::fromSecsSinceEpoch(kEvening + 3600, Qt::LocalTime));
        // The two values name different instants, so the row shows which one was used.
        QTest::newRow("a wall-clock start wins over its time stamp")
            << QByteArray(
                   R"({"title":"x y","start":"2024-05-01 20:00:00","start_timestamp":"1714500000"})")
            << "x y" << describe(local(20)) << "none";
        // Null counts as missing and the search goes on to the next key, here from end to stop.
        QTest::newRow("null end falls back to stop")
            << QByteArray(R"({"title":"x y","end":null,"stop":"2024-05-01 21:00:00"})") << "x y"
            << "none" << describe(local(21));
        QTest::newRow("end_timestamp last")
            << QByteArray(R"({"title":"x y","end_timestamp":"1714597200"})") << "x y"
            << "none" << describe(QDateTime::fromSecsSinceEpoch(kEvening + 3600, Qt::LocalTime));
        QTest::newRow("title_raw when title is null")
            << QByteArray(R"({"title":null,"title_raw":"Raw title"})") << "Raw title"
            << "none"
            << "none";
        // An unreadable start leaves the field empty but keeps the entry and its title.
        QTest::newRow("a start that is no date")
            << QByteArray(R"({"title":"x y","start":"presto"})") << "x y"
            << "none"
            << "none";
        QTest::newRow("UTC start")
            << QByteArray(R"({"title":"x y","start":"2024-05-01T18:00:00Z"})") << "x y"
            << describe(utc(18)) << "none";
    }

    void programmeFromJson()
    {
        QFETCH(QByteArray, entry);
        const Json json(entry);
        const EpgProgramme programme = EpgProgramme::fromJson(json.object());
        QTEST(programme.title, "title");
        QTEST(describe(programme.start), "start");
        QTEST(describe(programme.end), "end");
    }

    void listShapes_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("epg_listings")
            << QByteArray(R"({"epg_listings":[{"title":"a b"},{"title":"c d"}]})")
            << QStringList{"a b", "c d"};
        QTest::newRow("epg") << QByteArray(R"({"epg":[{"title":"a b"}]})") << QStringList{"a b"};
        QTest::newRow("programmes")
            << QByteArray(R"({"programmes":[{"title":"a b"}]})") << QStringList{"a b"};
        // The first key that is not null decides which list is read. Null moves on to the next
        // key, but the empty object in the row below ends the search although "epg" holds a usable
        // list.
        QTest::newRow("a null key is passed over")
            << QByteArray(R"({"epg_listings":null,"epg_list":[{"title":"a b"}]})")
            << QStringList{"a b"};
        QTest::newRow("a present key that is no list gives nothing")
            << QByteArray(R"({"epg_listings":{},"epg":[{"title":"a b"}]})") << QStringList{};
        QTest::newRow("answer a list") << QByteArray(R"([{"title":"a b"}])") << QStringList{};
        QTest::newRow("no known key")
            << QByteArray(R"({"listings":[{"title":"a b"}]})") << QStringList{};
        // The title is judged after decoding, which turns blanks alone into an empty text, so "
        // " is dropped just like "". A description does not make up for a missing title.
        QTest::newRow("entries without title or not objects are skipped")
            << QByteArray(
                   R"({"epg_listings":[{"title":"   "},3,{"title":"a b"},{"description":"x"},{"title":""}]})")
            << QStringList{"a b"};
    }

    void listShapes()
    {
        QFETCH(QByteArray, answer);
        const Json json(answer);
        QStringList titles;
        for (const EpgProgramme &p : XtreamClient::readShortEpg(json.root))
            titles << p.title;
        QTEST(titles, "titles");
    }

    void request()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        // The directory must be a string literal set at build time, because it is joined to the
        // path by the preprocessor and compiler.
        QFile mock(QStringLiteral(VORNI_FIXTURES_DIR "/xtream/library-mocks/short-epg.json"));
        QVERIFY(mock.open(QIODevice::ReadOnly));
        provider.setAction(QStringLiteral("get_short_epg"), FakeProvider::json(mock.readAll()));
        XtreamProfile profile;
        profile.serverUrl = provider.baseUrl();
        profile.username = QStringLiteral("u");
        profile.password = QStringLiteral("p");
        XtreamClient client(profile);
        LiveChannel channel;
        channel.id = 1234;

        const auto result = providertest::run(client.shortEpg(channel, 16));
        QVERIFY2(result.value, qPrintable(result.error.value_or(QString())));
        // The 16 asked for is a limit sent to the provider; the mock file answers with 4 entries
        // whatever the limit.
        QCOMPARE(result.value->size(), 4);
        const EpgProgramme &first = result.value->first();
        QCOMPARE(first.title, QStringLiteral("fake programme"));
        QCOMPARE(first.description, QStringLiteral("fake description"));
        // The start is a wall-clock time and moves with the zone of the machine, while the end
        // below is a fixed instant, 14:33:13 UTC. The length of this programme therefore varies by
        // machine and is no use for a check.
        QCOMPARE(describe(first.start),
                 describe(QDateTime(QDate(2025, 3, 3), QTime(13, 57, 2), Qt::LocalTime)));
        QCOMPARE(describe(first.end),
                 describe(QDateTime::fromSecsSinceEpoch(1741012393, Qt::LocalTime)));

        const RecordedRequest request = provider.requests().first();
        QCOMPARE(request.query, (QList<QPair<QString, QString>>{{"username", "u"},
                                                                {"password", "p"},
                                                                {"action", "get_short_epg"},
                                                                {"stream_id", "1234"},
                                                                {"limit", "16"}}));
    }

    void timeStampOutOfRangeFailsTheRequest()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        // The first entry is fine and has its time stamp as text under "start". The second is out
        // of range, and that one value costs the whole list: no partial result is expected.
        provider.setAction(
            QStringLiteral("get_short_epg"),
            FakeProvider::json(R"({"epg_listings":[{"title":"a b","start":"1714593600"},
                                                   {"title":"c d","start_timestamp":"99999999999999999"}]})"));
        XtreamProfile profile;
        profile.serverUrl = provider.baseUrl();
        XtreamClient client(profile);
        const auto result = providertest::run(client.shortEpg(LiveChannel{}, 12));
        // The std::out_of_range of the parser reaches the caller as an ordinary error, with the
        // action in front and the offending text at the end.
        QCOMPARE(result.error,
                 QStringLiteral("get_short_epg date out of range: 99999999999999999"));
    }
};

// Runs the tests with a QCoreApplication and no GUI, which is enough for the network requests
// above.
QTEST_GUILESS_MAIN(ShortEpgTest)
#include "tst_short_epg.moc"
