// The shell's playback methods with the real player, headless, against the loopback provider.
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

#include "fake_provider.h"
#include "live_feed.h"
#include "mpv_media_player.h"
#include "refusal.h"
#include "shell_test_access.h"
#include "stream_recovery.h"
#include "test_media.h"
#include "test_recorders.h"
#include "test_records.h"
#include "trace.h"
#include "vorni_native_shell_state.h"
#include "xtream_client.h"

using A = ShellTestAccess;

namespace {

// Both mpv outputs are null, so no window or sound device is needed. The null audio output still
// keeps playback time, which is what lets the tests wait on position().
MpvMediaPlayer::Options headless()
{
    MpvMediaPlayer::Options options;
    options.videoOutput = QStringLiteral("null");
    options.audioOutput = QStringLiteral("null");
    return options;
}

} // namespace

// The provider, the media files and the feed are made once and shared by all the tests, while each
// test that plays something builds its own shell. Most tests put a profile straight into the shell
// through ShellTestAccess, call one playback method, wait for its coroutine and then compare the
// status texts, the trace lines or the player's state. What the player reports by itself comes
// through the event loop, hence the polling checks and the fixed pauses.
class TestPlaybackShell : public QObject {
    Q_OBJECT

private:
    // The trace lines, kept from the log, for the whole run; made once the test log has taken
    // the messages over.
    std::optional<TraceRecorder> m_trace;
    // Makes the files the provider serves. An empty path from one of its methods means the file
    // could not be made, and error() then gives the reason.
    TestMedia m_media;
    // One server for the whole run. Its recorded requests pile up from test to test, so a test
    // that looks at them calls clearRequests() first.
    FakeProvider m_provider;
    // Holds characters that have a meaning of their own in a URL, so its form in an address
    // differs from its plain form. The masking checks look for both.
    const QString m_password = QStringLiteral("p@ss/w0rd");
    // Channel 8 of the list, on the air as a live HLS broadcast (the path as the provider reads
    // it, the password decoded).
    LiveHlsFeed m_feed{QStringLiteral("/live/utente/p@ss/w0rd/8")};

    // The container given here is the one playLive() tries first. The server address is read at
    // each call, and the tests call this only after initTestCase() has the provider listening.
    XtreamProfile profile(const QString &container) const
    {
        XtreamProfile p;
        p.id = QStringLiteral("list");
        p.title = QStringLiteral("Lista");
        p.serverUrl = m_provider.baseUrl();
        p.username = QStringLiteral("utente");
        p.password = m_password;
        p.liveContainer = container;
        return p;
    }

    // Without a player the environment keeps an empty factory, which is how the tests reach the
    // paths where opening fails at once. The options matter only when there is a player.
    std::unique_ptr<VorniNativeShellState> makeShell(bool withPlayer = true,
                                                     MpvMediaPlayer::Options options = headless())
    {
        ShellEnvironment environment;
        // The factory holds its own copy of the options, because it may be called after this
        // method has returned and its parameters are gone.
        if (withPlayer)
            environment.playerFactory = [options] {
                return std::make_unique<MpvMediaPlayer>(options);
            };
        return std::make_unique<VorniNativeShellState>(std::move(environment));
    }

    // The id matters: the provider's map knows 7.m3u8 and 7.ts, so this channel can be played in
    // either container.
    static LiveChannel channelSeven()
    {
        return testrecords::channel(7, QStringLiteral("Canale Sette"));
    }

private slots:
    // A check that fails here makes Qt Test skip the test functions, so a missing encoder or a
    // busy port shows up as one clear failure instead of many timeouts.
    void initTestCase()
    {
        m_trace.emplace();
        // The tests compare trace lines taken from the log. This rule keeps the category's debug
        // messages from being filtered out before they reach the recorder.
        QLoggingCategory::setFilterRules(QStringLiteral("vorni.shell.debug=true"));
        QVERIFY2(!m_media.liveHls().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.transportStream().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.mkvWithTracks().isEmpty(), qPrintable(m_media.error()));
        // The feed builds its broadcast from the media files, so it comes after they are made and
        // before the provider starts to ask it for answers.
        QVERIFY2(m_feed.prepare(m_media), qPrintable(m_media.error()));
        QVERIFY(m_provider.listen());
        // Maps the name at the end of a request to a file: 7.ts gets stream.ts, and 7.m3u8 gets
        // live.m3u8.
        const auto files = m_media.handler({{QStringLiteral("7.m3u8"), QStringLiteral("live.m3u8")},
                                            {QStringLiteral("7.ts"), QStringLiteral("stream.ts")}});
        // The feed is asked first and returns nothing for requests that are not its own, which
        // then fall through to the files. The file handler is captured by value because the local
        // one ends with this method.
        m_provider.setHandler([this, files](const RecordedRequest &request) {
            if (std::optional<FakeResponse> live = m_feed.answer(request))
                return live;
            return files(request);
        });
        // The Referer is the provider's own address with a slash added, so this has to follow
        // listen(). Tests that open the player directly must pass the same two headers themselves.
        m_provider.setRequiredHeaders({{"User-Agent", "VLC/3.0.20 LibVLC/3.0.20"},
                                       {"Referer", (m_provider.baseUrl() + "/").toUtf8()}});
    }

    // Qt Test runs this before each test function and each data row. Trace lists are compared
    // whole, so old lines must go, and an earlier row may have left the feed off the air for good.
    void init()
    {
        TraceRecorder::clear();
        m_feed.putOnAir();
    }

    void playsLiveChannelsWithTheHeaders_data()
    {
        QTest::addColumn<QString>("container");
        // The ending the "In riproduzione" text must carry: the container that was really opened,
        // in capitals.
        QTest::addColumn<QString>("suffix");
        QTest::newRow("m3u8") << QStringLiteral("m3u8") << QStringLiteral(" (M3U8)");
        QTest::newRow("ts") << QStringLiteral("ts") << QStringLiteral(" (TS)");
    }
    void playsLiveChannelsWithTheHeaders()
    {
        QFETCH(QString, container);
        QFETCH(QString, suffix);
        auto shell = makeShell();
        A::activeProfile(*shell) = profile(container);
        // Made before the play call, since the opening text is written during it and would
        // otherwise be missed.
        StatusRecorder log(*shell);
        const LiveChannel channel = channelSeven();
        // Runs an event loop until the coroutine ends, so the player and the loopback provider can
        // both work meanwhile.
        QCoro::waitFor(shell->playLive(channel));
        QCOMPARE(shell->selectedChannel(), channel);
        QCOMPARE(shell->nowPlayingTitle(), channel.name);
        QVERIFY(log.texts.contains(QStringLiteral("Apertura: Canale Sette")));
        // Looked up in the whole log and not in status(), because the player's own shorter text
        // may already have replaced it.
        QVERIFY(log.texts.contains(QStringLiteral("In riproduzione: Canale Sette") + suffix));
        QVERIFY(log.texts.indexOf(QStringLiteral("Apertura: Canale Sette")) <
                log.texts.indexOf(QStringLiteral("In riproduzione: Canale Sette") + suffix));
        // Exactly one "try" line: the preferred container opened, so the other one must not be
        // tried. For the m3u8 row the list is the play line and then container=m3u8.
        QCOMPARE(TraceRecorder::untagged(),
                 (QStringList{QStringLiteral("play live channel=Canale Sette id=7"),
                              QStringLiteral("try live container=") + container +
                                  QStringLiteral(" channel=Canale Sette")}));
        // A playing flag alone could be set before any data is decoded. The position moving past
        // 300 shows that the stream really runs.
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->playing() && shell->player()->position() > 300,
                                 10000);
        QVERIFY(!shell->status().startsWith(QLatin1String("Player error")));

        // Pausing and resuming write their texts once each.
        log.texts.clear();
        QCoro::waitFor(shell->player()->pause());
        // The text follows the player's own report of the pause, which may come after pause() has
        // returned, so it is polled for.
        QTRY_COMPARE(shell->status(), QStringLiteral("In pausa"));
        QCoro::waitFor(shell->player()->play());
        QTRY_COMPARE(shell->status(), QStringLiteral("In riproduzione"));
        // A fixed pause: a second text for either would come meanwhile.
        QTest::qWait(300);
        QCOMPARE(log.texts,
                 (QStringList{QStringLiteral("In pausa"), QStringLiteral("In riproduzione")}));
    }

    void playsLiveWithNoPlayerCardOnScreen()
    {
        // The application's player, with its picture output, and no card to draw into (a
        // compact live screen): the channel still plays.
        MpvMediaPlayer::Options options;
        // Only the audio output is replaced. The video output keeps the default of the options,
        // unlike in headless(), because that default is what is under test.
        options.audioOutput = QStringLiteral("null");
        auto shell = makeShell(true, options);
        A::activeProfile(*shell) = profile(QStringLiteral("ts"));
        // Leaves only this play's requests, so the 7.ts found below cannot come from an earlier
        // test.
        m_provider.clearRequests();
        StatusRecorder log(*shell);
        QCoro::waitFor(shell->playLive(channelSeven()));
        // The player's own "In riproduzione" may follow at once, while the wait ends.
        QVERIFY2(log.texts.contains(QStringLiteral("In riproduzione: Canale Sette (TS)")),
                 qPrintable(log.texts.join(u'|')));
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->playing() && shell->player()->position() > 500,
                                 10000);
        const QList<RecordedRequest> requests = m_provider.requests();
        // Shows that the player fetched the stream itself, beyond what the status text claims.
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const RecordedRequest &r) {
            return r.path.endsWith(QLatin1String("/7.ts"));
        }));
        QVERIFY(!shell->status().startsWith(QLatin1String("Player error")));
    }

    // A finished download plays from the disk in this player, with no list and no provider.
    void aFinishedDownloadPlaysFromTheDisk()
    {
        const QString file = m_media.shortMp4();
        QVERIFY2(!file.isEmpty(), qPrintable(m_media.error()));
        auto shell = makeShell();
        // With no active profile the live and film methods do nothing, so playback here can only
        // come from the download path.
        A::activeProfile(*shell).reset();
        m_provider.clearRequests();
        DownloadTask task;
        task.movie = testrecords::movie(21, QStringLiteral("Il film scaricato"));
        task.status = DownloadStatus::completed;
        task.progress = 1.0;
        task.filePath = file;
        // Puts a completed task straight into the shell's state. No download runs, and the film id
        // 21 is what links the task to the request below.
        A::setTask(*shell, task);
        // Nothing is awaited here, so the polling check that follows is what gives the player time
        // to open the file.
        shell->requestOpenDownload(21);
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->playing() && shell->player()->position() > 300,
                                 10000);
        // The exact list shows that the plain file path was loaded, as a single entry and not
        // turned into another address.
        QCOMPARE(shell->player()->loadedMedia(), QStringList{file});
        QCOMPARE(shell->nowPlayingTitle(), QStringLiteral("Il film scaricato"));
        QVERIFY(shell->playerFocusMode());
        QVERIFY(!shell->status().startsWith(QLatin1String("Player error")));
        // No request at all reached the provider, not even a failed one.
        QVERIFY(m_provider.requests().isEmpty());
    }

    void aPlayerThatCouldNotStartIsNoSuccess()
    {
        MpvMediaPlayer::Options options = headless();
        // The option "o" makes mpv encode to a file, and the file name's ending belongs to no
        // known format, so the player cannot start.
        options.extraOptions = {{"o", QStringLiteral("out.no-such-format")}};
        auto shell = makeShell(true, options);
        A::activeProfile(*shell) = profile(QStringLiteral("ts"));
        StatusRecorder log(*shell);
        // The refusal ends the play method, as any refused open does.
        QVERIFY(refusalOf(shell->playLive(channelSeven())));
        // A fixed pause: a late "playing" text would come meanwhile.
        QTest::qWait(200);
        QVERIFY2(shell->status().startsWith(QLatin1String("Player error: ")),
                 qPrintable(shell->status()));
        const QString all = log.texts.join(u'|');
        // The log is joined and searched for a part of the text, so both the shell's "In
        // riproduzione: Canale Sette (TS)" and the player's bare "In riproduzione" would be
        // caught.
        QVERIFY2(!all.contains(QLatin1String("In riproduzione")), qPrintable(all));
    }

    void missingStreamShowsAMaskedError()
    {
        auto shell = makeShell();
        A::activeProfile(*shell) = profile(QStringLiteral("ts"));
        // The provider's map has no entry for id 404, so the address is well formed but has no
        // stream behind it.
        const LiveChannel channel = testrecords::channel(404, QStringLiteral("Perso"));
        StatusRecorder log(*shell);
        // No refusal is expected from the call: the player accepts the address, and the failure
        // comes later, once the provider has answered. That is why the error is polled for below.
        QCoro::waitFor(shell->playLive(channel));
        // Other texts (the playing state) may follow the error at once: read the whole log.
        auto errorShown = [&] {
            return std::any_of(log.texts.cbegin(), log.texts.cend(), [](const QString &text) {
                return text.startsWith(QLatin1String("Player error: "));
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(errorShown(), 10000);
        // A fixed pause: later texts of the failure come meanwhile, and none may show the
        // password.
        QTest::qWait(300);
        const QString all = log.texts.join(u'|');
        // The end of the password is made of plain characters that percent-encoding leaves alone,
        // so this finds the password in raw and in encoded form.
        QVERIFY2(!all.contains(QLatin1String("w0rd")), qPrintable(all));
        QVERIFY(!all.contains(QString::fromLatin1(QUrl::toPercentEncoding(m_password))));
    }

    void withoutAPlayerEveryCandidateIsTried_data()
    {
        QTest::addColumn<QString>("container");
        // The containers in the order they must be tried: the profile's own first, then the other.
        QTest::addColumn<QStringList>("tried");
        QTest::newRow("ts first") << QStringLiteral("ts")
                                  << QStringList{QStringLiteral("ts"), QStringLiteral("m3u8")};
        QTest::newRow("m3u8 first")
            << QStringLiteral("m3u8") << QStringList{QStringLiteral("m3u8"), QStringLiteral("ts")};
    }
    void withoutAPlayerEveryCandidateIsTried()
    {
        QFETCH(QString, container);
        QFETCH(QStringList, tried);
        auto shell = makeShell(false);
        A::activeProfile(*shell) = profile(container);
        const LiveChannel channel = testrecords::channel(3, QStringLiteral("Tre"));
        QCoro::waitFor(shell->playLive(channel));
        // One line for the play and one for each try. For the "ts first" row that makes three: the
        // play line, container=ts, container=m3u8.
        QStringList expected{QStringLiteral("play live channel=Tre id=3")};
        for (const QString &c : tried)
            expected << QStringLiteral("try live container=") + c + QStringLiteral(" channel=Tre");
        QCOMPARE(TraceRecorder::untagged(), expected);
        // The failure is told only after the last candidate, and it names the channel without a
        // container. With no player there is no later text to race with, so status() can be
        // compared directly.
        QCOMPARE(shell->status(), QStringLiteral("Riproduzione live non riuscita: Tre"));
    }

    void withoutAPlayerMoviesAndEpisodesFail()
    {
        auto shell = makeShell(false);
        A::activeProfile(*shell) = profile(QStringLiteral("ts"));
        VodMovie movie;
        movie.name = QStringLiteral("Il film");
        QCoro::waitFor(shell->playMovie(movie));
        QCOMPARE(shell->status(), QStringLiteral("Riproduzione film non riuscita: Il film"));
        // The title is set before the attempt and stays after it fails.
        QCOMPARE(shell->nowPlayingTitle(), QStringLiteral("Il film"));

        SeriesEpisode episode;
        episode.title = QStringLiteral("Pilota");
        // No series is selected yet, so the title is the episode's alone.
        QCoro::waitFor(shell->playEpisode(episode));
        QCOMPARE(shell->nowPlayingTitle(), QStringLiteral("Pilota"));
        QCOMPARE(shell->status(), QStringLiteral("Riproduzione episodio non riuscita: Pilota"));
        SeriesShow series;
        series.name = QStringLiteral("La serie");
        A::selectedSeries(*shell) = series;
        // The same episode with a series selected: the title gains the series' name, "La serie -
        // Pilota", while the failure text still names only the episode.
        QCoro::waitFor(shell->playEpisode(episode));
        QCOMPARE(shell->nowPlayingTitle(), QStringLiteral("La serie - Pilota"));
        QCOMPARE(shell->status(), QStringLiteral("Riproduzione episodio non riuscita: Pilota"));
    }

    // There is a player here but no profile. Each play method must return before it touches the
    // state, so the check is on signals, trace and player together.
    void withoutAListNothingHappens()
    {
        auto shell = makeShell();
        QSignalSpy changed(shell.get(), &VorniNativeShellState::changed);
        LiveChannel channel;
        QCoro::waitFor(shell->playLive(channel));
        QCoro::waitFor(shell->playMovie(VodMovie{}));
        QCoro::waitFor(shell->playEpisode(SeriesEpisode{}));
        QCoro::waitFor(shell->playProgramme(channel, EpgProgramme{}));
        // Even one change and back would be counted, so this is stricter than comparing the state
        // before and after.
        QCOMPARE(changed.count(), 0);
        QVERIFY(TraceRecorder::untagged().isEmpty());
        QVERIFY(shell->player()->loadedMedia().isEmpty());
    }

    void programmes()
    {
        auto shell = makeShell();
        A::activeProfile(*shell) = profile(QStringLiteral("ts"));
        StatusRecorder log(*shell);
        LiveChannel channel = channelSeven();
        // Marks the channel as having an archive. The last case of this test clears it again to
        // get the refusal.
        channel.catchup = QStringLiteral("xtream");
        const QDateTime now = QDateTime::currentDateTime();

        // Finished, in the archive: the recording, titled channel - programme.
        EpgProgramme past{QStringLiteral("Notiziario"), {}, now.addSecs(-7200), now.addSecs(-3600)};
        // The programme began two hours ago and ended one hour ago, so it is over however long the
        // test takes.
        QCoro::waitFor(shell->playProgramme(channel, past));
        QCOMPARE(shell->nowPlayingTitle(), QStringLiteral("Canale Sette - Notiziario"));
        // The player may already report playing by the time the call returns.
        QVERIFY2(log.texts.contains(QStringLiteral("Apertura: Canale Sette - Notiziario")),
                 qPrintable(log.texts.join(u'|')));
        // The path of the loaded address tells the recording from the live stream, which the
        // titles alone would not prove.
        QVERIFY(shell->player()->loadedMedia().constFirst().contains(QLatin1String("/timeshift/")));
        QCOMPARE(shell->selectedChannel(), channel);

        // On the air: the channel live.
        EpgProgramme current{QStringLiteral("Ora"), {}, now.addSecs(-600), now.addSecs(600)};
        // The programme has ten minutes on either side of now. The time was read once at the
        // start, so the margin also covers the time spent on the recording above.
        QCoro::waitFor(shell->playProgramme(channel, current));
        QVERIFY2(log.texts.contains(QStringLiteral("In riproduzione: Canale Sette (TS)")),
                 qPrintable(log.texts.join(u'|')));
        QVERIFY(shell->player()->loadedMedia().constFirst().contains(QLatin1String("/live/")));

        // A channel without an archive.
        LiveChannel plain = channel;
        // Works on a copy with the archive mark removed. The programme is the same finished one,
        // so only the channel can be the reason for the refusal.
        plain.catchup.clear();
        QCoro::waitFor(shell->playProgramme(plain, past));
        QCOMPARE(shell->status(), QStringLiteral("Registrato non disponibile per Notiziario."));
    }

    void fromTheGuidePageTheSectionBecomesLive()
    {
        auto shell = makeShell(false);
        A::activeProfile(*shell) = profile(QStringLiteral("ts"));
        const LiveChannel channel = testrecords::channel(9, QStringLiteral("Nove"));
        const QDateTime now = QDateTime::currentDateTime();
        const QList<EpgProgramme> guide{
            EpgProgramme{QStringLiteral("Film"), {}, now.addSecs(-600), now.addSecs(600)}};
        // The guide page's programmes are kept by channel id, here 9, the id of the channel opened
        // below.
        A::guideProgrammes(*shell).insert(9, guide);
        // The first state change shows the guide page's programmes; playing live then loads
        // the channel's own guide again.
        std::optional<QList<EpgProgramme>> firstShown;
        // The shell is also the context object, so the connection ends with it. The lambda reads
        // the shell during the signal, when the state of that very change is visible.
        connect(shell.get(), &VorniNativeShellState::changed, shell.get(), [&] {
            // Only the first change is kept, since the reload may replace the list later. The
            // optional tells "no change yet" apart from a change that showed an empty list.
            if (!firstShown)
                firstShown = shell->channelProgrammes();
        });
        QCoro::waitFor(shell->openLiveProgrammeFromGuide(channel, guide.constFirst()));
        QCOMPARE(shell->section(), AppSection::live);
        // The two sections part here: the page shown is the live one, while the menu stays on
        // home.
        QCOMPARE(shell->menuSection(), AppSection::home);
        QCOMPARE(shell->selectedChannel(), channel);
        // An optional without a value never equals a list, so this also fails if no change was
        // signalled.
        QCOMPARE(firstShown, guide);
        // The channel's own guide is still loading when the call returns: opening the programme
        // does not wait for it.
        QVERIFY(shell->loadingGuide());
        // On the air, and no player: the live attempt fails.
        QCOMPARE(shell->status(), QStringLiteral("Riproduzione live non riuscita: Nove"));
    }

    void rateTracksAndPictureInPicture()
    {
        auto shell = makeShell();
        // A half is exact in binary, so the rates below can be compared without a tolerance. The
        // text shows two decimals: 0.50x.
        QCoro::waitFor(shell->setRate(0.5));
        QCOMPARE(shell->status(), QStringLiteral("Velocita: 0.50x"));
        QCOMPARE(shell->playbackRate(), 0.5);
        // The cast is right because the factory in makeShell() makes no other kind of player. It
        // reaches the rate the player itself holds, next to the one the shell remembers.
        QCOMPARE(static_cast<MpvMediaPlayer *>(shell->player())->rate(), 0.5);
        QCoro::waitFor(shell->setRate(1.0));
        QCOMPARE(shell->status(), QStringLiteral("Velocita: 1.00x"));

        shell->showPictureInPictureUnavailable();
        QCOMPARE(shell->status(),
                 QStringLiteral("Picture-in-Picture nativo non disponibile in questa build."));

        // A file with two audio tracks and a subtitle track, opened the way the card's player is.
        MediaPlayer *player = shell->player();
        QCoro::waitFor(
            player->open(PlayerMedia{m_provider.baseUrl() + "/movie/u/p/tracks.mkv",
                                     {{"User-Agent", "VLC/3.0.20 LibVLC/3.0.20"},
                                      {"Referer", (m_provider.baseUrl() + "/").toUtf8()}},
                                     {}}));
        // The tracks are known only once mpv has read the file, some time after open() has
        // returned.
        QTRY_COMPARE_WITH_TIMEOUT(player->audioTracks().size(), 2, 10000);
        QStringList labels;
        for (const MediaTrack &track : player->audioTracks())
            labels << VorniNativeShellState::trackLabel(track);
        QCOMPARE(labels, (QStringList{QStringLiteral("Traccia 1 \u2013 Italiano (ita)"),
                                      QStringLiteral("Traccia 2 \u2013 English (eng)")}));
        // Position 1 in the list is the second track, whose id is "2": mpv numbers the tracks of
        // each kind from 1.
        QCoro::waitFor(shell->selectAudioTrack(player->audioTracks().at(1)));
        QCOMPARE(shell->status(), QStringLiteral("Audio: Traccia 2 \u2013 English (eng)"));
        // The status text is ready when the call returns, but the player reports its current track
        // later, so this one is polled for.
        QTRY_COMPARE(player->currentAudioTrack().id, QStringLiteral("2"));
        QCoro::waitFor(shell->selectSubtitleTrack(MediaTrack::none()));
        QCOMPARE(shell->status(), QStringLiteral("Sottotitoli: Nessuno"));
        // Turning subtitles off is a choice like any other, with mpv's word "no" as its id and not
        // an empty one.
        QTRY_COMPARE(player->currentSubtitleTrack().id, QStringLiteral("no"));
        // The id is taken from the player and not written out, so the check does not depend on how
        // the file's tracks are numbered. The track has no title, so its label goes straight to
        // the language.
        QCoro::waitFor(shell->selectSubtitleTrack(player->subtitleTracks().at(0)));
        QCOMPARE(shell->status(), QStringLiteral("Sottotitoli: Traccia ") +
                                      player->subtitleTracks().at(0).id + QStringLiteral(" (ita)"));
        QTRY_COMPARE(player->currentSubtitleTrack().id, player->subtitleTracks().at(0).id);
    }

    // What the track menus and the status line call a track.
    void trackLabels_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("title and language") << "2"
                                            << "Commento"
                                            << "eng"
                                            << "Traccia 2 \u2013 Commento (eng)";
        QTest::newRow("language only") << "1"
                                       << ""
                                       << "ita"
                                       << "Traccia 1 (ita)";
        QTest::newRow("title only") << "3"
                                    << "Regia"
                                    << ""
                                    << "Traccia 3 \u2013 Regia";
        QTest::newRow("neither") << "4"
                                 << ""
                                 << ""
                                 << "Traccia 4";
        // Title and language are trimmed before they are judged: two spaces count as no title, and
        // " ita " becomes "(ita)".
        QTest::newRow("blanks are nothing") << "5"
                                            << "  "
                                            << " ita "
                                            << "Traccia 5 (ita)";
        // "auto" and "no" are mpv's own words for a track choice, so they get a name of their own
        // and no "Traccia" in front.
        QTest::newRow("automatic") << "auto"
                                   << ""
                                   << ""
                                   << "Automatico";
        QTest::newRow("off") << "no"
                             << ""
                             << ""
                             << "Nessuno";
        // An empty id reads as automatic, so a player that has not named a track yet still gets a
        // usable label.
        QTest::newRow("no id") << ""
                               << ""
                               << ""
                               << "Automatico";
    }
    void trackLabels()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, language);
        QFETCH(QString, label);
        // The three values go in by position, so the order id, title, language must match the
        // fields of MediaTrack.
        QCOMPARE(VorniNativeShellState::trackLabel(MediaTrack{id, title, language}), label);
    }

    // Once the player took it, the status line says what plays, whatever kind it is; a replay
    // chosen while its channel plays live does not stay at "Apertura: ".
    void everyKindOfMediaSaysItPlays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        // The title is put together from the channel and the programme, so it must match the names
        // used in the test's replay branch.
        QTest::newRow("replay while live") << "replay"
                                           << "Canale Sette - Notiziario";
        QTest::newRow("movie") << "movie"
                               << "Il film";
        // The title already begins with the series' name, so the name must not be added a second
        // time, unlike "La serie - Pilota" above.
        QTest::newRow("episode") << "episode"
                                 << "Commissario Lanza - S01E02 - Il ritorno";
    }
    void everyKindOfMediaSaysItPlays()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        auto shell = makeShell();
        A::activeProfile(*shell) = profile(QStringLiteral("ts"));
        LiveChannel channel = channelSeven();
        channel.catchup = QStringLiteral("xtream");
        if (kind == QLatin1String("replay")) {
            // The replay has to find a player that is already playing, so the live channel is
            // opened first and waited for.
            QCoro::waitFor(shell->playLive(channel));
            QTRY_VERIFY_WITH_TIMEOUT(shell->player()->playing(), 10000);
        }
        // Made after the live channel has started, so its opening and playing texts are not taken
        // for the replay's.
        StatusRecorder log(*shell);
        // Every address ends in 7.ts, which the provider serves as a stream.
        if (kind == QLatin1String("replay")) {
            const QDateTime now = QDateTime::currentDateTime();
            QCoro::waitFor(shell->playProgramme(channel, EpgProgramme{QStringLiteral("Notiziario"),
                                                                      {},
                                                                      now.addSecs(-7200),
                                                                      now.addSecs(-3600)}));
        } else if (kind == QLatin1String("movie")) {
            VodMovie movie;
            // The id and the "ts" extension together give an address ending in 7.ts, the one the
            // provider's map knows.
            movie.id = 7;
            movie.name = title;
            movie.containerExtension = QStringLiteral("ts");
            QCoro::waitFor(shell->playMovie(movie));
        } else {
            SeriesShow series;
            series.name = QStringLiteral("Commissario Lanza");
            A::selectedSeries(*shell) = series;
            SeriesEpisode episode;
            episode.id = 7;
            episode.title = title; // the provider's, with the series' name already
            episode.containerExtension = QStringLiteral("ts");
            QCoro::waitFor(shell->playEpisode(episode));
        }
        QCOMPARE(shell->nowPlayingTitle(), title);
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->playing() && shell->player()->position() > 500,
                                 10000);
        const QString opening = QStringLiteral("Apertura: ") + title;
        const QString playing = QStringLiteral("In riproduzione: ") + title;
        // Checked first because the next check needs it: a missing text has index -1, and any
        // playing text would then count as later.
        QVERIFY2(log.texts.contains(opening), qPrintable(log.texts.join(u'|')));
        QVERIFY2(log.texts.indexOf(playing) > log.texts.indexOf(opening),
                 qPrintable(log.texts.join(u'|')));
        // The player's own word may come after, when it only started playing now.
        QVERIFY2(shell->status() == playing || shell->status() == QLatin1String("In riproduzione"),
                 qPrintable(shell->status()));
        // The player was already playing before the replay, so it has no new start to report and
        // the full text must stay.
        if (kind == QLatin1String("replay"))
            QCOMPARE(shell->status(), playing);
    }

    // No sound device: the picture plays, and the status line says it plays without sound
    // rather than telling of a player error.
    void playingWithoutSoundIsNoError()
    {
        MpvMediaPlayer::Options options = headless();
        // A real output with a device that does not exist. The null output would open without
        // trouble and never show this case.
        options.audioOutput = QStringLiteral("alsa");
        options.extraOptions = {{"audio-device", QStringLiteral("alsa/vorni-no-such-device")}};
        auto shell = makeShell(true, options);
        A::activeProfile(*shell) = profile(QStringLiteral("ts"));
        StatusRecorder log(*shell);
        QCoro::waitFor(shell->playLive(channelSeven()));
        // Playback has to go well past its start without sound, so a player that stops when the
        // audio fails does not pass.
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->playing() && shell->player()->position() > 1000,
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.texts.contains(QStringLiteral(
                "In riproduzione senza audio: nessun dispositivo audio disponibile")),
            5000);
        for (const QString &text : std::as_const(log.texts))
            QVERIFY2(!text.startsWith(QLatin1String("Player error")), qPrintable(text));
        QVERIFY(shell->player()->playing());
    }

    // A channel off the air for a while, for good, or until the user closes the player.
    void aBrokenChannelIsToldWhileItIsBroughtBack_data()
    {
        QTest::addColumn<QString>("outage");
        // The value, not the row's name, selects the branch in the test.
        QTest::newRow("five seconds") << QStringLiteral("5 s");
        QTest::newRow("for good") << QStringLiteral("for good");
        QTest::newRow("closed while reconnecting") << QStringLiteral("closed");
    }
    void aBrokenChannelIsToldWhileItIsBroughtBack()
    {
        QFETCH(QString, outage);
        auto shell = makeShell();
        // The feed broadcasts channel 8 as HLS, so the profile asks for m3u8 first.
        A::activeProfile(*shell) = profile(QStringLiteral("m3u8"));
        const LiveChannel channel = testrecords::channel(8, QStringLiteral("Canale Otto"));
        QCoro::waitFor(shell->playLive(channel));
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->playing() && shell->player()->position() > 1500,
                                 10000);
        // The recorder starts and the trace is cleared only once the channel plays, so everything
        // kept from here on belongs to the outage.
        StatusRecorder log(*shell);
        TraceRecorder::clear();
        const QString first = QStringLiteral("Riconnessione: Canale Otto (1/3)");

        if (outage == QLatin1String("5 s")) {
            // The time is in milliseconds, the five seconds of the row's name. The feed comes back
            // by itself, with no further call.
            m_feed.takeOffAir(5000);
            // Searched in the log, since the next try may already have replaced the text in
            // status().
            QTRY_VERIFY_WITH_TIMEOUT(log.texts.contains(first), 15000);
            QTRY_COMPARE_WITH_TIMEOUT(shell->status(), QStringLiteral("In riproduzione"), 20000);
            // A fixed pause: a pause or error text after the recovery would come meanwhile.
            QTest::qWait(500);
            // Told while it tried, then playing: neither a pause nor an error on the way.
            QCOMPARE(log.texts.constLast(), QStringLiteral("In riproduzione"));
            QCOMPARE(log.texts.constFirst(), first);
            // How many tries fall into the outage depends on timing, so any number of them is
            // accepted, but no other kind of text.
            for (const QString &text : std::as_const(log.texts))
                QVERIFY2(text.startsWith(QLatin1String("Riconnessione: Canale Otto (")) ||
                             text == QLatin1String("In riproduzione"),
                         qPrintable(log.texts.join(u'|')));
        } else if (outage == QLatin1String("for good")) {
            m_feed.takeOffAirForGood();
            // The limit has to cover the three tries with the pauses before them, hence far more
            // than the other waits.
            QTRY_VERIFY_WITH_TIMEOUT(shell->status().startsWith(QLatin1String("Player error: ")),
                                     40000);
            // The three tries are told in order with nothing between them: no error may show
            // before the last one has failed.
            QCOMPARE(log.texts.mid(0, 3),
                     (QStringList{first, QStringLiteral("Riconnessione: Canale Otto (2/3)"),
                                  QStringLiteral("Riconnessione: Canale Otto (3/3)")}));
            // The failure stays until the user does something: a fixed pause as long as a try's.
            const QString failure = shell->status();
            // Taken from the recovery's own schedule, so the wait still fits if the pauses are
            // changed.
            QTest::qWait(StreamRecovery::pauseBefore(StreamRecovery::kAttempts));
            QCOMPARE(shell->status(), failure);
        } else {
            m_feed.takeOffAirForGood();
            QTRY_VERIFY_WITH_TIMEOUT(log.texts.contains(first), 15000);
            QCoro::waitFor(shell->closePlayer());
            // A fixed pause longer than the tries left: none may follow the close.
            QTest::qWait(StreamRecovery::pauseBefore(1) + StreamRecovery::pauseBefore(2) + 1000);
            // A try still waiting when the player closes must be dropped. If it ran, it would
            // write its own text over this one.
            QCOMPARE(shell->status(), QStringLiteral("Riproduzione chiusa"));
            QCOMPARE(log.texts.mid(log.texts.indexOf(first)),
                     (QStringList{first, QStringLiteral("Riproduzione chiusa")}));
        }
        // One trace line a try, the address without the password.
        const QStringList tries =
            TraceRecorder::untagged().filter(QStringLiteral("reconnect attempt="));
        QVERIFY(!tries.isEmpty());
        // Exact up to the last character: the user name stays readable and only the password
        // becomes ***. The first try uses the container the channel was playing in.
        QCOMPARE(tries.constFirst(), QStringLiteral("reconnect attempt=1/3 url=") +
                                         m_provider.baseUrl() +
                                         QStringLiteral("/live/utente/***/8.m3u8"));
        // Trace and status texts are searched together, since the address could leak through
        // either.
        const QString everything = TraceRecorder::untagged().join(u'\n') + log.texts.join(u'\n');
        QVERIFY(!everything.contains(QLatin1String("w0rd")));
        QVERIFY(!everything.contains(QString::fromLatin1(QUrl::toPercentEncoding(m_password))));
    }

    void closingStopsAndLeavesFocusMode()
    {
        auto shell = makeShell();
        // Opened on the player directly, with no profile, so the shell has set no title or opening
        // text of its own.
        QCoro::waitFor(
            shell->player()->open(PlayerMedia{m_provider.baseUrl() + "/movie/u/p/tracks.mkv",
                                              {{"User-Agent", "VLC/3.0.20 LibVLC/3.0.20"},
                                               {"Referer", (m_provider.baseUrl() + "/").toUtf8()}},
                                              {}}));
        // Focus mode is set by hand because this open did not go through the shell's play methods.
        shell->update([&] { A::playerFocusMode(*shell) = true; });
        QCoro::waitFor(shell->closePlayer());
        QVERIFY(shell->player()->loadedMedia().isEmpty());
        QVERIFY(!shell->playerFocusMode());
        // The title goes back to the invitation shown when nothing is loaded.
        QCOMPARE(shell->nowPlayingTitle(), QStringLiteral("Scegli qualcosa da guardare."));
        QCOMPARE(shell->status(), QStringLiteral("Riproduzione chiusa"));
        // The player's late report of the stop, which comes in a fixed pause, does not
        // overwrite the closing text.
        QTest::qWait(300);
        QCOMPARE(shell->status(), QStringLiteral("Riproduzione chiusa"));

        // With nothing loaded it still leaves focus mode and says so.
        shell->update([&] { A::playerFocusMode(*shell) = true; });
        // The player was emptied by the first close, so this one has nothing to stop and must
        // still reset the shell's own state.
        QCoro::waitFor(shell->closePlayer());
        QVERIFY(!shell->playerFocusMode());
        QCOMPARE(shell->status(), QStringLiteral("Riproduzione chiusa"));
    }
};

// Starts the tests with a core application: an event loop for the coroutines and the loopback
// server, but no GUI. The moc file is included after it because the Q_OBJECT class is defined in
// this source and not in a header.
QTEST_GUILESS_MAIN(TestPlaybackShell)
#include "tst_playback_shell.moc"
