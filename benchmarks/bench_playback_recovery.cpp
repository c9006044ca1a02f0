// A live HLS channel that goes off the air for 5 s while it plays, with the real libmpv player
// (no picture, no sound device) against the loopback provider. Figures: from the channel's
// return to the first picture of the reopened stream, and from the outage's start to the
// player noticing it. Rounds start the outage at different moments of a segment; the median
// and the worst are printed. Argument: the number of rounds (default 3).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>

#include "bench_support.h"
#include "fake_provider.h"
#include "live_feed.h"
#include "mpv_media_player.h"
#include "test_media.h"

namespace {

constexpr int kOutageMs = 5000;

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or `timeoutMs` passes; false on the time-out.
template <typename Done> bool waitUntil(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        wait(10);
    }
    return true;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;

    TestMedia media;
    LiveHlsFeed feed(QStringLiteral("/live/user/pw/1"));
    if (!feed.prepare(media))
        qFatal("cannot make the broadcast: %s", qPrintable(media.error()));
    FakeProvider provider;
    if (!provider.listen())
        qFatal("cannot listen on loopback");
    provider.setHandler([&feed](const RecordedRequest &request) { return feed.answer(request); });

    QList<double> recovery;
    QList<double> detection;
    for (int round = 0; round < rounds; ++round) {
        MpvMediaPlayer::Options options;
        options.videoOutput = QStringLiteral("null");
        options.audioOutput = QStringLiteral("null");
        MpvMediaPlayer player(options);
        QElapsedTimer clock;
        qint64 reconnectingAtMs = -1;
        qint64 reconnectedAtMs = -1;
        QObject::connect(&player, &MediaPlayer::reconnecting, [&] {
            if (reconnectingAtMs < 0)
                reconnectingAtMs = clock.elapsed();
        });
        QObject::connect(&player, &MediaPlayer::reconnected,
                         [&] { reconnectedAtMs = clock.elapsed(); });
        QObject::connect(&player, &MediaPlayer::errorOccurred, [](const QString &message) {
            qFatal("player error: %s", qPrintable(message));
        });
        feed.putOnAir();
        QCoro::waitFor(player.open(
            PlayerMedia{provider.baseUrl() + feed.playlistPath(), {}, QStringLiteral("pw"), true}));
        if (!waitUntil([&] { return player.playing() && player.position() > 2000; }, 15000))
            qFatal("the channel does not play");
        // Each round breaks at another moment of a one-second segment.
        wait(round * 1000 / rounds);
        clock.start();
        feed.takeOffAir(kOutageMs);
        if (!waitUntil([&] { return reconnectedAtMs >= 0; }, 40000))
            qFatal("the channel did not come back");
        recovery << double(reconnectedAtMs - kOutageMs) / 1000.0;
        detection << double(reconnectingAtMs) / 1000.0;
        QCoro::waitFor(player.stop());
    }
    bench::print("live_recovery_after_return_wall", median(recovery), "s");
    bench::print("live_recovery_after_return_worst_wall",
                 *std::max_element(recovery.begin(), recovery.end()), "s");
    bench::print("live_break_noticed_wall", median(detection), "s");
    return 0;
}
