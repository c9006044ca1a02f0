// A stream that breaks while it is watched: the rules first, then the real libmpv player,
// headless, against a loopback provider that takes a live channel off the air, cuts a movie's
// transfer and stalls.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

#include "fake_provider.h"
#include "live_feed.h"
#include "mpv_media_player.h"
#include "stream_recovery.h"
#include "test_media.h"

namespace {

using Break = StreamRecovery::Break;
using Verdict = StreamRecovery::Verdict;

// One thing the player tells the rules, and what they answer to a break.
struct Step {
    // Selects the fields that rules() reads: Plays uses atMs and cameBack, Breaks uses all but
    // cameBack, and Abandons uses none.
    enum Kind { Plays, Breaks, Abandons } kind = Plays;
    qint64 atMs = 0;
    Break what = Break::Failed;
    StreamRecovery::Shape shape;
    Verdict verdict = Verdict::NotWatched;
    // This and the next two fields are compared only when the verdict is Reopen; for the other
    // verdicts they keep their zeros.
    int attempt = 0;
    int pauseMs = 0;
    qint64 startMs = 0;
    bool cameBack = false; // for Plays: the stream is back from reconnecting
};

Step plays(qint64 atMs, bool cameBack = false)
{
    Step step;
    step.kind = Step::Plays;
    step.atMs = atMs;
    step.cameBack = cameBack;
    return step;
}

// The arguments run from what happened (time, kind of break, shape) to what must be answered. A
// row that expects GiveUp, Finished or NotWatched stops at the verdict.
Step breaks(qint64 atMs, Break what, StreamRecovery::Shape shape, Verdict verdict, int attempt = 0,
            int pauseMs = 0, qint64 startMs = 0)
{
    Step step;
    step.kind = Step::Breaks;
    step.atMs = atMs;
    step.what = what;
    step.shape = shape;
    step.verdict = verdict;
    step.attempt = attempt;
    step.pauseMs = pauseMs;
    step.startMs = startMs;
    return step;
}

Step abandons()
{
    Step step;
    step.kind = Step::Abandons;
    return step;
}

const StreamRecovery::Shape kLive{true, 0, 0};
// The length is fixed at 6000 ms, so movieAt(3000) is a break half-way and movieAt(5900) one that
// is 100 ms short of the end.
StreamRecovery::Shape movieAt(qint64 positionMs)
{
    return {false, positionMs, 6000};
}
// A file that failed: libmpv no longer says where it was or how long it is.
const StreamRecovery::Shape kFailedFile{true, 0, 0};

// With null outputs libmpv decodes and keeps time without a window or a sound device, so positions
// advance as in real playback.
MpvMediaPlayer::Options headless()
{
    MpvMediaPlayer::Options options;
    options.videoOutput = QStringLiteral("null");
    options.audioOutput = QStringLiteral("null");
    return options;
}

// Counts exact matches of the path. The list is taken once into a local, so that begin and end
// belong to the same list.
int requestsFor(const FakeProvider &provider, const QString &path)
{
    const QList<RecordedRequest> requests = provider.requests();
    return int(std::count_if(requests.begin(), requests.end(),
                             [&path](const RecordedRequest &r) { return r.path == path; }));
}

// A headless player, with what it reports recorded.
struct Watching {
    // Declared before the spies, which need it to connect to, and so destroyed after them. The
    // spies are in place before open() is called and miss nothing it reports.
    MpvMediaPlayer player{headless()};
    QSignalSpy errors{&player, &MediaPlayer::errorOccurred};
    QSignalSpy reconnecting{&player, &MediaPlayer::reconnecting};
    QSignalSpy reconnected{&player, &MediaPlayer::reconnected};
    QSignalSpy abandoned{&player, &MediaPlayer::reconnectingAbandoned};

    // Opens the media and waits until it has played past `positionMs`.
    bool plays(PlayerMedia media, qint64 positionMs)
    {
        QCoro::waitFor(player.open(std::move(media)));
        // Both conditions are needed: a position alone could belong to a player that has stopped.
        // False after 10 s, which the tests turn into a failure.
        return QTest::qWaitFor([&] { return player.playing() && player.position() > positionMs; },
                               10000);
    }
    // value() gives an empty default where at() would assert, so this can stand as a failure
    // message even when there was no error.
    QString firstError() const { return errors.value(0).value(0).toString(); }
};

} // namespace

// Lets a list of steps be a column of a data-driven test. It stands at global scope because the
// macro specialises a Qt template.
Q_DECLARE_METATYPE(QList<Step>)

class TestStreamRecovery : public QObject {
    Q_OBJECT

private:
    TestMedia m_media;
    FakeProvider m_provider;
    LiveHlsFeed m_feed{QStringLiteral("/live/user/pw/7")};
    // The movie's answers, by what the test wants of the next request.
    std::function<std::optional<FakeResponse>(const RecordedRequest &)> m_movie;

    // The third field repeats the password segment of the paths used here, which is what the
    // player must mask when it reports an address.
    PlayerMedia media(const QString &path, bool live = false) const
    {
        return PlayerMedia{m_provider.baseUrl() + path, {}, QStringLiteral("pw"), live};
    }
    PlayerMedia liveChannel() const { return media(m_feed.playlistPath(), true); }

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase() keeps the tests from running, so they can rely on the
        // media files and the provider being there.
        QVERIFY2(m_feed.prepare(m_media), qPrintable(m_media.error()));
        QVERIFY2(!m_media.mp4().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.shortTransportStream().isEmpty(), qPrintable(m_media.error()));
        QVERIFY(m_provider.listen());
        // Copied into the handler below, which goes on being called long after this function has
        // returned.
        const auto files = m_media.handler();
        // The order decides who answers: the live feed first, then the movie function of the
        // running test, and last the plain media files.
        m_provider.setHandler([this, files](const RecordedRequest &request) {
            if (std::optional<FakeResponse> live = m_feed.answer(request))
                return live;
            // m_movie is empty outside the test that sets it; movie requests then fall through to
            // the media files.
            if (m_movie && request.path.startsWith(QLatin1String("/movie/")))
                return m_movie(request);
            return files(request);
        });
        // A live channel that sends two seconds and then holds the connection open, silent.
        QFile ts(m_media.shortTransportStream());
        QVERIFY(ts.open(QIODevice::ReadOnly));
        FakeResponse silent;
        silent.headers = {{"Content-Type", "video/mp2t"}};
        // The body must be read before its size is taken for the stall below. Stalling after the
        // last byte means that everything is sent and then nothing more, with the connection still
        // open.
        silent.body = ts.readAll();
        // A chunked answer announces no length, so the client cannot tell from the headers that
        // two seconds are all there is.
        silent.chunked = true;
        silent.stallAfterBytes = silent.body.size();
        m_provider.setResponse(QStringLiteral("/live/user/pw/3.ts"), silent);
        // One that sends two seconds and ends.
        FakeResponse ending = silent;
        // Everything else is copied from the silent channel; -1 takes the stall away, so the
        // answer ends after its last byte.
        ending.stallAfterBytes = -1;
        m_provider.setResponse(QStringLiteral("/live/user/pw/5.ts"), ending);
    }

    // Runs before every test and every data row. Some tests leave the channel off the air for
    // good, and the request counts must start from zero.
    void init()
    {
        m_feed.putOnAir();
        m_movie = nullptr;
        m_provider.clearRequests();
    }

    // Each row is a script with its own times, so no row waits in real time. In a break that
    // expects Reopen, the last three numbers are the attempt, the pause before it and the position
    // to start from.
    void rules_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("a stream that never played is told as it is")
            << QList<Step>{breaks(0, Break::Failed, kLive, Verdict::NotWatched)};
        // The times follow the pauses: the break at 100 plus 1000 gives a try at 1100, which fails
        // by 1200; 2000 more leads to the break at 3300, and 4000 more to the one at 7400. With
        // three attempts used, that one is given up.
        QTest::newRow("a live channel starts again on the air, after 1, 2 and 4 s")
            << QList<Step>{plays(0), breaks(100, Break::Ended, kLive, Verdict::Reopen, 1, 1000, 0),
                           breaks(1200, Break::Failed, kFailedFile, Verdict::Reopen, 2, 2000, 0),
                           breaks(3300, Break::Stalled, kLive, Verdict::Reopen, 3, 4000, 0),
                           breaks(7400, Break::Failed, kFailedFile, Verdict::GiveUp)};
        // The failed attempt at 4100 reports position 0, yet the next start is still 3000: the
        // place of the first break has to be remembered. Playing at 6200 then counts as coming
        // back.
        QTest::newRow("a movie starts again where it broke, also after a failed attempt")
            << QList<Step>{
                   plays(0),
                   breaks(3000, Break::Ended, movieAt(3000), Verdict::Reopen, 1, 1000, 3000),
                   breaks(4100, Break::Failed, kFailedFile, Verdict::Reopen, 2, 2000, 3000),
                   plays(6200, true)};
        // The break comes at 5900 of 6000 ms. An end need not match the length exactly to count as
        // the real one.
        QTest::newRow("a movie at its length has ended")
            << QList<Step>{plays(0), breaks(6000, Break::Ended, movieAt(5900), Verdict::Finished)};
        // At 3400 of 6000 ms the movie is far from its stated length, but it was reopened at 3000
        // and ended again only 400 ms further on. Ending twice at nearly the same place outweighs
        // the length.
        QTest::newRow("taken back to where it was cut, it ends there again: its real end")
            << QList<Step>{
                   plays(0),
                   breaks(3000, Break::Ended, movieAt(3000), Verdict::Reopen, 1, 1000, 3000),
                   plays(4100, true), breaks(4600, Break::Ended, movieAt(3400), Verdict::Finished)};
        // Coming back does not restore the attempts by itself. The stream plays for 2.5 s, 1.5 s
        // and 1.5 s between breaks, too short each time, so the count runs 1, 2, 3 and then gives
        // up.
        QTest::newRow("a stream that keeps breaking runs out of attempts") << QList<Step>{
            plays(0),           breaks(1000, Break::Ended, kLive, Verdict::Reopen, 1, 1000, 0),
            plays(2500, true),  breaks(5000, Break::Ended, kLive, Verdict::Reopen, 2, 2000, 0),
            plays(7500, true),  breaks(9000, Break::Stalled, kLive, Verdict::Reopen, 3, 4000, 0),
            plays(13500, true), breaks(15000, Break::Ended, kLive, Verdict::GiveUp)};
        // The second plays() comes kSteadyMs after the return and expects false, since the return
        // was already told. The break 100 ms later is attempt 1 again, with the first pause of
        // 1000 ms.
        QTest::newRow("one that plays on steadily has all its attempts again")
            << QList<Step>{plays(0), breaks(1000, Break::Ended, kLive, Verdict::Reopen, 1, 1000, 0),
                           plays(2500, true), plays(2500 + StreamRecovery::kSteadyMs),
                           breaks(2600 + StreamRecovery::kSteadyMs, Break::Ended, kLive,
                                  Verdict::Reopen, 1, 1000, 0)};
        // After abandoning, plays(5000) is not a return from reconnecting. The attempt already
        // used still counts, as only one second of play lies before the next break, which is
        // therefore attempt 2.
        QTest::newRow("a pause ends the reconnection; the next break goes on counting")
            << QList<Step>{plays(0),
                           breaks(1000, Break::Failed, kLive, Verdict::Reopen, 1, 1000, 0),
                           abandons(), plays(5000),
                           breaks(6000, Break::Failed, kLive, Verdict::Reopen, 2, 2000, 0)};
    }
    void rules()
    {
        QFETCH(QList<Step>, steps);
        // One object takes all the steps of a row, as the verdicts depend on what it remembers of
        // the earlier ones.
        StreamRecovery recovery;
        for (int i = 0; i < steps.size(); ++i) {
            const Step &step = steps.at(i);
            // Handed to the checks as their message, so a failure names the step within the row.
            const QByteArray where = "step " + QByteArray::number(i);
            switch (step.kind) {
            case Step::Plays:
                // Compared in both directions: a plain start must not be told as a return, and a
                // return must not go untold.
                QVERIFY2(recovery.playing(0, step.atMs) == step.cameBack, where);
                break;
            case Step::Abandons:
                recovery.abandon();
                QVERIFY2(!recovery.reconnecting(), where);
                break;
            case Step::Breaks: {
                const StreamRecovery::Decision decision =
                    recovery.broke(step.what, step.shape, step.atMs);
                QVERIFY2(decision.verdict == step.verdict, where);
                // Reconnecting must hold after Reopen and after no other verdict, so giving up or
                // finishing also has to clear it.
                QCOMPARE(recovery.reconnecting(), step.verdict == Verdict::Reopen);
                if (step.verdict == Verdict::Reopen) {
                    QCOMPARE(decision.reopen.attempt, step.attempt);
                    QCOMPARE(decision.reopen.pauseMs, step.pauseMs);
                    QCOMPARE(decision.reopen.startMs, step.startMs);
                }
                break;
            }
            }
        }
    }

    void aLiveChannelOffTheAirComesBackByItself()
    {
        Watching w;
        QVERIFY(w.plays(liveChannel(), 1500));

        // The pauses of 1, 2 and 4 s add up to 7 s, more than the 5 s off the air, so the channel
        // is back before the attempts run out.
        m_feed.takeOffAir(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.reconnecting.isEmpty(), 15000);
        // The signal carries the attempt, the number of attempts there are and the address, in
        // this order.
        QCOMPARE(w.reconnecting.constFirst().at(0).toInt(), 1);
        QCOMPARE(w.reconnecting.constFirst().at(1).toInt(), StreamRecovery::kAttempts);
        // The address as the status and the trace may show it: without the password.
        QCOMPARE(w.reconnecting.constFirst().at(2).toString(),
                 m_provider.baseUrl() + QStringLiteral("/live/user/***/7.m3u8"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.reconnected.isEmpty(), 20000);
        QVERIFY(m_feed.onAir());
        // New segments of the broadcast, at what is on the air now, and the picture moving on.
        const int servedAtReturn = m_feed.segmentsServed();
        // A fresh spy compares positions from after the return with each other, so it does not
        // matter where the reopened stream starts counting.
        QSignalSpy positions(&w.player, &MediaPlayer::positionChanged);
        QTRY_VERIFY_WITH_TIMEOUT(m_feed.segmentsServed() > servedAtReturn + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(positions.size() > 1 &&
                                     positions.constLast().at(0).toLongLong() >
                                         positions.constFirst().at(0).toLongLong() + 1000,
                                 10000);
        QVERIFY2(w.errors.isEmpty(), qPrintable(w.firstError()));
    }

    void aStreamThatNeverComesBackEndsInAnErrorAfterTheLastAttempt()
    {
        Watching w;
        QVERIFY(w.plays(liveChannel(), 1500));

        m_feed.takeOffAirForGood();
        // The limit covers the time until the break is noticed as well as the pauses and the
        // failing attempts themselves.
        QTRY_VERIFY_WITH_TIMEOUT(!w.errors.isEmpty(), 40000);
        QCOMPARE(w.reconnecting.size(), StreamRecovery::kAttempts);
        // The attempts must be told in order from 1, with none left out or told twice.
        for (int i = 0; i < w.reconnecting.size(); ++i)
            QCOMPARE(w.reconnecting.at(i).at(0).toInt(), i + 1);
        QVERIFY(w.reconnected.isEmpty());
        // The error text reaches the user, so the password segment of the address must not appear
        // in it.
        QVERIFY2(!w.errors.constFirst().at(0).toString().contains(QLatin1String("/pw/")),
                 qPrintable(w.errors.constFirst().at(0).toString()));
        // Given up for good: no more tries, no second report.
        const int requests = requestsFor(m_provider, m_feed.playlistPath());
        // The pause before the last attempt is the longest, 4 s by the rules above; a second more
        // leaves room for a try that should not come.
        QTest::qWait(StreamRecovery::pauseBefore(StreamRecovery::kAttempts) + 1000);
        QCOMPARE(requestsFor(m_provider, m_feed.playlistPath()), requests);
        QCOMPARE(w.errors.size(), 1);
        QCOMPARE(w.reconnecting.size(), StreamRecovery::kAttempts);
    }

    // What the user does while the player waits to try again.
    void theUserEndsTheReconnection_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("stop") << QStringLiteral("stop");
        QTest::newRow("pause") << QStringLiteral("pause");
        QTest::newRow("another choice") << QStringLiteral("open");
    }
    // Takes the channel away, acts as soon as the first reconnection is announced, and then
    // watches that no further request or attempt follows.
    void theUserEndsTheReconnection()
    {
        QFETCH(QString, action);
        Watching w;
        QVERIFY(w.plays(liveChannel(), 1500));
        m_feed.takeOffAirForGood();
        // The signal comes at the start of the pause, not at the attempt, which leaves about a
        // second to act while the player still waits.
        QTRY_VERIFY_WITH_TIMEOUT(!w.reconnecting.isEmpty(), 15000);

        const QString movie = QStringLiteral("/movie/user/pw/movie.mp4");
        if (action == QLatin1String("stop")) {
            QCoro::waitFor(w.player.stop());
            // Stop also forgets the media, so there is nothing left to try again.
            QVERIFY(w.player.loadedMedia().isEmpty());
        } else if (action == QLatin1String("pause")) {
            QCoro::waitFor(w.player.pause());
            // A pause keeps the media but must tell that the reconnection was dropped, once.
            QCOMPARE(w.abandoned.size(), 1);
        } else {
            QCoro::waitFor(w.player.open(media(movie)));
        }
        // Counted after the action, as requests made until then are allowed; from here on the
        // number must stand still.
        const int requests = requestsFor(m_provider, m_feed.playlistPath());
        // Longer than every pause left.
        QTest::qWait(StreamRecovery::pauseBefore(1) + StreamRecovery::pauseBefore(2) + 1500);
        QCOMPARE(requestsFor(m_provider, m_feed.playlistPath()), requests);
        QCOMPARE(w.reconnecting.size(), 1);
        // The wait above is 1000 + 2000 + 1500 = 4500 ms and the movie lasts about six seconds, so
        // the newly chosen movie must still be playing.
        if (action == QLatin1String("open")) {
            QVERIFY(w.player.playing());
            QCOMPARE(w.player.loadedMedia(), QStringList{m_provider.baseUrl() + movie});
        } else {
            QVERIFY(!w.player.playing());
        }
        QVERIFY2(w.errors.isEmpty(), qPrintable(w.firstError()));
    }

    // A movie whose transfer the provider cuts half-way, when the engine's own reconnection
    // heals it and when the provider refuses for a few seconds after the cut.
    void aCutMovieGoesOnWhereItBroke_data()
    {
        QTest::addColumn<int>("refusedMs");
        QTest::addColumn<bool>("reopened");
        QTest::newRow("provider back at once") << 0 << false;
        // Longer than the engine's own reconnection lasts.
        QTest::newRow("provider refuses for 8 s") << 8000 << true;
    }
    // The first request gets half the file, and what later ones get depends on refusedMs. The test
    // records the Range headers and the last position before the break, then compares them with
    // where play goes on.
    void aCutMovieGoesOnWhereItBroke()
    {
        QFETCH(int, refusedMs);
        QFETCH(bool, reopened);
        const QString file = m_media.mp4();
        const qint64 size = QFileInfo(file).size();
        QElapsedTimer clock;
        // Empty until the first request arrives, which is how the handler knows which transfer to
        // cut.
        std::optional<qint64> cutAtMs;
        QList<QByteArray> ranges;
        qint64 lastBeforeBreak = 0;
        // The function set below refers to locals of this test. A failed check returns early, so
        // the guard clears the function on every way out, before those locals are gone.
        const auto forget = qScopeGuard([this] { m_movie = nullptr; });
        m_movie = [&](const RecordedRequest &request) -> std::optional<FakeResponse> {
            // Noted before the answer is chosen, so refused requests are in the list too.
            ranges << request.header("Range");
            FakeResponse response = FakeProvider::file(file, "video/mp4");
            if (!cutAtMs) {
                cutAtMs = clock.elapsed();
                response.dropAfterBytes = size / 2;
            } else if (clock.elapsed() - *cutAtMs < refusedMs) {
                return FakeResponse{503};
            }
            return response;
        };
        clock.start();
        Watching w;
        MpvMediaPlayer &player = w.player;
        const QSignalSpy &reconnecting = w.reconnecting;
        const QSignalSpy &reconnected = w.reconnected;
        // Connected before open(). It stops recording at the first announced reconnection and
        // skips zeros, so a position reset by reopening cannot replace the place of the break.
        connect(&player, &MediaPlayer::positionChanged, this, [&](qint64 position) {
            if (reconnecting.isEmpty() && position > 0)
                lastBeforeBreak = position;
        });
        QSignalSpy positions(&player, &MediaPlayer::positionChanged);
        QCoro::waitFor(player.open(media(QStringLiteral("/movie/user/pw/movie.mp4"))));
        // The duration must be the full one although half the file was sent: the check at the end
        // measures against it.
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.duration() > 5000, 10000);

        if (reopened) {
            QTRY_VERIFY_WITH_TIMEOUT(!reconnecting.isEmpty(), 15000);
            // Drops the positions from before the break, so that the last one read below comes
            // from after it.
            positions.clear();
            QTRY_VERIFY_WITH_TIMEOUT(!reconnected.isEmpty(), 15000);
            // Taken up where it broke, not from the start.
            QTRY_VERIFY_WITH_TIMEOUT(
                !positions.isEmpty() && positions.constLast().at(0).toLongLong() > 0, 10000);
            const qint64 resumedAt = positions.constLast().at(0).toLongLong();
            // Two seconds of tolerance either way, since the position reported last and the place
            // where play resumes need not match exactly.
            QVERIFY2(qAbs(resumedAt - lastBeforeBreak) <= 2000,
                     qPrintable(QStringLiteral("broke at %1, resumed at %2")
                                    .arg(lastBeforeBreak)
                                    .arg(resumedAt)));
            QVERIFY2(lastBeforeBreak > 1000, qPrintable(QString::number(lastBeforeBreak)));
            // The file asked again from the middle.
            QVERIFY2(std::any_of(ranges.cbegin() + 1, ranges.cend(),
                                 [](const QByteArray &range) {
                                     // The search skips the first request. A range of bytes=0-
                                     // asks for the whole file, so only one that starts further
                                     // in, such as bytes=5000-, shows that the movie was
                                     // continued.
                                     return range.startsWith("bytes=") && range != "bytes=0-";
                                 }),
                     ranges.join(", "));
        }
        // And on to its end, with nothing to tell the user.
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > player.duration() - 1000, 20000);
        QVERIFY2(w.errors.isEmpty(), qPrintable(w.firstError()));
        // The two rows differ here: a cut healed within the engine must not be announced, while a
        // longer refusal must be.
        QCOMPARE(reconnecting.isEmpty(), !reopened);
        // The cut request and at least one more, which proves that the cut really took place in
        // both rows.
        QVERIFY(ranges.size() >= 2);
    }

    // A live TS channel that stops sending on an open connection, or closes it.
    void aLiveStreamThatStopsIsOpenedAgain_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("stalls") << QStringLiteral("/live/user/pw/3.ts");
        QTest::newRow("ends") << QStringLiteral("/live/user/pw/5.ts");
    }
    // Both rows must lead to one announced reconnection and a stream that plays again, though one
    // break is silence on an open connection and the other a closed one.
    void aLiveStreamThatStopsIsOpenedAgain()
    {
        QFETCH(QString, path);
        Watching w;
        // The channels send just two seconds, so the mark is set low, at 500 ms, to be passed well
        // before the break.
        QVERIFY(w.plays(media(path, true), 500));
        QCOMPARE(requestsFor(m_provider, path), 1);
        // Made once play has begun, so it holds only changes that come with the break and the
        // return.
        QSignalSpy playing(&w.player, &MediaPlayer::playingChanged);
        // A stall is noticed only after kStallLimitMs without progress, and what was already sent
        // plays out first; the 8 s on top cover that.
        QTRY_VERIFY_WITH_TIMEOUT(!w.reconnecting.isEmpty(), StreamRecovery::kStallLimitMs + 8000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.reconnected.isEmpty(), 10000);
        // One break, one attempt (libmpv tells an end twice: it ends, then pauses).
        QCOMPARE(w.reconnecting.size(), 1);
        QCOMPARE(w.reconnecting.constFirst().at(0).toInt(), 1);
        // And it plays: a file held at its end must not leave the new one paused (a stall
        // never stopped playing).
        const auto toldPlaying = [&playing] {
            return std::any_of(playing.cbegin(), playing.cend(),
                               [](const QList<QVariant> &told) { return told.at(0).toBool(); });
        };
        // Two ways to pass: playing was told again after a stop, or nothing was told at all and
        // the player still plays. The second is the stall, the first the stream that ended.
        QTRY_VERIFY_WITH_TIMEOUT(toldPlaying() || (playing.isEmpty() && w.player.playing()), 5000);
        // Asked again (libavformat may have asked once more by itself meanwhile).
        QVERIFY(requestsFor(m_provider, path) >= 2);
        QVERIFY2(w.errors.isEmpty(), qPrintable(w.firstError()));
    }

    // Zapping: the channel left is hung up before the next is asked for, so an account of one
    // connection can change channels.
    void theChannelLeftIsClosedBeforeTheNextOpens_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("from a TS stream") << QStringLiteral("/live/user/pw/3.ts");
        // The HLS row matters because a playlist is fetched again and again, with segments
        // besides, so there may be more than one connection to hang up.
        QTest::newRow("from an HLS playlist") << m_feed.playlistPath();
    }
    void theChannelLeftIsClosedBeforeTheNextOpens()
    {
        QFETCH(QString, from);
        MpvMediaPlayer player(headless());
        QCoro::waitFor(player.open(media(from, true)));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 10000);
        // Makes sure there is a connection to close; without one, the count checked below would
        // prove nothing.
        QVERIFY(m_provider.connectionCount() >= 1);

        const QString next = QStringLiteral("/live/user/pw/short.ts");
        std::optional<int> connectionsWhenAsked;
        // The count is taken at the moment the next channel is asked for, as an old connection
        // closed a little later would go unnoticed afterwards. Only the first such request counts,
        // so a repeated one cannot overwrite it.
        const QMetaObject::Connection watch = connect(
            &m_provider, &FakeProvider::requestReceived, this, [&](const RecordedRequest &r) {
                if (r.path == next && !connectionsWhenAsked)
                    connectionsWhenAsked = m_provider.connectionCount();
            });
        QCoro::waitFor(player.open(media(next, true)));
        QTRY_VERIFY_WITH_TIMEOUT(connectionsWhenAsked.has_value(), 10000);
        disconnect(watch);
        // The one connection is the new channel's own.
        QCOMPARE(*connectionsWhenAsked, 1);
        // Closing the old channel must not harm the new one, which has to play as well.
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 500, 10000);
    }

    // Play while the player waits for its next attempt: it tries at once.
    void playWhileWaitingTriesAtOnce()
    {
        Watching w;
        QVERIFY(w.plays(liveChannel(), 1500));
        m_feed.takeOffAirForGood();
        QTRY_VERIFY_WITH_TIMEOUT(!w.reconnecting.isEmpty(), 15000);
        // Play acts differently only during this pause, so the test first makes sure that the
        // player is in it.
        QVERIFY(w.player.waitingToReconnect());
        const int requests = requestsFor(m_provider, m_feed.playlistPath());
        // Play ends the wait and uses up the attempt that was announced; it does not start the
        // count again.
        QCoro::waitFor(w.player.play());
        QVERIFY(!w.player.waitingToReconnect());
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(m_provider, m_feed.playlistPath()) > requests, 5000);
        // That was the first attempt: the next one follows its own pause.
        QTRY_VERIFY_WITH_TIMEOUT(w.reconnecting.size() == 2, 10000);
        // The channel is still off the air, so the early attempt fails, and the next one announced
        // is number 2, not 1 again.
        QCOMPARE(w.reconnecting.at(1).at(0).toInt(), 2);
    }

    // A media that failed stays chosen: Play asks for it again.
    void playAfterAFailureTriesAgain()
    {
        Watching w;
        QSignalSpy &errors = w.errors;
        MpvMediaPlayer &player = w.player;
        const QString path = QStringLiteral("/live/user/pw/missing.ts");
        // This stream never plays, so by the first of the rules it is reported as it is, without a
        // reconnection: one request and one error.
        QCoro::waitFor(player.open(media(path, true)));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        QCOMPARE(requestsFor(m_provider, path), 1);
        QCoro::waitFor(player.play());
        // Exactly one request more, made by play(). It fails in the same way, and that failure has
        // to be reported as a second error.
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor(m_provider, path), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 2, 10000);
    }

    // The position stands still in a pause just as in a stall. The channel stays on the air all
    // the while, so a reconnection here could only come from mistaking one for the other.
    void aPausedStreamIsNoStall()
    {
        Watching w;
        QVERIFY(w.plays(liveChannel(), 1000));
        QCoro::waitFor(w.player.pause());
        // A fixed pause past the stall limit: no reconnection may start meanwhile.
        QTest::qWait(StreamRecovery::kStallLimitMs + 1500);
        QVERIFY(w.reconnecting.isEmpty());
        const qint64 pausedAt = w.player.position();
        QCoro::waitFor(w.player.play());
        // Play must go on beyond the place of the pause, again without a reconnection, so the time
        // spent paused must not be counted as a stall afterwards either.
        QTRY_VERIFY_WITH_TIMEOUT(w.player.playing() && w.player.position() > pausedAt + 500, 10000);
        QVERIFY(w.reconnecting.isEmpty());
    }
};

// Runs on a QCoreApplication, without a GUI platform; the null outputs mean that the player needs
// none.
QTEST_GUILESS_MAIN(TestStreamRecovery)
#include "tst_stream_recovery.moc"
