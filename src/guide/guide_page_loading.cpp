// The guide page's programmes: the XMLTV guide (kept, or downloaded once per refresh) for the
// first channels of the chosen category, then the short guide, one channel at a time, for a few
// that it left empty.
#include "detached_task.h"
#include "vorni_native_shell_state.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

#include <exception>

#include "guide_page_texts.h"
#include "shell_texts.h"

namespace texts = guidepagetexts;

// Both signals lead to loadEpgPage() without asking for a new download. The reload is forced, so
// lists held under the same channel ids are dropped before new programmes are merged in.
bool VorniNativeShellState::connectGuidePageLoads()
{
    connect(this, &VorniNativeShellState::epgPageLoadRequested, this,
            [this](bool force) { loadEpgPage(force); });
    // A cached catalogue replaces the channels under a page already shown.
    connect(this, &VorniNativeShellState::guidePageReloadNeeded, this,
            [this] { loadEpgPage(true); });
    return true;
}

QList<LiveChannel> VorniNativeShellState::epgPageChannels() const
{
    return epgChannels().mid(0, kEpgPageChannelLimit);
}

QVariant VorniNativeShellState::epgPageChannelsValue() const
{
    return QVariant::fromValue(epgPageChannels());
}

QVariant VorniNativeShellState::guideProgrammesValue() const
{
    return QVariant::fromValue(m_guideProgrammes);
}

// Loads can overlap, so the loading flag falls only with the last: of two, the first to finish
// takes the count to 1 and leaves the flag set. Each way out of loadEpgPage() after the count was
// raised must come through here once, unless the state is no longer mounted. The last change lands
// in the same update as the flag.
void VorniNativeShellState::finishGuideLoad(const std::function<void()> &lastChange)
{
    --m_runningGuideLoads;
    update([&] {
        if (lastChange)
            lastChange();
        if (m_runningGuideLoads == 0)
            m_loadingGuide = false;
    });
}

// With `force` the page's lists are emptied first; `refetch` asks for the XMLTV guide anew. After
// every wait the guard is checked before any member is touched, and then sameList() before
// programmes are stored. A new wait needs both checks, in that order.
QCoro::Task<> VorniNativeShellState::loadEpgPage(bool force, bool refetch)
{
    if (!mounted() || !m_activeProfile || m_liveChannels.isEmpty())
        co_return;
    const ShellGuard guard(this);
    // A copy, because the active profile can change while the load is suspended. The requests, the
    // error texts and sameList() keep to the profile the load began with.
    const XtreamProfile profile = *m_activeProfile;
    // After a list switch the same stream id names another channel: what this load finds
    // belongs to the old list and must not land in the new one's guide.
    const auto sameList = [&] { return m_activeProfile && m_activeProfile->id == profile.id; };

    ++m_runningGuideLoads;
    update([&] {
        m_loadingGuide = true;
        m_status = texts::loading();
    });

    const auto client = std::make_shared<XtreamClient>(profile, m_environment.client);
    const QList<LiveChannel> channels = epgPageChannels();
    const qsizetype count = channels.size();
    if (count == 0) {
        finishGuideLoad([&] { m_status = texts::noChannels(); });
        co_return;
    }

    // Results are merged into what is already held, so without this the old programmes would stay
    // beside the new ones.
    if (force) {
        for (const LiveChannel &channel : channels)
            m_guideProgrammes.remove(channel.id);
    }
    update([&] { m_status = texts::loadingXmlTv(); });

    qsizetype mapped = 0;
    std::optional<QString> xmlTvError;
    XmlTvLoadOptions options;
    // A mark left by refetchGuideNextTime() has the same effect as the argument, for the next load
    // of that list.
    options.refetch = refetch || m_guideRefetchDue.contains(profile.id);
    auto guideRequest = client->xmlTvEpgForChannels(channels, kEpgPageXmlTvProgrammeLimit, options);
    try {
        const QMap<qint64, QList<EpgProgramme>> guide = co_await guideRequest;
        if (!guard.mounted())
            co_return;
        // Reached only when the request succeeded, so a failed one leaves the mark for the next
        // load. It comes before the list check because the mark belongs to the list that was
        // loaded, whichever is active now.
        if (options.refetch)
            m_guideRefetchDue.remove(profile.id);
        if (!sameList()) {
            finishGuideLoad();
            co_return;
        }
        mapped = guide.size();
        qsizetype programmes = 0;
        for (const QList<EpgProgramme> &list : guide)
            programmes += list.size();
        update([&] {
            for (auto entry = guide.cbegin(); entry != guide.cend(); ++entry)
                m_guideProgrammes.insert(
                    entry.key(),
                    mergeProgrammes(m_guideProgrammes.value(entry.key()), entry.value()));
            m_status = texts::xmlTvLoaded(mapped, count, programmes);
        });
    } catch (const std::exception &error) {
        // A failure here does not end the load: the short guide is still tried, and the error is
        // kept for the final status in case that finds nothing either.
        xmlTvError = shelltexts::failureText(error, profile.password);
        if (!guard.mounted())
            co_return;
        if (!sameList()) {
            finishGuideLoad();
            co_return;
        }
        update([&] { m_status = texts::xmlTvFailed(*xmlTvError); });
    }

    QList<LiveChannel> fallback;
    // Takes channels in page order up to the limit. Channels that still hold programmes from an
    // earlier load are passed over.
    for (const LiveChannel &channel : channels) {
        if (fallback.size() == kEpgPageFallbackChannelLimit)
            break;
        if (m_guideProgrammes.value(channel.id).isEmpty())
            fallback.append(channel);
    }

    // Channels that will not be asked count as done, including empty ones beyond the limit. With
    // 60 channels and 10 to ask it starts at 50; an answer moves it on, even an empty one, but a
    // failure does not.
    qsizetype progress = count - fallback.size();
    qsizetype hits = 0;
    qsizetype rateLimited = 0;
    for (const LiveChannel &channel : fallback) {
        if (!guard.mounted())
            co_return;
        if (!sameList()) {
            finishGuideLoad();
            co_return;
        }
        auto shortRequest = client->shortEpg(channel, kEpgPageFallbackProgrammeLimit);
        try {
            const QList<EpgProgramme> list = co_await shortRequest;
            if (!guard.mounted())
                co_return;
            // After a list switch the answer is dropped here, and the check at the head of the
            // loop, or the one after it, ends the load.
            if (sameList()) {
                update([&] {
                    if (list.isEmpty()) {
                        m_guideProgrammes.insert(channel.id, {});
                    } else {
                        m_guideProgrammes.insert(
                            channel.id, mergeProgrammes(m_guideProgrammes.value(channel.id), list));
                        ++hits;
                    }
                    ++progress;
                    m_status = texts::fallbackProgress(progress, count, hits);
                });
            }
        } catch (const std::exception &error) {
            if (!guard.mounted())
                co_return;
            const QString text = shelltexts::failureText(error, profile.password);
            // The rate limit is recognised by the failure's text, so this depends on its wording.
            // The loop still goes on to the next channel after the pause.
            if (text.contains(QLatin1String("HTTP 429")))
                ++rateLimited;
            if (sameList()) {
                update([&] {
                    m_guideProgrammes.insert(channel.id, {});
                    m_status = texts::fallbackLimited(rateLimited, text);
                });
            }
        }
        // A provider that limits its request rate is not flooded. A precise timer: a coarse one
        // may end the pause up to 5 % early.
        QTimer pause;
        pause.setTimerType(Qt::PreciseTimer);
        pause.setSingleShot(true);
        pause.start(kEpgPageFallbackPauseMs);
        co_await pause;
    }

    if (!guard.mounted())
        co_return;
    if (!sameList()) {
        finishGuideLoad();
        co_return;
    }
    // Counts what the page's channels hold now, not just what this load brought. Any programme at
    // all makes the load a success, even if the XMLTV guide failed.
    qsizetype total = 0;
    for (const LiveChannel &channel : channels)
        total += m_guideProgrammes.value(channel.id).size();
    finishGuideLoad([&] {
        if (total > 0)
            m_status = texts::loaded(total);
        else if (xmlTvError)
            m_status = texts::xmlTvFailed(*xmlTvError);
        else
            m_status = texts::nothingMapped(mapped, count);
    });
}

void VorniNativeShellState::requestRefreshEpgPage()
{
    startDetached(loadEpgPage(true, true), "loadEpgPage");
}

// Starts no load itself. Marking a list twice is the same as once, since the ids form a set.
void VorniNativeShellState::refetchGuideNextTime(const QString &listId)
{
    m_guideRefetchDue.insert(listId);
}

// The mark goes together with the kept guide, so none is left behind for this list id.
void VorniNativeShellState::removeKeptGuide(const QString &listId)
{
    m_guideRefetchDue.remove(listId);
    XtreamClient::removeKeptGuide(m_environment.client.guideFolder, listId);
}

void VorniNativeShellState::changeEpgCategory(const QString &id)
{
    // Other channels of the same guide: the kept guide serves them.
    update([&] { m_liveCategoryId = id; });
    startDetached(loadEpgPage(true), "loadEpgPage");
}

// An id without a channel changes nothing. Otherwise the selection and what follows from it change
// in one update, before the channel's short guide is requested.
void VorniNativeShellState::requestChooseGuideChannel(qint64 channelId)
{
    const auto channel = liveChannelById(channelId);
    if (!channel)
        return;
    update([&] {
        m_selectedChannel = *channel;
        followChosenChannel(channel->id);
    });
    startDetached(loadShortEpg(*channel), "loadShortEpg");
}

void VorniNativeShellState::requestOpenGuideProgramme(qint64 channelId, const QVariant &programme)
{
    // The programme arrives as a QVariant. One of another type is refused here, because value()
    // would turn it into a default-constructed programme.
    const auto channel = liveChannelById(channelId);
    if (!channel || !programme.canConvert<EpgProgramme>())
        return;
    startUserAction(openLiveProgrammeFromGuide(*channel, programme.value<EpgProgramme>()),
                    "openLiveProgrammeFromGuide");
}
