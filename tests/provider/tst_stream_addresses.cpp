/*
 * Checks, without any network, the addresses built for live channels, films, episodes and catch-up
 * replays, and the rule that decides whether a past programme can be replayed. Small helpers build
 * one profile, channels with id 42 and clients with a fixed clock; table-driven tests then compare
 * the results with literal values. Many times are local, so the process must run in a zone two
 * hours ahead of UTC in May 2024, which is verified before anything else. A catch-up address joins
 * three things that are also tested on their own: encoded credentials, the replay rule and the
 * start time as text.
 */
#include <QTest>
#include <QTimeZone>

#include "test_records.h"
#include "xtream_client.h"

namespace {

// Days are in May 2024, in the process's own zone: local(1, 20, 0) is 18:00 UTC when that zone is
// Rome's.
QDateTime local(int day, int hour, int minute, int second = 0, int msec = 0)
{
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute, second, msec), Qt::LocalTime);
}

XtreamProfile profile(const QString &container)
{
    XtreamProfile p;
    p.serverUrl = QStringLiteral(" 192.0.2.10:8080/ ");
    // The blank here and the slash and at sign below must be escaped: a raw slash would split the
    // password into two path segments.
    p.username = QStringLiteral("mario rossi");
    p.password = QStringLiteral("a/b@c");
    p.liveContainer = container;
    return p;
}

LiveChannel channel(const QString &catchup, qint64 archiveDays)
{
    // The id 42 is the one the expected addresses end in.
    return testrecords::withArchive(testrecords::channel(42), archiveDays, catchup);
}

EpgProgramme programme(const QDateTime &start, const QDateTime &end)
{
    return testrecords::programme(QStringLiteral("Telegiornale"), start, end);
}

// A client whose present is `now`.
std::unique_ptr<XtreamClient> clientAt(const QDateTime &now, const QString &container = "m3u8")
{
    XtreamClientEnvironment environment;
    // The lambda holds its own copy of the time, so the client can outlive the argument.
    environment.clock = [now] { return now; };
    return std::make_unique<XtreamClient>(profile(container), environment);
}

} // namespace

class StreamAddressesTest : public QObject {
    Q_OBJECT

private slots:
    // When initTestCase fails, QTest runs none of the test functions, so a wrong zone shows as one
    // failure here and not as many puzzling ones below.
    void initTestCase()
    {
        // Local times in these cases are Rome's: summer time in May.
        QCOMPARE(local(1, 20, 0).offsetFromUtc(), 7200);
    }

    void playbackAddresses_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");

        const QString base = QStringLiteral("http://192.0.2.10:8080/");
        // The encoded user name and password, each one path segment: the blank becomes %20, the
        // slash %2F and the at sign %40.
        const QString credentials = QStringLiteral("/mario%20rossi/a%2Fb%40c/");
        QTest::newRow("live ts") << "ts"
                                 << "live"
                                 << "" << base + "live" + credentials + "42.ts";
        QTest::newRow("live m3u8") << "m3u8"
                                   << "live"
                                   << "" << base + "live" + credentials + "42.m3u8";
        QTest::newRow("live upper-case TS is not ts")
            << "TS"
            << "live"
            << "" << base + "live" + credentials + "42.m3u8";
        // Films and episodes use their own extension and fall back to mp4 when it is empty; the
        // profile's live container, ts in these rows, has no say.
        QTest::newRow("movie without extension") << "ts"
                                                 << "movie"
                                                 << "" << base + "movie" + credentials + "42.mp4";
        QTest::newRow("movie mkv") << "ts"
                                   << "movie"
                                   << "mkv" << base + "movie" + credentials + "42.mkv";
        QTest::newRow("episode avi") << "ts"
                                     << "series"
                                     << "avi" << base + "series" + credentials + "42.avi";
        QTest::newRow("episode without extension")
            << "ts"
            << "series"
            << "" << base + "series" + credentials + "42.mp4";
    }

    void playbackAddresses()
    {
        QFETCH(QString, container);
        QFETCH(QString, kind);
        QFETCH(QString, extension);
        const XtreamClient client(profile(container));
        QString address;
        if (kind == QLatin1String("live")) {
            address = client.liveUrl(channel(QString(), 0));
        } else if (kind == QLatin1String("movie")) {
            VodMovie movie;
            movie.id = 42;
            movie.containerExtension = extension;
            address = client.vodUrl(movie);
        } else {
            // Whatever is neither live nor movie lands here; the rows write it as series.
            SeriesEpisode episode;
            episode.id = 42;
            episode.containerExtension = extension;
            address = client.episodeUrl(episode);
        }
        // QTEST compares with the named column of the current row, so that column needs no QFETCH.
        QTEST(address, "expected");
    }

    void credentialEncoding_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("segment");
        // These marks are the ones JavaScript's encodeURIComponent leaves alone too.
        QTest::newRow("kept as they are") << "Az09-_.!~*'()"
                                          << "Az09-_.!~*'()";
        QTest::newRow("reserved characters") << "a:b?c#d&e=f+g"
                                             << "a%3Ab%3Fc%23d%26e%3Df%2Bg";
        // The percent sign has to be escaped itself, or it would be read together with the two
        // characters after it as an escape.
        QTest::newRow("percent and blank") << "100% ok"
                                           << "100%25%20ok";
        // In UTF-8 é is the two bytes C3 A9, and each byte is escaped on its own.
        QTest::newRow("UTF-8 bytes") << "perché"
                                     << "perch%C3%A9";
    }

    void credentialEncoding()
    {
        QFETCH(QString, password);
        XtreamProfile p = profile(QStringLiteral("ts"));
        p.password = password;
        const QString address = XtreamClient(p).liveUrl(channel(QString(), 0));
        // Cut at the slashes, the address gives http:, an empty piece, the host, live, the user
        // name and then the password, which is piece 5 counting from 0.
        QTEST(address.section(u'/', 5, 5), "segment");
        // A raw slash in the password would push part of it in here.
        QCOMPARE(address.section(u'/', 6), QStringLiteral("42.ts"));
    }

    void hasCatchup_data()
    {
        // Either sign is enough: a catch-up mode, be it xtream or another, or more than zero
        // archive days. A negative count is treated like zero.
        QTest::addColumn<QString>("catchup");
        QTest::addColumn<qint64>("archiveDays");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing") << "" << qint64(0) << false;
        QTest::newRow("provider archive") << "xtream" << qint64(0) << true;
        QTest::newRow("another mode") << "shift" << qint64(0) << true;
        QTest::newRow("only archive days") << "" << qint64(3) << true;
        QTest::newRow("negative days") << "" << qint64(-2) << false;
    }

    void hasCatchup()
    {
        QFETCH(QString, catchup);
        QFETCH(qint64, archiveDays);
        QTEST(channel(catchup, archiveDays).hasCatchup(), "expected");
    }

    void replayRule_data()
    {
        // Several conditions have to hold together: both times known, the end after the start and
        // not after now, catch-up on the channel, and a start less than the archive's length ago,
        // 7 days when the channel gives no count. The false rows each break one of them.
        QTest::addColumn<QString>("catchup");
        QTest::addColumn<qint64>("archiveDays");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("expected");

        const QDateTime s = local(1, 20, 0);
        const QDateTime e = local(1, 21, 30);
        QTest::newRow("finished, in the archive")
            << "xtream" << qint64(0) << s << e << local(1, 22, 0) << true;
        QTest::newRow("still on air")
            << "xtream" << qint64(0) << s << e << local(1, 21, 0) << false;
        // The end may equal now, while the limit on the start is strict: exactly 7 days ago is
        // already out, one second less is in.
        QTest::newRow("ends exactly now") << "xtream" << qint64(0) << s << e << e << true;
        QTest::newRow("no catch-up") << "" << qint64(0) << s << e << local(1, 22, 0) << false;
        QTest::newRow("end equals start")
            << "xtream" << qint64(0) << s << s << local(1, 22, 0) << false;
        QTest::newRow("end before start")
            << "xtream" << qint64(0) << e << s << local(1, 22, 0) << false;
        QTest::newRow("no start") << "xtream" << qint64(0) << QDateTime() << e << local(1, 22, 0)
                                  << false;
        QTest::newRow("no end") << "xtream" << qint64(0) << s << QDateTime() << local(1, 22, 0)
                                << false;
        QTest::newRow("8 days ago, default 7 days")
            << "xtream" << qint64(0) << s << e << s.addDays(8) << false;
        // The channel's own count replaces the default, so 8 days is too old for 7 and fine for
        // 10.
        QTest::newRow("8 days ago, 10 days kept")
            << "xtream" << qint64(10) << s << e << s.addDays(8) << true;
        QTest::newRow("started exactly 7 days ago")
            << "xtream" << qint64(0) << s << e << s.addDays(7) << false;
        QTest::newRow("started a second less than 7 days ago")
            << "xtream" << qint64(0) << s << e << s.addDays(7).addSecs(-1) << true;
        QTest::newRow("archive days alone count")
            << "" << qint64(2) << s << e << s.addDays(1) << true;
        // The clocks go forward once in between, so from 25 March 12:00 to 1 April 12:30 only
        // 167.5 hours pass, less than 7 times 24, which is 168. Counted in calendar days the
        // programme would be too old.
        QTest::newRow("days of 24 hours across the clock change")
            << "xtream" << qint64(0) << QDateTime(QDate(2024, 3, 25), QTime(12, 0), Qt::LocalTime)
            << QDateTime(QDate(2024, 3, 25), QTime(13, 0), Qt::LocalTime)
            << QDateTime(QDate(2024, 4, 1), QTime(12, 30), Qt::LocalTime) << true;
        // 19:00 UTC is 21:00 local, so compared as instants the programme ends exactly now.
        QTest::newRow("UTC programme, local present")
            << "xtream" << qint64(0) << QDateTime(QDate(2024, 5, 1), QTime(18, 0), Qt::UTC)
            << QDateTime(QDate(2024, 5, 1), QTime(19, 0), Qt::UTC) << local(1, 21, 0) << true;
    }

    void replayRule()
    {
        QFETCH(QString, catchup);
        QFETCH(qint64, archiveDays);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QDateTime, now);
        // Its times are optional; an invalid QDateTime in the table stands for an absent one.
        EpgProgramme p;
        if (start.isValid())
            p.start = start;
        if (end.isValid())
            p.end = end;
        const LiveChannel c = channel(catchup, archiveDays);
        QTEST(XtreamClient::canReplayProgramme(&c, p, now), "expected");
        // Without a channel the answer is no, even for times that would pass.
        QVERIFY(!XtreamClient::canReplayProgramme(nullptr, p, now));
    }

    void catchupAddress_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        // What follows the credentials: the length in minutes, the start with its colon escaped as
        // %3A, and the stream id with its ending.
        QTest::addColumn<QString>("tail");

        QTest::newRow("90 minutes")
            << local(1, 20, 0) << local(1, 21, 30) << "90/2024-05-01%3A20-00/42.ts";
        // Minutes are rounded up: 59.9 seconds give 1, 3600 seconds give 60 and 3601 give 61.
        QTest::newRow("59.9 seconds is 1 minute")
            << local(1, 20, 5) << local(1, 20, 5, 59, 900) << "1/2024-05-01%3A20-05/42.ts";
        QTest::newRow("exactly 60 minutes")
            << local(1, 20, 0) << local(1, 21, 0) << "60/2024-05-01%3A20-00/42.ts";
        QTest::newRow("60 minutes and a second")
            << local(1, 20, 0) << local(1, 21, 0, 1) << "61/2024-05-01%3A20-00/42.ts";
        // With no zone passed nothing is converted: the start is written as 18-00, though the same
        // instant is 20:00 local.
        QTest::newRow("a UTC start keeps its UTC fields")
            << QDateTime(QDate(2024, 5, 1), QTime(18, 0), Qt::UTC)
            << QDateTime(QDate(2024, 5, 1), QTime(19, 0), Qt::UTC) << "60/2024-05-01%3A18-00/42.ts";
    }

    void catchupAddress()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, tail);
        // At 22:00 the programmes of the table are over, the last of them at 21:30, so the replay
        // rule lets them through.
        const auto client = clientAt(local(1, 22, 0), QStringLiteral("ts"));
        const auto address =
            client->catchupUrl(channel(QStringLiteral("xtream"), 0), programme(start, end));
        QVERIFY(address);
        QCOMPARE(*address,
                 QStringLiteral("http://192.0.2.10:8080/timeshift/mario%20rossi/a%2Fb%40c/") +
                     tail);
    }

    void noCatchupAddress()
    {
        const auto client = clientAt(local(1, 21, 0));
        const EpgProgramme onAir = programme(local(1, 20, 0), local(1, 21, 30));
        QVERIFY(!client->catchupUrl(channel(QStringLiteral("xtream"), 0), onAir));
        // An hour later the programme is over and only the channel decides: with neither a mode
        // nor archive days there is no address, and a single archive day is enough.
        const auto later = clientAt(local(1, 22, 0));
        QVERIFY(!later->catchupUrl(channel(QString(), 0), onAir));
        QVERIFY(later->catchupUrl(channel(QString(), 1), onAir));
    }

    void catchupStartText_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("local") << local(1, 20, 5) << "2024-05-01:20-05";
        QTest::newRow("local after midnight") << local(2, 0, 9) << "2024-05-02:00-09";
        // In Rome this instant is already 00:59 on 1 January 2025, so a conversion to local time
        // would change even the year.
        QTest::newRow("UTC fields, not local ones")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC) << "2024-12-31:23-59";
        // The year is not padded to four digits, while month, day, hour and minute are padded to
        // two.
        QTest::newRow("short year")
            << QDateTime(QDate(999, 1, 2), QTime(3, 4), Qt::UTC) << "999-01-02:03-04";
    }

    void catchupStartText()
    {
        QFETCH(QDateTime, time);
        QTEST(XtreamClient::formatXtreamCatchupStart(time), "text");
        // Without a zone of the panel's, nothing changes.
        QTEST(XtreamClient::formatXtreamCatchupStart(time, QTimeZone()), "text");
    }

    // The same instant as the panel's clocks show it, whatever zone the time was made in.
    void catchupStartInThePanelsZone_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QString>("text");
        const QDateTime utc(QDate(2024, 5, 1), QTime(18, 0), Qt::UTC);
        QTest::newRow("local time, panel in UTC")
            << local(1, 20, 0) << QTimeZone("UTC") << "2024-05-01:18-00";
        QTest::newRow("UTC time, panel in Rome")
            << utc << QTimeZone("Europe/Rome") << "2024-05-01:20-00";
        QTest::newRow("local time, panel in Rome")
            << local(1, 20, 0) << QTimeZone("Europe/Rome") << "2024-05-01:20-00";
        // 02:30 less four hours is 22:30 of the day before, so the date has to move with the time.
        QTest::newRow("panel four hours behind, the day before")
            << QDateTime(QDate(2024, 5, 1), QTime(2, 30), Qt::UTC) << QTimeZone(-4 * 3600)
            << "2024-04-30:22-30";
        // Five hours and 2700 seconds make an offset of +5:45, so 18:00 becomes 23:45.
        QTest::newRow("a quarter-hour offset")
            << utc << QTimeZone(5 * 3600 + 2700) << "2024-05-01:23-45";
        // In January New York is five hours behind UTC: the offset is the one in force on the
        // programme's date.
        QTest::newRow("the panel's winter time")
            << QDateTime(QDate(2024, 1, 10), QTime(19, 0), Qt::UTC) << QTimeZone("America/New_York")
            << "2024-01-10:14-00";
    }
    void catchupStartInThePanelsZone()
    {
        QFETCH(QDateTime, time);
        QFETCH(QTimeZone, zone);
        // A zone name unknown to the system gives an invalid QTimeZone, and the comparison would
        // then exercise the case without a zone.
        QVERIFY(zone.isValid());
        QTEST(XtreamClient::formatXtreamCatchupStart(time, zone), "text");
    }

    void catchupAddressInThePanelsZone()
    {
        const auto client = clientAt(local(1, 22, 0), QStringLiteral("ts"));
        const EpgProgramme past = programme(local(1, 20, 0), local(1, 21, 0));
        const LiveChannel archived = channel(QStringLiteral("xtream"), 0);
        const QString base =
            QStringLiteral("http://192.0.2.10:8080/timeshift/mario%20rossi/a%2Fb%40c/");
        // 20:00 in Rome is 18:00 in UTC and 14:00 four hours behind it; the length stays 60
        // minutes in both.
        QCOMPARE(client->catchupUrl(archived, past, QTimeZone("UTC")),
                 base + QStringLiteral("60/2024-05-01%3A18-00/42.ts"));
        QCOMPARE(client->catchupUrl(archived, past, QTimeZone(-4 * 3600)),
                 base + QStringLiteral("60/2024-05-01%3A14-00/42.ts"));
        // The replay rule stays on the user's clock: not yet over here, no address anywhere.
        const auto early = clientAt(local(1, 20, 30), QStringLiteral("ts"));
        QVERIFY(!early->catchupUrl(archived, past, QTimeZone("UTC")));
    }
};

QTEST_GUILESS_MAIN(StreamAddressesTest)
#include "tst_stream_addresses.moc"
