// Selecting a live channel, as the live screen does, with the demo provider serving the 135 MB
// generated guide: the time from the selection to the channel's programmes being shown, the
// peak memory of this process, and the longest stretch the user-interface thread was kept
// busy (a 1 ms timer on it records the longest gap between its ticks). Then the same with the
// guide kept from that load (another channel), ten quick selections with nothing kept (the
// memory they take), and a first load over a 10 MB/s link (the time beyond the transfer).
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include "bench_xmltv_common.h"
#include "shell_test_access.h"
#include "vorni_native_shell_state.h"
#include "xmltv_reader.h"

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "bench_live_guide: %s\n", qPrintable(message));
    return 1;
}

// Counts the guide requests the shell's clients make.
class CountingNetwork : public QNetworkAccessManager {
public:
    explicit CountingNetwork(int *guideRequests) : m_guideRequests(guideRequests) {}

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *data) override
    {
        if (request.url().path() == QLatin1String("/xmltv.php"))
            ++*m_guideRequests;
        return QNetworkAccessManager::createRequest(operation, request, data);
    }

private:
    int *m_guideRequests;
};

struct DemoProvider {
    QProcess process;
    QString baseUrl;
};

// Starts the demo provider on the generated guide; `rate` paces the guide (0: full speed).
bool startProvider(DemoProvider &provider, const QString &data, const QDateTime &present,
                   qint64 rate)
{
    const QString program = QStringLiteral(VORNI_DEMO_PROVIDER);
    QStringList arguments{
        QStringLiteral("--port"),       QStringLiteral("0"),
        QStringLiteral("--now"),        QString::number(present.toSecsSinceEpoch()),
        QStringLiteral("--guide-file"), data + QStringLiteral("/xmltv.xml"),
        QStringLiteral("--media-dir"),  data + QStringLiteral("/demo-media")};
    if (rate > 0)
        arguments << QStringLiteral("--xmltv-rate") << QString::number(rate);
    provider.process.setProgram(program);
    provider.process.setArguments(arguments);
    provider.process.start();
    if (!provider.process.waitForStarted(10000) || !provider.process.waitForReadyRead(30000))
        return false;
    provider.baseUrl = QString::fromUtf8(provider.process.readLine()).trimmed();
    QByteArray errors;
    provider.process.setReadChannel(QProcess::StandardError);
    while (!errors.contains("media pronti") && !errors.contains("media non disponibili")) {
        if (!provider.process.waitForReadyRead(180000) &&
            provider.process.state() != QProcess::Running)
            return false;
        errors += provider.process.readAll();
    }
    return true;
}

void stopProvider(DemoProvider &provider)
{
    provider.process.terminate();
    provider.process.waitForFinished(5000);
}

// Waits until the shell's guide loads have all ended (at most ten minutes); seconds since `from`.
double waitForGuide(VorniNativeShellState &shell, const bench::Stopwatch &from)
{
    QEventLoop loop;
    double doneAfter = -1;
    const auto check = [&] {
        if (!shell.loadingGuide() && doneAfter < 0) {
            doneAfter = from.seconds();
            loop.quit();
        }
    };
    QObject::connect(&shell, &VorniNativeShellState::changed, &loop, check);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    check();
    if (doneAfter < 0)
        loop.exec();
    return doneAfter;
}

std::unique_ptr<VorniNativeShellState> makeShell(const QDateTime &present, const QString &folder,
                                                 int *guideRequests, const XtreamProfile &profile)
{
    ShellEnvironment environment;
    environment.clock = [present] { return present; };
    environment.client.clock = [present] { return present; };
    environment.client.epgLog = [](const QString &line) {
        if (qEnvironmentVariableIsSet("BENCH_EPG_LOG"))
            std::fprintf(stderr, "%s\n", qPrintable(line));
    };
    environment.client.networkFactory = [guideRequests] {
        return std::make_unique<CountingNetwork>(guideRequests);
    };
#if __has_include("xmltv_guide_file.h")
    environment.client.guideFolder = folder;
#else
    Q_UNUSED(folder);
#endif
    auto shell = std::make_unique<VorniNativeShellState>(std::move(environment));
    // No saved list, no catalogue load: the list is set directly.
    ShellTestAccess::activeProfile(*shell) = profile;
    return shell;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const QString data = bench::generatedData();
    const QDateTime present = benchxmltv::present();
    // The requested channels the guide has programmes for now, so every selection shows some.
    QList<LiveChannel> channels;
    {
        const QList<LiveChannel> requested = benchxmltv::requestedChannels(data);
        const QList<QByteArray> body{benchxmltv::readFile(data + QStringLiteral("/xmltv.xml"))};
        const XmlTvLoadResult guide = XmlTvReader::load(body, QByteArray(), requested, 32, present);
        for (const LiveChannel &channel : requested)
            if (!guide.selection.programmes.value(channel.id).isEmpty())
                channels.append(channel);
    }
    if (channels.size() < 12)
        return fail(QStringLiteral("too few channels with programmes in the generated data"));

    // The demo provider, with its media made once into the data folder so no ffmpeg runs
    // while measuring.
    DemoProvider provider;
    if (!startProvider(provider, data, present, 0))
        return fail(QStringLiteral("the demo provider did not start"));

    const QString program = QStringLiteral(VORNI_DEMO_PROVIDER);
    QFile accountFile(QFileInfo(program).dir().filePath(QStringLiteral("demo-account.json")));
    if (!accountFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no demo account file"));
    const QJsonObject account = QJsonDocument::fromJson(accountFile.readAll()).object();
    XtreamProfile profile;
    profile.id = QStringLiteral("bench");
    profile.title = QStringLiteral("Bench");
    profile.serverUrl = provider.baseUrl;
    profile.username = account.value(QStringLiteral("username")).toString();
    profile.password = account.value(QStringLiteral("password")).toString();

    QTemporaryDir keptFolder;
    int guideRequests = 0;
    auto shellHolder = makeShell(present, keptFolder.path(), &guideRequests, profile);
    VorniNativeShellState &shell = *shellHolder;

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

    // ---- The first selection: the guide is downloaded ----
    benchxmltv::resetPeakRss();
    const double rssBefore = benchxmltv::rssMb();
    last = Clock::now();
    lastCpu = benchxmltv::threadCpuSeconds();
    ticker.start();
    stopwatch = bench::Stopwatch();
    shell.selectLiveChannel(channels.at(0));
    const double shownAfter = waitForGuide(shell, stopwatch);
    ticker.stop();
    if (shownAfter < 0 || shell.channelProgrammes().isEmpty())
        return fail(QStringLiteral("the programmes never arrived (%1 s, status %2)")
                        .arg(shownAfter)
                        .arg(shell.status()));

    bench::print("live_guide_select_to_programmes", shownAfter, "s");
    bench::print("live_guide_programmes", double(shell.channelProgrammes().size()), "count");
    bench::print("live_guide_ui_longest_gap", longestGapMs, "ms");
    bench::print("live_guide_ui_longest_gap_at", longestGapAt, "s");
    bench::print("live_guide_ui_longest_busy", longestBusyMs, "ms");
    bench::print("live_guide_rss_before", rssBefore, "MB");
    bench::print("live_guide_peak_rss", bench::peakRssMb(), "MB");

    qint64 keptBytes = 0;
    for (const QFileInfo &kept : QDir(keptFolder.path()).entryInfoList(QDir::Files))
        keptBytes += kept.size();
    bench::print("live_guide_kept_file", double(keptBytes) / 1e6, "MB");

    // ---- Another channel, the guide kept from the first load ----
    const int requestsBefore = guideRequests;
    stopwatch = bench::Stopwatch();
    shell.selectLiveChannel(channels.at(1));
    const double warm = waitForGuide(shell, stopwatch);
    if (warm < 0 || shell.channelProgrammes().isEmpty())
        return fail(QStringLiteral("the second channel's programmes never arrived"));
    bench::print("live_guide_warm_selection_wall", warm, "s");
    bench::print("live_guide_warm_selection_requests", double(guideRequests - requestsBefore),
                 "count");
    shell.dispose();
    shellHolder.reset();

    // ---- Ten selections in three seconds, nothing kept ----
    {
        QTemporaryDir emptyFolder;
        int requests = 0;
        auto zapping = makeShell(present, emptyFolder.path(), &requests, profile);
        benchxmltv::resetPeakRss();
        const double before = benchxmltv::rssMb();
        bench::Stopwatch clock;
        for (int i = 0; i < 10; ++i) {
            QTimer::singleShot(300 * i, zapping.get(), [&zapping, &channels, i] {
                zapping->selectLiveChannel(channels.at(2 + i));
            });
        }
        QEventLoop settle;
        QTimer::singleShot(300 * 9 + 50, &settle, &QEventLoop::quit);
        settle.exec();
        const double done = waitForGuide(*zapping, clock);
        bench::print("live_guide_ten_selections_rss_growth", bench::peakRssMb() - before, "MB");
        bench::print("live_guide_ten_selections_wall", done, "s");
        bench::print("live_guide_ten_selections_requests", double(requests), "count");
        bench::print("live_guide_ten_selections_last_programmes",
                     double(zapping->channelProgrammes().size()), "count");
        zapping->dispose();
    }
    stopProvider(provider);

    // ---- The first load over a 10 MB/s link ----
    {
        constexpr qint64 kRate = 10'000'000;
        DemoProvider slow;
        if (!startProvider(slow, data, present, kRate))
            return fail(QStringLiteral("the paced demo provider did not start"));
        XtreamProfile slowProfile = profile;
        slowProfile.serverUrl = slow.baseUrl;
        QTemporaryDir emptyFolder;
        int requests = 0;
        auto first = makeShell(present, emptyFolder.path(), &requests, slowProfile);
        bench::Stopwatch clock;
        first->selectLiveChannel(channels.at(0));
        const double wall = waitForGuide(*first, clock);
        if (wall < 0 || first->channelProgrammes().isEmpty())
            return fail(QStringLiteral("the paced guide never arrived"));
        const double transfer =
            double(QFileInfo(data + QStringLiteral("/xmltv.xml")).size()) / double(kRate);
        bench::print("live_guide_throttled_wall", wall, "s");
        bench::print("live_guide_throttled_transfer", transfer, "s");
        bench::print("live_guide_throttled_overhead", wall - transfer, "s");
        first->dispose();
        stopProvider(slow);
    }
    return 0;
}
