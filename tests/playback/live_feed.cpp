/*
 * Each answer is computed from one clock when the request comes, with no timer: elapsed seconds
 * set how far the playlist has moved on, and an end time on the same clock decides whether the
 * channel is refused. prepare() loads the segments into memory and restarts that clock, so it has
 * to run before requests are answered or an outage is set.
 */
#include "live_feed.h"

#include <QDir>
#include <QFile>

#include "test_media.h"

namespace {
constexpr int kWindow = 3;
} // namespace

LiveHlsFeed::LiveHlsFeed(QString path) : m_path(std::move(path))
{
    m_clock.start();
}

bool LiveHlsFeed::prepare(TestMedia &media)
{
    const QStringList files = media.liveSegments();
    if (files.isEmpty())
        return false;
    for (const QString &name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        m_segments.append(file.readAll());
    }
    m_clock.restart();
    return true;
}

bool LiveHlsFeed::onAir() const
{
    if (!m_offUntilMs)
        return true;
    // A timed outage ends by itself once the clock reaches its end; -1 fails the first test, so
    // that outage lasts until putOnAir() stores a real time.
    return *m_offUntilMs >= 0 && m_clock.elapsed() >= *m_offUntilMs;
}

std::optional<qint64> LiveHlsFeed::returnedAtMs() const
{
    if (!m_offUntilMs || *m_offUntilMs < 0 || !onAir())
        return std::nullopt;
    return *m_offUntilMs;
}

void LiveHlsFeed::takeOffAir(int ms)
{
    m_offFromMs = m_clock.elapsed();
    m_offUntilMs = m_offFromMs + ms;
}

void LiveHlsFeed::takeOffAirForGood()
{
    m_offFromMs = m_clock.elapsed();
    m_offUntilMs = -1;
}

void LiveHlsFeed::putOnAir()
{
    m_offUntilMs = m_clock.elapsed();
}

std::optional<FakeResponse> LiveHlsFeed::answer(const RecordedRequest &request)
{
    const QString playlist = playlistPath();
    const QString segmentPrefix = m_path + QStringLiteral("-seg");
    const bool isPlaylist = request.path == playlist;
    const bool isSegment = request.path.startsWith(segmentPrefix) && request.path.endsWith(".ts");
    if (!isPlaylist && !isSegment)
        return std::nullopt;
    if (!onAir()) {
        FakeResponse refused;
        refused.status = 503;
        refused.body = "fuori onda";
        return refused;
    }
    // One past the newest segment. After 4.2 s it is 3 + 4 = 7, so the playlist lists 4, 5 and 6;
    // with 120 segments it stops at 120 and the list stays at 117 to 119.
    const qint64 head = std::min<qint64>(kWindow + m_clock.elapsed() / 1000, m_segments.size());
    if (isPlaylist) {
        const QString name = QDir(m_path).dirName();
        QByteArray body = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n"
                          "#EXT-X-MEDIA-SEQUENCE:" +
                          QByteArray::number(head - kWindow) + '\n';
        for (qint64 sequence = head - kWindow; sequence < head; ++sequence)
            body += "#EXTINF:1.000,\n" + name.toUtf8() + "-seg" + QByteArray::number(sequence) +
                    ".ts\n";
        FakeResponse response;
        response.headers = {{"Content-Type", "application/vnd.apple.mpegurl"}};
        response.body = body;
        return response;
    }
    bool ok = false;
    // What is left between the prefix and ".ts" must be a number: "-seg12.ts" gives 12. Segments
    // that have left the playlist are still served, those not yet broadcast get 404.
    const qint64 sequence = request.path.mid(segmentPrefix.size()).chopped(3).toLongLong(&ok);
    if (!ok || sequence < 0 || sequence >= head)
        return FakeResponse{404};
    ++m_segmentsServed;
    FakeResponse response;
    response.headers = {{"Content-Type", "video/mp2t"}};
    response.body = m_segments.at(int(sequence));
    return response;
}
