// The shell's playback methods: what to open for a channel, a movie, an episode or a programme,
// the status texts that follow, and track and speed choice.
#include <QCoro/QCoroTask>
#include <QUrl>

#include <QUrl>
#include <algorithm>

#include "media_labels.h"
#include "trace.h"
#include "vorni_native_shell_state.h"
#include "xtream_client.h"

namespace {

// The other live container to try after the list's own.
QString otherContainer(const QString &container)
{
    // Any value but "ts" gives "ts", so a list set to "m3u8" falls back to "ts" and a list set to
    // "ts" falls back to "m3u8".
    return container == QLatin1String("ts") ? QStringLiteral("m3u8") : QStringLiteral("ts");
}

QString liveAddress(const XtreamProfile &profile, const XtreamClientEnvironment &environment,
                    const LiveChannel &channel)
{
    return XtreamClient(profile, environment).liveUrl(channel);
}

QString movieAddress(const XtreamProfile &profile, const XtreamClientEnvironment &environment,
                     const VodMovie &movie)
{
    return XtreamClient(profile, environment).vodUrl(movie);
}

QString episodeAddress(const XtreamProfile &profile, const XtreamClientEnvironment &environment,
                       const SeriesEpisode &episode)
{
    return XtreamClient(profile, environment).episodeUrl(episode);
}

// The start is written in the panel's zone, where the panel reads it (`providerZone`; when that
// is invalid, in the start's own).
std::optional<QString> catchupAddress(const XtreamProfile &profile,
                                      const XtreamClientEnvironment &environment,
                                      const LiveChannel &channel, const EpgProgramme &programme,
                                      const QTimeZone &providerZone)
{
    return XtreamClient(profile, environment).catchupUrl(channel, programme, providerZone);
}

// What the status line says once the player took the media: the same for every kind of media.
QString nowPlayingStatus(const QString &title)
{
    return QStringLiteral("In riproduzione: ") + title;
}

bool onAirAt(const EpgProgramme &programme, const QDateTime &now)
{
    return programme.start && programme.end && *programme.start<now && * programme.end> now;
}

} // namespace

HttpHeaders VorniNativeShellState::playerHeaders() const
{
    // Without an active profile there is no address to name as Referer, so the player gets no
    // extra headers at all.
    if (!m_activeProfile)
        return {};
    return {{"User-Agent", XtreamClient::userAgent()},
            {"Referer", (m_activeProfile->baseUrl() + u'/').toUtf8()}};
}

QCoro::Task<bool> VorniNativeShellState::openMedia(QString address, QString title, bool live,
                                                   QString artwork)
{
    update([&] {
        m_nowPlayingTitle = title;
        m_nowPlayingArtwork = artwork;
        m_status = QStringLiteral("Apertura: ") + title;
    });
    co_return co_await openPlayerMedia(std::move(address), live);
}

QCoro::Task<bool> VorniNativeShellState::openPlayerMedia(QString address, bool live)
{
    if (!m_player)
        co_return false;
    // A new choice: whatever the player was bringing back is not wanted any more.
    m_reconnecting = false;
    PlayerMedia media{address, playerHeaders(),
                      m_activeProfile ? m_activeProfile->password : QString(), live};
    // A refusal of the open is not caught: it ends the play method that asked.
    co_await m_player->open(std::move(media));
    co_return true;
}

QCoro::Task<> VorniNativeShellState::playLive(LiveChannel channel)
{
    if (!m_activeProfile)
        co_return;
    const ShellGuard guard(this);
    traceTv(QStringLiteral("play live channel=") + channel.name + QStringLiteral(" id=") +
            QString::number(channel.id));
    update([&] {
        m_selectedChannel = channel;
        // Clicked, or reached from the guide page or the search: the remote goes on from it.
        followChosenChannel(channel.id);
    });

    const XtreamProfile active = *m_activeProfile;
    QList<XtreamProfile> candidates{active};
    const QString other = otherContainer(active.liveContainer);
    if (active.liveContainer != other)
        candidates.append(active.copyWith({.liveContainer = other}));

    bool opened = false;
    for (const XtreamProfile &candidate : std::as_const(candidates)) {
        traceTv(QStringLiteral("try live container=") + candidate.liveContainer +
                QStringLiteral(" channel=") + channel.name);
        const QString address = liveAddress(candidate, m_environment.client, channel);
        const bool ok = co_await openMedia(address, channel.name, true, channel.streamIcon);
        if (!guard.mounted())
            co_return;
        if (ok) {
            m_playingLiveChannelId = channel.id;
            enterFullscreenOnPhonePlayback();
            update([&] {
                m_status = nowPlayingStatus(channel.name) + QStringLiteral(" (") +
                           candidate.liveContainer.toUpper() + u')';
            });
            opened = true;
            break;
        }
    }
    if (!opened)
        update(
            [&] { m_status = QStringLiteral("Riproduzione live non riuscita: ") + channel.name; });
    startDetached(loadShortEpg(channel), "loadShortEpg");
}

QCoro::Task<> VorniNativeShellState::playMovie(VodMovie movie)
{
    if (!m_activeProfile)
        co_return;
    const ShellGuard guard(this);
    const QString address = movieAddress(*m_activeProfile, m_environment.client, movie);
    const bool ok = co_await openMedia(address, movie.name, false, movie.streamIcon);
    if (ok) {
        enterFullscreenOnPhonePlayback();
        if (guard.mounted())
            update([&] { m_status = nowPlayingStatus(movie.name); });
    } else if (guard.mounted()) {
        update([&] { m_status = QStringLiteral("Riproduzione film non riuscita: ") + movie.name; });
    }
}

QCoro::Task<> VorniNativeShellState::playEpisode(SeriesEpisode episode)
{
    if (!m_activeProfile)
        co_return;
    const ShellGuard guard(this);
    const QString title = m_selectedSeries
                              ? medialabels::episodePlayTitle(m_selectedSeries->name, episode.title)
                              : episode.title;
    const QString address = episodeAddress(*m_activeProfile, m_environment.client, episode);
    const QString poster = m_selectedSeries ? m_selectedSeries->cover : QString();
    const bool ok = co_await openMedia(address, title, false, poster);
    if (ok) {
        enterFullscreenOnPhonePlayback();
        if (guard.mounted())
            update([&] { m_status = nowPlayingStatus(title); });
    } else if (guard.mounted()) {
        update([&] {
            m_status = QStringLiteral("Riproduzione episodio non riuscita: ") + episode.title;
        });
    }
}

QCoro::Task<> VorniNativeShellState::playProgramme(LiveChannel channel, EpgProgramme programme)
{
    if (!m_activeProfile)
        co_return;
    if (onAirAt(programme, now())) {
        co_await playLive(std::move(channel));
        co_return;
    }
    const std::optional<QString> address = catchupAddress(*m_activeProfile, m_environment.client,
                                                          channel, programme, providerTimeZone());
    if (!address) {
        update([&] {
            m_status = QStringLiteral("Registrato non disponibile per ") + programme.title + u'.';
        });
        co_return;
    }
    update([&] { m_selectedChannel = channel; });
    const ShellGuard guard(this);
    const QString title = channel.name + QStringLiteral(" - ") + programme.title;
    const bool ok = co_await openMedia(*address, title, false, channel.streamIcon);
    if (ok) {
        enterFullscreenOnPhonePlayback();
        if (guard.mounted())
            update([&] { m_status = nowPlayingStatus(title); });
    }
}

QCoro::Task<> VorniNativeShellState::openLiveProgrammeFromGuide(LiveChannel channel,
                                                                EpgProgramme programme)
{
    update([&] {
        m_section = AppSection::live;
        // The remote's row is the channel's on Live TV, not the guide's row.
        m_tvContentIndex = 0;
        m_selectedChannel = channel;
        followChosenChannel(channel.id);
        m_channelProgrammes = m_guideProgrammes.value(channel.id);
    });
    co_await playProgramme(std::move(channel), std::move(programme));
}

QCoro::Task<> VorniNativeShellState::closePlayer()
{
    const ShellGuard guard(this);
    if (m_player && !m_player->loadedMedia().isEmpty())
        co_await m_player->stop();
    if (!guard.mounted())
        co_return;
    // Only now: the stop's own report of the pause is no news either.
    m_reconnecting = false;
    leavePlayerFocusMode();
    update([&] {
        m_nowPlayingTitle = QStringLiteral("Scegli qualcosa da guardare.");
        m_nowPlayingArtwork.clear();
        m_status = QStringLiteral("Riproduzione chiusa");
    });
}

QCoro::Task<> VorniNativeShellState::setRate(double rate)
{
    const ShellGuard guard(this);
    if (m_player)
        co_await m_player->setRate(rate);
    if (!guard.mounted())
        co_return;
    // The rate is stored after the player has taken it, so an exception from the player leaves the
    // old value in place. Without a player it is stored directly. A rate of 1.5 reads "1.50x"
    // here, with two fixed decimals.
    update([&] {
        m_playbackRate = rate;
        m_status = QStringLiteral("Velocita: ") + QString::number(rate, 'f', 2) + u'x';
    });
}

QCoro::Task<> VorniNativeShellState::selectAudioTrack(MediaTrack track)
{
    const ShellGuard guard(this);
    if (m_player)
        co_await m_player->setAudioTrack(track);
    // The status names the track once the player call has completed, not when the choice is made.
    if (guard.mounted())
        update([&] { m_status = QStringLiteral("Audio: ") + trackLabel(track); });
}

QCoro::Task<> VorniNativeShellState::selectSubtitleTrack(MediaTrack track)
{
    const ShellGuard guard(this);
    if (m_player)
        co_await m_player->setSubtitleTrack(track);
    if (guard.mounted())
        update([&] { m_status = QStringLiteral("Sottotitoli: ") + trackLabel(track); });
}

QString VorniNativeShellState::trackLabel(const MediaTrack &track)
{
    // Read by people: the player's own ids ("auto", "no", "2") mean nothing to them.
    if (track.id.isEmpty() || track.id == MediaTrack::automatic().id)
        return QStringLiteral("Automatico");
    if (track.id == MediaTrack::none().id)
        return QStringLiteral("Nessuno");
    QString label = QStringLiteral("Traccia ") + track.id;
    const QString title = track.title.trimmed();
    if (!title.isEmpty())
        label += QStringLiteral(" \u2013 ") + title;
    const QString language = track.language.trimmed();
    if (!language.isEmpty())
        label += QStringLiteral(" (") + language + u')';
    return label;
}

void VorniNativeShellState::showPictureInPictureUnavailable()
{
    update([&] {
        m_status = QStringLiteral("Picture-in-Picture nativo non disponibile in questa build.");
    });
}

void VorniNativeShellState::enterFullscreenOnPhonePlayback()
{
    // Reserved for phone-sized devices outside the player focus mode; this build runs on
    // desktops only, where there is nothing to do.
}

void VorniNativeShellState::leavePlayerFocusMode()
{
    setPlayerFocusMode(false);
}

void VorniNativeShellState::showReconnecting(int attempt, int attempts, const QString &address)
{
    if (!mounted())
        return;
    m_reconnecting = true;
    const QString count = QString::number(attempt) + u'/' + QString::number(attempts);
    traceTv(QStringLiteral("reconnect attempt=") + count + QStringLiteral(" url=") + address);
    update([&] {
        m_status = QStringLiteral("Riconnessione: ") + m_nowPlayingTitle + QStringLiteral(" (") +
                   count + u')';
    });
}

void VorniNativeShellState::showReconnected()
{
    if (!mounted())
        return;
    m_reconnecting = false;
    update([&] { m_status = QStringLiteral("In riproduzione"); });
}

void VorniNativeShellState::showReconnectingAbandoned()
{
    if (!mounted())
        return;
    m_reconnecting = false;
    update([&] { m_status = QStringLiteral("In pausa"); });
}

bool VorniNativeShellState::handleMediaKey(int key)
{
    const bool hasMedia = m_player && !m_player->loadedMedia().isEmpty();
    switch (key) {
    case Qt::Key_MediaPlay:
        if (hasMedia)
            m_player->requestPlay();
        return true;
    case Qt::Key_MediaPause:
        if (hasMedia)
            m_player->requestPause();
        return true;
    case Qt::Key_MediaTogglePlayPause:
        if (hasMedia && m_player->playing())
            m_player->requestPause();
        else if (hasMedia)
            m_player->requestPlay();
        return true;
    case Qt::Key_MediaStop:
        if (hasMedia)
            startUserAction(closePlayer(), "closePlayer");
        return true;
    case Qt::Key_MediaNext:
    case Qt::Key_MediaPrevious:
        break;
    default:
        return false;
    }
    // Only the kind is read from the address, as for the session's controls.
    const bool livePlays =
        hasMedia && m_playingLiveChannelId &&
        QUrl(m_player->loadedMedia().constFirst()).path().contains(QLatin1String("/live/"));
    if (!livePlays)
        return true;
    // The list the user sees; when the channel is not in it (the category changed since), the
    // whole catalogue.
    QList<LiveChannel> channels = filteredLive();
    const auto isPlaying = [this](const LiveChannel &c) { return c.id == *m_playingLiveChannelId; };
    if (std::none_of(channels.cbegin(), channels.cend(), isPlaying))
        channels = m_liveChannels;
    const auto at = std::find_if(channels.cbegin(), channels.cend(), isPlaying);
    if (at == channels.cend() || channels.size() < 2)
        return true;
    const qsizetype count = channels.size();
    const qsizetype step = key == Qt::Key_MediaNext ? 1 : count - 1;
    const LiveChannel next = channels.at((std::distance(channels.cbegin(), at) + step) % count);
    startUserAction(playLive(next), "playLive");
    return true;
}
