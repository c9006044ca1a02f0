#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <optional>

#include "fake_provider.h"

class TestMedia;

// A live HLS channel as panels serve it: a playlist of the last few one-second segments of an
// endless broadcast, moving on with the clock. It can be taken off the air for a while (every
// request answered 503), as a provider restart or a dead load balancer does.
class LiveHlsFeed {
public:
    // The playlist is `<path>.m3u8`; its segments sit beside it.
    explicit LiveHlsFeed(QString path);

    // Makes the broadcast's segments with ffmpeg; false (with media.error()) when that fails.
    bool prepare(TestMedia &media);

    // The answer to a request for the playlist or one of its segments; none for other paths.
    std::optional<FakeResponse> answer(const RecordedRequest &request);

    // From now, for `ms`, every request of this channel is answered 503.
    void takeOffAir(int ms);
    // Off the air until putOnAir().
    void takeOffAirForGood();
    void putOnAir();
    bool onAir() const;
    // When the channel came back on the air, on the clock of elapsed(); none while off or never
    // off.
    std::optional<qint64> returnedAtMs() const;
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    QString playlistPath() const { return m_path + QStringLiteral(".m3u8"); }
    // Segment requests answered with a segment.
    int segmentsServed() const { return m_segmentsServed; }

private:
    QString m_path;
    QList<QByteArray> m_segments;
    QElapsedTimer m_clock;
    std::optional<qint64> m_offUntilMs; // -1: for good
    qint64 m_offFromMs = -1;
    int m_segmentsServed = 0;
};
