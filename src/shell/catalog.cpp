// Loading a list's catalogue: from its cache when it is fresh, otherwise from the provider in
// stages that each report in the status line and go on when one fails.
#include "detached_task.h"
#include "vorni_native_shell_state.h"

#include "catalog_cache.h"
#include "password_mask.h"
#include "preference_store.h"
#include "shell_texts.h"
#include "store_access.h"
#include "trace.h"

namespace {

// How one category request ended. When `error` is set, `list` is still empty.
struct CategoryOutcome {
    QList<XtreamCategory> list;
    std::optional<QString> error;
    int finishedAs = 0; // 1 for the first request to end
};

// Turns a thrown failure into a value, so that loadCategories can await its three requests one
// after another without the first failure leaving the others unawaited. The parameters are taken
// by value because they must live in the coroutine's frame across the await.
QCoro::Task<CategoryOutcome> settle(QCoro::Task<QList<XtreamCategory>> request,
                                    std::shared_ptr<int> order, QString password)
{
    CategoryOutcome outcome;
    try {
        outcome.list = co_await request;
    } catch (const std::exception &e) {
        outcome.error = shelltexts::failureText(e, password);
    }
    // Counted after the await, so it tells the order of ending, not of starting: if the series
    // answer comes first it gets 1, even though it was asked for last.
    outcome.finishedAs = ++*order;
    co_return outcome;
}

} // namespace

// Depends on the id alone. prefetchCatalogCache relies on this: it builds a profile with nothing
// but an id and must arrive at the same key as restoreCatalogCache.
QString VorniNativeShellState::catalogCacheKey(const XtreamProfile &profile)
{
    return QStringLiteral("vorni.native.catalog.") + profile.id;
}

// Clears what belongs to one list, including the chosen categories, sort orders and search, whose
// values would make no sense in another list. m_accountInfo is not touched: loadCatalog and
// restoreCatalogCache replace it when they have the new facts.
void VorniNativeShellState::resetProfileScopedState()
{
    m_liveCategories = {};
    m_movieCategories = {};
    m_seriesCategories = {};
    m_liveChannels = {};
    m_selectedChannel.reset();
    m_channelProgrammes = {};
    m_guideProgrammes.clear();
    m_movies = {};
    m_selectedMovie.reset();
    m_movieDescription.clear();
    m_series = {};
    m_selectedSeries.reset();
    m_seriesPlot.clear();
    m_episodes = {};
    m_liveCategoryId.clear();
    m_movieCategoryId.clear();
    m_seriesCategoryId.clear();
    m_movieSort = QStringLiteral("default");
    m_seriesSort = QStringLiteral("default");
    m_searchQuery.clear();
    m_searchController->clear();
    m_catalogProvider = {};
}

// An invalid QTimeZone stands for "the provider named none", so a caller has to check isValid()
// before converting with it.
QTimeZone VorniNativeShellState::providerTimeZone() const
{
    return m_catalogProvider.timeZone ? m_catalogProvider.timeZone->zone() : QTimeZone();
}

// Tries the cache first unless forced, then asks the provider for the account, the live channels,
// the films and the series in turn, with the categories running alongside. Only a failing account
// stops the load; a failing stage is noted in `failures` and the next one still runs. After each
// await the load checks that it is still the current one before it touches the state.
QCoro::Task<> VorniNativeShellState::loadCatalog(std::optional<XtreamProfile> requested,
                                                 bool forceRefresh)
{
    // A copy, so a change of m_activeProfile during the awaits below does not switch this load to
    // another list.
    const std::optional<XtreamProfile> chosen = requested ? requested : m_activeProfile;
    // Leaves before the generation is raised: a load already running goes on undisturbed, and
    // catalogLoadFinished is not emitted for this call.
    if (!chosen || !chosen->isComplete())
        co_return;
    const XtreamProfile profile = *chosen;
    if (forceRefresh)
        refetchGuideNextTime(profile.id); // "Ricarica dal provider" renews the guide too
    // A newer load (another list, a forced reload) takes over: this one's late answers are
    // dropped, so two lists' catalogues never mix.
    const quint64 generation = ++m_catalogGeneration;
    ShellGuard guard(this);
    auto current = [this, &guard, generation] {
        // The order matters: the generation is a member, and may be read only after the guard has
        // said that the object is still there.
        return guard.mounted() && generation == m_catalogGeneration;
    };
    // The load's last text keeps a pending store notice in sight: a list that will not be
    // saved must not look saved.
    auto finished = [this, &guard, &current] {
        // A superseded load leaves m_loadingCatalog and the status alone, since they now belong to
        // the newer load.
        if (current())
            update([&] {
                m_loadingCatalog = false;
                m_status = withStorageNotice(m_status);
            });
        // Emitted for a superseded load too, so a listener may hear it while a newer load is still
        // running.
        if (guard.mounted())
            emit catalogLoadFinished();
    };

    // The old lists are not cleared yet. That happens together with the cached lists' arrival in
    // restoreCatalogCache, or further down when there is no usable cache.
    update([&] {
        m_section = AppSection::home;
        m_menuSection = AppSection::home;
        m_menuMode = false;
        m_tvContentIndex = 0;
        m_loadingCatalog = true;
        m_status = shelltexts::loadingList(profile.displayName());
    });

    if (!forceRefresh) {
        const std::optional<QDateTime> savedAt = co_await restoreCatalogCache(profile);
        // Asked before looking at savedAt, because nullopt has two meanings: no usable cache, or a
        // load that was overtaken. Only the first may go on to the provider.
        if (!current()) {
            finished();
            co_return;
        }
        if (savedAt) {
            update([&] { m_loadingCatalog = false; });
            // The section was set to home above, but the cache read was awaited and the guide may
            // have been opened since; its page still shows what it had before the restore.
            if (m_section == AppSection::epg)
                emit guidePageReloadNeeded();
            // Cached without categories (their request failed): ask once more, the catalogue
            // being on screen already.
            if (m_liveCategories.isEmpty() || m_movieCategories.isEmpty() ||
                m_seriesCategories.isEmpty())
                co_await refreshCategories(profile, generation, *savedAt);
            finished();
            co_return;
        }
    }

    // The section fields are set once more because the cache read may have taken time in which
    // they changed. The reset has to come before the first request, as the stages below fill the
    // same members.
    update([&] {
        m_loadingCatalog = true;
        m_status = shelltexts::loadingAccount();
        resetProfileScopedState();
        m_section = AppSection::home;
        m_menuSection = AppSection::home;
        m_menuMode = false;
        m_tvContentIndex = 0;
    });

    // Shared, because loadCategories works with the same client beside the stages and holds its
    // own reference to it.
    const auto client = std::make_shared<XtreamClient>(profile, m_environment.client);
    const QString password = profile.password;
    // Requests inside try blocks are awaited as named tasks (see PreferenceStore::run).
    auto accountRequest = client->accountInfo();
    try {
        // A failure here goes to the outer catch, so no list is requested for an account that did
        // not answer. The stages below have their own catch blocks.
        const XtreamAccountInfo account = co_await accountRequest;
        if (!current()) {
            finished();
            co_return;
        }
        update([&] {
            m_accountInfo = account;
            // Set after the reset, which empties it, and before storeCatalogCache, which writes it
            // into the cache.
            m_catalogProvider = CatalogProviderFacts::of(account);
            m_status = shelltexts::accountOk();
        });

        // The categories arrive beside the stream stages.
        const auto categoryFailure = std::make_shared<QString>();
        // The task runs from here on but is awaited only after the series stage. Its bool cannot
        // say why it failed, so the text comes back through the shared string.
        QCoro::Task<bool> categories = loadCategories(client, generation, categoryFailure);
        // What failed, as it was said: the load's last text, so that a later stage's success
        // does not hide it.
        QStringList failures;

        update([&] { m_status = shelltexts::loadingLive(); });
        auto liveRequest = client->liveStreams();
        try {
            const QList<LiveChannel> live = co_await liveRequest;
            // A late answer is dropped whole, before any member is written. Each stage repeats
            // this check in its catch block, so an overtaken load does not report its failures
            // either.
            if (!current()) {
                finished();
                co_return;
            }
            // The list is assigned first because the status text counts the member, not the local.
            update([&] {
                m_liveChannels = live;
                m_status = shelltexts::liveLoaded(m_liveChannels.size());
            });
        } catch (const std::exception &e) {
            if (!current()) {
                finished();
                co_return;
            }
            failures << shelltexts::liveFailed(shelltexts::failureText(e, password));
            update([&] { m_status = failures.last(); });
        }

        update([&] { m_status = shelltexts::loadingMovies(m_liveChannels.size()); });
        auto movieRequest = client->vodStreams();
        try {
            const QList<VodMovie> movies = co_await movieRequest;
            if (!current()) {
                finished();
                co_return;
            }
            update([&] {
                m_movies = movies;
                m_status = shelltexts::moviesLoaded(m_movies.size());
            });
        } catch (const std::exception &e) {
            if (!current()) {
                finished();
                co_return;
            }
            failures << shelltexts::moviesFailed(shelltexts::failureText(e, password),
                                                 m_liveChannels.size());
            update([&] { m_status = failures.last(); });
        }

        update([&] { m_status = shelltexts::loadingSeries(m_movies.size()); });
        auto seriesRequest = client->seriesStreams();
        try {
            const QList<SeriesShow> series = co_await seriesRequest;
            if (!current()) {
                finished();
                co_return;
            }
            update([&] {
                m_series = series;
                // A success here does not claim that everything loaded: if the live stage failed
                // and films and series came, `failures` holds one text and that is what stays on
                // screen.
                m_status = failures.isEmpty()
                               ? shelltexts::allLoaded(m_liveChannels.size(), m_movies.size(),
                                                       m_series.size())
                               : shelltexts::stageFailures(failures);
            });
        } catch (const std::exception &e) {
            if (!current()) {
                finished();
                co_return;
            }
            failures << shelltexts::seriesFailed(shelltexts::failureText(e, password),
                                                 m_movies.size());
            update([&] { m_status = shelltexts::stageFailures(failures); });
        }

        // The load ends with the categories, so that their failure is part of its last word
        // and the cache holds them when they came.
        co_await categories;
        // The wait for the categories may have been long, so the load is checked again before its
        // last text and the cache are written.
        if (!current()) {
            finished();
            co_return;
        }
        // Taken before the category failure is added below, so that missing categories alone do
        // not keep the catalogue out of the cache.
        const bool stagesLoaded = failures.isEmpty();
        if (!categoryFailure->isEmpty()) {
            failures << *categoryFailure;
            update([&] { m_status = shelltexts::stageFailures(failures); });
        }
        // A failed stage is never kept as an empty list: the next load asks for it again, and
        // a list loaded whole before (and still fresh) stays in the cache meanwhile.
        if (stagesLoaded) {
            // Written even without categories: a provider that never gives them would otherwise
            // be loaded whole at every start. They are asked for again after a restore.
            co_await storeCatalogCache(profile);
        }
    } catch (const std::exception &e) {
        if (current())
            update(
                [&] { m_status = shelltexts::catalogError(shelltexts::failureText(e, password)); });
    }
    // Reached after success, after failed stages and after a failed account alike, so the loading
    // mark is taken away in each case.
    finished();
}

// Publishes the three category lists together or not at all: one failure leaves the members as
// they were. False means either a failure or a load that was overtaken; only a failure fills
// `failure`, which may be null, as in the call from refreshCategories.
QCoro::Task<bool> VorniNativeShellState::loadCategories(std::shared_ptr<XtreamClient> client,
                                                        quint64 generation,
                                                        std::shared_ptr<QString> failure)
{
    ShellGuard guard(this);
    const QString password = client->profile().password;
    // Shared by the three settle() calls, which number themselves as they end.
    auto order = std::make_shared<int>(0);
    // All three are on their way before the first answer is awaited.
    QCoro::Task<CategoryOutcome> live = settle(client->liveCategories(), order, password);
    QCoro::Task<CategoryOutcome> movies = settle(client->vodCategories(), order, password);
    QCoro::Task<CategoryOutcome> series = settle(client->seriesCategories(), order, password);
    // The order of these awaits does not affect which error is reported; finishedAs has already
    // recorded who ended first.
    const CategoryOutcome liveOutcome = co_await live;
    const CategoryOutcome movieOutcome = co_await movies;
    const CategoryOutcome seriesOutcome = co_await series;
    // One check is enough for three awaits, since no member is touched between them.
    if (!guard.mounted() || generation != m_catalogGeneration)
        co_return false;

    // Picks the failure that ended first. If live fails as number 3 and series as number 1, the
    // series error is the one shown, though live is looked at first.
    const CategoryOutcome *firstFailure = nullptr;
    for (const CategoryOutcome *outcome : {&liveOutcome, &movieOutcome, &seriesOutcome})
        if (outcome->error && (!firstFailure || outcome->finishedAs < firstFailure->finishedAs))
            firstFailure = outcome;
    if (firstFailure) {
        const QString text = shelltexts::categoriesFailed(*firstFailure->error);
        if (failure)
            *failure = text;
        // Shown at once, but a stage still running may write over it; loadCatalog therefore says
        // it again from `failure` at the end.
        update([&] { m_status = text; });
        co_return false;
    }
    update([&] {
        m_liveCategories = liveOutcome.list;
        m_movieCategories = movieOutcome.list;
        m_seriesCategories = seriesOutcome.list;
    });
    co_return true;
}

namespace {

using CachedCatalog = std::optional<std::pair<CatalogSnapshot, QDateTime>>;

// Runs on the store's thread: tens of MB to read and decode for a large catalogue.
CachedCatalog readCatalogCache(PreferenceStore::Session &session, const QString &key,
                               const QDateTime &now)
{
    // The padding asked for lets the decoder read this text in place; without that spare room it
    // would copy it first.
    const std::optional<QByteArray> text =
        session.readLarge(key, PreferenceStore::TextKind, qsizetype(simdjson::SIMDJSON_PADDING));
    if (!text)
        return CachedCatalog();
    QDateTime savedAt;
    std::optional<CatalogSnapshot> lists = catalogcache::decode(*text, now, &savedAt);
    // A stale, damaged, empty or differently versioned cache all end here and look the same as no
    // cache.
    if (!lists || !savedAt.isValid())
        return CachedCatalog();
    return CachedCatalog(std::pair(std::move(*lists), savedAt));
}

} // namespace

// A cache read begun before the list to load is known. Found carries its key, so that
// restoreCatalogCache can tell whether it belongs to the list it wants.
struct VorniNativeShellState::CatalogPrefetch {
    struct Found {
        QString key;
        CachedCatalog cached;
    };
    // Filled before anyone can await it: restoreCatalogCache dereferences it without asking.
    std::optional<QCoro::Task<Found>> task;
};

// Looks up the active list's id and reads that list's catalogue in a single store job, leaving the
// result for the first restoreCatalogCache to collect.
void VorniNativeShellState::prefetchCatalogCache(const QString &activeIdKey)
{
    const QDateTime now = this->now();
    using Found = CatalogPrefetch::Found;
    std::function<Found(PreferenceStore::Session &)> job =
        [activeIdKey, now](PreferenceStore::Session &session) {
            int kind = 0;
            const std::optional<QByteArray> id = session.read(activeIdKey, &kind);
            // The empty key of this answer matches no list, as real keys start with a fixed
            // prefix; the restore then reads the store itself.
            if (!id || kind != PreferenceStore::TextKind || id->isEmpty())
                return Found();
            XtreamProfile active;
            active.id = QString::fromUtf8(*id);
            const QString key = catalogCacheKey(active);
            return Found{key, readCatalogCache(session, key, now)};
        };
    auto task =
        startOn(stores().preferences, [&](PreferenceStore &s) { return s.run(std::move(job)); });
    // m_catalogPrefetch stays as it was, so the restore simply does its own read.
    if (!task)
        return;
    m_catalogPrefetch = std::make_shared<CatalogPrefetch>();
    m_catalogPrefetch->task.emplace(std::move(*task));
}

// Puts the cached catalogue on screen and answers when it was saved, or nullopt with the state
// unchanged. The date goes on to refreshCategories, which must not make the cache look younger.
QCoro::Task<std::optional<QDateTime>>
VorniNativeShellState::restoreCatalogCache(XtreamProfile profile)
{
    ShellGuard guard(this);
    const quint64 generation = m_catalogGeneration;
    const QString key = catalogCacheKey(profile);
    const QDateTime now = this->now();
    CachedCatalog found;
    // The first restore after the start may find its cache read already.
    if (const std::shared_ptr<CatalogPrefetch> prefetch = std::exchange(m_catalogPrefetch, {})) {
        // The prefetch has been taken out of the member by now, so it serves one restore at most,
        // whether or not it fits. If it failed, `found` stays empty and the ordinary read below
        // follows.
        try {
            CatalogPrefetch::Found early = co_await std::move(*prefetch->task);
            // Judged fresh when the start read it; held to the age rule again now.
            if (early.key == key && early.cached &&
                early.cached->second.msecsTo(now) <= catalogcache::kMaxAgeMs)
                found = std::move(early.cached);
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "catalogue cache unreadable:" << e.what();
        }
        if (!guard.mounted())
            co_return std::nullopt;
    }
    // Also the way for a prefetch that was made for another list or has grown too old while
    // waiting.
    if (!found) {
        std::function<CachedCatalog(PreferenceStore::Session &)> job =
            [key, now](PreferenceStore::Session &session) {
                return readCatalogCache(session, key, now);
            };
        auto task = startOn(stores().preferences,
                            [&](PreferenceStore &s) { return s.run(std::move(job)); });
        if (!task)
            co_return std::nullopt;
        try {
            found = co_await *task;
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "catalogue cache unreadable:" << e.what();
            co_return std::nullopt;
        }
    }
    // An overtaken restore must not write: the members may already hold the newer load's lists.
    if (!found || !guard.mounted() || generation != m_catalogGeneration)
        co_return std::nullopt;
    const CatalogSnapshot *cached = &found->first;
    // The reset comes first, since it empties the very members that are filled next.
    update([&] {
        resetProfileScopedState();
        m_liveCategories = cached->liveCategories;
        m_movieCategories = cached->movieCategories;
        m_seriesCategories = cached->seriesCategories;
        m_liveChannels = cached->liveChannels;
        m_movies = cached->movies;
        m_series = cached->series;
        m_catalogProvider = cached->provider;
        // No account request is made on this path; the account shown is rebuilt from the facts
        // kept in the cache.
        m_accountInfo = cached->provider.account();
        m_status = shelltexts::fromCache(m_liveChannels.size(), m_movies.size(), m_series.size());
    });
    co_return found->second;
}

// Asks again for the categories of a catalogue restored without them, and rewrites the cache only
// if they changed.
QCoro::Task<> VorniNativeShellState::refreshCategories(XtreamProfile profile, quint64 generation,
                                                       QDateTime savedAt)
{
    ShellGuard guard(this);
    // Only the categories are filled in, so the comparison below ignores the streams, which this
    // method does not reload.
    const CatalogSnapshot before{
        m_liveCategories, m_movieCategories, m_seriesCategories, {}, {}, {}};
    const auto client = std::make_shared<XtreamClient>(profile, m_environment.client);
    const bool loaded = co_await loadCategories(client, generation);
    if (!loaded || !guard.mounted() || generation != m_catalogGeneration)
        co_return;
    const CatalogSnapshot after{
        m_liveCategories, m_movieCategories, m_seriesCategories, {}, {}, {}};
    // A provider that still gives no categories ends here, which spares a large write at each
    // start.
    if (after == before)
        co_return;
    // Keeps the old date because the streams are still the old ones: a cache saved at 8:00 whose
    // categories arrive at 14:00 goes on ageing from 8:00.
    co_await storeCatalogCache(profile, savedAt);
}

// Takes a snapshot of the members here and leaves encoding and writing to the store's job, so
// later changes to the state do not reach what is written. Without a claimed date the catalogue
// counts as saved now.
QCoro::Task<> VorniNativeShellState::storeCatalogCache(XtreamProfile profile,
                                                       std::optional<QDateTime> claimedSavedAt)
{
    const CatalogSnapshot lists{m_liveCategories, m_movieCategories, m_seriesCategories,
                                m_liveChannels,   m_movies,          m_series,
                                m_catalogProvider};
    const QDateTime savedAt = claimedSavedAt ? *claimedSavedAt : now();
    const QString key = catalogCacheKey(profile);
    std::function<bool(PreferenceStore::Session &)> job = [lists, savedAt,
                                                           key](PreferenceStore::Session &session) {
        rapidjson::StringBuffer buffer;
        catalogcache::encode(lists, savedAt, buffer);
        // fromRawData does not copy: the bytes belong to `buffer`, which has to live until the
        // write is done.
        session.write(key, PreferenceStore::TextKind,
                      QByteArray::fromRawData(buffer.GetString(), qsizetype(buffer.GetSize())));
        return true;
    };
    ShellGuard guard(this);
    const quint64 generation = m_catalogGeneration;
    auto write =
        startOn(stores().preferences, [&](PreferenceStore &s) { return s.run(std::move(job)); });
    if (!write)
        co_return;
    try {
        // Awaited so that a failed write is reported before loadCatalog gives its last text.
        co_await *write;
    } catch (const std::exception &e) {
        // Said only while the catalogue it would have kept is still the one shown.
        if (guard.mounted() && generation == m_catalogGeneration) {
            const QString text = shelltexts::failureText(e, profile.password);
            update([&] { m_status = shelltexts::cacheNotSaved(text); });
        }
    }
}

// No list is named, so the active one is loaded; the forced load skips the cache. Without a
// complete active list nothing happens.
void VorniNativeShellState::requestReloadCatalog()
{
    startUserAction(loadCatalog(std::nullopt, true), "loadCatalog");
}
