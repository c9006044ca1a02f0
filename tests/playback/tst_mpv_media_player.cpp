// The libmpv player, headless (no picture, no sound device), against the loopback provider.
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

#include "fake_provider.h"
#include "mpv_media_player.h"
#include "refusal.h"
#include "test_media.h"

namespace {

// Differs from what libmpv sends by itself, so seeing it in a request shows that the media's own
// headers were used.
const QByteArray kUserAgent = "VLC/3.0.20 LibVLC/3.0.20";

// The null outputs show and sound nothing but still keep time, so positions advance as in real
// playback.
MpvMediaPlayer::Options headless()
{
    MpvMediaPlayer::Options options;
    options.videoOutput = QStringLiteral("null");
    options.audioOutput = QStringLiteral("null");
    return options;
}

// Looks for the library among the files mapped into this process. It is also false when the map
// cannot be read, so the first test checks for true later on as well.
bool libmpvInProcess()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libmpv.so");
}

} // namespace

class TestMpvMediaPlayer : public QObject {
    Q_OBJECT

private:
    // Declared before the provider and so destroyed after it: the folder outlives the handler that
    // reads from it.
    TestMedia m_media;
    FakeProvider m_provider;
    // User-Agent first, Referer second: allRequestsCarryHeaders() reads the Referer by its
    // position.
    HttpHeaders m_headers;

    PlayerMedia media(const QString &path, const QString &secret = {}) const
    {
        return PlayerMedia{m_provider.baseUrl() + path, m_headers, secret};
    }
    // Also true when nothing was requested, so a caller must check first that there were requests.
    bool allRequestsCarryHeaders() const
    {
        for (const RecordedRequest &request : m_provider.requests()) {
            if (request.header("User-Agent") != kUserAgent ||
                request.header("Referer") != m_headers.at(1).second)
                return false;
        }
        return true;
    }

    int requestsFor(const QString &path) const
    {
        const QList<RecordedRequest> requests = m_provider.requests();
        return int(std::count_if(requests.begin(), requests.end(),
                                 [&path](const RecordedRequest &r) { return r.path == path; }));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!m_media.liveHls().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.transportStream().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.mp4().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.mkvWithTracks().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.shortMp4().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.shortTransportStream().isEmpty(), qPrintable(m_media.error()));
        QVERIFY(m_provider.listen());
        m_headers = {{"User-Agent", kUserAgent},
                     {"Referer", (m_provider.baseUrl() + "/").toUtf8()}};
        m_media.serve(m_provider, {{QStringLiteral("7.m3u8"), QStringLiteral("live.m3u8")},
                                   {QStringLiteral("7.ts"), QStringLiteral("stream.ts")}});
        m_provider.setRequiredHeaders(m_headers);
        // A live channel as many providers send it: chunked, with no length and no ranges, and
        // the connection held open after the last bytes, so it can be neither sized nor sought.
        QFile ts(m_media.transportStream());
        QVERIFY(ts.open(QIODevice::ReadOnly));
        FakeResponse live;
        live.headers = {{"Content-Type", "video/mp2t"}};
        live.body = ts.readAll();
        live.chunked = true;
        live.stallAfterBytes = live.body.size();
        m_provider.setResponse(QStringLiteral("/live/user/pw/9.ts"), live);
        // A live channel that stops sending: the same, but the body ends.
        QFile ending(m_media.shortTransportStream());
        QVERIFY(ending.open(QIODevice::ReadOnly));
        FakeResponse ended;
        ended.headers = {{"Content-Type", "video/mp2t"}};
        ended.body = ending.readAll();
        ended.chunked = true;
        m_provider.setResponse(QStringLiteral("/live/user/pw/5.ts"), ended);
    }

    // Runs before each test and each data row, so a test can count requests from zero.
    void init() { m_provider.clearRequests(); }

    // First: once open, libmpv stays open for the whole process.
    void libmpvOpensOnlyWhenAMediaNeedsIt()
    {
        QVERIFY(!libmpvInProcess());
        MpvMediaPlayer player(headless());
        // Volume and rate are asked for before libmpv is loaded: the player has to remember them
        // and report them itself.
        QCoro::waitFor(player.setVolume(40));
        QCoro::waitFor(player.setRate(1.5));
        QCOMPARE(player.volume(), 40.0);
        QVERIFY(!player.isStarted());
        QVERIFY(!player.isDisposed());
        QVERIFY(!libmpvInProcess());

        // Two opens while the library is loading: only the later one plays.
        const QString movie = QStringLiteral("/movie/user/pw/movie.mp4");
        // Not awaited: a QCoro task runs at once up to its first suspension, so this open is
        // already under way when the second one starts.
        QCoro::Task<> first = player.open(media(QStringLiteral("/live/user/pw/7.ts")));
        QVERIFY(!player.isStarted());
        QCoro::waitFor(player.open(media(movie)));
        QVERIFY(player.isStarted());
        QVERIFY(libmpvInProcess());
        // The overtaken open must complete too, and without an exception; otherwise this wait
        // would not return.
        QCoro::waitFor(std::move(first));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
        QCOMPARE(player.loadedMedia(), QStringList{m_provider.baseUrl() + movie});
        // A fixed pause: a request for the first media would come meanwhile.
        QTest::qWait(300);
        for (const RecordedRequest &request : m_provider.requests())
            QCOMPARE(request.path, movie);
        // libmpv started with what was asked before it ran.
        QCOMPARE(player.volume(), 40.0);
        QCOMPARE(player.rate(), 1.5);
    }

    void playsLiveStreamsWithTheirHeaders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("hls") << QStringLiteral("/live/user/pw/7.m3u8");
        QTest::newRow("ts") << QStringLiteral("/live/user/pw/7.ts");
    }
    void playsLiveStreamsWithTheirHeaders()
    {
        QFETCH(QString, path);
        MpvMediaPlayer player(headless());
        // Both spies are in place before open(), so no early signal is missed.
        QSignalSpy playing(&player, &MediaPlayer::playingChanged);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QCoro::waitFor(player.open(media(path)));
        QCOMPARE(player.loadedMedia(), QStringList{m_provider.baseUrl() + path});
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
        // Positions are in milliseconds. Passing 500 shows that the stream really advances and is
        // not merely marked as playing.
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 500, 10000);
        // Loading and buffering must not make the state flicker: one change, to playing.
        QCOMPARE(playing.count(), 1);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
        // Every request, the playlist's segments included, carried both headers.
        QVERIFY(m_provider.requests().size() >= 1);
        QVERIFY(allRequestsCarryHeaders());
        // Only the HLS row fetches segments. Without this check the header test could pass on the
        // playlist request alone.
        if (path.endsWith(QLatin1String(".m3u8"))) {
            bool segment = false;
            for (const RecordedRequest &request : m_provider.requests())
                segment = segment || request.path.endsWith(QLatin1String(".ts"));
            QVERIFY(segment);
        }
    }

    // No sound device: the picture plays on, and the player says so once, as no failure.
    void playsWithoutASoundDevice_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("live") << QStringLiteral("/live/user/pw/7.ts");
        QTest::newRow("movie") << QStringLiteral("/movie/user/pw/movie.mp4");
    }
    void playsWithoutASoundDevice()
    {
        QFETCH(QString, path);
        MpvMediaPlayer::Options options = headless();
        // A sound system whose device cannot open, on any machine.
        options.audioOutput = QStringLiteral("alsa");
        options.extraOptions = {{"audio-device", QStringLiteral("alsa/vorni-no-such-device")}};
        MpvMediaPlayer player(options);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QSignalSpy silent(&player, &MediaPlayer::audioUnavailable);
        QCoro::waitFor(player.open(media(path)));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 1000, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(silent.count(), 1, 5000);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
        QVERIFY(player.playing());
        // A file that fails afterwards is blamed on its own cause, not on the sound.
        QCoro::waitFor(player.open(media(QStringLiteral("/live/user/pw/missing.ts"))));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        QVERIFY2(!errors.at(0).at(0).toString().contains(QLatin1String("audio")),
                 qPrintable(errors.at(0).at(0).toString()));
    }

    // open() itself completes here. The provider's refusal comes later, as an error signal, unlike
    // a failed start of libmpv, which makes open() throw.
    void refusedWithoutHeaders()
    {
        MpvMediaPlayer player(headless());
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QCoro::waitFor(
            player.open(PlayerMedia{m_provider.baseUrl() + "/live/user/pw/7.ts", {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        QTRY_VERIFY(!player.playing());
        QVERIFY(!m_provider.requests().isEmpty());
        // The request did reach the provider, only with another User-Agent, so the missing headers
        // are what it was refused for.
        QVERIFY(m_provider.requests().constFirst().header("User-Agent") != kUserAgent);
    }

    // The same player opens the same address twice, first with headers and then without, so only
    // headers left over from the first open could make the second one succeed.
    void headersDoNotLeakToTheNextFile()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        // Drops the first open's requests, so the check below looks at those made from here on.
        m_provider.clearRequests();
        QCoro::waitFor(
            player.open(PlayerMedia{m_provider.baseUrl() + "/movie/user/pw/movie.mp4", {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        const QList<RecordedRequest> requests = m_provider.requests();
        // One bare request is enough: a late one from the first open may still carry the headers.
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const RecordedRequest &r) {
            return r.header("Referer").isEmpty() && r.header("User-Agent") != kUserAgent;
        }));
    }

    void pauseAndResumeAnnounceOnce()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
        // Created once playback runs, so the change to playing is not in its count.
        QSignalSpy playing(&player, &MediaPlayer::playingChanged);
        QCoro::waitFor(player.pause());
        QTRY_COMPARE(playing.count(), 1);
        QCOMPARE(playing.at(0).at(0).toBool(), false);
        // Asking again for what already holds announces nothing.
        QCoro::waitFor(player.pause());
        QCoro::waitFor(player.play());
        // The first pause and this play make two; a signal from the repeated pause would make
        // three.
        QTRY_COMPARE(playing.count(), 2);
        QCOMPARE(playing.at(1).at(0).toBool(), true);
        // A fixed pause: a repeated announcement would come meanwhile.
        QTest::qWait(300);
        QCOMPARE(playing.count(), 2);
    }

    void playAfterTheEndStartsOver_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<bool>("newRenderer");
        const QString movie = QStringLiteral("/movie/user/pw/short.mp4");
        // A movie holds at its end and is taken back to its start.
        QTest::newRow("movie") << movie << false << false;
        // A new card at the end (the player focus mode) opens the file afresh.
        QTest::newRow("movie, new renderer at the end") << movie << false << true;
    }
    void playAfterTheEndStartsOver()
    {
        QFETCH(QString, path);
        QFETCH(bool, reopened);
        QFETCH(bool, newRenderer);
        MpvMediaPlayer player(headless());
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QCoro::waitFor(player.open(media(path)));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 10000);
        // Played to its end: still loaded, not playing, at the end of its known length.
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 10000);
        QCOMPARE(player.loadedMedia(), QStringList{m_provider.baseUrl() + path});
        if (!reopened) {
            QVERIFY2(qAbs(player.duration() - 2000) < 200,
                     qPrintable(QString::number(player.duration())));
            QVERIFY2(player.position() > 1800, qPrintable(QString::number(player.position())));
        }
        // A fixed pause: the player must stay at the end meanwhile.
        QTest::qWait(300);
        QVERIFY(!player.playing());
        if (newRenderer) {
            const int requestsBefore = requestsFor(path);
            player.setRendererReady(false);
            player.setRendererReady(true);
            QTRY_VERIFY_WITH_TIMEOUT(requestsFor(path) > requestsBefore, 10000);
            // A fixed pause: the reopened media must not start playing meanwhile.
            QTest::qWait(500);
            QVERIFY(!player.playing());
        }
        const int requestsAtEnd = requestsFor(path);

        QSignalSpy positions(&player, &MediaPlayer::positionChanged);
        QSignalSpy playing(&player, &MediaPlayer::playingChanged);
        QSignalSpy seeks(&player, &MediaPlayer::seeked);
        const auto toldPlaying = [&playing] {
            return std::any_of(playing.cbegin(), playing.cend(),
                               [](const QList<QVariant> &told) { return told.at(0).toBool(); });
        };
        QCoro::waitFor(player.play());
        // Told, rather than sampled: on a loaded machine two seconds may pass between polls.
        QTRY_VERIFY_WITH_TIMEOUT(toldPlaying(), 10000);
        // From the start, and on to the end once more.
        QTRY_VERIFY_WITH_TIMEOUT(
            !positions.isEmpty() && positions.constFirst().at(0).toLongLong() < 1000, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 1000, 10000);
        // Taken back within the file: a jump, told once, at the start.
        if (!newRenderer) {
            QCOMPARE(seeks.size(), 1);
            QVERIFY2(seeks.constFirst().at(0).toLongLong() < 500,
                     qPrintable(seeks.constFirst().at(0).toString()));
        }
        if (reopened)
            QCOMPARE(requestsFor(path), requestsAtEnd + 1);
        else
            QVERIFY(qAbs(player.duration() - 2000) < 200);
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 10000);
        // And once more: from the start, moving on (told by the positions, which a loaded
        // machine may deliver late, rather than by sampling the player at the right moment).
        QSignalSpy again(&player, &MediaPlayer::positionChanged);
        QCoro::waitFor(player.play());
        QTRY_VERIFY_WITH_TIMEOUT(!again.isEmpty() && again.constFirst().at(0).toLongLong() < 1000,
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            again.constLast().at(0).toLongLong() > again.constFirst().at(0).toLongLong(), 10000);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    }

    void aPausedLiveChannelResumesWithoutBeingAskedAgain()
    {
        MpvMediaPlayer player(headless());
        const QString path = QStringLiteral("/live/user/pw/9.ts");
        QCoro::waitFor(player.open(media(path)));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 10000);
        QCoro::waitFor(player.pause());
        QTRY_VERIFY(!player.playing());
        const qint64 pausedAt = player.position();
        QCoro::waitFor(player.play());
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > pausedAt + 300, 10000);
        QCOMPARE(requestsFor(path), 1);
    }

    void stopUnloadsAndSettlesState()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        // Waits for a length as well, so that the zero expected after the stop is a real change.
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.duration() > 0, 10000);
        QSignalSpy playing(&player, &MediaPlayer::playingChanged);
        QCoro::waitFor(player.stop());
        // Settled when stop completes, not some time later.
        QVERIFY(player.loadedMedia().isEmpty());
        QVERIFY(!player.playing());
        QCOMPARE(player.duration(), 0);
        QCOMPARE(playing.count(), 1);
        // A fixed pause: a late announcement would come meanwhile.
        QTest::qWait(300);
        QCOMPARE(playing.count(), 1);
        // Stopping with nothing loaded is harmless.
        QCoro::waitFor(player.stop());
        QVERIFY(player.loadedMedia().isEmpty());
        // And the player plays again after a stop.
        QCoro::waitFor(player.open(media(QStringLiteral("/live/user/pw/7.ts"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 200, 10000);
    }

    void openAfterStopKeepsTheNewMedia()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        // Neither task is awaited before the next call, so the stop may still be in progress when
        // the open begins. Its unloading must not take the new media with it.
        auto stopping = player.stop();
        auto opening = player.open(media(QStringLiteral("/live/user/pw/7.ts")));
        QCoro::waitFor(std::move(stopping));
        QCoro::waitFor(std::move(opening));
        QCOMPARE(player.loadedMedia(), QStringList{m_provider.baseUrl() + "/live/user/pw/7.ts"});
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
    }

    void errorTextsHideTheSecret()
    {
        MpvMediaPlayer player(headless());
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        // The slash and the at sign become %2F and %40 in the address, so the plain and the
        // encoded form differ and both have to be looked for.
        const QString secret = QStringLiteral("s3cr/t@pw");
        const QString path = QStringLiteral("/live/user/") +
                             QString::fromLatin1(QUrl::toPercentEncoding(secret)) +
                             QStringLiteral("/404.ts");
        // The folder has no 404.ts, so the load fails and the error has an address to name.
        QCoro::waitFor(player.open(media(path, secret)));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        // A fixed pause: the later errors of the same failure come meanwhile.
        QTest::qWait(200);
        bool namesAddress = false;
        for (const QList<QVariant> &error : std::as_const(errors)) {
            const QString text = error.at(0).toString();
            QVERIFY2(!text.contains(QString::fromLatin1(QUrl::toPercentEncoding(secret))),
                     qPrintable(text));
            QVERIFY2(!text.contains(secret), qPrintable(text));
            namesAddress = namesAddress || text.contains(QLatin1String("/live/user/***/404.ts"));
        }
        // Without this, texts that name no address at all would pass. The expected form keeps the
        // rest of the path and puts three asterisks in place of the secret.
        QVERIFY(namesAddress);
        QTRY_VERIFY(!player.playing());
    }

    void seeksAndReportsLength()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 0, 10000);
        // The clip lasts six seconds, 6000 ms; the margin allows for audio and video frames that
        // do not end exactly there.
        QVERIFY(qAbs(player.duration() - 6000) < 200);
        // Paused, so the position stays where the seek puts it instead of running out of the 3700
        // to 4300 window.
        QCoro::waitFor(player.pause());
        QCoro::waitFor(player.seek(4000));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.position() - 4000) < 300, 10000);
        // A position before the start goes to the start, not to the end.
        QCoro::waitFor(player.seek(-3000));
        // Counted back from the end of a 6000 ms clip, -3000 would land near 3000, well outside
        // this limit.
        QTRY_VERIFY_WITH_TIMEOUT(player.position() < 300, 10000);
        QVERIFY(!player.loadedMedia().isEmpty());
    }

    void volumeAndRate()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.setVolume(30));
        QTRY_COMPARE(player.volume(), 30.0);
        // Volume is held between 0 and 100: 150 becomes 100 and -5 becomes 0, even before libmpv
        // runs.
        QCoro::waitFor(player.setVolume(150));
        QTRY_COMPARE(player.volume(), 100.0);
        QCoro::waitFor(player.setVolume(-5));
        QTRY_COMPARE(player.volume(), 0.0);
        QCoro::waitFor(player.setRate(0.5));
        QCOMPARE(player.rate(), 0.5);
        // Asked before anything played: libmpv takes them up when it starts, and answers
        // itself afterwards.
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
        // libmpv starts at 100 by default, so a 0 here can only come from the value set before the
        // start.
        QCOMPARE(player.volume(), 0.0);
        QCoro::waitFor(player.setVolume(60));
        QTRY_COMPARE(player.volume(), 60.0);
        QCoro::waitFor(player.setRate(2.0));
        QCOMPARE(player.rate(), 2.0);
    }

    void listsAndSwitchesTracks()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/tracks.mkv"))));
        // The tracks are known only once the file is loaded, hence the wait. The subtitle list is
        // then checked without one, so it must be filled by the same time.
        QTRY_COMPARE_WITH_TIMEOUT(player.audioTracks().size(), 2, 10000);
        QCOMPARE(player.subtitleTracks().size(), 1);
        // The order and the names come from the -map and -metadata options in mkvWithTracks().
        const MediaTrack italian = player.audioTracks().at(0);
        const MediaTrack english = player.audioTracks().at(1);
        QCOMPARE(italian.title, QStringLiteral("Italiano"));
        QCOMPARE(italian.language, QStringLiteral("ita"));
        QCOMPARE(english.title, QStringLiteral("English"));
        QCOMPARE(english.language, QStringLiteral("eng"));
        QCOMPARE(player.subtitleTracks().at(0).language, QStringLiteral("ita"));

        QCoro::waitFor(player.setAudioTrack(english));
        QTRY_COMPARE(player.currentAudioTrack().id, english.id);
        QCOMPARE(player.currentAudioTrack().title, QStringLiteral("English"));
        // Choosing no track is itself a choice, with the id "no", and the current track reports
        // it.
        QCoro::waitFor(player.setAudioTrack(MediaTrack::none()));
        QTRY_COMPARE(player.currentAudioTrack().id, QStringLiteral("no"));
        QCoro::waitFor(player.setSubtitleTrack(player.subtitleTracks().at(0)));
        QTRY_COMPARE(player.currentSubtitleTrack().id, player.subtitleTracks().at(0).id);
        QCoro::waitFor(player.setSubtitleTrack(MediaTrack::none()));
        QTRY_COMPARE(player.currentSubtitleTrack().id, QStringLiteral("no"));
        QCoro::waitFor(player.setAudioTrack(MediaTrack::automatic()));
        // Which track is picked is left to libmpv; only the return from silence is checked.
        QTRY_VERIFY(player.currentAudioTrack().id != QLatin1String("no"));
    }

    void opensAtOnceWithNoVideoItem()
    {
        // A compact live screen has no player card: the stream plays without a picture.
        MpvMediaPlayer::Options options = headless();
        // With this output libmpv draws through a renderer supplied by the application. No video
        // item is announced to the player here, so there is none to wait for.
        options.videoOutput = QStringLiteral("libmpv");
        MpvMediaPlayer player(options);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QCoro::waitFor(player.open(media(QStringLiteral("/live/user/pw/7.ts"))));
        QVERIFY(!player.hasPendingOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!m_provider.requests().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 10000);
        // Having nowhere to draw is no failure of the stream.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    }

    void opensWaitForTheRenderer()
    {
        MpvMediaPlayer::Options options = headless();
        options.videoOutput = QStringLiteral("libmpv");
        MpvMediaPlayer player(options);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        // A card is on screen and its renderer is on the way.
        QObject item;
        // Only an item that is shown while no renderer is ready makes the player hold back what it
        // opens. A plain QObject is enough to stand for it.
        player.setVideoItemShown(&item, true);
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QVERIFY(player.hasPendingOpen());
        // The queued media already counts as loaded, though nothing has been fetched for it.
        QCOMPARE(player.loadedMedia().size(), 1);
        // A fixed pause: no request may go out meanwhile, as the picture is not ready.
        QTest::qWait(300);
        QVERIFY(m_provider.requests().isEmpty());
        // Waiting for the picture is no failure: nothing reaches the status line.
        QCOMPARE(errors.count(), 0);
        // A stop drops the queued media.
        QCoro::waitFor(player.stop());
        QVERIFY(!player.hasPendingOpen());
        // The item is still shown, so this open is queued again; setRendererReady(true) then
        // releases it before returning.
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        player.setRendererReady(true);
        QVERIFY(!player.hasPendingOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!m_provider.requests().isEmpty(), 10000);
    }

    void aCardThatGoesBeforeItsRendererLetsTheMediaPlay()
    {
        MpvMediaPlayer::Options options = headless();
        options.videoOutput = QStringLiteral("libmpv");
        MpvMediaPlayer player(options);
        auto item = std::make_unique<QObject>();
        player.setVideoItemShown(item.get(), true);
        QCoro::waitFor(player.open(media(QStringLiteral("/live/user/pw/7.ts"))));
        QVERIFY(player.hasPendingOpen());
        // The card is hidden (or goes) before it ever drew: nothing is left to wait for.
        player.setVideoItemShown(item.get(), false);
        // Checked without waiting: hiding the item must release the queued media within the call.
        QVERIFY(!player.hasPendingOpen());
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 10000);
        // A card that shows up again does not hold back what already plays.
        player.setVideoItemShown(item.get(), true);
        // The item is destroyed while still marked as shown; playback must go on without it.
        item.reset();
        QVERIFY(!player.hasPendingOpen());
        QVERIFY(player.playing());
    }

    void aPlayerThatCouldNotStartSaysSo_data()
    {
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<QString>("value");
        // Accepted when set; libmpv then fails to start (an output file of no known format).
        QTest::newRow("initialisation") << QByteArray("o") << QStringLiteral("out.no-such-format");
        // Refused when set.
        QTest::newRow("option") << QByteArray("ad") << QStringLiteral("help");
    }
    void aPlayerThatCouldNotStartSaysSo()
    {
        QFETCH(QByteArray, option);
        QFETCH(QString, value);
        MpvMediaPlayer::Options options = headless();
        // Added to the headless options, so each row differs from a working player by one option
        // alone.
        options.extraOptions = {{option, value}};
        MpvMediaPlayer player(options);
        // libmpv starts with the first media.
        QVERIFY(!player.isDisposed());
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QSignalSpy playing(&player, &MediaPlayer::playingChanged);
        // Refused, so no caller takes it for playing, and told as any failure of a media is.
        const std::optional<QString> refusal =
            refusalOf(player.open(media(QStringLiteral("/live/user/pw/7.ts"))));
        QVERIFY(refusal);
        QVERIFY2(refusal->startsWith(QLatin1String("Impossibile avviare libmpv: ")),
                 qPrintable(*refusal));
        QVERIFY(player.isDisposed());
        QCOMPARE(errors.count(), 1);
        // The exception and the signal must carry the same text, and the signal comes only once.
        QCOMPARE(errors.at(0).at(0).toString(), *refusal);
        QVERIFY(player.loadedMedia().isEmpty());
        // A fixed pause: nothing may play or ask the provider meanwhile.
        QTest::qWait(200);
        QVERIFY(playing.isEmpty());
        QVERIFY(m_provider.requests().isEmpty());
    }

    void reopensAnUnseekableStreamWhereItIs()
    {
        MpvMediaPlayer player(headless());
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QCoro::waitFor(player.open(media(QStringLiteral("/live/user/pw/9.ts"))));
        // Well past the 500 ms checked after the reopening, and still inside the six-second clip.
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 1500, 10000);
        // A new video item takes the picture over: the stream is opened afresh.
        player.setRendererReady(false);
        // Losing the renderer and getting it back during playback is what triggers the new open.
        player.setRendererReady(true);
        // One request for the first open and one for the reopening. The response has no ranges, so
        // the old position cannot be asked for and the stream starts from its first bytes.
        QTRY_COMPARE_WITH_TIMEOUT(m_provider.requests().size(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 10000);
        // A fixed pause: an error of the reopening would come meanwhile.
        QTest::qWait(500);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
        QVERIFY(player.playing());
    }

    void onlyRealFailuresAreReported()
    {
        MpvMediaPlayer player(headless());
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QCoro::waitFor(player.open(media(QStringLiteral("/live/user/pw/9.ts"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 10000);
        // libmpv complains about a jump on a stream that cannot jump; the stream plays on.
        QCoro::waitFor(player.seek(4500));
        QCoro::waitFor(player.seek(0));
        // A fixed pause: an error of the jumps would come meanwhile.
        QTest::qWait(500);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
        QVERIFY(player.playing());
        // A file that does not load is one, once.
        QCoro::waitFor(player.open(media(QStringLiteral("/live/user/pw/missing.ts"))));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        // A fixed pause: a second report would come meanwhile.
        QTest::qWait(300);
        // libmpv can log several messages for one failed load; the listener must hear of a single
        // failure. The seeks above added none, so the count starts from zero.
        QCOMPARE(errors.count(), 1);
    }

    void disposeEndsEverything()
    {
        auto player = std::make_unique<MpvMediaPlayer>(headless());
        QCoro::waitFor(player->open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player->playing(), 10000);
        // A command still on its way when the player is disposed completes.
        bool finished = false;
        // The player and the flag are passed as parameters, which are copied into the coroutine.
        // Captures would belong to the lambda, a temporary that is gone by the time the seek
        // resumes.
        auto waiting = [](MediaPlayer *p, bool *done) -> QCoro::Task<> {
            co_await p->seek(1000);
            *done = true;
        }(player.get(), &finished);
        // Called with the seek possibly unanswered. Whoever awaits a command must be resumed even
        // though libmpv will no longer reply.
        player->dispose();
        QTRY_VERIFY(finished);
        QVERIFY(player->isDisposed());
        QVERIFY(!player->playing());
        // Inert afterwards.
        QCoro::waitFor(player->open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QCoro::waitFor(player->stop());
        QCoro::waitFor(player->setVolume(10));
        // Destroying a player that was already disposed must not shut libmpv down a second time.
        player.reset();
    }
};

// Runs the tests with a QCoreApplication, so there is an event loop for signals and coroutines but
// no display is needed. The moc file is included because the test class is declared in a source
// file.
QTEST_GUILESS_MAIN(TestMpvMediaPlayer)
#include "tst_mpv_media_player.moc"
