#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include "fake_provider.h"

// Small media made with ffmpeg at test time in a temporary folder: a moving test picture with
// a tone, a few seconds long.
class TestMedia {
public:
    TestMedia();

    QString folder() const { return m_dir.path(); }

    // Each returns the file's path, or an empty text (with the reason in error()) on failure.
    // An HLS playlist with one-second segments and no end mark, as a live channel serves it.
    QString liveHls();
    // The segments of a two-minute broadcast, one second each, time stamps running on from one
    // to the next: what a live channel's playlist lists a few of at a time.
    QStringList liveSegments();
    QString transportStream();
    QString mp4();
    // The same picture and tone, two seconds long: quick to play to the end.
    QString shortMp4();
    QString shortTransportStream();
    // Two audio tracks (Italian, English) and one subtitle track.
    QString mkvWithTracks();

    QString error() const { return m_error; }

    // Serves every file of the folder by its file name, whatever folders the request path
    // names (so a playlist's relative segment addresses resolve). `aliases` maps a requested
    // file name (a stream address's "1.m3u8") to a file of the folder ("live.m3u8").
    void serve(FakeProvider &provider, const QHash<QString, QString> &aliases = {}) const;
    // The same, as a handler to put behind others.
    std::function<std::optional<FakeResponse>(const RecordedRequest &)>
    handler(const QHash<QString, QString> &aliases = {}) const;

private:
    bool ffmpeg(const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_error;
};
