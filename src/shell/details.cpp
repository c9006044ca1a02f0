// Opening a movie or a series: the detail screens' state and the requests that fill them.
#include "detached_task.h"
#include "vorni_native_shell_state.h"

#include "record_list_models.h"
#include "shell_texts.h"

QVariant VorniNativeShellState::selectedMovieValue() const
{
    return m_selectedMovie ? QVariant(recordMap(*m_selectedMovie)) : QVariant();
}

QVariant VorniNativeShellState::selectedSeriesValue() const
{
    return m_selectedSeries ? QVariant(recordMap(*m_selectedSeries)) : QVariant();
}

QCoro::Task<> VorniNativeShellState::openMovie(VodMovie movie)
{
    // The detail shows at once; playback, focus mode, search and the remote stay as they are.
    update([&] {
        m_section = AppSection::movies;
        m_selectedMovie = movie;
        m_movieDescription.clear();
        m_nowPlayingTitle = movie.name;
        m_status = QStringLiteral("Dettaglio film: ") + movie.name;
    });
    if (!m_activeProfile)
        co_return;

    const ShellGuard guard(this);
    const QString profileId = m_activeProfile->id;
    const auto client = std::make_shared<XtreamClient>(*m_activeProfile, m_environment.client);
    QString description;
    auto request = client->vodDescription(movie);
    try {
        description = co_await request;
    } catch (const std::exception &) {
        // The detail stays usable without a description.
        co_return;
    }
    // The user may have gone back, opened another movie or switched list meanwhile.
    if (!guard.mounted() || !m_selectedMovie || m_selectedMovie->id != movie.id ||
        !m_activeProfile || m_activeProfile->id != profileId)
        co_return;
    update([&] { m_movieDescription = description; });
}

QCoro::Task<> VorniNativeShellState::openSeries(SeriesShow show)
{
    if (!m_activeProfile)
        co_return;
    const quint64 generation = ++m_seriesGeneration;
    update([&] {
        m_selectedSeries = show;
        m_seriesPlot.clear();
        m_episodes = {};
        m_loadingSeries = true;
        m_status = QStringLiteral("Caricamento episodi: ") + show.name;
    });

    const ShellGuard guard(this);
    const XtreamProfile profile = *m_activeProfile;
    const auto client = std::make_shared<XtreamClient>(profile, m_environment.client);
    std::optional<SeriesDetailData> detail;
    QString error;
    auto request = client->seriesDetail(show);
    try {
        detail = co_await request;
    } catch (const std::exception &e) {
        error = shelltexts::failureText(e, profile.password);
    }
    // A series opened since owns the detail and its loading flag.
    if (!guard.mounted() || generation != m_seriesGeneration)
        co_return;
    // After a list switch the same id names another series: only the flag goes off.
    const bool sameList = m_activeProfile && m_activeProfile->id == profile.id;
    update([&] {
        m_loadingSeries = false;
        if (!sameList)
            return;
        if (detail) {
            m_seriesPlot = detail->plot;
            m_episodes = detail->episodes;
            m_status = QStringLiteral("Episodi caricati: ") + show.name + QStringLiteral(" (") +
                       QString::number(m_episodes.size()) + u')';
        } else {
            m_status = QStringLiteral("Episodi non caricati: ") + error;
        }
    });
}

void VorniNativeShellState::requestOpenMovie(qint64 id)
{
    for (const VodMovie &movie : std::as_const(m_movies)) {
        if (movie.id == id) {
            startUserAction(openMovie(movie), "openMovie");
            // The detail's cursor starts on "Play", as when the remote opens the movie: a card
            // opened by a click or by OK on the focused card would otherwise leave the cursor
            // on its grid index, past the detail's three items.
            pointAtMovieDetailButton(movieDetailPlay);
            return;
        }
    }
}

void VorniNativeShellState::requestOpenSeries(qint64 id)
{
    for (const SeriesShow &show : std::as_const(m_series)) {
        if (show.id == id) {
            startUserAction(openSeries(show), "openSeries");
            // The cursor on "Indietro", as when the remote opens the series (the grid's index
            // would point past the episodes still loading).
            if (m_selectedSeries && m_selectedSeries->id == id)
                update([&] { setRemoteItem(0); });
            return;
        }
    }
}

void VorniNativeShellState::requestCloseMovieDetail()
{
    returnFromMovieDetail();
}

void VorniNativeShellState::requestCloseSeriesDetail()
{
    // The plot stays; a load under way goes on.
    returnFromSeriesDetail();
}

void VorniNativeShellState::requestPlaySelectedMovie()
{
    if (!m_selectedMovie)
        return;
    pointAtMovieDetailButton(movieDetailPlay);
    startUserAction(playMovie(*m_selectedMovie), "playMovie");
}

void VorniNativeShellState::requestPlayEpisode(int row)
{
    if (row < 0 || row >= m_episodes.size())
        return;
    // The remote's item 0 is "Indietro"; the episodes follow it.
    if (m_selectedSeries && m_section == AppSection::series)
        update([&] { setRemoteItem(row + 1); });
    startUserAction(playEpisode(m_episodes.at(row)), "playEpisode");
}
