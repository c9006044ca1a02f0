// Selecting a live channel, as the live screen does, with the demo provider serving the 135 MB
// generated guide: the time from the selection to the channel's programmes being shown, the
// peak memory of this process, and the longest stretch the user-interface thread was kept
// busy (a 1 ms timer on it records the longest gap between its ticks).
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include "bench_xmltv_common.h"
#include "vorni_native_shell_state.h"

// The shell's fields a benchmark sets up directly (no saved list, no catalogue load).
struct GuideTestAccess {
    static void setActiveProfile(VorniNativeShellState &shell, XtreamProfile profile)
    {
        shell.m_activeProfile = std::move(profile);
    }
};

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "bench_live_guide: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const QString data = bench::generatedData();
    const QList<LiveChannel> channels = benchxmltv::requestedChannels(data);
    if (channels.isEmpty())
        return fail(QStringLiteral("no channels in the generated data"));
    const QDateTime present = benchxmltv::present();

    // The demo provider, with its media made once into the data folder so no ffmpeg runs
    // while measuring.
    const QString program = QStringLiteral(VORNI_DEMO_PROVIDER);
    QProcess provider;
    provider.setProgram(program);
    provider.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--now"),
                           QString::number(present.toSecsSinceEpoch()),
                           QStringLiteral("--guide-file"), data + QStringLiteral("/xmltv.xml"),
                           QStringLiteral("--media-dir"), data + QStringLiteral("/demo-media")});
    provider.start();
    if (!provider.waitForStarted(10000) || !provider.waitForReadyRead(30000))
        return fail(QStringLiteral("the demo provider did not start"));
    const QString baseUrl = QString::fromUtf8(provider.readLine()).trimmed();
    QByteArray errors;
    provider.setReadChannel(QProcess::StandardError);
    while (!errors.contains("media pronti") && !errors.contains("media non disponibili")) {
        if (!provider.waitForReadyRead(180000) && provider.state() != QProcess::Running)
            return fail(QStringLiteral("the demo provider stopped"));
        errors += provider.readAll();
    }

    QFile accountFile(QFileInfo(program).dir().filePath(QStringLiteral("demo-account.json")));
    if (!accountFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no demo account file"));
    const QJsonObject account = QJsonDocument::fromJson(accountFile.readAll()).object();

    ShellEnvironment environment;
    environment.clock = [present] { return present; };
    environment.client.clock = [present] { return present; };
    environment.client.epgLog = [](const QString &) {};
    VorniNativeShellState shell(std::move(environment));
    XtreamProfile profile;
    profile.id = QStringLiteral("bench");
    profile.title = QStringLiteral("Bench");
    profile.serverUrl = baseUrl;
    profile.username = account.value(QStringLiteral("username")).toString();
    profile.password = account.value(QStringLiteral("password")).toString();
    GuideTestAccess::setActiveProfile(shell, profile);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double longestGapMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    double longestGapAt = 0;
    // On a loaded machine a gap can be the thread waiting for a core; the CPU time the
    // thread spent between two ticks tells the work that really held it.
    double lastCpu = benchxmltv::threadCpuSeconds();
    double longestBusyMs = 0;
    bench::Stopwatch stopwatch;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        if (gap > longestGapMs) {
            longestGapMs = gap;
            longestGapAt = stopwatch.seconds();
        }
        const double cpu = benchxmltv::threadCpuSeconds();
        longestBusyMs = qMax(longestBusyMs, (cpu - lastCpu) * 1000.0);
        lastCpu = cpu;
        last = now;
    });

    QEventLoop loop;
    double shownAfter = -1;
    bool loading = false;
    QObject::connect(&shell, &VorniNativeShellState::changed, &loop, [&] {
        loading = loading || shell.loadingGuide();
        if (loading && !shell.loadingGuide() && shownAfter < 0) {
            shownAfter = stopwatch.seconds();
            loop.quit();
        }
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);

    benchxmltv::resetPeakRss();
    const double rssBefore = benchxmltv::rssMb();
    const LiveChannel channel = channels.first();
    last = Clock::now();
    lastCpu = benchxmltv::threadCpuSeconds();
    ticker.start();
    stopwatch = bench::Stopwatch();
    shell.selectLiveChannel(channel);
    loop.exec();
    ticker.stop();
    if (shownAfter < 0)
        return fail(QStringLiteral("the programmes never arrived"));

    bench::print("live_guide_select_to_programmes", shownAfter, "s");
    bench::print("live_guide_programmes", double(shell.channelProgrammes().size()), "count");
    bench::print("live_guide_ui_longest_gap", longestGapMs, "ms");
    bench::print("live_guide_ui_longest_gap_at", longestGapAt, "s");
    bench::print("live_guide_ui_longest_busy", longestBusyMs, "ms");
    bench::print("live_guide_rss_before", rssBefore, "MB");
    bench::print("live_guide_peak_rss", bench::peakRssMb(), "MB");

    shell.dispose();
    provider.terminate();
    provider.waitForFinished(5000);
    return 0;
}
