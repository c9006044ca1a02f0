// The catalogue cache of one list with the generated catalogue (20k live, 100k movies, 20k
// series): writing it to the preference store, then restoring it in a fresh process through the
// shell's start (store opened, lists read, cache decoded, every list set, the models given
// their lists).
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <QCoro/QCoroTask>

#include "bench_support.h"
#include "body_decoding.h"
#include "catalog_cache.h"
#include "credential_store.h"
#include "preference_store.h"
#include "record_list_models.h"
#include "vorni_native_shell_state.h"

namespace {

// CPU time of the whole process (all threads) in seconds: on a shared machine the wall time also
// counts the waits for a core.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

XtreamProfile benchProfile()
{
    XtreamProfile profile;
    profile.id = QStringLiteral("bench-list");
    profile.title = QStringLiteral("Bench");
    profile.serverUrl = QStringLiteral("127.0.0.1:9");
    profile.username = QStringLiteral("bench");
    profile.password = QStringLiteral("bench");
    return profile;
}

template <typename Record>
QList<Record> readAnswer(const QString &data, const QString &action, std::string_view key)
{
    QFile file(data + QStringLiteral("/player_api/") + action + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    DecodedBody body = decodeBody(file.readAll(), charsetForContentType("application/json"));
    JsonDocument answer = parseJsonAnswer(action, std::move(body.utf8));
    return XtreamClient::readList<Record>(answer.root(), key);
}

int writeCache(const QString &folder)
{
    const QString data = bench::generatedData();
    CatalogSnapshot lists;
    lists.liveCategories =
        readAnswer<XtreamCategory>(data, QStringLiteral("get_live_categories"), "categories");
    lists.movieCategories =
        readAnswer<XtreamCategory>(data, QStringLiteral("get_vod_categories"), "categories");
    lists.seriesCategories =
        readAnswer<XtreamCategory>(data, QStringLiteral("get_series_categories"), "categories");
    lists.liveChannels =
        readAnswer<LiveChannel>(data, QStringLiteral("get_live_streams"), "streams");
    lists.movies = readAnswer<VodMovie>(data, QStringLiteral("get_vod_streams"), "movies");
    lists.series = readAnswer<SeriesShow>(data, QStringLiteral("get_series"), "series");
    bench::print("cache_live_channels", double(lists.liveChannels.size()), "count");
    bench::print("cache_movies", double(lists.movies.size()), "count");
    bench::print("cache_series", double(lists.series.size()), "count");

    PreferenceStore store(folder);
    QCoro::waitFor(store.opened());
    QCoro::waitFor(
        store.setString(QStringLiteral("vorni.native.active_profile_id"), benchProfile().id));

    // The same job the shell's storeCatalogCache runs: encode and write on the store's thread.
    const QString key = QStringLiteral("vorni.native.catalog.") + benchProfile().id;
    const QDateTime savedAt = QDateTime::currentDateTime();
    auto size = std::make_shared<qsizetype>(0);
    std::function<bool(PreferenceStore::Session &)> job =
        [lists, savedAt, key, size](PreferenceStore::Session &session) {
            rapidjson::StringBuffer buffer;
            catalogcache::encode(lists, savedAt, buffer);
            *size = qsizetype(buffer.GetSize());
            session.write(key, PreferenceStore::TextKind,
                          QByteArray::fromRawData(buffer.GetString(), qsizetype(buffer.GetSize())));
            return true;
        };
    bench::Stopwatch clock;
    const double cpuBefore = cpuSeconds();
    QCoro::waitFor(store.run(std::move(job)));
    bench::print("cache_write_wall", clock.seconds(), "s");
    bench::print("cache_write_cpu", cpuSeconds() - cpuBefore, "s");
    bench::print("cache_text_size", double(*size) / (1024.0 * 1024.0), "MB");
    return 0;
}

int restoreCache(const QString &folder)
{
    const double baseline = bench::peakRssMb();
    bench::Stopwatch clock;

    ShellEnvironment environment;
    environment.preferences = std::make_shared<PreferenceStore>(folder);
    environment.credentials = CredentialStore::memoryOnly();
    const QString profiles =
        QStringLiteral("[") + QString::fromUtf8(benchProfile().toJson()) + u']';
    QCoro::waitFor(
        environment.credentials->write(QStringLiteral("vorni.native.profiles"), profiles));

    VorniNativeShellState shell(std::move(environment));
    // As in the window: the views hold the list models from the first frame.
    for (QObject *model :
         {shell.filteredLiveModel(), shell.filteredMoviesModel(), shell.filteredSeriesModel(),
          shell.epgChannelsModel(), shell.favoriteMoviesModel(), shell.liveCategoriesModel()})
        Q_UNUSED(model);
    QSignalSpy restored(&shell, &VorniNativeShellState::restoreFinished);
    if (!restored.wait(60000))
        qFatal("the shell did not finish restoring");
    const double wall = clock.seconds();
    if (!shell.status().startsWith(QStringLiteral("Catalogo caricato dalla cache")))
        qFatal("the cache was not used: %s", qPrintable(shell.status()));
    bench::print("cache_restore_wall", wall, "s");
    bench::print("cache_restore_cpu", cpuSeconds(), "s"); // from the process's start
    bench::print("cache_restore_movies", double(shell.movies().size()), "count");
    bench::print("cache_restore_peak_rss", bench::peakRssMb(), "MB");
    bench::print("cache_restore_peak_rss_over_start", bench::peakRssMb() - baseline, "MB");
    shell.dispose();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("restore"))
        return restoreCache(arguments.at(2));
    // Only the write, into a folder that stays (for profiling the restore).
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("write"))
        return writeCache(arguments.at(2));

    QTemporaryDir folder;
    if (const int failed = writeCache(folder.path()))
        return failed;
    // The restore is measured in a process of its own, as at the program's start.
    QProcess restore;
    restore.setProcessChannelMode(QProcess::ForwardedChannels);
    restore.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("restore"), folder.path()});
    if (!restore.waitForFinished(120000) || restore.exitCode() != 0)
        return 1;
    return 0;
}
