#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <exception>

#include "detached_task.h"

// An audio or subtitle track as the player lists it. "auto" and "no" are the player's own
// tracks for automatic choice and none. Two tracks are the same track when their ids are equal.
struct MediaTrack {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString language MEMBER language)
public:
    QString id;
    QString title;    // empty when the media names none
    QString language; // empty when the media names none

    static MediaTrack automatic() { return {QStringLiteral("auto"), {}, {}}; }
    static MediaTrack none() { return {QStringLiteral("no"), {}, {}}; }

    bool operator==(const MediaTrack &other) const { return id == other.id; }
};
Q_DECLARE_METATYPE(MediaTrack)

// The engine refused an open request; open() throws it.
class MediaPlayerException : public std::exception {
public:
    explicit MediaPlayerException(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// What to open: an address and the HTTP headers sent with every request for it.
struct PlayerMedia {
    QString address;
    HttpHeaders headers;
    // Hidden from every error text the engine reports from now on (the account's password is
    // part of stream addresses, and engines quote addresses in their errors).
    QString secret;
    // A channel on the air: when it breaks it is taken up again at what is on the air, never
    // at a position.
    bool live = false;
};

// The application's one media player, as the shell and the views see it. The libmpv
// implementation lives with playback; tests use the real one headless.
//
// State is read at any time; every change is announced on the user-interface thread. The
// commands return tasks that complete once the engine has accepted them.
class MediaPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(double position READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(double duration READ durationMs NOTIFY durationChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(QStringList loadedMedia READ loadedMedia NOTIFY loadedMediaChanged)
    Q_PROPERTY(QVariantList audioTracks READ audioTrackList NOTIFY tracksChanged)
    Q_PROPERTY(QVariantList subtitleTracks READ subtitleTrackList NOTIFY tracksChanged)
    Q_PROPERTY(MediaTrack currentAudioTrack READ currentAudioTrack NOTIFY tracksChanged)
    Q_PROPERTY(MediaTrack currentSubtitleTrack READ currentSubtitleTrack NOTIFY tracksChanged)
public:
    using QObject::QObject;
    ~MediaPlayer() override = default;

    // Replaces whatever is loaded and starts playing at once.
    virtual QCoro::Task<> open(PlayerMedia media) = 0;
    // Unloads the current media; afterwards loadedMedia() is empty.
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> seek(qint64 positionMs) = 0;
    virtual QCoro::Task<> setRate(double rate) = 0;
    // 0 … 100.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    virtual QCoro::Task<> setAudioTrack(MediaTrack track) = 0;
    virtual QCoro::Task<> setSubtitleTrack(MediaTrack track) = 0;
    // Releases the engine and its video output; the object stays valid but inert.
    virtual void dispose() = 0;

    // The views' entry points: they start a command and do not wait for it.
    Q_INVOKABLE void requestPlay() { startDetached(play(), "play"); }
    Q_INVOKABLE void requestPause() { startDetached(pause(), "pause"); }
    Q_INVOKABLE void requestSeek(double positionMs)
    {
        startDetached(seek(qint64(positionMs)), "seek");
    }
    Q_INVOKABLE void requestVolume(double volume) { startDetached(setVolume(volume), "setVolume"); }

    bool playing() const { return m_playing; }
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    double positionMs() const { return double(m_position); }
    double durationMs() const { return double(m_duration); }
    double volume() const { return m_volume; }
    QStringList loadedMedia() const { return m_loadedMedia; }
    const QList<MediaTrack> &audioTracks() const { return m_audioTracks; }
    const QList<MediaTrack> &subtitleTracks() const { return m_subtitleTracks; }
    MediaTrack currentAudioTrack() const { return m_currentAudioTrack; }
    MediaTrack currentSubtitleTrack() const { return m_currentSubtitleTrack; }
    QVariantList audioTrackList() const { return toVariantList(m_audioTracks); }
    QVariantList subtitleTrackList() const { return toVariantList(m_subtitleTracks); }

signals:
    // Error texts of the engine.
    void errorOccurred(const QString &message);
    // Delivered only when the playing state changes.
    void playingChanged(bool playing);
    void positionChanged(qint64 positionMs);
    // The position jumped (a seek, from whoever it came, or a file taken back to its start),
    // told once the engine plays or holds at `positionMs`; never for playing on.
    void seeked(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void volumeChanged(double volume);
    void loadedMediaChanged();
    void tracksChanged();
    // The stream being watched broke and the player opens it again by itself: try `attempt` of
    // `attempts`. `address` is the stream's, with its secrets hidden.
    void reconnecting(int attempt, int attempts, const QString &address);
    // Frames flow again after reconnecting.
    void reconnected();
    // The user paused while the player was reconnecting: it tries no more.
    void reconnectingAbandoned();
    // The media plays, but without sound: no sound device could be opened for it. No failure
    // of the playback.
    void audioUnavailable();

protected:
    // The implementation reports its engine's state through these; each announces real
    // changes only.
    void setPlayingState(bool playing)
    {
        if (m_playing == playing)
            return;
        m_playing = playing;
        emit playingChanged(playing);
    }
    void setPositionState(qint64 positionMs)
    {
        if (m_position == positionMs)
            return;
        m_position = positionMs;
        emit positionChanged(positionMs);
    }
    void setDurationState(qint64 durationMs)
    {
        if (m_duration == durationMs)
            return;
        m_duration = durationMs;
        emit durationChanged(durationMs);
    }
    void setVolumeState(double volume)
    {
        if (m_volume == volume)
            return;
        m_volume = volume;
        emit volumeChanged(volume);
    }
    void setLoadedMediaState(const QStringList &media)
    {
        if (m_loadedMedia == media)
            return;
        m_loadedMedia = media;
        emit loadedMediaChanged();
    }
    void setTrackState(const QList<MediaTrack> &audio, const QList<MediaTrack> &subtitles,
                       const MediaTrack &currentAudio, const MediaTrack &currentSubtitle)
    {
        auto same = [](const QList<MediaTrack> &a, const QList<MediaTrack> &b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](const MediaTrack &x, const MediaTrack &y) {
                                  return x.id == y.id && x.title == y.title &&
                                         x.language == y.language;
                              });
        };
        if (same(audio, m_audioTracks) && same(subtitles, m_subtitleTracks) &&
            same({currentAudio}, {m_currentAudioTrack}) &&
            same({currentSubtitle}, {m_currentSubtitleTrack}))
            return;
        m_audioTracks = audio;
        m_subtitleTracks = subtitles;
        m_currentAudioTrack = currentAudio;
        m_currentSubtitleTrack = currentSubtitle;
        emit tracksChanged();
    }

private:
    static QVariantList toVariantList(const QList<MediaTrack> &tracks)
    {
        QVariantList list;
        list.reserve(tracks.size());
        for (const MediaTrack &track : tracks)
            list.append(QVariant::fromValue(track));
        return list;
    }

    bool m_playing = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    double m_volume = 100;
    QStringList m_loadedMedia;
    QList<MediaTrack> m_audioTracks;
    QList<MediaTrack> m_subtitleTracks;
    MediaTrack m_currentAudioTrack = MediaTrack::automatic();
    MediaTrack m_currentSubtitleTrack = MediaTrack::automatic();
};

// The picture output bound to one player; the video item draws what it is given.
class VideoOutputController : public QObject {
    Q_OBJECT
public:
    explicit VideoOutputController(MediaPlayer *player, QObject *parent = nullptr)
        : QObject(parent), m_player(player)
    {
    }
    MediaPlayer *player() const { return m_player; }

private:
    QPointer<MediaPlayer> m_player;
};
