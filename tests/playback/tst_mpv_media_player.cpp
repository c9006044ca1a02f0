// The libmpv player, headless (no picture, no sound device), against the loopback provider.
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

#include "fake_provider.h"
#include "mpv_media_player.h"
#include "test_media.h"

namespace {

const QByteArray kUserAgent = "VLC/3.0.20 LibVLC/3.0.20";

MpvMediaPlayer::Options headless()
{
    MpvMediaPlayer::Options options;
    options.videoOutput = QStringLiteral("null");
    options.audioOutput = QStringLiteral("null");
    return options;
}

} // namespace

class TestMpvMediaPlayer : public QObject {
    Q_OBJECT

private:
    TestMedia m_media;
    FakeProvider m_provider;
    HttpHeaders m_headers;

    PlayerMedia media(const QString &path, const QString &secret = {}) const
    {
        return PlayerMedia{m_provider.baseUrl() + path, m_headers, secret};
    }
    bool allRequestsCarryHeaders() const
    {
        for (const RecordedRequest &request : m_provider.requests()) {
            if (request.header("User-Agent") != kUserAgent ||
                request.header("Referer") != m_headers.at(1).second)
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!m_media.liveHls().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.transportStream().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.mp4().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.mkvWithTracks().isEmpty(), qPrintable(m_media.error()));
        QVERIFY(m_provider.listen());
        m_headers = {{"User-Agent", kUserAgent}, {"Referer", (m_provider.baseUrl() + "/").toUtf8()}};
        m_media.serve(m_provider, {{QStringLiteral("7.m3u8"), QStringLiteral("live.m3u8")},
                                   {QStringLiteral("7.ts"), QStringLiteral("stream.ts")}});
        m_provider.setRequiredHeaders(m_headers);
    }

    void init() { m_provider.clearRequests(); }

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
        QSignalSpy playing(&player, &MediaPlayer::playingChanged);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QCoro::waitFor(player.open(media(path)));
        QCOMPARE(player.loadedMedia(), QStringList{m_provider.baseUrl() + path});
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 500, 10000);
        QCOMPARE(playing.count(), 1);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
        // Every request, the playlist's segments included, carried both headers.
        QVERIFY(m_provider.requests().size() >= 1);
        QVERIFY(allRequestsCarryHeaders());
        if (path.endsWith(QLatin1String(".m3u8"))) {
            bool segment = false;
            for (const RecordedRequest &request : m_provider.requests())
                segment = segment || request.path.endsWith(QLatin1String(".ts"));
            QVERIFY(segment);
        }
    }

    void refusedWithoutHeaders()
    {
        MpvMediaPlayer player(headless());
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QCoro::waitFor(player.open(PlayerMedia{m_provider.baseUrl() + "/live/user/pw/7.ts", {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        QTRY_VERIFY(!player.playing());
        QVERIFY(!m_provider.requests().isEmpty());
        QVERIFY(m_provider.requests().constFirst().header("User-Agent") != kUserAgent);
    }

    void headersDoNotLeakToTheNextFile()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        m_provider.clearRequests();
        QCoro::waitFor(player.open(PlayerMedia{m_provider.baseUrl() + "/movie/user/pw/movie.mp4", {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        const QList<RecordedRequest> requests = m_provider.requests();
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const RecordedRequest &r) {
            return r.header("Referer").isEmpty() && r.header("User-Agent") != kUserAgent;
        }));
    }

    void pauseAndResumeAnnounceOnce()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
        QSignalSpy playing(&player, &MediaPlayer::playingChanged);
        QCoro::waitFor(player.pause());
        QTRY_COMPARE(playing.count(), 1);
        QCOMPARE(playing.at(0).at(0).toBool(), false);
        // Asking again for what already holds announces nothing.
        QCoro::waitFor(player.pause());
        QCoro::waitFor(player.play());
        QTRY_COMPARE(playing.count(), 2);
        QCOMPARE(playing.at(1).at(0).toBool(), true);
        QTest::qWait(300);
        QCOMPARE(playing.count(), 2);
    }

    void stopUnloadsAndSettlesState()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.duration() > 0, 10000);
        QSignalSpy playing(&player, &MediaPlayer::playingChanged);
        QCoro::waitFor(player.stop());
        // Settled when stop completes, not some time later.
        QVERIFY(player.loadedMedia().isEmpty());
        QVERIFY(!player.playing());
        QCOMPARE(player.duration(), 0);
        QCOMPARE(playing.count(), 1);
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
        const QString secret = QStringLiteral("s3cr/t@pw");
        const QString path = QStringLiteral("/live/user/") +
                             QString::fromLatin1(QUrl::toPercentEncoding(secret)) +
                             QStringLiteral("/404.ts");
        QCoro::waitFor(player.open(media(path, secret)));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        QTest::qWait(200);
        bool namesAddress = false;
        for (const QList<QVariant> &error : std::as_const(errors)) {
            const QString text = error.at(0).toString();
            QVERIFY2(!text.contains(QString::fromLatin1(QUrl::toPercentEncoding(secret))), qPrintable(text));
            QVERIFY2(!text.contains(secret), qPrintable(text));
            namesAddress = namesAddress || text.contains(QLatin1String("/live/user/***/404.ts"));
        }
        QVERIFY(namesAddress);
        QTRY_VERIFY(!player.playing());
    }

    void seeksAndReportsLength()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 0, 10000);
        QVERIFY(qAbs(player.duration() - 6000) < 200);
        QCoro::waitFor(player.pause());
        QCoro::waitFor(player.seek(4000));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.position() - 4000) < 300, 10000);
        // A position before the start goes to the start, not to the end.
        QCoro::waitFor(player.seek(-3000));
        QTRY_VERIFY_WITH_TIMEOUT(player.position() < 300, 10000);
        QVERIFY(!player.loadedMedia().isEmpty());
    }

    void volumeAndRate()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.setVolume(30));
        QTRY_COMPARE(player.volume(), 30.0);
        QCoro::waitFor(player.setVolume(150));
        QTRY_COMPARE(player.volume(), 100.0);
        QCoro::waitFor(player.setVolume(-5));
        QTRY_COMPARE(player.volume(), 0.0);
        QCoro::waitFor(player.setRate(0.5));
        QCOMPARE(player.rate(), 0.5);
    }

    void listsAndSwitchesTracks()
    {
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/tracks.mkv"))));
        QTRY_COMPARE_WITH_TIMEOUT(player.audioTracks().size(), 2, 10000);
        QCOMPARE(player.subtitleTracks().size(), 1);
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
        QCoro::waitFor(player.setAudioTrack(MediaTrack::none()));
        QTRY_COMPARE(player.currentAudioTrack().id, QStringLiteral("no"));
        QCoro::waitFor(player.setSubtitleTrack(player.subtitleTracks().at(0)));
        QTRY_COMPARE(player.currentSubtitleTrack().id, player.subtitleTracks().at(0).id);
        QCoro::waitFor(player.setSubtitleTrack(MediaTrack::none()));
        QTRY_COMPARE(player.currentSubtitleTrack().id, QStringLiteral("no"));
        QCoro::waitFor(player.setAudioTrack(MediaTrack::automatic()));
        QTRY_VERIFY(player.currentAudioTrack().id != QLatin1String("no"));
    }

    void opensWaitForTheRenderer()
    {
        MpvMediaPlayer::Options options = headless();
        options.videoOutput = QStringLiteral("libmpv");
        MpvMediaPlayer player(options);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QVERIFY(player.hasPendingOpen());
        QCOMPARE(player.loadedMedia().size(), 1);
        QTest::qWait(300);
        QVERIFY(m_provider.requests().isEmpty());
        // Waiting for the picture is no failure: nothing reaches the status line.
        QCOMPARE(errors.count(), 0);
        // A stop drops the queued media.
        QCoro::waitFor(player.stop());
        QVERIFY(!player.hasPendingOpen());
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        player.setRendererReady(true);
        QVERIFY(!player.hasPendingOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!m_provider.requests().isEmpty(), 10000);
    }

    void disposeEndsEverything()
    {
        auto player = std::make_unique<MpvMediaPlayer>(headless());
        QCoro::waitFor(player->open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player->playing(), 10000);
        // A command still on its way when the player is disposed completes.
        bool finished = false;
        auto waiting = [](MediaPlayer *p, bool *done) -> QCoro::Task<> {
            co_await p->seek(1000);
            *done = true;
        }(player.get(), &finished);
        player->dispose();
        QTRY_VERIFY(finished);
        QVERIFY(player->isDisposed());
        QVERIFY(!player->playing());
        // Inert afterwards.
        QCoro::waitFor(player->open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        QCoro::waitFor(player->stop());
        QCoro::waitFor(player->setVolume(10));
        player.reset();
    }
};

QTEST_GUILESS_MAIN(TestMpvMediaPlayer)
#include "tst_mpv_media_player.moc"
