#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

#include "media_player.h"
#include "stream_recovery.h"

Q_DECLARE_LOGGING_CATEGORY(lcPlayback)

class MpvCore;
struct mpv_event;
struct mpv_node;

// The media player over libmpv. Every libmpv call made here is asynchronous except creation
// and disposal; events are read on libmpv's wake-up and handled on this object's thread.
// libmpv starts when the first media or shown video item needs it (the library is opened on a
// worker thread); until then the player is idle and keeps the volume and speed asked of it.
class MpvMediaPlayer : public MediaPlayer {
    Q_OBJECT
    // The picture's display size (aspect applied); empty while no picture is decoded.
    Q_PROPERTY(QSizeF videoSize READ videoSize NOTIFY videoSizeChanged)
public:
    struct Options {
        // "libmpv": the picture goes to a video item; while one is shown, opens wait until its
        // renderer is ready. "null": no picture at all (headless use).
        QString videoOutput = QStringLiteral("libmpv");
        // Empty: libmpv's own choice. "null" in tests.
        QString audioOutput;
        // More libmpv options, set after the player's own (diagnostics, tests). One that libmpv
        // refuses keeps the player from starting.
        QList<QPair<QByteArray, QString>> extraOptions;
    };

    explicit MpvMediaPlayer(QObject *parent = nullptr);
    explicit MpvMediaPlayer(Options options, QObject *parent = nullptr);
    ~MpvMediaPlayer() override;

    QCoro::Task<> open(PlayerMedia media) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seek(qint64 positionMs) override;
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setAudioTrack(MediaTrack track) override;
    QCoro::Task<> setSubtitleTrack(MediaTrack track) override;
    void dispose() override;

    // Also true when libmpv could not be started; startError() then says why.
    bool isDisposed() const { return m_disposed || !m_startError.isEmpty(); }
    // Whether libmpv runs for this player.
    bool isStarted() const { return m_core != nullptr; }
    // Starts libmpv in the background, so that a media opened soon need not wait for it.
    void prepare();
    QString startError() const { return m_startError; }
    double rate() const { return m_rate; }
    QSizeF videoSize() const { return m_videoSize; }
    // A media waiting for the video renderer.
    bool hasPendingOpen() const { return m_pending.has_value(); }
    bool rendererReady() const { return m_rendererReady; }
    // A broken stream's next attempt is waiting for its pause to pass.
    bool waitingToReconnect() const { return m_retryTimer.isActive(); }

    // For the video item: the core it renders from (none once disposed).
    std::shared_ptr<MpvCore> core() const { return m_core; }
    // Told by the video item, on this thread, when its render context exists or is gone.
    void setRendererReady(bool ready);
    // Told by each video item of this player whether it is on screen. Opens wait for the
    // renderer only while one is: with none, the media plays at once without a picture, and
    // the item that comes later takes the picture over.
    void setVideoItemShown(const QObject *item, bool shown);

    // Hides the known secrets; what every error text passes through before it is reported.
    QString maskSecrets(QString text) const;

    Q_INVOKABLE void drainEvents();

signals:
    void videoSizeChanged();
    // libmpv runs now: a video item shown before can make its renderer.
    void started();

private:
    class PendingReply;

    // Opens the library (off this thread) and starts libmpv, once; false when it cannot run.
    QCoro::Task<bool> ensureStarted();
    void start();
    QCoro::Task<int> command(const QList<QVariant> &arguments);
    QCoro::Task<int> setMpvProperty(const char *name, const QVariant &value);
    QCoro::Task<int> awaitReply(quint64 id, std::shared_ptr<PendingReply> reply);
    QCoro::Task<> load(PlayerMedia media, qint64 startMs = 0, bool keepPause = false);
    // A load nobody waits for: a refusal is reported as a failure of the media.
    void loadDetached(PlayerMedia media, qint64 startMs = 0, bool keepPause = false);
    bool waitsForRenderer() const;
    void loadPending();
    void reload();
    void handleEvent(const mpv_event &event);
    void handlePropertyChange(quint64 id, const mpv_node *value, int format);
    void reportError(const QString &text);
    // A break of the stream being watched: true when the player deals with it (opens the
    // stream again, or reports that it gave up), false when it is to be told as it is.
    bool handleBreak(StreamRecovery::Break kind, const QString &cause);
    void reopenWatched();
    void checkStall();
    void notePlaying();
    // Forgets the stream being watched and any reconnection of it.
    void forgetWatched();
    bool isLive() const;
    // At the end of the loaded file. libmpv does not always tell a second end of the same
    // property value, but it always pauses there by itself.
    bool heldAtEnd() const { return m_atEnd || (m_paused && !m_pauseAsked); }
    void updatePlaying();
    void updateTracks();
    void finishAllReplies();

    Options m_options;
    std::shared_ptr<MpvCore> m_core;
    bool m_disposed = false;
    // Counts opens and stops, so an open that waited for libmpv to start plays only if no
    // other open or stop came meanwhile.
    quint64 m_openTicket = 0;
    // Asked for before libmpv started; set as it starts.
    std::optional<double> m_wantedVolume;
    quint64 m_nextReply = 1000;
    QHash<quint64, std::shared_ptr<PendingReply>> m_replies;

    std::optional<PlayerMedia> m_pending;
    // What libmpv was last asked to play.
    std::optional<PlayerMedia> m_current;
    bool m_rendererReady = false;
    bool m_fileSent = false;
    // Counts opens, so a stop that finishes after a newer open leaves that open's state alone.
    quint64 m_generation = 0;
    QSet<QString> m_secrets;
    QSet<const QObject *> m_shownVideoItems;
    QString m_startError;
    // libmpv's latest error line (masked): the cause given when a file fails.
    QString m_lastErrorLine;
    // A file ended in failure; reported once its log lines are read (libmpv hands out events
    // before the log lines written ahead of them).
    std::optional<int> m_failedEnd;
    // The current file plays without sound (told once a file).
    bool m_audioUnavailable = false;

    // What the user chose to watch, opened again when it breaks.
    std::optional<PlayerMedia> m_watched;
    StreamRecovery m_recovery;
    QTimer m_retryTimer;
    QTimer m_stallTimer;
    QElapsedTimer m_clock;
    qint64 m_reopenAtMs = 0;
    // The watched media as it last played: what a break that follows is judged on.
    StreamRecovery::Shape m_lastShape;
    qint64 m_lastProgressMs = 0;
    // The current file has started playing (libmpv restarted playback since it began).
    bool m_fileRestarted = false;
    // The loaded file reached its end; judged once its events are all read.
    bool m_endReached = false;

    // Observed engine state.
    bool m_paused = false;
    bool m_idle = true;
    bool m_seekable = false;
    // The loaded file played to its end and holds there (as libmpv last said).
    bool m_atEnd = false;
    // The user asked for the pause there is (libmpv pauses by itself at a file's end).
    bool m_pauseAsked = false;
    QSizeF m_videoSize;
    // A seek is on its way (libmpv told it started); whether a position of its own came yet.
    bool m_seeking = false;
    bool m_seekPositionSeen = false;
    // The seek is done, its position still to come.
    bool m_seekLanded = false;
    // Set when a stop completes, cleared by the next open.
    bool m_stopped = false;
    double m_rate = 1.0;
    QList<MediaTrack> m_allAudio;
    QList<MediaTrack> m_allSubtitles;
    QString m_aid = QStringLiteral("auto");
    QString m_sid = QStringLiteral("auto");
};
