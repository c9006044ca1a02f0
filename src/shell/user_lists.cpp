// Favourite and watch-later marks on movies, kept per list.
#include "vorni_native_shell_state.h"

#include "preference_store.h"
#include "store_access.h"
#include "trace.h"

namespace {

// An absent list gives no ids, and a text that does not parse as an integer is skipped, so one bad
// entry does not cost the others.
QList<qint64> parseIds(const std::optional<QStringList> &texts)
{
    QList<qint64> ids;
    if (!texts)
        return ids;
    for (const QString &text : *texts)
        if (const std::optional<qint64> id = jsonfields::parseInteger(text))
            ids.append(*id);
    return ids;
}

// Decimal texts in ascending character order (so 10 comes before 9).
QStringList sortedTexts(const OrderedIdSet &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (qint64 id : ids.values())
        texts.append(QString::number(id));
    texts.sort(Qt::CaseSensitive);
    return texts;
}

} // namespace

// The profile's id ends the key, which keeps each list's marks apart; changing the prefix would
// leave marks already saved unread.
QString VorniNativeShellState::favoriteMoviesKey(const XtreamProfile &profile)
{
    return QStringLiteral("vorni.native.favorite_movies.") + profile.id;
}

QString VorniNativeShellState::watchLaterMoviesKey(const XtreamProfile &profile)
{
    return QStringLiteral("vorni.native.watch_later_movies.") + profile.id;
}

// The profile is taken by value because the coroutine outlives its first suspension, when a
// caller's reference might be gone.
QCoro::Task<> VorniNativeShellState::loadUserLists(XtreamProfile profile)
{
    ShellGuard guard(this);
    const QString favoritesKey = favoriteMoviesKey(profile);
    const QString watchLaterKey = watchLaterMoviesKey(profile);
    auto readFavorites = startOn(stores().preferences,
                                 [&](PreferenceStore &s) { return s.getStringList(favoritesKey); });
    const std::optional<QStringList> favorites = co_await *readFavorites;
    // The shell may have gone away during the wait, so its members are touched again only after
    // this check.
    if (!guard.mounted())
        co_return;
    auto readWatchLater = startOn(
        stores().preferences, [&](PreferenceStore &s) { return s.getStringList(watchLaterKey); });
    const std::optional<QStringList> watchLater = co_await *readWatchLater;
    if (!guard.mounted())
        co_return;
    // Both sets are replaced in one update, after both reads have ended, so favourites and
    // watch-later marks change together; clearing first drops the marks held before.
    update([&] {
        m_favoriteMovieIds.clear();
        for (qint64 id : parseIds(favorites))
            m_favoriteMovieIds.insert(id);
        m_watchLaterMovieIds.clear();
        for (qint64 id : parseIds(watchLater))
            m_watchLaterMovieIds.insert(id);
    });
    // The list's finished downloads, kept beside its marks.
    co_await loadFinishedDownloads(std::move(profile));
}

void VorniNativeShellState::toggleFavoriteMovie(const VodMovie &movie)
{
    update([&] {
        // remove() returns false when the id was not marked, and only then is it inserted.
        if (!m_favoriteMovieIds.remove(movie.id))
            m_favoriteMovieIds.insert(movie.id);
    });
    // Not awaited: a QCoro task runs at once up to its first suspension, so the marks are copied
    // and the write is started before this returns.
    persistUserLists();
}

void VorniNativeShellState::toggleWatchLaterMovie(const VodMovie &movie)
{
    update([&] {
        if (!m_watchLaterMovieIds.remove(movie.id))
            m_watchLaterMovieIds.insert(movie.id);
    });
    persistUserLists();
}

QCoro::Task<> VorniNativeShellState::persistUserLists()
{
    if (!m_activeProfile)
        co_return;
    // The profile and both lists are copied before the wait, so a later toggle or change of list
    // cannot alter this write. After the wait only locals are used, which is why no ShellGuard is
    // needed here.
    const XtreamProfile profile = *m_activeProfile;
    const QStringList favorites = sortedTexts(m_favoriteMovieIds);
    const QStringList watchLater = sortedTexts(m_watchLaterMovieIds);
    // Both in one transaction, queued at once: a program that ends right after a toggle still
    // writes both, and never one without the other.
    QList<QPair<QString, QStringList>> values{{favoriteMoviesKey(profile), favorites},
                                              {watchLaterMoviesKey(profile), watchLater}};
    auto write =
        startOn(stores().preferences, [&](PreferenceStore &s) { return s.setStringLists(values); });
    // No task means the store is already gone, and there is nothing to wait for.
    if (!write)
        co_return;
    // A failed write is not shown: the marks stay changed in memory.
    try {
        co_await *write;
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "marks not saved:" << e.what();
    }
}

void VorniNativeShellState::toggleFavoriteMovieById(qint64 id)
{
    // Toggling reads only the movie's id, so an otherwise empty movie is enough.
    VodMovie movie;
    movie.id = id;
    toggleFavoriteMovie(movie);
}

void VorniNativeShellState::toggleWatchLaterMovieById(qint64 id)
{
    VodMovie movie;
    movie.id = id;
    toggleWatchLaterMovie(movie);
}
