// What the search results' rows do. None of them clears the search text.
#include "detached_task.h"
#include "vorni_native_shell_state.h"

// The section changes first because changeSection() stops loaded media when it switches; a channel
// started earlier would be stopped again. The channel is taken by value so that it outlives the
// suspension.
QCoro::Task<> VorniNativeShellState::openSearchChannel(LiveChannel channel)
{
    closeCompactDrawerIfNeeded();
    const ShellGuard guard(this);
    co_await changeSection(AppSection::live);
    // The shell may have gone away during the wait, so no member may be used before this check.
    if (!guard.mounted())
        co_return;
    co_await playLive(std::move(channel));
}

// Nothing here touches the shell after the wait, so no guard is needed.
QCoro::Task<> VorniNativeShellState::openSearchMovie(VodMovie movie)
{
    closeCompactDrawerIfNeeded();
    co_await openMovie(std::move(movie));
}

QCoro::Task<> VorniNativeShellState::openSearchSeries(SeriesShow show)
{
    closeCompactDrawerIfNeeded();
    const ShellGuard guard(this);
    co_await changeSection(AppSection::series);
    if (!guard.mounted())
        co_return;
    co_await openSeries(std::move(show));
}

// An unknown id does nothing. The match is copied into the coroutine, so later changes to the list
// cannot affect it.
void VorniNativeShellState::requestOpenSearchChannel(qint64 channelId)
{
    for (const LiveChannel &channel : std::as_const(m_liveChannels)) {
        if (channel.id == channelId) {
            startUserAction(openSearchChannel(channel), "openSearchChannel");
            return;
        }
    }
}

void VorniNativeShellState::requestOpenSearchMovie(qint64 movieId)
{
    for (const VodMovie &movie : std::as_const(m_movies)) {
        if (movie.id == movieId) {
            startUserAction(openSearchMovie(movie), "openSearchMovie");
            return;
        }
    }
}

void VorniNativeShellState::requestOpenSearchSeries(qint64 seriesId)
{
    for (const SeriesShow &show : std::as_const(m_series)) {
        if (show.id == seriesId) {
            startUserAction(openSearchSeries(show), "openSearchSeries");
            return;
        }
    }
}
