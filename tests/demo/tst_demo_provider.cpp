/*
 * Starts the demo provider as a child process and checks from outside what it serves: catalogue,
 * guides, streams, movie redirects and command-line options. One provider with a fixed present is
 * started in initTestCase and shared through m_process and m_base, while tests of special options
 * start a short-lived one of their own with start or startOnAFreePort. Catalogue requests go
 * through XtreamClient and run, which waits on its coroutines; status codes, headers and raw
 * bodies are read with httpGet. Everything the shared provider prints gathers in m_output, which
 * the last test searches for passwords, so that test has to stay last and after the ones that get
 * requests refused.
 */
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <QCoro/QCoroTask>

#include <memory>

#include "download_fixture.h"
#include "xtream_client.h"

namespace {

// The present the provider is told to use for its guide: 20:07 in Rome, summer time.
const QDateTime kNow = QDateTime(QDate(2024, 5, 1), QTime(18, 7), Qt::UTC);
// Sent as the User-Agent by playerHeaders and by ffprobe; the stream paths answer 403 to requests
// that lack it.
const QByteArray kPlayerAgent = "VLC/3.0.20 LibVLC/3.0.20";

// Turns a thrown XtreamException into a value, so that a test can look at the message. The task is
// taken by value and so lives in this coroutine's frame until it has finished.
template <typename T> QCoro::Task<std::pair<std::optional<T>, QString>> capture(QCoro::Task<T> task)
{
    // The await has to be inside the try: the exception comes out where the task is awaited, not
    // where it was made. Other exception types pass through.
    try {
        co_return std::pair<std::optional<T>, QString>{co_await std::move(task), QString()};
    } catch (const XtreamException &error) {
        co_return std::pair<std::optional<T>, QString>{std::nullopt, error.message()};
    }
}

// Runs one client operation to its end and returns its value; a failure fails the test.
template <typename T> T run(QCoro::Task<T> task)
{
    // waitFor runs an event loop until the coroutine ends, so slots such as those gathering the
    // provider's output can run meanwhile.
    auto [value, error] = QCoro::waitFor(capture(std::move(task)));
    // qFatal ends the whole test program, not just the current test. Requests that are expected to
    // fail therefore go through capture directly.
    if (!value)
        qFatal("provider request failed: %s", qPrintable(error));
    // The value is reached only when present. The explicit move is needed because a structured
    // binding is not moved out by itself.
    return std::move(*value);
}

// What one HTTP request gave. A status of 0 means that no HTTP status arrived, as on a refused
// connection or a timeout before the headers.
struct Answer {
    int status = 0;
    QByteArray body;
    // The Location header as sent, still percent-encoded; empty when there was none.
    QByteArray location;
};

// Redirects are followed as the player follows them (with the same headers), unless `manual`.
Answer httpGet(const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &headers,
               bool manual = false)
{
    // A new manager for each request, so no connection or cookie carries over from one check to
    // the next.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // With the manual policy the 302 itself is the answer, and its Location can be examined;
    // otherwise the status and body are those of the last address reached.
    if (manual)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
    // Declared after the manager and so destroyed before it; the manager would otherwise delete
    // the reply as its child first.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Gives up after 30 seconds and returns whatever has arrived by then. The loop is the timer's
    // context, so nothing fires once this function has returned.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // If the reply had already finished, its signal would be past and the loop would run until the
    // timer.
    if (!reply->isFinished())
        loop.exec();
    // An error status such as 403 is read like any other: the attribute and the body are there for
    // it too.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->rawHeader("Location")};
}

// The first PES time stamp in a transport stream segment, and the last continuity counter
// of each PID; enough to tell whether a segment carries on where the previous one stopped.
struct SegmentClock {
    // -1 means that none was found; a real time stamp has 33 bits and is not negative.
    qint64 firstPts = -1;
    // Keyed by PID, with values from 0 to 15. Comparing one segment's lastCounter with the next
    // one's firstCounter shows whether packets run on.
    QHash<int, int> firstCounter;
    QHash<int, int> lastCounter;
};

// Walks the segment in fixed steps of 188 bytes, the size of a transport stream packet. It does
// not search for a lost packet start, so the data must begin on a packet boundary.
SegmentClock readSegment(const QByteArray &data)
{
    SegmentClock clock;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    // A tail shorter than a packet is left out: 400 bytes give packets at 0 and 188, and the 24
    // bytes from 376 are ignored.
    for (qsizetype at = 0; at + 188 <= data.size(); at += 188) {
        const uchar *p = bytes + at;
        // Every transport stream packet starts with the sync byte 0x47; a block without it is
        // skipped.
        if (p[0] != 0x47)
            continue;
        // The PID has 13 bits: the low five of byte 1 and all of byte 2. With bytes 0x41 and 0x00,
        // the masked 1 shifted by eight gives PID 256.
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        // Bit 0 says that the packet has a payload, bit 1 that an adaptation field comes before
        // it.
        const int control = (p[3] >> 4) & 3;
        // The counter advances only on packets with a payload, so the others must not be recorded:
        // they would look like a repeated value.
        if (control & 1) {
            if (!clock.firstCounter.contains(pid))
                clock.firstCounter.insert(pid, p[3] & 0x0F);
            // Insert replaces the earlier value, so the last packet of the PID is what remains.
            clock.lastCounter.insert(pid, p[3] & 0x0F);
        }
        // The payload follows the four header bytes, or the adaptation field's length byte and as
        // many bytes as it tells: a length of 7 puts it at 5 + 7 = 12.
        const int payload = (control & 2) ? 5 + p[4] : 4;
        // Only the first time stamp is wanted, and a PES header begins only in a packet with the
        // unit start bit (0x40) set. The 14 bytes needed, up to t[4] below, must lie inside this
        // packet.
        if (clock.firstPts >= 0 || !(p[1] & 0x40) || !(control & 1) || payload + 14 > 188)
            continue;
        const uchar *pes = p + payload;
        // A PES packet opens with 00 00 01, and the top bit of its byte 7 says that a presentation
        // time stamp is present. PSI tables also set the unit start bit, and this check keeps them
        // out.
        if (pes[0] == 0 && pes[1] == 0 && pes[2] == 1 && (pes[7] & 0x80)) {
            // Byte 8 holds the length of the optional header, so the time stamp's five bytes start
            // at 9.
            const uchar *t = pes + 9;
            // The 33 bits are spread as 3, 8, 7, 8 and 7 over five bytes, with marker bits between
            // that are masked or shifted away. For 21 00 05 BF 21 in hex: 4 << 14 is 65536, 191 <<
            // 7 is 24448 and 33 >> 1 is 16, together 90000, one second of the 90 kHz clock.
            clock.firstPts = (qint64(t[0] & 0x0E) << 29) | (qint64(t[1]) << 22) |
                             (qint64(t[2] & 0xFE) << 14) | (qint64(t[3]) << 7) | (t[4] >> 1);
        }
    }
    return clock;
}

// One entry of get_short_epg, with its times in both forms the provider sends, texts and Unix
// seconds, so that the tests can hold them against each other.
struct ShortGuideEntry {
    QString title;
    QDateTime start;
    QDateTime end;
    qint64 startStamp = 0;
    qint64 endStamp = 0;
    bool nowPlaying = false;
    bool hasArchive = false;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase first and
// cleanupTestCase at the end; a slot whose name ends in _data supplies the rows for the one named
// without it.
class TestDemoProvider : public QObject {
    Q_OBJECT

    QProcess *m_process = nullptr;
    // Grows while event loops run, from the slots connected in initTestCase. The address line is
    // put back there by hand, since start has already read it.
    QByteArray m_output; // everything the program wrote, both channels
    QString m_base;
    QString m_username;
    QString m_password;

    // The password is a parameter so that a test can also sign in with a wrong one.
    XtreamProfile profile(const QString &password) const
    {
        // m_base is kept without a final slash, as the provider prints it; the slash is added
        // wherever an address is built.
        XtreamProfile p;
        p.serverUrl = m_base + u'/';
        p.username = m_username;
        p.password = password;
        return p;
    }

    // The pair that the stream paths ask for. The Referer names the shared provider, so tests with
    // a provider of their own build their headers from its base instead.
    QList<QPair<QByteArray, QByteArray>> playerHeaders() const
    {
        return {{"User-Agent", kPlayerAgent}, {"Referer", (m_base + u'/').toUtf8()}};
    }

    // Fills the account into a path from a test row: {u} becomes the user name and {p} the given
    // password. The rows are built without the real account in them.
    QUrl streamUrl(QString path, const QString &password) const
    {
        // Both replacements change the by-value copy in place.
        path.replace(QLatin1String("{u}"), m_username).replace(QLatin1String("{p}"), password);
        return QUrl(m_base + u'/' + path);
    }

    // Asks for the short guide and reads the JSON fields here, rather than through a parser of the
    // application, so that the tests see what the provider really sends.
    QList<ShortGuideEntry> shortGuide(qint64 streamId, int limit)
    {
        XtreamClient client(profile(m_password));
        const QUrl address =
            client.apiUri(QStringLiteral("get_short_epg"),
                          {{QStringLiteral("stream_id"), QString::number(streamId)},
                           {QStringLiteral("limit"), QString::number(limit)}});
        const auto raw = run(
            client.getBytes(QStringLiteral("get_short_epg"), address, std::chrono::seconds(30)));
        QList<ShortGuideEntry> entries;
        // A body that is not JSON, or has no such list, gives an empty array and so no entries;
        // the callers' checks on size or on the programme on air then fail.
        const QJsonArray list =
            QJsonDocument::fromJson(raw.bytes).object().value(u"epg_listings").toArray();
        for (const QJsonValue &value : list) {
            const QJsonObject o = value.toObject();
            ShortGuideEntry entry;
            // Titles travel as base64 of UTF-8 text. With this option a bad character gives an
            // empty title instead of a garbled one, and the test for empty titles notices it.
            const QByteArray title = QByteArray::fromBase64(
                o.value(u"title").toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            entry.title = QString::fromUtf8(title);
            // The text names no time zone and is read in this process's local one. The provider
            // inherits the same environment, and the tests compare the result with the time
            // stamps.
            entry.start = QDateTime::fromString(o.value(u"start").toString(),
                                                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            entry.end = QDateTime::fromString(o.value(u"end").toString(),
                                              QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // The stamps are expected as JSON strings: a plain number would give an empty text and
            // so 0, which no comparison with a real start would match.
            entry.startStamp = o.value(u"start_timestamp").toString().toLongLong();
            entry.endStamp = o.value(u"stop_timestamp").toString().toLongLong();
            // The flags are expected as JSON numbers: toInt gives 0 for a string, so "1" in quotes
            // would read as false.
            entry.nowPlaying = o.value(u"now_playing").toInt() == 1;
            entry.hasArchive = o.value(u"has_archive").toInt() == 1;
            entries.append(entry);
        }
        return entries;
    }

    // Starts the program; returns its process once it printed its address (empty base when
    // it ended first).
    std::unique_ptr<QProcess>
    start(const QStringList &arguments, QString *base,
          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        // Shared by all providers started here. The caller owns the process, and *base is written
        // only when a line was printed, so it has to be empty beforehand for a failure to show.
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(DEMO_PROVIDER_EXE), arguments);
        // On a failed start the process is still returned, with the base untouched.
        if (!process->waitForStarted(10000))
            return process;
        QElapsedTimer timer;
        timer.start();
        // Waits for a whole line, not just some bytes, and stops early when the process ends. The
        // waits are short so that the state and the 30 second limit are looked at again.
        while (!process->canReadLine() && process->state() == QProcess::Running &&
               timer.elapsed() < 30000)
            process->waitForReadyRead(500);
        // Asked again because the loop also ends without a line. A process that has already ended
        // may still have one in its buffer. Only standard output is read, so an error message on
        // the other channel does not count as an address.
        if (process->canReadLine())
            *base = QString::fromUtf8(process->readLine()).trimmed();
        return process;
    }

    // Another provider of its own, on a free port, with these arguments and extra
    // environment entries ("NAME=value").
    std::unique_ptr<QProcess> startOnAFreePort(const QStringList &arguments,
                                               const QStringList &environment, QString *base)
    {
        // Starts from this process's environment, so the provider still has what it needs, and the
        // given entries replace those of the same name.
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        // The value is everything after the first equals sign: "DEZAV_EZIV_DEMO_LIVE_OUTAGE=2:1"
        // sets that name to "2:1", and a value may contain further equals signs.
        for (const QString &entry : environment)
            variables.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        // Port 0 asks for a free port; the real one is known only from the printed address. Unlike
        // the shared provider, this one is given no --now.
        return start(arguments + QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                             QStringLiteral("--media-dir"),
                                             QStringLiteral(DEMO_MEDIA_DIR)},
                     base, variables);
    }

private slots:
    // If a check fails here, Qt Test runs none of the other tests, so they can count on the
    // account and a provider that is ready.
    void initTestCase()
    {
        // The account comes from the provider's own file, so the two cannot drift apart.
        QFile accountFile(
            QStringLiteral(VORNI_SOURCE_DIR "/tools/demo-provider/demo-account.json"));
        QVERIFY(accountFile.open(QIODevice::ReadOnly));
        const QJsonObject account = QJsonDocument::fromJson(accountFile.readAll()).object();
        m_username = account.value(u"username").toString();
        m_password = account.value(u"password").toString();
        // An empty password would be found in any text, and the later checks that it does not
        // appear would fail for the wrong reason.
        QVERIFY(!m_username.isEmpty() && !m_password.isEmpty());

        // The fixed present makes the guide the same on every run. It is in UTC, so it is passed
        // as 2024-05-01T18:07:00Z, whatever the local zone.
        auto process = start({QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--media-dir"), QStringLiteral(DEMO_MEDIA_DIR),
                              QStringLiteral("--now"), kNow.toString(Qt::ISODate)},
                             &m_base);
        // If this fails, the unique_ptr still owns the process and ends it.
        QVERIFY2(m_base.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(m_base));
        // From here the process belongs to the class: the last test deletes it, or cleanupTestCase
        // when that test did not get so far.
        m_process = process.release();
        // Puts back the line that start has read, so that m_output is complete.
        m_output = m_base.toUtf8() + '\n';
        // Output printed since the address line stays in the buffer and is taken with the next
        // signal, or by the last test.
        connect(m_process, &QProcess::readyReadStandardOutput, this,
                [this] { m_output += m_process->readAllStandardOutput(); });
        connect(m_process, &QProcess::readyReadStandardError, this,
                [this] { m_output += m_process->readAllStandardError(); });

        // The media are made in the background the first time; the streams answer 503 until
        // then.
        const QUrl probe = streamUrl(QStringLiteral("live/{u}/{p}/1001.ts"), m_password);
        // Up to four minutes are allowed for making the media. Any status other than 503 ends the
        // wait at once, so a real error is reported without delay.
        QElapsedTimer timer;
        timer.start();
        int status = 0;
        // Asked every half second, so as not to crowd the program while it makes the media.
        while ((status = httpGet(probe, playerHeaders()).status) == 503 && timer.elapsed() < 240000)
            QTest::qWait(500);
        // Also catches the time running out, when the status is still 503.
        QCOMPARE(status, 200);
    }

    // Runs after failed tests too. The pointer is null when the last test has stopped the provider
    // or initTestCase never took it over.
    void cleanupTestCase()
    {
        if (m_process) {
            // Killed rather than terminated, since the orderly end is the last test's matter;
            // waiting before the delete avoids destroying a QProcess that still runs.
            m_process->kill();
            m_process->waitForFinished(5000);
            delete m_process;
        }
    }

    // Besides sizes, this checks that the lists fit together: each item must name a category from
    // the list of its own kind.
    void catalogueReadsWithTheClient()
    {
        XtreamClient client(profile(m_password));
        const QList<XtreamCategory> liveCategories = run(client.liveCategories());
        const QList<XtreamCategory> vodCategories = run(client.vodCategories());
        const QList<XtreamCategory> seriesCategories = run(client.seriesCategories());
        QVERIFY(liveCategories.size() >= 4);
        QVERIFY(vodCategories.size() >= 4);
        QVERIFY(seriesCategories.size() >= 3);
        QSet<QString> liveIds, vodIds, seriesIds;
        for (const XtreamCategory &c : liveCategories)
            liveIds.insert(c.id);
        for (const XtreamCategory &c : vodCategories)
            vodIds.insert(c.id);
        for (const XtreamCategory &c : seriesCategories)
            seriesIds.insert(c.id);
        // A set drops duplicates, so equal sizes mean that no id occurs twice. The channel ids are
        // checked in the same way below.
        QCOMPARE(liveIds.size(), liveCategories.size());

        const QList<LiveChannel> channels = run(client.liveStreams());
        QVERIFY(channels.size() >= 25);
        int withArchive = 0;
        QSet<qint64> channelIds;
        for (const LiveChannel &channel : channels) {
            QVERIFY2(liveIds.contains(channel.categoryId), qPrintable(channel.name));
            // Icon addresses have to be absolute and point at this provider, on the port it got
            // this time.
            QVERIFY(channel.streamIcon.startsWith(m_base + QStringLiteral("/images/")));
            channelIds.insert(channel.id);
            if (channel.catchup == QLatin1String("xtream") && channel.archiveDays > 0)
                ++withArchive;
        }
        QCOMPARE(channelIds.size(), channels.size());
        // Both kinds must exist, some channels with catch-up and some without, or one side of the
        // application could not be tried.
        QVERIFY(withArchive >= 3 && withArchive < channels.size());

        const QList<VodMovie> movies = run(client.vodStreams());
        QVERIFY(movies.size() >= 50);
        QSet<QString> containers;
        for (const VodMovie &movie : movies) {
            QVERIFY2(vodIds.contains(movie.categoryId), qPrintable(movie.name));
            bool ok = false;
            // Ratings come as text; ok turns false for anything that is not a number, and 0 is
            // refused as well.
            const double rating = movie.rating.toDouble(&ok);
            QVERIFY2(ok && rating > 0 && rating <= 10, qPrintable(movie.rating));
            // Names must end with a year in brackets, such as "Demo (2019)".
            QVERIFY(movie.name.contains(QRegularExpression(QStringLiteral("\\(\\d{4}\\)$"))));
            containers.insert(movie.containerExtension);
        }
        // Set equality asks for both containers and allows no third one.
        QCOMPARE(containers, (QSet<QString>{QStringLiteral("mp4"), QStringLiteral("mkv")}));

        const QList<SeriesShow> shows = run(client.seriesStreams());
        QVERIFY(shows.size() >= 10);
        for (const SeriesShow &show : shows) {
            QVERIFY(seriesIds.contains(show.categoryId));
            QVERIFY(show.year.contains(QRegularExpression(QStringLiteral("^\\d{4}$"))));
        }

        const XtreamAccountInfo account = run(client.accountInfo());
        QVERIFY(account.expiresAt.has_value());
        // 365 days after the given present is 1 May 2025, 18:07 UTC. Comparing seconds leaves the
        // zone of the two values out of it.
        QCOMPARE(account.expiresAt->toSecsSinceEpoch(), kNow.addDays(365).toSecsSinceEpoch());
    }

    // The two interfaces refuse differently: the API gives answers that the client reads as empty,
    // while the XMLTV address fails with HTTP 401.
    void wrongPasswordGetsNoCatalogue()
    {
        XtreamClient client(profile(QStringLiteral("sbagliata")));
        // Passing through run also shows that no XtreamException is thrown here, since that would
        // end the program.
        QVERIFY(run(client.liveStreams()).isEmpty());
        QVERIFY(!run(client.accountInfo()).expiresAt.has_value());
        // The failure is the expected result, so capture is used and its message examined.
        const auto [text, error] = QCoro::waitFor(capture(client.getText(
            QUrl(m_base + QStringLiteral("/xmltv.php?username=demo&password=sbagliata")))));
        QVERIFY(!text);
        QVERIFY2(error.contains(QLatin1String("HTTP 401")), qPrintable(error));
    }

    void detailAnswers()
    {
        // The raw JSON is read here because the checks concern its shape, not what the client
        // makes of it.
        XtreamClient client(profile(m_password));
        const auto series = run(
            client.getBytes(QStringLiteral("get_series_info"),
                            client.apiUri(QStringLiteral("get_series_info"),
                                          {{QStringLiteral("series_id"), QStringLiteral("301")}}),
                            std::chrono::seconds(30)));
        const QJsonObject answer = QJsonDocument::fromJson(series.bytes).object();
        const QJsonObject episodes = answer.value(u"episodes").toObject();
        // Episodes are an object keyed by season number, with one key for each entry of the
        // seasons list.
        QCOMPARE(episodes.size(), answer.value(u"seasons").toArray().size());
        QVERIFY(episodes.size() >= 2);
        for (auto it = episodes.begin(); it != episodes.end(); ++it) {
            const QJsonArray list = it.value().toArray();
            QVERIFY(!list.isEmpty());
            for (const QJsonValue &episode : list) {
                // Episode ids are expected as strings; a JSON number would give an empty text and
                // so 0.
                QVERIFY(episode.toObject().value(u"id").toString().toLongLong() > 0);
                // The key is text and the field a number: under key "2" each episode must say
                // season 2.
                QCOMPARE(episode.toObject().value(u"season").toInt(), it.key().toInt());
            }
        }
        QVERIFY(!answer.value(u"info").toObject().value(u"plot").toString().isEmpty());

        const auto movie =
            run(client.getBytes(QStringLiteral("get_vod_info"),
                                client.apiUri(QStringLiteral("get_vod_info"),
                                              {{QStringLiteral("vod_id"), QStringLiteral("2001")}}),
                                std::chrono::seconds(30)));
        const QJsonObject info = QJsonDocument::fromJson(movie.bytes).object();
        QVERIFY(!info.value(u"info").toObject().value(u"plot").toString().isEmpty());
        QCOMPARE(info.value(u"movie_data").toObject().value(u"stream_id").toInt(), 2001);
    }

    void shortGuideAroundThePresent_data()
    {
        // The second column tells whether programmes already over are expected to be marked as
        // available in the archive.
        QTest::addColumn<qint64>("streamId");
        QTest::addColumn<bool>("archive");
        QTest::newRow("channel with archive") << qint64(1001) << true;
        QTest::newRow("channel without archive") << qint64(1003) << false;
        QTest::newRow("short programmes") << qint64(1018) << false;
        QTest::newRow("long programmes") << qint64(1022) << true;
    }
    void shortGuideAroundThePresent()
    {
        QFETCH(qint64, streamId);
        QFETCH(bool, archive);
        // Sixteen entries are what the counts at the end add up to: 3 past, 1 on air and 12 to
        // come.
        const QList<ShortGuideEntry> entries = shortGuide(streamId, 16);
        QCOMPARE(entries.size(), 16);
        int past = 0, onAir = 0, future = 0;
        for (int i = 0; i < entries.size(); ++i) {
            const ShortGuideEntry &e = entries[i];
            QVERIFY(!e.title.isEmpty());
            // Comparing the start with the end also keeps out an entry of no length.
            QVERIFY(e.start.isValid() && e.end.isValid() && e.start < e.end);
            // The local wall-clock texts and the time stamps name the same instants.
            QCOMPARE(e.start.toSecsSinceEpoch(), e.startStamp);
            // Holds only if the provider wrote the text in the zone this process reads it in.
            QCOMPARE(e.end.toSecsSinceEpoch(), e.endStamp);
            // Programmes must follow each other with neither gap nor overlap.
            if (i > 0)
                QCOMPARE(entries[i - 1].end, e.start);
            // An end equal to the present counts as past and a start equal to it as on air, so an
            // entry falls into just one of the three groups. QDateTime compares instants, so local
            // and UTC values may be mixed.
            if (e.end <= kNow) {
                ++past;
                QCOMPARE(e.hasArchive, archive);
            } else if (e.start <= kNow) {
                ++onAir;
                QVERIFY(e.nowPlaying);
            } else {
                ++future;
                // What is yet to come cannot be in the archive, even on a channel that has one.
                QVERIFY(!e.hasArchive);
            }
        }
        QCOMPARE(past, 3);
        QCOMPARE(onAir, 1);
        QCOMPARE(future, 12);
    }

    void xmltvMatchesCatalogueAndShortGuide()
    {
        // Reads the whole XMLTV document once, then looks up each channel in it and compares the
        // programme on air with the one in the short guide.
        XtreamClient client(profile(m_password));
        const QList<LiveChannel> channels = run(client.liveStreams());
        const QString document = run(client.getText(QUrl(
            m_base +
            QStringLiteral("/xmltv.php?username=%1&password=%2").arg(m_username, m_password))));

        QHash<QString, QString> names; // guide id → display name
        QHash<QString, QList<EpgProgramme>> programmes;
        QXmlStreamReader xml(document);
        QString element;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"channel") {
                const QString id = xml.attributes().value(QLatin1String("id")).toString();
                // Steps to the first child, so the display name has to come first inside a
                // channel. The title likewise has to come first inside a programme.
                xml.readNextStartElement();
                names.insert(id, xml.readElementText());
            } else if (xml.name() == u"programme") {
                const QString start = xml.attributes().value(QLatin1String("start")).toString();
                const QString stop = xml.attributes().value(QLatin1String("stop")).toString();
                // The offset is +0100 although the present falls in summer time, so the reading
                // below can subtract a fixed hour.
                QVERIFY2(start.endsWith(QLatin1String(" +0100")), qPrintable(start));
                // Reads the 14 digits and takes off the hour: "20240501190700 +0100" becomes
                // 19:07, then 18:07 UTC, which is the present used here.
                const auto parse = [](const QString &text) {
                    QDateTime t =
                        QDateTime::fromString(text.left(14), QStringLiteral("yyyyMMddHHmmss"));
                    // Relabels the same clock reading as UTC without converting it; otherwise the
                    // local zone of the machine would shift the result.
                    t.setTimeSpec(Qt::UTC);
                    return t.addSecs(-3600);
                };
                EpgProgramme programme;
                programme.start = parse(start);
                programme.end = parse(stop);
                const QString channel = xml.attributes().value(QLatin1String("channel")).toString();
                xml.readNextStartElement();
                programme.title = xml.readElementText();
                // The subscript creates a channel's list at its first programme. Document order is
                // kept, and the checks on the first and last programme rely on it being
                // chronological.
                programmes[channel].append(programme);
            }
        }
        // The loop also ends at a syntax error, which would leave the tables incomplete without
        // any other sign.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

        for (const LiveChannel &channel : channels) {
            // Every channel is found in the guide by one of the loader's three rules: its
            // guide id, its stream id, or its name.
            QString key = channel.epgChannelId.trimmed().toLower();
            // The ids in the table are kept as written, while the channel's is lowered first, so
            // this rule finds only guide ids in lower case.
            if (key.isEmpty() || !names.contains(key))
                key = QString::number(channel.id);
            // The last resort goes through all display names and needs an exact match; if two were
            // equal, the one visited last would win.
            if (!names.contains(key)) {
                for (auto it = names.begin(); it != names.end(); ++it)
                    if (it.value() == channel.name)
                        key = it.key();
            }
            QVERIFY2(names.contains(key), qPrintable(channel.name));
            const QList<EpgProgramme> list = programmes.value(key);
            // The guide must reach at least a day back and a day ahead of the present.
            QVERIFY(list.first().start <= kNow.addSecs(-24 * 3600));
            QVERIFY(list.last().end >= kNow.addSecs(24 * 3600));
            // The start is included and the end is not, so at a change of programme only the new
            // one matches.
            const auto onAir = std::find_if(list.begin(), list.end(), [](const EpgProgramme &p) {
                return *p.start <= kNow && kNow < *p.end;
            });
            QVERIFY(onAir != list.end());
            // The same programme in both guides.
            const QList<ShortGuideEntry> shortList = shortGuide(channel.id, 4);
            // The request above asks for only four entries, so the programme on air must be among
            // them in spite of the past ones listed before it.
            const auto nowPlaying =
                std::find_if(shortList.begin(), shortList.end(),
                             [](const ShortGuideEntry &e) { return e.nowPlaying; });
            QVERIFY(nowPlaying != shortList.end());
            QCOMPARE(nowPlaying->title, onAir->title);
            QCOMPARE(nowPlaying->start.toUTC(), onAir->start->toUTC());
        }
    }

    void streamPathsNeedPlayerHeaders_data()
    {
        // Each row is one kind of address that is behind the player's headers, with the bytes that
        // show the right sort of content came back.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("magic"); // what the body must begin with
        QTest::addColumn<int>("magicAt");
        QTest::addColumn<bool>("file"); // served from a file: a Range gives 206
        // The marks are those of the formats: #EXTM3U opens an HLS playlist, 0x47 a transport
        // stream packet, 1A 45 DF A3 a Matroska file and 89 followed by PNG an image.
        QTest::newRow("live HLS") << "live/{u}/{p}/1001.m3u8" << QByteArray("#EXTM3U") << 0
                                  << false;
        QTest::newRow("live TS") << "live/{u}/{p}/1002.ts" << QByteArray("\x47") << 0 << true;
        // Segments are numbered in steps of two seconds since 1970, so this number lies decades
        // back: a segment is answered without being in the current playlist.
        QTest::newRow("HLS segment")
            << "live/{u}/{p}/1001/seg-123456789.ts" << QByteArray("\x47") << 0 << false;
        QTest::newRow("catch-up TS")
            << "timeshift/{u}/{p}/90/2024-05-01%3A18-00/1001.ts" << QByteArray("\x47") << 0 << true;
        QTest::newRow("catch-up HLS") << "timeshift/{u}/{p}/90/2024-05-01%3A18-00/1022.m3u8"
                                      << QByteArray("#EXTM3U") << 0 << false;
        // An MP4 file begins with the four-byte size of its first box, so the box name "ftyp"
        // stands at offset 4.
        QTest::newRow("movie MP4") << "movie/{u}/{p}/2001.mp4" << QByteArray("ftyp") << 4 << true;
        QTest::newRow("movie MKV")
            << "movie/{u}/{p}/2002.mkv" << QByteArray("\x1a\x45\xdf\xa3") << 0 << true;
        QTest::newRow("episode") << "series/{u}/{p}/40101.mp4" << QByteArray("ftyp") << 4 << true;
        QTest::newRow("logo") << "images/logos/1001.png" << QByteArray("\x89PNG") << 0 << false;
        QTest::newRow("poster") << "images/posters/2001.png" << QByteArray("\x89PNG") << 0 << false;
    }
    void streamPathsNeedPlayerHeaders()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, magic);
        QFETCH(int, magicAt);
        QFETCH(bool, file);
        const QUrl url = streamUrl(path, m_password);
        const QByteArray referer = (m_base + u'/').toUtf8();

        // Neither header, each one alone, and both with a foreign Referer: all are refused, so the
        // two are needed together and the Referer has to name this provider.
        QCOMPARE(httpGet(url, {}).status, 403);
        QCOMPARE(httpGet(url, {{"User-Agent", kPlayerAgent}}).status, 403);
        QCOMPARE(httpGet(url, {{"Referer", referer}}).status, 403);
        QCOMPARE(
            httpGet(url, {{"User-Agent", kPlayerAgent}, {"Referer", "http://192.0.2.10:8765/"}})
                .status,
            403);

        // Redirects are followed here, so for the movie rows this is the file behind the 302.
        const Answer whole = httpGet(url, playerHeaders());
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.body.mid(magicAt, magic.size()), magic);
        if (file) {
            QList<QPair<QByteArray, QByteArray>> ranged = playerHeaders();
            // Both ends of a Range are included, so 100-199 is 100 bytes, the same as mid(100,
            // 100) of the whole body.
            ranged.append({QByteArray("Range"), QByteArray("bytes=100-199")});
            const Answer part = httpGet(url, ranged);
            QCOMPARE(part.status, 206);
            QCOMPARE(part.body, whole.body.mid(100, 100));
        }
    }

    // As most panels do, a movie's address answers with a redirect to where the file is: an
    // address of a token instead of the account, which also wants the player's headers.
    void moviesAnswerWithARedirect()
    {
        const QUrl address = streamUrl(QStringLiteral("movie/{u}/{p}/2002.mkv"), m_password);
        const Answer moved = httpGet(address, playerHeaders(), true);
        QCOMPARE(moved.status, 302);
        // The Location may be relative, so it is resolved against the address asked for.
        const QUrl target = address.resolved(QUrl::fromEncoded(moved.location));
        // Scheme, host and port together must be those of this provider.
        QCOMPARE(target.scheme() + QStringLiteral("://") + target.authority(), m_base);
        QVERIFY2(target.path().startsWith(QLatin1String("/media/movie/")),
                 moved.location.constData());
        QVERIFY(target.path().endsWith(QLatin1String("/2002.mkv")));
        QVERIFY(!moved.location.contains(m_password.toUtf8()));
        QVERIFY(!moved.location.contains(m_username.toUtf8()));

        const Answer file = httpGet(target, playerHeaders(), true);
        QCOMPARE(file.status, 200);
        QCOMPARE(file.body.left(4), QByteArray("\x1a\x45\xdf\xa3"));
        QCOMPARE(httpGet(target, {}, true).status, 403);
        QString forged = target.toString();
        // Split at the slashes, "/media/movie/token/2002.mkv" has an empty part 0, then "media",
        // "movie" and, as part 3, the token. It is swapped for a made-up one.
        forged.replace(target.path().section(u'/', 3, 3),
                       QStringLiteral("0123456789abcdef01234567"));
        QCOMPARE(httpGet(QUrl(forged), playerHeaders(), true).status, 403);
        // Another movie's token does not open this one.
        const Answer other = httpGet(
            streamUrl(QStringLiteral("movie/{u}/{p}/2001.mp4"), m_password), playerHeaders(), true);
        QCOMPARE(other.status, 302);
        // This token is a real one, just issued, but for movie 2001; put into the address of 2002
        // it must be refused like the made-up one.
        const QString otherToken = QUrl::fromEncoded(other.location).path().section(u'/', 3, 3);
        forged = target.toString().replace(target.path().section(u'/', 3, 3), otherToken);
        QCOMPARE(httpGet(QUrl(forged), playerHeaders(), true).status, 403);
        // A wrong password gets no redirect.
        QCOMPARE(httpGet(streamUrl(QStringLiteral("movie/{u}/{p}/2002.mkv"), QStringLiteral("x")),
                         playerHeaders(), true)
                     .status,
                 401);
    }

    // The shell downloads a movie of the demo through that redirect, whole.
    void aMovieDownloadsWholeThroughTheRedirect()
    {
        // The same file fetched directly is the measure for the download.
        const Answer played = httpGet(
            streamUrl(QStringLiteral("movie/{u}/{p}/2002.mkv"), m_password), playerHeaders());
        QCOMPARE(played.status, 200);
        DownloadFixture fixture;
        fixture.username = m_username;
        fixture.password = m_password;
        fixture.start(m_base);

        fixture.download(
            DownloadFixture::movie(2002, QStringLiteral("Demo"), QStringLiteral("mkv")));

        const DownloadTask task = fixture.task(2002);
        // The error is compared before the status, so a failed download shows its message in the
        // test's output.
        QCOMPARE(task.error.value_or(QString()), QString());
        QCOMPARE(task.status, DownloadStatus::completed);
        QFile file(task.filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The size goes first because a mismatch is then reported in numbers; the next check tells
        // only that the bytes differ.
        QCOMPARE(file.size(), played.body.size());
        QVERIFY(file.readAll() == played.body);
    }

    // --movie-redirect-port: the movies' 302 points at a second port of the provider, where the
    // file is served with the same rules; the shell downloads it whole across that redirect.
    void moviesCanBeRedirectedToAnotherPort()
    {
        // The measure comes from the shared provider. The second one is given the same media
        // directory, so its file must have the same bytes.
        const Answer played = httpGet(
            streamUrl(QStringLiteral("movie/{u}/{p}/2002.mkv"), m_password), playerHeaders());
        QCOMPARE(played.status, 200);
        QString base;
        auto process = startOnAFreePort(
            {QStringLiteral("--movie-redirect-port"), QStringLiteral("0")}, {}, &base);
        QVERIFY2(base.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(base));
        const QUrl address(base + QStringLiteral("/movie/") + m_username + u'/' + m_password +
                           QStringLiteral("/2002.mkv"));
        // The Referer has to be this provider's base; playerHeaders would name the shared one. The
        // same headers must also do at the second port.
        const QList<QPair<QByteArray, QByteArray>> headers{{"User-Agent", kPlayerAgent},
                                                           {"Referer", (base + u'/').toUtf8()}};
        const Answer moved = httpGet(address, headers, true);
        QCOMPARE(moved.status, 302);
        // Not resolved against the address asked for: a redirect to another port has to be
        // absolute.
        const QUrl target = QUrl::fromEncoded(moved.location);
        QCOMPARE(target.host(), QStringLiteral("127.0.0.1"));
        // port() gives -1 when the address has none, so the first part makes sure that one is
        // written out.
        QVERIFY(target.port() > 0 && target.port() != QUrl(base).port());
        QVERIFY(target.path().startsWith(QLatin1String("/media/movie/")));
        QVERIFY(!moved.location.contains(m_password.toUtf8()));
        // The streams' rules hold there too.
        QCOMPARE(httpGet(target, {}, true).status, 403);
        Answer file;
        QElapsedTimer timer;
        timer.start();
        // The second port may answer 503 at first, so it is asked again for up to 30 seconds; any
        // other status ends the loop.
        while ((file = httpGet(target, headers, true)).status == 503 && timer.elapsed() < 30000)
            QTest::qWait(200);
        QCOMPARE(file.status, 200);
        QVERIFY(file.body == played.body);

        DownloadFixture fixture;
        fixture.username = m_username;
        fixture.password = m_password;
        fixture.start(base);
        fixture.download(
            DownloadFixture::movie(2002, QStringLiteral("Demo"), QStringLiteral("mkv")));
        const DownloadTask task = fixture.task(2002);
        QCOMPARE(task.error.value_or(QString()), QString());
        QCOMPARE(task.status, DownloadStatus::completed);
        QFile saved(task.filePath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == played.body);
        // Asks for an orderly end and checks that it comes; the unique_ptr alone would just kill
        // the process.
        process->terminate();
        QVERIFY(process->waitForFinished(10000));
    }

    // --media-rate paces the movies' files: a download is seen under way, part done, before
    // it completes whole.
    void aPacedMovieShowsItsProgress()
    {
        const Answer played = httpGet(
            streamUrl(QStringLiteral("movie/{u}/{p}/2002.mkv"), m_password), playerHeaders());
        QCOMPARE(played.status, 200);
        // Large enough for the whole-number division below to give a sensible rate: 3000000 bytes
        // give 1000kB/s, which takes three seconds, and 100001 bytes still give 33kB/s.
        QVERIFY(played.body.size() > 100000);
        // About three seconds for the whole file.
        const QString rate = QString::number(played.body.size() / 3000) + QStringLiteral("kB/s");
        QString base;
        auto process = startOnAFreePort({QStringLiteral("--media-rate"), rate}, {}, &base);
        QVERIFY2(base.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(base));
        // A plain API request, which needs no player headers, shows that this provider answers
        // before the download starts.
        const QUrl probe(base + QStringLiteral("/player_api.php?username=") + m_username +
                         QStringLiteral("&password=") + m_password);
        QCOMPARE(httpGet(probe, {}).status, 200);

        DownloadFixture fixture;
        fixture.username = m_username;
        fixture.password = m_password;
        fixture.start(base);
        const VodMovie movie =
            DownloadFixture::movie(2002, QStringLiteral("Demo"), QStringLiteral("mkv"));
        bool done = false;
        // Started without waiting, unlike the fixture's download, so that the progress can be seen
        // on the way; the lambda is called when the coroutine has finished.
        QCoro::connect(fixture.shell->downloadMovie(movie), fixture.shell.get(),
                       [&done] { done = true; });
        // The macro runs the event loop while it waits, and the download moves on in it.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.task(2002).progress > 0, 30000);
        QCOMPARE(fixture.task(2002).status, DownloadStatus::downloading);
        // Seen right after the first progress, a file paced over three seconds must still be in
        // its first half; at full speed it could already be done.
        QVERIFY2(fixture.task(2002).progress < 0.5,
                 qPrintable(QString::number(fixture.task(2002).progress)));
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        const DownloadTask task = fixture.task(2002);
        QCOMPARE(task.status, DownloadStatus::completed);
        QFile saved(task.filePath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == played.body);
        process->terminate();
        QVERIFY(process->waitForFinished(10000));
    }

    void mediaRatesAndRedirectPorts_data()
    {
        // Accepted values let the provider start and print its address; the others must stop it
        // with exit code 2.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("megabytes") << QStringList{"--media-rate", "2MB/s"} << true;
        QTest::newRow("kilobytes, no unit of time") << QStringList{"--media-rate", "500kB"} << true;
        QTest::newRow("bytes") << QStringList{"--media-rate", "300000"} << true;
        // 0 stands for no limit and is accepted, while a negative rate is not.
        QTest::newRow("full speed") << QStringList{"--media-rate", "0"} << true;
        QTest::newRow("a word") << QStringList{"--media-rate", "veloce"} << false;
        QTest::newRow("gigabytes") << QStringList{"--media-rate", "2GB/s"} << false;
        QTest::newRow("negative") << QStringList{"--media-rate", "-1"} << false;
        // Port numbers end at 65535.
        QTest::newRow("a port past the last")
            << QStringList{"--movie-redirect-port", "70000"} << false;
        QTest::newRow("a port as a word") << QStringList{"--movie-redirect-port", "altra"} << false;
    }
    void mediaRatesAndRedirectPorts()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, accepted);
        QString base;
        auto process = startOnAFreePort(arguments, {}, &base);
        if (accepted) {
            QVERIFY2(base.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(base));
            process->terminate();
            QVERIFY(process->waitForFinished(10000));
            return;
        }
        if (process->state() != QProcess::NotRunning)
            QVERIFY(process->waitForFinished(10000));
        // start reads only standard output, so an empty base means that no address was printed
        // there before the end.
        QVERIFY(base.isEmpty());
        QCOMPARE(process->exitCode(), 2);
    }

    void streamPathsCheckAccountAndItem_data()
    {
        // An empty password in a row stands for the right one, which is not known until the
        // account file has been read.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("wrong password") << "live/{u}/{p}/1001.m3u8"
                                        << "sbagliata" << 401;
        QTest::newRow("unknown channel") << "live/{u}/{p}/9999.ts" << QString() << 404;
        QTest::newRow("unknown movie") << "movie/{u}/{p}/9999.mp4" << QString() << 404;
        // Movie 2001 exists, but as mp4: the extension is part of what is looked up.
        QTest::newRow("movie in another container") << "movie/{u}/{p}/2001.mkv" << QString() << 404;
        // Channel 1003 is the one the short guide test lists as having no archive.
        QTest::newRow("catch-up without archive")
            << "timeshift/{u}/{p}/90/2024-05-01%3A18-00/1003.ts" << QString() << 404;
        QTest::newRow("catch-up with a bad start")
            << "timeshift/{u}/{p}/90/ieri/1001.ts" << QString() << 404;
    }
    void streamPathsCheckAccountAndItem()
    {
        QFETCH(QString, path);
        QFETCH(QString, password);
        QFETCH(int, status);
        const QUrl url = streamUrl(path, password.isEmpty() ? m_password : password);
        QCOMPARE(httpGet(url, playerHeaders()).status, status);
    }

    void liveSegmentsRunOnAcrossTheLoop()
    {
        // The playlist lists consecutive segments ending near the present.
        const Answer list = httpGet(streamUrl(QStringLiteral("live/{u}/{p}/1005.m3u8"), m_password),
                                    playerHeaders());
        QCOMPARE(list.status, 200);
        const QRegularExpression sequenceLine(QStringLiteral("#EXT-X-MEDIA-SEQUENCE:(\\d+)"));
        // Without a match the captured text is empty and the number 0, which the range check below
        // refuses.
        const qint64 first =
            sequenceLine.match(QString::fromLatin1(list.body)).captured(1).toLongLong();
        // A segment lasts two seconds and its number is the Unix time halved: second 1000000000
        // belongs to segment 500000000. The first one listed may be fewer than ten segments, or 20
        // seconds, behind.
        const qint64 now = QDateTime::currentSecsSinceEpoch() / 2;
        QVERIFY(first < now && first > now - 10);
        QVERIFY(list.body.contains("1005/seg-" + QByteArray::number(first + 1) + ".ts"));

        // Where the made files start over, the clock and the packet counters carry on.
        const auto segment = [this](qint64 sequence) {
            // The segments are fetched by number, whether or not the playlist lists them at the
            // moment.
            const Answer a = httpGet(
                streamUrl(QStringLiteral("live/{u}/{p}/1005/seg-%1.ts").arg(sequence), m_password),
                playerHeaders());
            return readSegment(a.body);
        };
        // The made files repeat after eight segments, and this is the next multiple of eight after
        // the first one listed. For 803: 803 / 8 is 100, so 101 * 8 = 808; segment 807 ends the
        // loop, 808 opens the next one and 800 opened this one.
        const qint64 loopStart = (first / 8 + 1) * 8;
        const SegmentClock lastOfLoop = segment(loopStart - 1);
        const SegmentClock firstOfNext = segment(loopStart);
        const SegmentClock firstOfThis = segment(loopStart - 8);
        QVERIFY(lastOfLoop.firstPts >= 0 && firstOfNext.firstPts >= 0);
        // Time stamps wrap at 33 bits. Masking the difference keeps it right across the wrap: from
        // 2^33 - 90000 to 90000 it gives 180000, not a large negative number.
        const qint64 mask = (1LL << 33) - 1;
        // Eight segments of two seconds are 16 seconds, or 1440000 ticks of the 90 kHz clock; if
        // the stamps started over with the files, the difference would be 0.
        QCOMPARE((firstOfNext.firstPts - firstOfThis.firstPts) & mask, qint64(16 * 90000));
        QCOMPARE((firstOfNext.firstPts - lastOfLoop.firstPts) & mask, qint64(2 * 90000));
        QVERIFY(!lastOfLoop.lastCounter.isEmpty());
        // Each PID's counter has four bits, so after 15 comes 0; a jump would look to a player
        // like lost packets.
        for (auto it = lastOfLoop.lastCounter.begin(); it != lastOfLoop.lastCounter.end(); ++it)
            QCOMPARE(firstOfNext.firstCounter.value(it.key()), (it.value() + 1) & 0x0F);
    }

    void multiLanguageMovieHasTracks()
    {
        const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        // The tool is optional: without it this test is skipped, not failed.
        if (ffprobe.isEmpty())
            QSKIP("ffprobe is not installed");
        // Movie 2022 is the one with two audio languages and Italian subtitles.
        QProcess probe;
        // ffprobe is given both player headers, since it makes the request itself and follows the
        // redirect. The output format leaves out the section name, so each stream is one line such
        // as "audio,ita".
        probe.start(ffprobe,
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-user_agent"),
                     QString::fromLatin1(kPlayerAgent), QStringLiteral("-headers"),
                     QStringLiteral("Referer: %1/\r\n").arg(m_base),
                     QStringLiteral("-show_entries"),
                     QStringLiteral("stream=codec_type:stream_tags=language"),
                     QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                     streamUrl(QStringLiteral("movie/{u}/{p}/2022.mkv"), m_password).toString()});
        // Also false when the program could not be started.
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        const QStringList streams =
            QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The order counts too: Italian audio comes before English. The video has no language tag,
        // hence the bare word.
        QCOMPARE(streams,
                 (QStringList{QStringLiteral("video"), QStringLiteral("audio,ita"),
                              QStringLiteral("audio,eng"), QStringLiteral("subtitle,ita")}));
    }

    void refusesHostsOffLoopback_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("any address") << "0.0.0.0";
        QTest::newRow("IPv6 any") << "::";
        QTest::newRow("documentation address") << "192.0.2.1";
        QTest::newRow("a name") << "example.com";
    }
    void refusesHostsOffLoopback()
    {
        QFETCH(QString, host);
        QString base;
        auto process =
            start({QStringLiteral("--host"), host, QStringLiteral("--port"), QStringLiteral("0"),
                   QStringLiteral("--media-dir"), QStringLiteral(DEMO_MEDIA_DIR)},
                  &base);
        // (waitForFinished is false for a process that has already ended.)
        if (process->state() != QProcess::NotRunning)
            QVERIFY(process->waitForFinished(10000));
        QVERIFY(base.isEmpty());
        // A crash would also leave the base empty, so the end has to be a regular one with a
        // failure code.
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QVERIFY(process->exitCode() != 0);
    }

    // The guide page's fallback can be tried: the guide and the short guide fail on demand,
    // by option or by environment variable (the way scripts/run.sh passes it on).
    void guideFailsOnDemand_data()
    {
        // The last two columns are the statuses expected from the guide and the short guide.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("xmlTvStatus");
        QTest::addColumn<int>("shortEpgStatus");
        QTest::newRow("options") << QStringList{"--xmltv-status", "500", "--short-epg-status",
                                                "429"}
                                 << QStringList{} << 500 << 429;
        QTest::newRow("environment") << QStringList{}
                                     << QStringList{"DEZAV_EZIV_DEMO_XMLTV_STATUS=429",
                                                    "DEZAV_EZIV_DEMO_SHORT_EPG_STATUS=503"}
                                     << 429 << 503;
        // The two are set apart from each other: with only the guide failing, the short guide
        // still answers 200.
        QTest::newRow("only the guide")
            << QStringList{"--xmltv-status", "404"} << QStringList{} << 404 << 200;
    }
    void guideFailsOnDemand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(int, xmlTvStatus);
        QFETCH(int, shortEpgStatus);
        QString base;
        auto process = startOnAFreePort(arguments, environment, &base);
        QVERIFY2(base.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(base));
        const QString query = QStringLiteral("username=%1&password=%2").arg(m_username, m_password);
        // Sent without player headers, which the guide and the API do not ask for, so the status
        // can only come from the option.
        QCOMPARE(httpGet(QUrl(base + QStringLiteral("/xmltv.php?") + query), {}).status,
                 xmlTvStatus);
        QCOMPARE(httpGet(QUrl(base + QStringLiteral("/player_api.php?") + query +
                              QStringLiteral("&action=get_short_epg&stream_id=1001&limit=4")),
                         {})
                     .status,
                 shortEpgStatus);
        // The catalogue still loads.
        QCOMPARE(httpGet(QUrl(base + QStringLiteral("/player_api.php?") + query +
                              QStringLiteral("&action=get_live_categories")),
                         {})
                     .status,
                 200);
        process->terminate();
        QVERIFY(process->waitForFinished(10000));
    }

    // Live channels off the air for one second of every two: seen off and back within a few
    // seconds, while catch-up stays on.
    void liveChannelsGoOffTheAirOnDemand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        // The value is the period and the length of the outage in seconds: 2:1 is one second off
        // in every two.
        QTest::newRow("option") << QStringList{"--live-outage", "2:1"} << QStringList{};
        QTest::newRow("environment")
            << QStringList{} << QStringList{"DEZAV_EZIV_DEMO_LIVE_OUTAGE=2:1"};
    }
    void liveChannelsGoOffTheAirOnDemand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QString base;
        auto process = startOnAFreePort(arguments, environment, &base);
        QVERIFY2(base.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(base));
        const QString account = m_username + u'/' + m_password;
        const QUrl live(base + QStringLiteral("/live/") + account + QStringLiteral("/1001.m3u8"));
        // The colon in the start time is written plainly here, while the rows of the header test
        // send it as %3A; both forms are answered.
        const QUrl archive(base + QStringLiteral("/timeshift/") + account +
                           QStringLiteral("/90/2024-05-01:18-00/1022.m3u8"));
        QList<QPair<QByteArray, QByteArray>> headers{{"User-Agent", kPlayerAgent},
                                                     {"Referer", (base + u'/').toUtf8()}};
        QSet<int> seen;
        QElapsedTimer timer;
        timer.start();
        // Ends as soon as both states have been seen, or after eight seconds, which is four
        // periods.
        while (!(seen.contains(200) && seen.contains(503)) && timer.elapsed() < 8000) {
            const int status = httpGet(live, headers).status;
            seen.insert(status);
            // The archive is asked straight after a refusal, so that the request falls within or
            // close to the outage.
            if (status == 503)
                QCOMPARE(httpGet(archive, headers).status, 200);
            QTest::qWait(200); // the interval of the live stream's samples
        }
        // Exact equality also fails on any third status, such as a 404, or 0 for no answer.
        QCOMPARE(seen, (QSet<int>{200, 503}));
        process->terminate();
        QVERIFY(process->waitForFinished(10000));
    }

    void refusesAnOutageThatIsNoOutage_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("no length") << QStringLiteral("30");
        // An outage as long as its period would leave the channels no time on the air.
        QTest::newRow("as long as the period") << QStringLiteral("5:5");
        QTest::newRow("zero") << QStringLiteral("30:0");
        QTest::newRow("words") << QStringLiteral("spesso:poco");
    }
    void refusesAnOutageThatIsNoOutage()
    {
        QFETCH(QString, value);
        QString base;
        auto process = start({QStringLiteral("--live-outage"), value, QStringLiteral("--port"),
                              QStringLiteral("0"), QStringLiteral("--media-dir"),
                              QStringLiteral(DEMO_MEDIA_DIR)},
                             &base);
        if (process->state() != QProcess::NotRunning)
            QVERIFY(process->waitForFinished(10000));
        QVERIFY(base.isEmpty());
        QCOMPARE(process->exitCode(), 2);
    }

    void refusesAStatusThatIsNoFailure()
    {
        QString base;
        // Given by its option, a status has to be a failure: 200 is refused at the start like any
        // other bad argument.
        auto process = start({QStringLiteral("--xmltv-status"), QStringLiteral("200"),
                              QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--media-dir"), QStringLiteral(DEMO_MEDIA_DIR)},
                             &base);
        if (process->state() != QProcess::NotRunning)
            QVERIFY(process->waitForFinished(10000));
        QVERIFY(base.isEmpty());
        QCOMPARE(process->exitCode(), 2);
    }

    // Last: stops the shared provider.
    void stopsOnTerminateWithoutWritingThePassword()
    {
        // Needs the earlier tests: the shared provider must be running and have refused live
        // requests, since the report looked for below comes from those.
        QVERIFY(m_process);
        m_process->terminate();
        QVERIFY(m_process->waitForFinished(10000));
        // Takes what was still in the buffers after the end and had not reached the slots.
        m_output += m_process->readAllStandardOutput() + m_process->readAllStandardError();
        // A process that leaves SIGTERM to its default action is reported as crashed, so this
        // shows that the provider handles the signal and ends by itself.
        QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_process->exitCode(), 0);
        // Refused stream requests were reported, with the password in their paths masked.
        QVERIFY2(m_output.contains("rifiutata /live/" + m_username.toUtf8() + "/***/"),
                 m_output.constData());
        // Covers everything printed since the start, and the line below does the same for the
        // wrong password used in several tests, which must not be written out either.
        QVERIFY2(!m_output.contains(m_password.toUtf8()), m_output.constData());
        QVERIFY(!m_output.contains("sbagliata"));
        // Set to null afterwards so that cleanupTestCase does not touch it again.
        delete m_process;
        m_process = nullptr;
    }
};

// Makes a main with a QCoreApplication, which gives the event loop that network and processes need
// without a display. The moc output is included after it because the Q_OBJECT class is defined in
// this source and not in a header.
QTEST_GUILESS_MAIN(TestDemoProvider)
#include "tst_demo_provider.moc"
