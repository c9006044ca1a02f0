// One movie download through the shell, against curl fetching the same address in the same run:
// the transfer time over curl's, the longest gap of the user-interface thread while it runs (a
// 1 ms timer on it), and the growth of the process's resident memory. The loopback provider
// serves a sparse file from a thread of its own, so its sending is not counted on ours.
// Argument: the body's size in MiB (default 1024).
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>

#include "bench_support.h"
#include "fake_provider.h"
#include "shell_test_access.h"
#include "vorni_native_shell_state.h"

namespace {

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Starts the peak (VmHWM) again from the present resident size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double curlSeconds(const QString &address, const QString &target)
{
    bench::Stopwatch clock;
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-o"), target, address});
    curl.waitForFinished(-1);
    const double seconds = clock.seconds();
    if (curl.exitCode() != 0)
        qFatal("curl failed: %s", curl.readAllStandardError().constData());
    QFile::remove(target);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const qint64 mebibytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;

    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source.mkv"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(mebibytes << 20))
            qFatal("cannot make the source file");
    }

    QThread serverThread;
    serverThread.start();
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    FakeProvider *provider = nullptr;
    QMetaObject::invokeMethod(
        &serverContext,
        [&] {
            provider = new FakeProvider;
            provider->setHandler([source](const RecordedRequest &request) {
                return request.path.startsWith(QLatin1String("/movie/"))
                           ? std::optional(FakeProvider::file(source, "video/x-matroska"))
                           : std::nullopt;
            });
            provider->listen();
        },
        Qt::BlockingQueuedConnection);

    ShellEnvironment environment;
    environment.downloadFolder = folder.filePath(QStringLiteral("Downloads"));
    VorniNativeShellState shell(environment);
    XtreamProfile profile;
    profile.serverUrl = provider->baseUrl();
    profile.username = QStringLiteral("bench");
    profile.password = QStringLiteral("bench");
    shell.update([&] { ShellTestAccess::activeProfile(shell) = profile; });
    // The views' lists, as the window keeps them.
    shell.downloadsModel();
    shell.filteredMoviesModel();
    shell.watchLaterMoviesModel();
    VodMovie movie;
    movie.id = 1;
    movie.name = QStringLiteral("Film");
    movie.containerExtension = QStringLiteral("mkv");
    const QString address = provider->baseUrl() + QStringLiteral("/movie/bench/bench/1.mkv");

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double longestGapMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestGapMs =
            qMax(longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });

    auto ours = [&] {
        const double before = residentMb();
        resetPeak();
        QEventLoop loop;
        auto run = [&]() -> QCoro::Task<> {
            co_await shell.downloadMovie(movie);
            loop.quit();
        };
        bench::Stopwatch clock;
        last = Clock::now();
        ticker.start();
        QCoro::Task<> running = run();
        loop.exec();
        ticker.stop();
        const double seconds = clock.seconds();
        if (shell.downloads().value(1).status != DownloadStatus::completed)
            qFatal("the download failed");
        QFile::remove(shell.downloads().value(1).filePath);
        return std::pair{seconds, bench::peakRssMb() - before};
    };

    // Alternated, best of two each, so page-cache writeback weighs on both alike.
    const QString curlTarget = folder.filePath(QStringLiteral("curl.mkv"));
    double curlBest = curlSeconds(address, curlTarget);
    auto [oursBest, growth] = ours();
    curlBest = qMin(curlBest, curlSeconds(address, curlTarget));
    const auto [second, secondGrowth] = ours();
    oursBest = qMin(oursBest, second);
    growth = qMax(growth, secondGrowth);

    bench::print("download_size", double(mebibytes), "MiB");
    bench::print("download_time_ours", oursBest, "s");
    bench::print("download_time_curl", curlBest, "s");
    bench::print("download_time_over_curl", oursBest / curlBest, "x");
    bench::print("download_ui_gap_max", longestGapMs, "ms");
    bench::print("download_rss_growth", growth, "MB");

    QMetaObject::invokeMethod(
        &serverContext, [&] { delete provider; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
