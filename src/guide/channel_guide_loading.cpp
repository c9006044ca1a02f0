// A live channel's programmes: its short guide merged with its part of the XMLTV guide, and the
// actions of the live screen that select or play a channel.
#include "detached_task.h"
#include "vorni_native_shell_state.h"

#include <QHash>

#include "record_list_models.h"
#include "shell_texts.h"
#include "xmltv_stream.h"

namespace {

// Start, end and title ignoring case: the same programme as two sources spell it.
QString programmeKey(const EpgProgramme &programme)
{
    const auto millis = [](const std::optional<QDateTime> &time) {
        return time && time->isValid() ? time->toMSecsSinceEpoch() : qint64(0);
    };
    return QString::number(millis(programme.start)) + u'|' +
           QString::number(millis(programme.end)) + u'|' + programme.title.toLower();
}

} // namespace

QList<EpgProgramme> VorniNativeShellState::mergeProgrammes(const QList<EpgProgramme> &first,
                                                           const QList<EpgProgramme> &second)
{
    QList<EpgProgramme> merged;
    merged.reserve(first.size() + second.size());
    QHash<QString, qsizetype> positions;
    positions.reserve(first.size() + second.size());
    for (const QList<EpgProgramme> *source : {&first, &second}) {
        for (const EpgProgramme &programme : *source) {
            const QString key = programmeKey(programme);
            const auto found = positions.constFind(key);
            if (found != positions.cend()) {
                merged[*found] = programme;
            } else {
                positions.insert(key, merged.size());
                merged.append(programme);
            }
        }
    }
    EpgProgramme::sortByStart(merged);
    return merged;
}

QCoro::Task<> VorniNativeShellState::loadShortEpg(LiveChannel channel)
{
    if (!m_activeProfile)
        co_return;
    const ShellGuard guard(this);
    const XtreamProfile profile = *m_activeProfile;
    // Quick zapping costs one guide download: the previous selection's load is abandoned.
    if (m_channelGuideStop)
        m_channelGuideStop->stop();
    const auto stop = std::make_shared<XmlTvLoadStop>();
    m_channelGuideStop = stop;
    ++m_runningGuideLoads;
    update([&] {
        m_loadingGuide = true;
        m_channelGuideLoadingId = channel.id;
        m_channelProgrammes = {};
    });

    try {
        const auto client = std::make_shared<XtreamClient>(profile, m_environment.client);

        QList<EpgProgramme> result;
        std::optional<QString> shortGuideError;
        auto shortRequest = client->shortEpg(channel, 16);
        try {
            result = co_await shortRequest;
        } catch (const std::exception &error) {
            shortGuideError = shelltexts::failureText(error, profile.password);
        }
        if (!guard.mounted())
            co_return;

        // The XMLTV guide only adds programmes; when it fails the short guide stands alone.
        // A newer selection abandons it: only the short guide of this one is left.
        if (!stop->stopped()) {
            const QList<LiveChannel> channels{channel};
            XmlTvLoadOptions options;
            options.refetch = m_guideRefetchDue.contains(profile.id);
            options.stop = stop;
            auto guideRequest = client->xmlTvEpgForChannels(channels, 32, options);
            try {
                const QMap<qint64, QList<EpgProgramme>> guide = co_await guideRequest;
                if (guard.mounted() && options.refetch)
                    m_guideRefetchDue.remove(profile.id);
                const QList<EpgProgramme> fromGuide = guide.value(channel.id);
                if (!fromGuide.isEmpty())
                    result = mergeProgrammes(result, fromGuide);
            } catch (const std::exception &) {
            }
            if (!guard.mounted())
                co_return;
        }
        const bool abandoned = stop->stopped();

        // A list switch in the meantime: the same stream id in the new list is another channel.
        const bool sameList = m_activeProfile && m_activeProfile->id == profile.id;
        // A channel the user has left in the meantime keeps its programmes for the guide page
        // but must not show them under another channel.
        const bool stillSelected = m_selectedChannel && m_selectedChannel->id == channel.id;
        // An abandoned load of the channel still selected leaves it to the newer load, which
        // brings the whole guide.
        if (sameList && !(abandoned && stillSelected)) {
            update([&] {
                m_guideProgrammes.insert(channel.id, result);
                if (!stillSelected || abandoned)
                    return;
                m_channelProgrammes = result;
                if (result.isEmpty() && shortGuideError)
                    m_status = QStringLiteral("EPG non caricato: ") + *shortGuideError;
            });
        }
    } catch (const std::exception &error) {
        if (guard.mounted() && m_activeProfile && m_activeProfile->id == profile.id) {
            const QString text = shelltexts::failureText(error, profile.password);
            update([&] { m_status = QStringLiteral("EPG non caricato: ") + text; });
        }
    }

    if (!guard.mounted())
        co_return;
    // An abandoned load leaves the selected channel's flag to the newer one.
    const bool latest = m_channelGuideStop == stop;
    --m_runningGuideLoads;
    if (latest || m_runningGuideLoads == 0) {
        update([&] {
            if (latest) {
                m_channelGuideStop.reset();
                m_channelGuideLoadingId.reset();
            }
            if (m_runningGuideLoads == 0)
                m_loadingGuide = false;
        });
    }
}

bool VorniNativeShellState::loadingChannelGuide() const
{
    // A channel chosen without a load of its own (a programme opened from the guide page)
    // is not waiting for another channel's programmes.
    return m_channelGuideLoadingId && m_selectedChannel &&
           m_selectedChannel->id == *m_channelGuideLoadingId;
}

void VorniNativeShellState::selectLiveChannel(const LiveChannel &channel)
{
    update([&] {
        m_selectedChannel = channel;
        followChosenChannel(channel.id);
        m_nowPlayingTitle = channel.name;
        m_status = QStringLiteral("Canale selezionato: ") + channel.name;
    });
    startDetached(loadShortEpg(channel), "loadShortEpg");
}

std::optional<LiveChannel> VorniNativeShellState::liveChannelById(qint64 channelId) const
{
    if (m_selectedChannel && m_selectedChannel->id == channelId)
        return m_selectedChannel;
    for (const LiveChannel &channel : m_liveChannels)
        if (channel.id == channelId)
            return channel;
    return std::nullopt;
}

void VorniNativeShellState::requestSelectLiveChannel(qint64 channelId)
{
    if (const auto channel = liveChannelById(channelId))
        selectLiveChannel(*channel);
}

void VorniNativeShellState::requestPlayLive(qint64 channelId)
{
    if (const auto channel = liveChannelById(channelId))
        startUserAction(playLive(*channel), "playLive");
}

void VorniNativeShellState::requestPlayProgramme(qint64 channelId, const QVariant &programme)
{
    const auto channel = liveChannelById(channelId);
    if (!channel || !programme.canConvert<EpgProgramme>())
        return;
    startUserAction(playProgramme(*channel, programme.value<EpgProgramme>()), "playProgramme");
}

QVariant VorniNativeShellState::selectedChannelValue() const
{
    if (!m_selectedChannel)
        return QVariant();
    return recordMap(*m_selectedChannel);
}

QVariant VorniNativeShellState::channelProgrammesValue() const
{
    return QVariant::fromValue(m_channelProgrammes);
}
