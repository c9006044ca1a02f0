// The XMLTV guide read as it arrives and kept between loads: the streamed reader and the kept
// file against the whole-document reader on the real guides, and the refresh rules of the
// client against the loopback provider with real files.
#include <QDir>
#include <QDirIterator>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include "fake_provider.h"
#include "fixture_files.h"
#include "provider_test_support.h"
#include "xmltv_guide_file.h"
#include "xmltv_reader.h"
#include "xmltv_stream.h"
#include "xtream_client.h"

namespace {

// Runs two groups of tests on one test object. The first group decodes real guides by two routes,
// once whole and once in chunks or through a written file, and compares the selections that come
// out. The second group makes a new client for each load and talks to a handler that answers from
// m_guide, so a test changes what the provider offers by editing that struct. Time comes from
// m_now through the client's clock, and moving it ages the kept guide without waiting. init()
// restores requests, kept files, clock and server before each test, so the tests do not lean on
// their order.
const QDateTime kNow = QDateTime(QDate(2024, 5, 1), QTime(20, 0), Qt::LocalTime);
// The ampersand makes the percent-encoded form differ from the plain one, which gives the
// credentials test two separate spellings to look for.
const QString kPassword = QStringLiteral("s3cr3t&pw");
const QString kListId = QStringLiteral("aHR0cDovL2hvc3R8dXRlbnRl"); // base64 of server|user

// VORNI_FIXTURES_DIR must expand to a string literal, because it is joined to the next one at
// compile time. The relative path starts without a slash.
QString fixture(const QString &relative)
{
    return QStringLiteral(VORNI_FIXTURES_DIR "/xmltv/") + relative;
}

// Converts to UTC before formatting, so the fixed +0000 is true in whatever zone the machine runs.
// With a local zone two hours ahead, 20:00 on 1 May 2024 becomes "20240501180000 +0000".
QByteArray xmlTvTime(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toUtf8() + " +0000";
}

// Every channel of a guide, requested by its guide id, with three days of archive.
QList<LiveChannel> everyChannel(const QByteArray &document)
{
    struct Ids : XmlTvSink {
        QStringList ids;
        void addChannel(std::string_view id, const QString &) override
        {
            // Copies the text out of the view, so the list does not depend on how long the
            // reader's buffer lives.
            const QString text = QString::fromUtf8(id.data(), qsizetype(id.size()));
            // A guide may declare a channel twice; the second is passed over so that one guide id
            // gives one requested channel. Document order is kept.
            if (!ids.contains(text))
                ids << text;
        }
        bool beginProgramme(std::string_view, std::string_view, std::string_view) override
        {
            // Programmes are turned down because just the channel ids are gathered here, which is
            // why endProgramme has an empty body.
            return false;
        }
        void endProgramme(const QString &, const QString &) override {}
    } sink;
    XmlTvReader::read({document}, QByteArray(), sink, true);
    QList<LiveChannel> channels;
    for (const QString &id : std::as_const(sink.ids)) {
        LiveChannel c;
        // The size is read before the append, so ids run from 1 in document order: the first
        // channel gets 1, the third gets 3.
        c.id = channels.size() + 1;
        c.epgChannelId = id;
        c.name = id;
        c.catchup = QStringLiteral("xtream");
        c.archiveDays = 3;
        channels << c;
    }
    return channels;
}

// The guides whose figures the reader's own tests hold, with a present inside each.
QList<QPair<QString, qint64>> realGuides()
{
    // The number is the present in seconds since the epoch: 1669816800 is 30 November 2022, 14:00
    // UTC. A present far from the guide's broadcasts would leave the selection empty and fail the
    // programme count check in the streamed test.
    return {{"iptv-org/energeek.cl.content.xml", 1669816800},
            {"iptv-org/epg.iptvx.one.content.xml", 1758819600},
            {"iptv-org/epg.tmacaraibes.com.content.xml", 1778680800},
            {"iptv-org/epgshare01.online.content.xml", 1739138400},
            {"iptv-org/makrodigitaltelevision.com.content.xml", 1739822400},
            {"iptv-org/tests_expected_epg_grab_multilang.guide.xml", 1666281600},
            {"iptv-org/tests_input_workers_load_guide.xml", 1770948000},
            {"iptv-org/x1co.com.br.content.xml", 1777849200},
            {"library-samples/example.xml", 1648749600},
            {"library-samples/comments.xml", 1648738800},
            {"nz-freeview-2021/basic.xml", 1216101600},
            {"nz-freeview-2021/large.xml", 1611180000}};
}

// Feeds a pipe from another thread in pieces of the given size, as the network would.
XmlTvStreamOutcome readInPieces(const QByteArray &document, qsizetype piece, XmlTvSink &sink,
                                const QByteArray &encoding = QByteArray())
{
    // Shared by both threads: the feeder writes into it while the calling thread reads.
    XmlTvChunkPipe pipe;
    std::thread feeder([&] {
        pipe.begin("text/xml");
        // The piece size must be above zero or the loop never ends. mid() shortens the last piece
        // by itself: 10 bytes in pieces of 7 go out as 7 and 3.
        for (qsizetype at = 0; at < document.size(); at += piece)
            pipe.push(document.mid(at, piece));
        pipe.close();
    });
    QByteArray contentType;
    // Pairs with begin() in the feeder. The content type received is not passed on; the reader
    // works from the encoding argument.
    pipe.waitForBegin(contentType);
    XmlTvStreamOutcome outcome = XmlTvReader::readStream(pipe, encoding, sink);
    // The feeder holds the pipe and the document by reference, so it has to end before this
    // function returns. Destroying a thread that was not joined would also terminate the program.
    feeder.join();
    return outcome;
}

// Needs a provider that is already listening, since the base URL is taken from it here. The id is
// the one keptFile() uses, so the tests open the same files as the client.
XtreamProfile profileFor(const FakeProvider &provider)
{
    XtreamProfile profile;
    profile.id = kListId;
    profile.serverUrl = provider.baseUrl();
    profile.username = QStringLiteral("utente");
    profile.password = kPassword;
    return profile;
}

// A small guide with one programme on channel a.it, titled as given, on from ten minutes
// before the present until three hours after it.
QByteArray smallGuide(const QByteArray &title)
{
    // The title goes in unescaped, so callers must pass text that is valid inside XML. Times hang
    // on kNow and not on m_now: the programme runs from 19:50 to 23:00 local time, and is still on
    // after the longest clock move in these tests, two hours to 22:00.
    return "<?xml version='1.0' encoding='UTF-8'?><tv><channel id='a.it'>"
           "<display-name>A</display-name></channel><programme channel='a.it' start='" +
           xmlTvTime(kNow.addSecs(-600)) + "' stop='" + xmlTvTime(kNow.addSecs(3 * 3600)) +
           "'><title>" + title + "</title></programme></tv>";
}

// The guide id matches the channel in smallGuide(), and id 1 is the key under which titlesOf()
// looks up the programmes.
LiveChannel channelA()
{
    LiveChannel c;
    c.id = 1;
    c.epgChannelId = QStringLiteral("a.it");
    c.name = QStringLiteral("A");
    return c;
}

// A failed load and a load with nothing for channel 1 both give an empty list, so comparing with
// an expected title fails in either case.
QStringList titlesOf(const std::optional<QMap<qint64, QList<EpgProgramme>>> &result)
{
    QStringList out;
    if (result)
        for (const EpgProgramme &p : result->value(1))
            out << p.title;
    return out;
}

} // namespace

// Qt Test calls the private slots: initTestCase() once, init() before each test function and data
// row, and a slot ending in _data to supply rows to its namesake. Helpers therefore stay outside
// the slots section, or they would be run as tests.
class XmlTvKeptGuideTest : public QObject {
    Q_OBJECT

private:
    // The provider's guide and its validators; conditional requests are answered as a provider
    // would (304 when a validator still matches).
    struct GuideServer {
        QByteArray body;
        QByteArray etag = "\"v1\"";
        QByteArray lastModified = "Wed, 01 May 2024 17:00:00 GMT";
        bool honourValidators = true;
    };
    FakeProvider m_provider;
    GuideServer m_guide;
    QTemporaryDir m_folder;
    QDateTime m_now = kNow;

    XtreamClientEnvironment environment()
    {
        XtreamClientEnvironment environment;
        // Reads m_now when called, so a later change of the member reaches clients that already
        // exist.
        environment.clock = [this] { return m_now; };
        environment.epgLog = [](const QString &) {};
        environment.guideFolder = m_folder.path();
        // The limit the refresh tests step around: 59 minutes is 3540 seconds and still fresh, 61
        // minutes is 3660 and stale.
        environment.guideRefreshInterval = std::chrono::seconds(3600);
        return environment;
    }

    // Builds a new client each time, so a guide cannot survive in a member of the previous one.
    // Testing the result as a boolean shows that a value came back, not that it holds programmes.
    std::optional<QMap<qint64, QList<EpgProgramme>>> load(XmlTvLoadOptions options = {},
                                                          QString *error = nullptr)
    {
        XtreamClient client(profileFor(m_provider), environment());
        auto outcome = providertest::run(client.xmlTvEpgForChannels({channelA()}, 48, options));
        if (error)
            *error = outcome.error.value_or(QString());
        return outcome.value;
    }

    // Keeps the recorded order, so index 0 is the first download and index 1 the refresh. Other
    // paths are left out so that they cannot disturb the counts.
    QList<RecordedRequest> guideRequests() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : m_provider.requests())
            if (r.path == QLatin1String("/xmltv.php"))
                out << r;
        return out;
    }

    XmlTvGuideFile keptFile() const { return XmlTvGuideFile(m_folder.path(), kListId); }

private slots:
    void initTestCase()
    {
        // Set before any client exists: a proxy configured on the machine could otherwise catch
        // the requests meant for the loopback address.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY(m_provider.listen());
        QVERIFY(m_folder.isValid());
        m_provider.setHandler(
            [this](const RecordedRequest &request) -> std::optional<FakeResponse> {
                if (request.path != QLatin1String("/xmltv.php"))
                    return std::nullopt;
                FakeResponse answer;
                // Set ahead of the validator check, so a 304 carries the same validators as a full
                // answer.
                answer.headers = {{"Content-Type", "text/xml"},
                                  {"ETag", m_guide.etag},
                                  {"Last-Modified", m_guide.lastModified}};
                // One matching validator is enough for a 304. A test that wants the new body from
                // a conditional request must change both the ETag and the date; changing the body
                // alone still gives a 304.
                if (m_guide.honourValidators &&
                    (request.header("If-None-Match") == m_guide.etag ||
                     request.header("If-Modified-Since") == m_guide.lastModified)) {
                    answer.status = 304;
                    return answer;
                }
                answer.body = m_guide.body;
                return answer;
            });
    }

    void init()
    {
        m_provider.clearRequests();
        // The folder lives as long as the test object, so a guide left by the previous test would
        // be read as fresh and no request would be made.
        keptFile().remove();
        m_now = kNow;
        // Comes before the body is set, because the assignment replaces the whole struct, body
        // included.
        m_guide = GuideServer();
        m_guide.body = smallGuide("Prima");
    }

    // ---- The streamed reader and the kept file on the real guides ----

    void streamedReaderMatchesTheWholeDocument_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qsizetype>("piece");
        for (const auto &[file, now] : realGuides()) {
            // Small pieces put the cuts inside tags, entities and multi-byte characters. The 12
            // guides at 3 sizes, less the one row skipped below, make 35 rows.
            for (qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(4096)}) {
                // Byte by byte is slow on the 10 MB guide and shows nothing more there.
                if (piece == 1 && file.contains(QLatin1String("large")))
                    continue;
                QTest::addRow("%s by %lld", qPrintable(file), qlonglong(piece))
                    << file << now << piece;
            }
        }
    }
    void streamedReaderMatchesTheWholeDocument()
    {
        QFETCH(QString, file);
        QFETCH(qint64, now);
        QFETCH(qsizetype, piece);
        const QByteArray document = providertest::fixtureBytes(fixture(file));
        const QList<LiveChannel> channels = everyChannel(document);
        const QDateTime present = QDateTime::fromSecsSinceEpoch(now, Qt::LocalTime);

        // Both routes get the same channels, limit and present; a difference in any of them could
        // change the selection without the reader being at fault.
        const XmlTvLoadResult whole =
            XmlTvReader::load({document}, QByteArray(), channels, 1000, present);
        QVERIFY2(whole.error.isEmpty(), qPrintable(whole.error));

        XmlTvGuideSelector selector(channels, 1000, present);
        const XmlTvStreamOutcome streamed = readInPieces(document, piece, selector);
        QVERIFY2(streamed.error.isEmpty(), qPrintable(streamed.error));
        // The pieces are gone once the pipe has been read, so a selection that needed the document
        // again could not be finished from this stream.
        QVERIFY(!selector.needsSecondPass());
        const XmlTvSelection selection = selector.finish();
        QCOMPARE(selection.programmes, whole.selection.programmes);
        QCOMPARE(selection.channelNames, whole.selection.channelNames);
        QCOMPARE(streamed.textLength, whole.textLength);
        // Two empty selections would compare equal, so something must have been selected for the
        // comparisons above to mean anything.
        QVERIFY(selection.programmeCount > 0 || file.contains(QLatin1String("channel-only")));
    }

    // What the kept file gives for some channels is what the document gives for them.
    void keptFileMatchesTheWholeDocument_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("now");
        for (const auto &[file, now] : realGuides())
            QTest::newRow(qPrintable(file)) << file << now;
    }
    void keptFileMatchesTheWholeDocument()
    {
        QFETCH(QString, file);
        QFETCH(qint64, now);
        const QByteArray document = providertest::fixtureBytes(fixture(file));
        const QList<LiveChannel> all = everyChannel(document);
        const QDateTime present = QDateTime::fromSecsSinceEpoch(now, Qt::LocalTime);
        QTemporaryDir folder;
        const XmlTvGuideFile kept(folder.path(), QStringLiteral("list"));
        XmlTvGuideFileWriter writer(kept.guidePath());
        // The writer is a sink like the selector, so the file is filled from the whole-document
        // reader. An empty string means the read had no error.
        QCOMPARE(XmlTvReader::read({document}, QByteArray(), writer, true), QString());
        // The token identifies this written file and must be handed to replay(); an empty one
        // means that nothing was committed.
        const QByteArray token = writer.commit();
        QVERIFY(!token.isEmpty());

        // Every channel, and every other one (the file skips the frames of the rest).
        for (int step : {1, 2}) {
            // Step 2 takes positions 0, 2, 4 and so on: of five channels, three are requested and
            // two must be skipped in the file.
            QList<LiveChannel> requested;
            for (qsizetype i = 0; i < all.size(); i += step)
                requested << all.at(i);
            const XmlTvLoadResult whole =
                XmlTvReader::load({document}, QByteArray(), requested, 1000, present);
            XmlTvGuideSelector selector(requested, 1000, present);
            // The selector serves twice here, as the receiver of the programmes and as the judge
            // of which channels' programmes are wanted.
            QCOMPARE(kept.replay(token, selector,
                                 [&](std::string_view c) { return selector.wantsProgrammesOf(c); }),
                     XmlTvGuideFile::Status::Ok);
            const XmlTvSelection selection = selector.finish();
            QCOMPARE(selection.programmes, whole.selection.programmes);
            QCOMPARE(selection.mapped, whole.selection.mapped);
        }
    }

    // A file cut short or altered anywhere is told apart from a sound one, never read as one.
    void damagedKeptFileIsCorrupt_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut in the middle") << "cut";
        QTest::newRow("last byte lost") << "last";
        QTest::newRow("a byte of the programmes flipped") << "flip";
        QTest::newRow("another file's token") << "token";
        QTest::newRow("empty") << "empty";
    }
    void damagedKeptFileIsCorrupt()
    {
        QFETCH(QString, damage);
        const QByteArray document =
            providertest::fixtureBytes(fixture(QStringLiteral("nz-freeview-2021/large.xml")));
        const QList<LiveChannel> all = everyChannel(document);
        QTemporaryDir folder;
        const XmlTvGuideFile kept(folder.path(), QStringLiteral("list"));
        XmlTvGuideFileWriter writer(kept.guidePath());
        XmlTvReader::read({document}, QByteArray(), writer, true);
        QByteArray token = writer.commit();

        QFile file(kept.guidePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Cutting changes the length, while the flip alters one bit a third of the way in and
        // leaves the length as it was, so a size check alone would miss it. In the token case the
        // file stays sound and the expected token is wrong.
        if (damage == "cut")
            bytes.truncate(bytes.size() / 2);
        else if (damage == "last")
            bytes.chop(1);
        else if (damage == "flip")
            bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x20);
        else if (damage == "token")
            token = QByteArray(32, 'a');
        else
            bytes.clear();
        // Truncating also brings the position back from the end, where readAll() left it, so the
        // altered bytes are written from the start.
        file.resize(0);
        file.write(bytes);
        // Closing flushes the bytes before replay() opens the file by its path.
        file.close();

        XmlTvGuideSelector selector(all, 1000, QDateTime::fromSecsSinceEpoch(1611180000));
        QCOMPARE(kept.replay(token, selector,
                             [&](std::string_view c) { return selector.wantsProgrammesOf(c); }),
                 XmlTvGuideFile::Status::Corrupt);
    }

    // ---- The refresh rules, against the provider ----

    void aFreshKeptGuideIsReadWithoutARequest()
    {
        QCOMPARE(titlesOf(load()), QStringList{"Prima"});
        QCOMPARE(guideRequests().size(), 1);
        // The provider now offers another title, so the title that comes back tells whether the
        // guide was read from disk or downloaded.
        m_guide.body = smallGuide("Dopo");
        m_now = kNow.addSecs(59 * 60);
        QCOMPARE(titlesOf(load()), QStringList{"Prima"});
        QCOMPARE(guideRequests().size(), 1);
    }

    void aStaleKeptGuideIsAskedForWithItsValidators()
    {
        QVERIFY(load());
        m_now = kNow.addSecs(61 * 60);
        // Both validators move on with the body; leaving either at its old value would make the
        // handler answer 304.
        m_guide.etag = "\"v2\"";
        m_guide.lastModified = "Wed, 01 May 2024 18:30:00 GMT";
        m_guide.body = smallGuide("Dopo");
        QCOMPARE(titlesOf(load()), QStringList{"Dopo"});
        const QList<RecordedRequest> requests = guideRequests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].header("If-None-Match"), QByteArray());
        // The request carries the validators kept from the first answer, not the ones the provider
        // holds by now.
        QCOMPARE(requests[1].header("If-None-Match"), QByteArray("\"v1\""));
        QCOMPARE(requests[1].header("If-Modified-Since"),
                 QByteArray("Wed, 01 May 2024 17:00:00 GMT"));
        // The new validators are kept for the next time.
        KeptGuideInfo info;
        QCOMPARE(keptFile().readInfo(info), XmlTvGuideFile::Status::Ok);
        QCOMPARE(info.etag, QByteArray("\"v2\""));
        QCOMPARE(info.fetchedAt, m_now.toUTC());
    }

    void notModifiedKeepsTheGuideForAnotherInterval()
    {
        QVERIFY(load());
        KeptGuideInfo before;
        QCOMPARE(keptFile().readInfo(before), XmlTvGuideFile::Status::Ok);
        // Ninety minutes is past the 60-minute interval, so the client asks, and the unchanged
        // validators bring a 304.
        m_now = kNow.addSecs(90 * 60);
        m_guide.body = smallGuide("Mai mandato"); // a 304 sends no body
        QCOMPARE(titlesOf(load()), QStringList{"Prima"});
        QCOMPARE(guideRequests().size(), 2);
        KeptGuideInfo after;
        QCOMPARE(keptFile().readInfo(after), XmlTvGuideFile::Status::Ok);
        // The same token means the guide itself was not replaced; the fetch time alone moved
        // forward.
        QCOMPARE(after.token, before.token);
        QCOMPARE(after.fetchedAt, m_now.toUTC());
        // Fresh again: the next load asks nothing.
        m_now = m_now.addSecs(30 * 60);
        // This is two hours after the download but 30 minutes after the 304, so it passes without
        // a request only if the 304 renewed the fetch time.
        QCOMPARE(titlesOf(load()), QStringList{"Prima"});
        QCOMPARE(guideRequests().size(), 2);
    }

    void refetchAsksForTheWholeGuide()
    {
        QVERIFY(load());
        m_guide.body = smallGuide("Dopo");
        // The clock has not moved and the kept guide is still fresh, so the option alone causes
        // the second request. Sending validators would bring a 304 and the old title.
        XmlTvLoadOptions options;
        options.refetch = true;
        QCOMPARE(titlesOf(load(options)), QStringList{"Dopo"});
        const QList<RecordedRequest> requests = guideRequests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].header("If-None-Match"), QByteArray());
        QCOMPARE(requests[1].header("If-Modified-Since"), QByteArray());
        // And it is what is kept now.
        QCOMPARE(titlesOf(load()), QStringList{"Dopo"});
        QCOMPARE(guideRequests().size(), 2);
    }

    void aDamagedKeptGuideIsDroppedAndFetchedAgain_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("guide cut short") << "guide";
        QTest::newRow("info not JSON") << "info";
    }
    void aDamagedKeptGuideIsDroppedAndFetchedAgain()
    {
        QFETCH(QString, which);
        QVERIFY(load());
        const QString path = which == "guide" ? keptFile().guidePath() : keptFile().infoPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Half of the info file is no longer complete JSON, and half of the guide is no longer the
        // file its token was made for. The clock stands still, so the new request comes from the
        // damage and not from age.
        file.resize(file.size() / 2);
        file.close();
        m_guide.body = smallGuide("Dopo");
        QCOMPARE(titlesOf(load()), QStringList{"Dopo"});
        QCOMPARE(guideRequests().size(), 2);
        // Without a usable guide on disk a 304 would leave nothing to read, so the request must go
        // out without validators.
        QCOMPARE(guideRequests().at(1).header("If-None-Match"), QByteArray());
        // Written anew, sound.
        QCOMPARE(titlesOf(load()), QStringList{"Dopo"});
        QCOMPARE(guideRequests().size(), 2);
    }

    // A 304 for a guide whose file went bad in the meantime: asked for once more, whole.
    void notModifiedOverADamagedFileFetchesTheWholeGuide()
    {
        QVERIFY(load());
        QFile file(keptFile().guidePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The guide alone is damaged. The info file still holds its validators, so the stale load
        // begins with a conditional request.
        file.resize(file.size() - 3);
        file.close();
        m_now = kNow.addSecs(2 * 3600);
        QCOMPARE(titlesOf(load()), QStringList{"Prima"});
        const QList<RecordedRequest> requests = guideRequests();
        // The first download, the conditional request answered with 304, and the unconditional one
        // that replaces the damaged file.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1].header("If-None-Match"), QByteArray("\"v1\""));
        QCOMPARE(requests[2].header("If-None-Match"), QByteArray());
    }

    void theKeptFilesNeverHoldTheCredentials()
    {
        // A validator that echoes the password is not written down either.
        m_guide.etag = "\"" + kPassword.toUtf8() + "\"";
        QVERIFY(load());
        QDirIterator files(m_folder.path(), QDir::Files);
        int count = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            ++count;
            const QString name = QFileInfo(path).fileName();
            // File names are checked for the list id as well, since it is derived from the server
            // and user; contents are checked for the password in plain and percent-encoded form.
            for (const QString &secret : {kPassword, QStringLiteral("utente"), kListId})
                QVERIFY2(!name.contains(secret, Qt::CaseInsensitive), qPrintable(name));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY2(!bytes.contains(kPassword.toUtf8()), qPrintable(name));
            QVERIFY(!bytes.contains(QUrl::toPercentEncoding(kPassword)));
        }
        // The guide and its info file. The exact count also keeps the loop from passing on an
        // empty folder and shows that no extra file was left behind.
        QCOMPARE(count, 2);
    }

    void removingTheListRemovesItsGuide()
    {
        QVERIFY(load());
        QVERIFY(QFile::exists(keptFile().guidePath()));
        XtreamClient::removeKeptGuide(m_folder.path(), kListId);
        QVERIFY(!QFile::exists(keptFile().guidePath()));
        QVERIFY(!QFile::exists(keptFile().infoPath()));
        // Catches leftovers under other names, which the two checks above would not see.
        QVERIFY(QDir(m_folder.path()).isEmpty());
    }

    // ---- Abandoning a load ----

    void anAbandonedLoadClosesItsConnection()
    {
        // A provider of its own starts with no connections or requests, so the counts below belong
        // to this load alone.
        FakeProvider stalling;
        QVERIFY(stalling.listen());
        FakeResponse answer;
        answer.headers = {{"Content-Type", "text/xml"}};
        // The padding makes the answer far longer than the 50 bytes after which it stalls, so the
        // load cannot complete before it is stopped.
        answer.body = smallGuide("Mai") + QByteArray(64 * 1024, ' ');
        answer.stallAfterBytes = 50;
        stalling.setResponse(QStringLiteral("/xmltv.php"), answer);
        // Uses the shared folder, so the last check of this test looks where this client would
        // have written.
        XtreamClientEnvironment env = environment();
        XtreamClient client(profileFor(stalling), env);
        XmlTvLoadOptions options;
        // Shared ownership lets the test keep a handle on the stop while the load holds its own
        // copy of the options.
        options.stop = std::make_shared<XmlTvLoadStop>();
        bool abandoned = false;
        bool finished = false;
        const QList<LiveChannel> requested{channelA()};
        // The captures live in the closure and not in the coroutine frame, so the lambda must be a
        // named variable that outlives the running task; called as a temporary, it would leave
        // dangling references after the first suspension.
        auto body = [&]() -> QCoro::Task<> {
            try {
                auto loading = client.xmlTvEpgForChannels(requested, 48, options);
                co_await loading;
            } catch (const XmlTvAbandoned &) {
                abandoned = true;
            } catch (const std::exception &) {
            }
            // Reached after either catch as well, so another error ends the wait at once and then
            // fails on the abandoned flag instead of running into the timeout.
            finished = true;
        };
        QCoro::Task<> running = body();
        // The QTRY macros turn the event loop while they wait, which both the client and the
        // provider need in order to make progress in this single thread.
        QTRY_COMPARE(stalling.connectionCount(), 1);
        QTRY_VERIFY(!stalling.requests().isEmpty());
        // A fixed pause: the first bytes are on their way to the reader, which tells nothing
        // of them.
        QTest::qWait(50);
        options.stop->stop();
        QTRY_VERIFY(finished);
        QVERIFY(abandoned);
        // Polled, because the provider learns of the closed socket through the event loop some
        // time after the load has ended.
        QTRY_COMPARE(stalling.connectionCount(), 0);
        // Nothing half-read was kept.
        QVERIFY(!QFile::exists(keptFile().guidePath()));
    }
};

// Starts a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(XmlTvKeptGuideTest)
#include "tst_xmltv_kept_guide.moc"
