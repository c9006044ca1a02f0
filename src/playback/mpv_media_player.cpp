#include "mpv_media_player.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <clocale>
#include <cmath>

#include "mpv_core.h"
#include "mpv_library.h"
#include "mpv_node.h"
#include "password_mask.h"

Q_LOGGING_CATEGORY(lcPlayback, "vorni.playback")

namespace {

// The properties this player observes; the number is libmpv's reply id for each.
enum Observed : quint64 {
    ObservedPause = 1,
    ObservedIdle,
    ObservedTimePos,
    ObservedDuration,
    ObservedVolume,
    ObservedTrackList,
    ObservedAid,
    ObservedSid,
    ObservedSeekable,
    ObservedDisplayWidth,
    ObservedDisplayHeight,
    ObservedEofReached,
};

struct ObservedProperty {
    Observed id;
    const char *name;
};

constexpr ObservedProperty kObserved[] = {
    {ObservedPause, "pause"},
    {ObservedIdle, "idle-active"},
    {ObservedTimePos, "time-pos"},
    {ObservedDuration, "duration"},
    {ObservedVolume, "volume"},
    {ObservedTrackList, "track-list"},
    {ObservedAid, "aid"},
    {ObservedSid, "sid"},
    {ObservedSeekable, "seekable"},
    {ObservedDisplayWidth, "dwidth"},
    {ObservedDisplayHeight, "dheight"},
    {ObservedEofReached, "eof-reached"},
};

// What the status says when a stream broke without an error of the engine and could not be
// brought back.
QString breakText(StreamRecovery::Break kind)
{
    return kind == StreamRecovery::Break::Stalled ? QStringLiteral("nessun dato dal flusso da %1 s")
                                                        .arg(StreamRecovery::kStallLimitMs / 1000)
                                                  : QStringLiteral("il flusso si è interrotto");
}

QString startFailure(const QString &cause)
{
    return QStringLiteral("Impossibile avviare libmpv: ") + cause;
}

qint64 secondsToMs(const QVariant &seconds)
{
    if (!seconds.isValid())
        return 0;
    const double value = seconds.toDouble();
    return std::isfinite(value) && value > 0 ? qint64(std::llround(value * 1000)) : 0;
}

QString trackId(const QVariant &value)
{
    // libmpv reports "no" and "auto" as text and real tracks as integers.
    if (!value.isValid())
        return QStringLiteral("no");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("auto") : QStringLiteral("no");
    return value.toString();
}

} // namespace

// One outstanding asynchronous request.
class MpvMediaPlayer::PendingReply : public QObject {
    Q_OBJECT
public:
    void finish(int error)
    {
        if (done)
            return;
        done = true;
        this->error = error;
        emit finished(error);
    }
    bool done = false;
    int error = 0;

signals:
    void finished(int error);
};

MpvMediaPlayer::MpvMediaPlayer(QObject *parent) : MpvMediaPlayer(Options{}, parent) {}

MpvMediaPlayer::MpvMediaPlayer(Options options, QObject *parent)
    : MediaPlayer(parent), m_options(std::move(options))
{
    m_clock.start();
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &MpvMediaPlayer::reopenWatched);
    // Checked once a second: a stall is judged in whole seconds anyway.
    m_stallTimer.setInterval(1000);
    connect(&m_stallTimer, &QTimer::timeout, this, &MpvMediaPlayer::checkStall);
}

void MpvMediaPlayer::prepare()
{
    if (!m_core && !isDisposed())
        ensureStarted();
}

QCoro::Task<bool> MpvMediaPlayer::ensureStarted()
{
    if (m_core)
        co_return true;
    if (isDisposed())
        co_return false;
    if (!mpvlibrary::loaded()) {
        QPointer<MpvMediaPlayer> guard(this);
        // Off this thread: the library opens once for the process, and a second waiter's load
        // returns as soon as the first is done. start() reads the outcome.
        co_await QtConcurrent::run([] { mpvlibrary::load(); });
        if (!guard)
            co_return false;
    }
    if (!m_core && !isDisposed())
        start();
    co_return m_core != nullptr;
}

void MpvMediaPlayer::start()
{
    QString libraryError;
    if (!mpvlibrary::load(&libraryError)) {
        m_startError = startFailure(libraryError);
        qCWarning(lcPlayback).noquote() << m_startError;
        return;
    }
    // libmpv parses numbers with the C locale and refuses to start otherwise.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *handle = libmpv().create();
    if (!handle) {
        m_startError = startFailure(QStringLiteral("creazione non riuscita"));
        qCWarning(lcPlayback).noquote() << m_startError;
        return;
    }
    auto set = [handle](const char *name, const QString &value) {
        if (libmpv().setOptionString(handle, name, value.toUtf8().constData()) < 0)
            qCWarning(lcPlayback) << "libmpv refused option" << name << value;
    };
    // Nothing from the user's mpv setup, no scripts, no terminal, no downloader helper.
    set("config", QStringLiteral("no"));
    set("terminal", QStringLiteral("no"));
    set("ytdl", QStringLiteral("no"));
    set("load-scripts", QStringLiteral("no"));
    set("osc", QStringLiteral("no"));
    set("input-default-bindings", QStringLiteral("no"));
    set("input-vo-keyboard", QStringLiteral("no"));
    set("idle", QStringLiteral("yes"));
    // A file that reaches its end stays loaded, paused on its last picture, with its length and
    // position: Play can start it over, and the slider can take it back. Without this libmpv
    // unloads it and goes idle, and nothing is left to play.
    set("keep-open", QStringLiteral("yes"));
    // The machine's video decoder where it has a safe one; libmpv falls back to decoding in
    // software by itself when there is none, or when it fails on a stream.
    set("hwdec", QStringLiteral("auto-safe"));
    // Network streams: libavformat takes a dropped HTTP connection up again by itself, but only
    // briefly (a longer outage is the player's to handle, telling the user), a silent server
    // is given up after 10 s, and the demuxer keeps a cache sized for live television.
    set("network-timeout", QStringLiteral("10"));
    set("stream-lavf-o",
        QStringLiteral(
            "reconnect=1,reconnect_streamed=1,"
            "reconnect_on_network_error=1,reconnect_on_http_error=5xx,reconnect_delay_max=2"));
    set("cache", QStringLiteral("yes"));
    set("demuxer-max-bytes", QStringLiteral("64MiB"));
    set("demuxer-max-back-bytes", QStringLiteral("16MiB"));
    set("demuxer-readahead-secs", QStringLiteral("20"));
    // No "force-window": with no render context yet libmpv fails to open its output at start,
    // reports that as an error and switches the option off again.
    set("vo", m_options.videoOutput);
    if (!m_options.audioOutput.isEmpty())
        set("ao", m_options.audioOutput);
    // Subtitles: white text of size 32 on a black box of alpha 0xAA, centred, 16 from the
    // sides and 24 from the bottom, the same size whatever the picture's size.
    set("sub-font-size", QStringLiteral("32"));
    set("sub-bold", QStringLiteral("no"));
    set("sub-color", QStringLiteral("#FFFFFFFF"));
    set("sub-back-color", QStringLiteral("#AA000000"));
    set("sub-border-size", QStringLiteral("0"));
    set("sub-shadow-offset", QStringLiteral("0"));
    set("sub-align-x", QStringLiteral("center"));
    set("sub-align-y", QStringLiteral("bottom"));
    set("sub-justify", QStringLiteral("center"));
    set("sub-margin-x", QStringLiteral("16"));
    set("sub-margin-y", QStringLiteral("24"));
    set("sub-scale-by-window", QStringLiteral("no"));
    if (m_wantedVolume)
        set("volume", QString::number(*m_wantedVolume, 'f', 1));
    if (m_rate != 1.0)
        set("speed", QString::number(m_rate, 'g', 6));
    for (const auto &[name, value] : std::as_const(m_options.extraOptions)) {
        const int error =
            libmpv().setOptionString(handle, name.constData(), value.toUtf8().constData());
        if (error < 0) {
            m_startError = startFailure(QStringLiteral("opzione %1=%2 rifiutata (%3)")
                                            .arg(QString::fromUtf8(name), value,
                                                 QString::fromUtf8(libmpv().errorString(error))));
            break;
        }
    }
    if (m_startError.isEmpty()) {
        const int error = libmpv().initialize(handle);
        if (error < 0)
            m_startError = startFailure(QString::fromUtf8(libmpv().errorString(error)));
    }
    if (!m_startError.isEmpty()) {
        qCWarning(lcPlayback).noquote() << m_startError;
        libmpv().terminateDestroy(handle);
        return;
    }
    // Error lines give the cause of a failed file. Set VORNI_MPV_LOG (for example to "v") to
    // see more of libmpv in the debug log.
    const QByteArray level = qgetenv("VORNI_MPV_LOG");
    libmpv().requestLogMessages(handle, level.isEmpty() ? "error" : level.constData());
    for (const ObservedProperty &property : kObserved)
        libmpv().observeProperty(handle, property.id, property.name, MPV_FORMAT_NODE);
    m_core = std::make_shared<MpvCore>(handle);
    m_core->setOwner(this);
    emit started();
}

MpvMediaPlayer::~MpvMediaPlayer()
{
    dispose();
}

void MpvMediaPlayer::dispose()
{
    m_disposed = true;
    ++m_openTicket;
    forgetWatched();
    if (!m_core)
        return;
    m_core->setOwner(nullptr);
    // Unload now: the video item may keep the core alive a little longer.
    libmpv().commandString(m_core->handle(), "stop");
    m_core.reset();
    m_pending.reset();
    finishAllReplies();
    m_stopped = true;
    updatePlaying();
}

void MpvMediaPlayer::finishAllReplies()
{
    const auto replies = std::exchange(m_replies, {});
    for (const auto &reply : replies)
        reply->finish(MPV_ERROR_UNINITIALIZED);
}

QCoro::Task<int> MpvMediaPlayer::awaitReply(quint64 id, std::shared_ptr<PendingReply> reply)
{
    Q_UNUSED(id);
    if (!reply->done)
        co_await qCoro(reply.get(), &PendingReply::finished);
    co_return reply->error;
}

QCoro::Task<int> MpvMediaPlayer::command(const QList<QVariant> &arguments)
{
    if (!m_core)
        co_return MPV_ERROR_UNINITIALIZED;
    MpvNodeBuilder node{QVariant(arguments)};
    const quint64 id = m_nextReply++;
    const int queued = libmpv().commandNodeAsync(m_core->handle(), id, node.node());
    if (queued < 0)
        co_return queued;
    auto reply = std::make_shared<PendingReply>();
    m_replies.insert(id, reply);
    co_return co_await awaitReply(id, reply);
}

QCoro::Task<int> MpvMediaPlayer::setMpvProperty(const char *name, const QVariant &value)
{
    if (!m_core)
        co_return MPV_ERROR_UNINITIALIZED;
    MpvNodeBuilder node{value};
    const quint64 id = m_nextReply++;
    const int queued =
        libmpv().setPropertyAsync(m_core->handle(), id, name, MPV_FORMAT_NODE, node.node());
    if (queued < 0) {
        qCWarning(lcPlayback) << "libmpv refused" << name << libmpv().errorString(queued);
        co_return queued;
    }
    auto reply = std::make_shared<PendingReply>();
    m_replies.insert(id, reply);
    const int error = co_await awaitReply(id, reply);
    if (error < 0 && error != MPV_ERROR_UNINITIALIZED)
        qCWarning(lcPlayback) << "libmpv could not set" << name << libmpv().errorString(error);
    co_return error;
}

QCoro::Task<> MpvMediaPlayer::open(PlayerMedia media)
{
    const quint64 ticket = ++m_openTicket;
    if (!m_core && !isDisposed()) {
        QPointer<MpvMediaPlayer> guard(this);
        co_await ensureStarted();
        // Another open or a stop came while libmpv was starting: this media is not wanted.
        if (!guard || ticket != m_openTicket)
            co_return;
    }
    if (!m_startError.isEmpty()) {
        // Told like any failure of a media, and refused, so no caller takes it for playing.
        reportError(m_startError);
        throw MediaPlayerException(m_startError);
    }
    if (!m_core)
        co_return;
    if (!media.secret.isEmpty())
        m_secrets.insert(media.secret);
    ++m_generation;
    m_stopped = false;
    forgetWatched();
    m_watched = media;
    setLoadedMediaState({media.address});
    if (waitsForRenderer()) {
        // Loaded before the picture exists, the file would play without one.
        m_pending = std::move(media);
        co_return;
    }
    m_pending.reset();
    co_await load(std::move(media));
}

bool MpvMediaPlayer::waitsForRenderer() const
{
    return m_options.videoOutput == QLatin1String("libmpv") && !m_rendererReady &&
           !m_shownVideoItems.isEmpty();
}

void MpvMediaPlayer::loadDetached(PlayerMedia media, qint64 startMs, bool keepPause)
{
    [](MpvMediaPlayer *self, PlayerMedia media, qint64 startMs, bool keepPause) -> QCoro::Task<> {
        QPointer<MpvMediaPlayer> guard(self);
        try {
            co_await self->load(std::move(media), startMs, keepPause);
        } catch (const MediaPlayerException &error) {
            if (guard)
                guard->reportError(error.message());
        }
    }(this, std::move(media), startMs, keepPause);
}

void MpvMediaPlayer::loadPending()
{
    if (!m_pending)
        return;
    PlayerMedia media = std::move(*m_pending);
    m_pending.reset();
    // The open that queued this media has completed already.
    loadDetached(std::move(media));
}

void MpvMediaPlayer::reload()
{
    // Only a stream that can seek is taken back to where it was: a live one starts again from
    // what is on the air, and libmpv refuses the jump. A file held at its end is opened at its
    // start: opened at the end, libmpv would no longer know it is there, and Play would only
    // end it again.
    const qint64 positionMs = m_seekable && duration() > 0 && !heldAtEnd() ? position() : 0;
    loadDetached(*m_current, positionMs, true);
}

QCoro::Task<> MpvMediaPlayer::load(PlayerMedia media, qint64 startMs, bool keepPause)
{
    const quint64 generation = m_generation;
    m_fileSent = true;
    m_current = media;
    // libmpv names the two usual headers by their own options; the rest go as a list.
    QVariantMap options;
    QStringList fields;
    for (const auto &header : std::as_const(media.headers)) {
        const QByteArray &name = header.first;
        const QByteArray &value = header.second;
        const QByteArray lower = name.toLower();
        if (lower == "user-agent")
            options.insert(QStringLiteral("user-agent"), QString::fromUtf8(value));
        else if (lower == "referer")
            options.insert(QStringLiteral("referrer"), QString::fromUtf8(value));
        else
            fields << QString::fromUtf8(name + ": " + value);
    }
    if (!fields.isEmpty())
        options.insert(QStringLiteral("http-header-fields"), fields.join(u','));
    if (startMs > 0)
        options.insert(QStringLiteral("start"), QString::number(double(startMs) / 1000.0, 'f', 3));
    // With nowhere to draw, libmpv fails the picture's output before the sound has started and
    // gives the file up: the sound plays alone until a renderer comes and the file is reloaded.
    if (m_options.videoOutput == QLatin1String("libmpv") && !m_rendererReady)
        options.insert(QStringLiteral("vid"), QStringLiteral("no"));
    const QVariantList arguments{QStringLiteral("loadfile"), media.address,
                                 QStringLiteral("replace"), options};
    // The command is on its way once asked; the pause goes after it. Unpaused first, a file
    // held at its end would pause again at once (libmpv keeps an ended file paused there) and
    // the new one would open paused.
    QCoro::Task<int> loading = command(arguments);
    if (!keepPause) {
        m_pauseAsked = false;
        setMpvProperty("pause", false);
    }
    const int error = co_await std::move(loading);
    updatePlaying();
    if (error < 0 && error != MPV_ERROR_UNINITIALIZED) {
        if (generation == m_generation)
            setLoadedMediaState({});
        throw MediaPlayerException(maskSecrets(QString::fromUtf8(libmpv().errorString(error))));
    }
}

void MpvMediaPlayer::setRendererReady(bool ready)
{
    if (!m_core || m_rendererReady == ready)
        return;
    m_rendererReady = ready;
    if (!ready)
        return;
    if (!m_pending) {
        // libmpv drops the picture of the playing file when its renderer goes, and does not take
        // it up again with a new one (nor start one for a file that began without): the file is
        // opened afresh.
        if (m_fileSent && m_current)
            reload();
        return;
    }
    loadPending();
}

void MpvMediaPlayer::setVideoItemShown(const QObject *item, bool shown)
{
    if (shown) {
        // A card with a picture is on screen: a media will likely follow.
        prepare();
        m_shownVideoItems.insert(item);
    } else
        m_shownVideoItems.remove(item);
    // The last card went before it ever drew: nothing is left to wait for.
    if (m_pending && !waitsForRenderer())
        loadPending();
}

QCoro::Task<> MpvMediaPlayer::stop()
{
    ++m_openTicket;
    forgetWatched();
    if (!m_core)
        co_return;
    const quint64 generation = m_generation;
    m_pending.reset();
    m_current.reset();
    if (m_fileSent) {
        m_fileSent = false;
        const QVariantList arguments{QStringLiteral("stop")};
        co_await command(arguments);
    }
    // An open issued while this stop was on its way owns the state now.
    if (generation != m_generation)
        co_return;
    // libmpv reports going idle a little later (or not at all, when a new file follows at once);
    // the state is settled now, so that whatever the caller writes next is not overtaken by a
    // late report.
    m_stopped = true;
    setLoadedMediaState({});
    updatePlaying();
    setPositionState(0);
    setDurationState(0);
    m_allAudio.clear();
    m_allSubtitles.clear();
    updateTracks();
}

QCoro::Task<> MpvMediaPlayer::play()
{
    if (m_retryTimer.isActive()) {
        // Reconnecting: Play tries at once.
        m_retryTimer.stop();
        reopenWatched();
        co_return;
    }
    if (m_watched && m_fileSent && !m_current && !m_pending && !m_stopped) {
        // The file failed: Play tries it again, where it was.
        m_reopenAtMs = m_lastShape.live ? 0 : m_lastShape.positionMs;
        reopenWatched();
        co_return;
    }
    const bool atEnd = heldAtEnd();
    m_pauseAsked = false;
    if (atEnd && m_current) {
        // At its end libmpv goes back to pause at once when unpaused: a movie starts over from
        // its beginning, and a stream that cannot go back (a live channel that stopped
        // sending) is opened afresh, at what is on the air.
        if (!m_seekable || duration() <= 0) {
            loadDetached(*m_current);
            co_return;
        }
        const QVariantList arguments{QStringLiteral("seek"), QStringLiteral("0"),
                                     QStringLiteral("absolute")};
        co_await command(arguments);
    }
    co_await setMpvProperty("pause", false);
}

QCoro::Task<> MpvMediaPlayer::pause()
{
    m_pauseAsked = true;
    if (m_recovery.reconnecting()) {
        m_retryTimer.stop();
        m_recovery.abandon();
        emit reconnectingAbandoned();
    }
    co_await setMpvProperty("pause", true);
}

QCoro::Task<> MpvMediaPlayer::seek(qint64 positionMs)
{
    // libmpv reads a negative absolute time as counted from the end.
    const double seconds = double(std::max<qint64>(0, positionMs)) / 1000.0;
    const QVariantList arguments{QStringLiteral("seek"), QString::number(seconds, 'f', 3),
                                 QStringLiteral("absolute")};
    co_await command(arguments);
}

QCoro::Task<> MpvMediaPlayer::setRate(double rate)
{
    if (!m_core && !isDisposed()) {
        m_rate = rate;
        co_return;
    }
    const int error = co_await setMpvProperty("speed", rate);
    if (error >= 0)
        m_rate = rate;
}

QCoro::Task<> MpvMediaPlayer::setVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 100.0);
    if (!m_core && !isDisposed()) {
        m_wantedVolume = volume;
        setVolumeState(volume);
        co_return;
    }
    co_await setMpvProperty("volume", volume);
}

QCoro::Task<> MpvMediaPlayer::setAudioTrack(MediaTrack track)
{
    co_await setMpvProperty("aid", track.id);
}

QCoro::Task<> MpvMediaPlayer::setSubtitleTrack(MediaTrack track)
{
    co_await setMpvProperty("sid", track.id);
}

QString MpvMediaPlayer::maskSecrets(QString text) const
{
    for (const QString &secret : m_secrets)
        text = maskPassword(text, secret);
    return text;
}

void MpvMediaPlayer::reportError(const QString &text)
{
    emit errorOccurred(maskSecrets(text.trimmed()));
}

void MpvMediaPlayer::drainEvents()
{
    // Handling an event may resume a waiting caller, which may dispose of this player.
    while (m_core) {
        const std::shared_ptr<MpvCore> core = m_core;
        mpv_event *event = libmpv().waitEvent(core->handle(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
    if (m_failedEnd) {
        const int error = *std::exchange(m_failedEnd, std::nullopt);
        const QString message = m_lastErrorLine.isEmpty()
                                    ? QString::fromUtf8(libmpv().errorString(error))
                                    : std::exchange(m_lastErrorLine, {});
        if (!handleBreak(StreamRecovery::Break::Failed, message))
            reportError(message);
    }
    if (std::exchange(m_endReached, false) && heldAtEnd())
        handleBreak(StreamRecovery::Break::Ended, {});
}

bool MpvMediaPlayer::isLive() const
{
    return (m_watched && m_watched->live) || !m_seekable || duration() <= 0;
}

void MpvMediaPlayer::forgetWatched()
{
    m_watched.reset();
    m_recovery.reset();
    m_retryTimer.stop();
    m_stallTimer.stop();
    m_endReached = false;
    m_lastShape = {};
}

void MpvMediaPlayer::notePlaying()
{
    if (!m_watched)
        return;
    const qint64 now = m_clock.elapsed();
    m_lastProgressMs = now;
    m_lastShape = {isLive(), position(), duration()};
    if (!m_stallTimer.isActive())
        m_stallTimer.start();
    if (m_recovery.playing(position(), now))
        emit reconnected();
}

bool MpvMediaPlayer::handleBreak(StreamRecovery::Break kind, const QString &cause)
{
    if (!m_watched || m_stopped || !m_core)
        return false;
    // libmpv tells one end more than once (the end, then its pause): the next attempt is on
    // its way already.
    if (m_retryTimer.isActive())
        return true;
    const StreamRecovery::Decision decision =
        m_recovery.broke(kind, m_lastShape, m_clock.elapsed());
    switch (decision.verdict) {
    case StreamRecovery::Verdict::NotWatched:
        return false;
    case StreamRecovery::Verdict::Finished:
        m_stallTimer.stop();
        return true;
    case StreamRecovery::Verdict::GiveUp:
        m_stallTimer.stop();
        m_retryTimer.stop();
        reportError(cause.isEmpty() ? breakText(kind) : cause);
        return true;
    case StreamRecovery::Verdict::Reopen:
        m_stallTimer.stop();
        m_reopenAtMs = decision.reopen.startMs;
        m_retryTimer.start(decision.reopen.pauseMs);
        emit reconnecting(decision.reopen.attempt, StreamRecovery::kAttempts,
                          maskSecrets(m_watched->address));
        return true;
    }
    return false;
}

void MpvMediaPlayer::reopenWatched()
{
    if (!m_watched || !m_core)
        return;
    // An attempt that brings no picture within the stall limit is a failed one.
    m_lastProgressMs = m_clock.elapsed();
    m_stallTimer.start();
    loadDetached(*m_watched, m_reopenAtMs, false);
}

void MpvMediaPlayer::checkStall()
{
    const qint64 now = m_clock.elapsed();
    // Time spent paused, at the end or waiting for the next attempt is no stall.
    if (!m_watched || m_paused || m_stopped || heldAtEnd() || m_retryTimer.isActive()) {
        m_lastProgressMs = now;
        return;
    }
    if (now - m_lastProgressMs < StreamRecovery::kStallLimitMs)
        return;
    m_lastProgressMs = now;
    if (!handleBreak(StreamRecovery::Break::Stalled, {}))
        m_stallTimer.stop();
}

void MpvMediaPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        const mpv_node *value = property->format == MPV_FORMAT_NODE
                                    ? static_cast<const mpv_node *>(property->data)
                                    : nullptr;
        handlePropertyChange(event.reply_userdata, value, property->format);
        return;
    }
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
        if (const auto reply = m_replies.take(event.reply_userdata))
            reply->finish(event.error);
        return;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        // libmpv's own chatter, for diagnosing playback; addresses in it carry the password.
        // Even its error lines are no failure by themselves (a refused jump, a missing picture
        // output): only a file that fails is, and its latest error line says why.
        const QString text = maskSecrets(QString::fromUtf8(message->text).trimmed());
        // Looking for a hardware decoder the machine lacks fails loudly, then decodes in
        // software: no cause of anything.
        const bool decoderProbe = text.startsWith(QLatin1String("AVHWDeviceContext:"));
        // No sound device: libmpv plays the picture on without sound. Said once a file, and
        // never the cause of a failure that follows.
        const QLatin1String prefix(message->prefix);
        const bool soundOutput =
            prefix == QLatin1String("ao") || prefix.startsWith(QLatin1String("ao/"));
        if (prefix == QLatin1String("cplayer") &&
            text.startsWith(QLatin1String("Could not open/initialize audio device"))) {
            qCInfo(lcPlayback).noquote() << message->prefix << text;
            if (!std::exchange(m_audioUnavailable, true))
                emit audioUnavailable();
            return;
        }
        if (message->log_level <= MPV_LOG_LEVEL_ERROR && !decoderProbe && !soundOutput) {
            m_lastErrorLine = text;
            qCInfo(lcPlayback).noquote() << message->prefix << text;
        } else {
            qCDebug(lcPlayback).noquote() << message->prefix << text;
        }
        return;
    }
    case MPV_EVENT_START_FILE:
        // A new file starts at its own beginning: no jump of the one before is still to tell.
        m_seeking = false;
        m_seekLanded = false;
        m_lastErrorLine.clear();
        m_audioUnavailable = false;
        m_fileRestarted = false;
        m_atEnd = false;
        return;
    case MPV_EVENT_SEEK:
        m_seeking = true;
        m_seekPositionSeen = false;
        m_seekLanded = false;
        return;
    case MPV_EVENT_PLAYBACK_RESTART:
        // The first picture (or sound) of the file, or after a jump.
        m_fileRestarted = true;
        if (std::exchange(m_seeking, false)) {
            // libmpv reports the target as the position while it seeks; when none came, the
            // jump is told with the next position.
            if (m_seekPositionSeen)
                emit seeked(position());
            else
                m_seekLanded = true;
        }
        notePlaying();
        return;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        // A file that ended by itself is not brought back for a new renderer.
        if (end->reason == MPV_END_FILE_REASON_EOF || end->reason == MPV_END_FILE_REASON_ERROR)
            m_current.reset();
        if (end->reason == MPV_END_FILE_REASON_ERROR)
            m_failedEnd = end->error;
        return;
    }
    case MPV_EVENT_SHUTDOWN:
        finishAllReplies();
        return;
    default:
        return;
    }
}

void MpvMediaPlayer::handlePropertyChange(quint64 id, const mpv_node *node, int format)
{
    const QVariant value = format == MPV_FORMAT_NODE ? mpvNodeToVariant(node) : QVariant();
    switch (Observed(id)) {
    case ObservedPause:
        m_paused = value.toBool();
        if (m_paused && !m_pauseAsked)
            m_endReached = true;
        updatePlaying();
        return;
    case ObservedIdle:
        m_idle = !value.isValid() || value.toBool();
        updatePlaying();
        return;
    case ObservedTimePos:
        setPositionState(secondsToMs(value));
        if (value.isValid()) {
            m_seekPositionSeen = m_seeking;
            if (std::exchange(m_seekLanded, false))
                emit seeked(position());
        }
        if (m_fileRestarted && !m_paused && value.isValid())
            notePlaying();
        return;
    case ObservedDuration:
        setDurationState(secondsToMs(value));
        return;
    case ObservedVolume:
        if (value.isValid())
            setVolumeState(value.toDouble());
        return;
    case ObservedTrackList: {
        m_allAudio.clear();
        m_allSubtitles.clear();
        for (const QVariant &entry : value.toList()) {
            const QVariantMap map = entry.toMap();
            const QString type = map.value(QStringLiteral("type")).toString();
            MediaTrack track{map.value(QStringLiteral("id")).toString(),
                             map.value(QStringLiteral("title")).toString(),
                             map.value(QStringLiteral("lang")).toString()};
            if (type == QLatin1String("audio"))
                m_allAudio.append(track);
            else if (type == QLatin1String("sub"))
                m_allSubtitles.append(track);
        }
        updateTracks();
        return;
    }
    case ObservedAid:
        m_aid = trackId(value);
        updateTracks();
        return;
    case ObservedSid:
        m_sid = trackId(value);
        updateTracks();
        return;
    case ObservedSeekable:
        m_seekable = value.toBool();
        return;
    case ObservedEofReached:
        m_atEnd = value.toBool();
        if (m_atEnd)
            m_endReached = true;
        return;
    case ObservedDisplayWidth:
    case ObservedDisplayHeight: {
        QSizeF size = m_videoSize;
        if (id == ObservedDisplayWidth)
            size.setWidth(value.toDouble());
        else
            size.setHeight(value.toDouble());
        if (size != m_videoSize) {
            m_videoSize = size;
            emit videoSizeChanged();
        }
        return;
    }
    }
}

void MpvMediaPlayer::updatePlaying()
{
    setPlayingState(m_core && !m_paused && !m_idle && !m_stopped && !loadedMedia().isEmpty());
}

void MpvMediaPlayer::updateTracks()
{
    auto current = [](const QString &id, const QList<MediaTrack> &tracks) {
        if (id == QLatin1String("auto"))
            return MediaTrack::automatic();
        if (id == QLatin1String("no"))
            return MediaTrack::none();
        for (const MediaTrack &track : tracks) {
            if (track.id == id)
                return track;
        }
        return MediaTrack{id, {}, {}};
    };
    setTrackState(m_allAudio, m_allSubtitles, current(m_aid, m_allAudio),
                  current(m_sid, m_allSubtitles));
}

#include "mpv_media_player.moc"
