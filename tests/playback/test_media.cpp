/*
 * Builds ffmpeg command lines from shared pieces, runs them in a temporary folder and hands the
 * resulting files to the fake provider. Each file is made on first request and found by name
 * afterwards, so asking again costs no second encoding. The methods that make media go through
 * ffmpeg(), which leaves the reason for a failed run in m_error. Files have to be made before a
 * request names them, because the handler looks in the folder at the time of the request.
 */
#include "test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "fake_provider.h"

namespace {
// Input arguments for a generated picture. They have to stand before the codec options, since
// ffmpeg applies options to the next file named, and the output comes last.
QStringList picture(int seconds)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=192x108:rate=25:duration=%1").arg(seconds)};
}
QStringList tone(int seconds)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)};
}
const QStringList kPicture = picture(6);
const QStringList kTone = tone(6);
constexpr int kShortSeconds = 2;
// At 25 frames a second, "-g 25" puts a keyframe at least once a second. The one-second segments
// depend on it, because a copy of the stream can be cut only where a keyframe begins.
const QStringList kCodecs{QStringLiteral("-c:v"),     QStringLiteral("libx264"),
                          QStringLiteral("-preset"),  QStringLiteral("ultrafast"),
                          QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                          QStringLiteral("-g"),       QStringLiteral("25"),
                          QStringLiteral("-c:a"),     QStringLiteral("aac")};
} // namespace

TestMedia::TestMedia() = default;

bool TestMedia::ffmpeg(const QStringList &arguments)
{
    QProcess process;
    // ffmpeg writes its complaints to standard error; merged, they are what readAll() puts into
    // m_error below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Lets callers name inputs and outputs by bare file name, and makes the playlist refer to its
    // segments without a folder.
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                              QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-y")} +
                      arguments);
    // Waits up to two minutes. The wait also gives false when ffmpeg could not be started, so a
    // machine without it ends here too.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        m_error = QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(process.readAll());
        return false;
    }
    return true;
}

QString TestMedia::liveHls()
{
    const QString playlist = m_dir.filePath(QStringLiteral("live.m3u8"));
    if (QFile::exists(playlist))
        return playlist;
    // A list size of 0 keeps all the segments in the playlist instead of the last few, and
    // omit_endlist leaves out the end mark that would make a player treat it as a finished
    // recording.
    if (!ffmpeg(kPicture + kTone + kCodecs +
                QStringList{QStringLiteral("-f"), QStringLiteral("hls"),
                            QStringLiteral("-hls_time"), QStringLiteral("1"),
                            QStringLiteral("-hls_list_size"), QStringLiteral("0"),
                            QStringLiteral("-hls_flags"), QStringLiteral("omit_endlist"),
                            QStringLiteral("-hls_segment_filename"), QStringLiteral("live%03d.ts"),
                            QStringLiteral("live.m3u8")}))
        return {};
    return playlist;
}

QStringList TestMedia::liveSegments()
{
    constexpr int kSeconds = 120;
    const QDir folder(m_dir.path());
    // Reads the folder anew at each call, so it sees what ffmpeg has just written. Sorting by name
    // gives broadcast order because the numbers are padded: broadcast002 comes before
    // broadcast010.
    auto made = [&folder] {
        return folder.entryList({QStringLiteral("broadcast*.ts")}, QDir::Files, QDir::Name);
    };
    if (made().size() != kSeconds &&
        !ffmpeg(picture(kSeconds) + tone(kSeconds) + kCodecs +
                QStringList{QStringLiteral("-f"), QStringLiteral("segment"),
                            QStringLiteral("-segment_time"), QStringLiteral("1"),
                            QStringLiteral("-segment_format"), QStringLiteral("mpegts"),
                            QStringLiteral("broadcast%03d.ts")}))
        return {};
    QStringList files;
    for (const QString &name : made())
        files << folder.filePath(name);
    // The position in this list is the second of the broadcast for LiveHlsFeed, so a run cut into
    // another number of pieces is refused even though ffmpeg reported success.
    if (files.size() != kSeconds) {
        m_error = QStringLiteral("ffmpeg made %1 segments of %2").arg(files.size()).arg(kSeconds);
        return {};
    }
    return files;
}

QString TestMedia::transportStream()
{
    const QString file = m_dir.filePath(QStringLiteral("stream.ts"));
    if (QFile::exists(file) || ffmpeg(kPicture + kTone + kCodecs +
                                      QStringList{QStringLiteral("-f"), QStringLiteral("mpegts"),
                                                  QStringLiteral("stream.ts")}))
        return file;
    return {};
}

QString TestMedia::mp4()
{
    const QString file = m_dir.filePath(QStringLiteral("movie.mp4"));
    // faststart moves the index to the front of the file, so a player reading over HTTP need not
    // fetch the end first.
    if (QFile::exists(file) ||
        ffmpeg(kPicture + kTone + kCodecs +
               QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                           QStringLiteral("movie.mp4")}))
        return file;
    return {};
}

QString TestMedia::shortMp4()
{
    const QString file = m_dir.filePath(QStringLiteral("short.mp4"));
    if (QFile::exists(file) ||
        ffmpeg(picture(kShortSeconds) + tone(kShortSeconds) + kCodecs +
               QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                           QStringLiteral("short.mp4")}))
        return file;
    return {};
}

QString TestMedia::shortTransportStream()
{
    const QString file = m_dir.filePath(QStringLiteral("short.ts"));
    if (QFile::exists(file) || ffmpeg(picture(kShortSeconds) + tone(kShortSeconds) + kCodecs +
                                      QStringList{QStringLiteral("-f"), QStringLiteral("mpegts"),
                                                  QStringLiteral("short.ts")}))
        return file;
    return {};
}

QString TestMedia::mkvWithTracks()
{
    const QString file = m_dir.filePath(QStringLiteral("tracks.mkv"));
    if (QFile::exists(file))
        return file;
    QFile subtitles(m_dir.filePath(QStringLiteral("tracks.srt")));
    if (!subtitles.open(QIODevice::WriteOnly)) {
        m_error = subtitles.errorString();
        return {};
    }
    subtitles.write("1\n00:00:00,000 --> 00:00:05,000\nCiao a tutti\n\n");
    // Closing flushes the text to disk before ffmpeg, a separate process, reads it.
    subtitles.close();
    const QStringList secondTone{QStringLiteral("-f"), QStringLiteral("lavfi"),
                                 QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=880:duration=6")};
    // Inputs count in the order given: 0 is the picture, 1 the 440 Hz tone, 2 the 880 Hz tone, 3
    // the subtitles. The explicit maps are needed because ffmpeg by default picks a single audio
    // stream. The metadata indexes count output streams, so a:0 is the first tone mapped and a:1
    // the second; swapping the maps would swap the languages.
    if (!ffmpeg(kPicture + kTone + secondTone +
                QStringList{QStringLiteral("-i"), QStringLiteral("tracks.srt"),
                            QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"),
                            QStringLiteral("1:a"), QStringLiteral("-map"), QStringLiteral("2:a"),
                            QStringLiteral("-map"), QStringLiteral("3:s")} +
                kCodecs +
                QStringList{QStringLiteral("-c:s"), QStringLiteral("srt"),
                            QStringLiteral("-metadata:s:a:0"), QStringLiteral("language=ita"),
                            QStringLiteral("-metadata:s:a:0"), QStringLiteral("title=Italiano"),
                            QStringLiteral("-metadata:s:a:1"), QStringLiteral("language=eng"),
                            QStringLiteral("-metadata:s:a:1"), QStringLiteral("title=English"),
                            QStringLiteral("-metadata:s:s:0"), QStringLiteral("language=ita"),
                            QStringLiteral("tracks.mkv")}))
        return {};
    return file;
}

void TestMedia::serve(FakeProvider &provider, const QHash<QString, QString> &aliases) const
{
    provider.setHandler(handler(aliases));
}

std::function<std::optional<FakeResponse>(const RecordedRequest &)>
TestMedia::handler(const QHash<QString, QString> &aliases) const
{
    // The handler holds copies of the folder path and the aliases, not of this object. The folder
    // itself goes with m_dir, so the TestMedia must outlive the requests.
    const QString folder = m_dir.path();
    return [folder, aliases](const RecordedRequest &request) -> std::optional<FakeResponse> {
        // With the alias 7.m3u8 to live.m3u8, "/live/user/pw/7.m3u8" is cut to "7.m3u8" and
        // becomes "live.m3u8"; a name without an alias, such as "live000.ts", stands for itself.
        const QString requested = QFileInfo(request.path).fileName();
        const QString name = aliases.value(requested, requested);
        const QString path = QDir(folder).filePath(name);
        // A path ending in a slash has no file name; without the first test it would resolve to
        // the folder itself, which exists.
        if (name.isEmpty() || !QFile::exists(path))
            return std::nullopt;
        // The type follows the file actually served, not the name requested, so an alias may
        // change the extension.
        QByteArray type = "application/octet-stream";
        if (name.endsWith(QLatin1String(".m3u8")))
            type = "application/vnd.apple.mpegurl";
        else if (name.endsWith(QLatin1String(".ts")))
            type = "video/mp2t";
        else if (name.endsWith(QLatin1String(".mp4")))
            type = "video/mp4";
        else if (name.endsWith(QLatin1String(".mkv")))
            type = "video/x-matroska";
        return FakeProvider::file(path, type);
    };
}
