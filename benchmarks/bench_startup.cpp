// Start-up with a cached catalogue: from the process's start to the first frame that shows the
// generated 20k/100k/20k catalogue restored from the cache, and the memory the program keeps
// with that catalogue loaded and idle.
//
// The program starts itself several times as a child, each a fresh process that builds the
// window, the stores and the shell as the application does. The first child saves a list
// pointing at a loopback provider (so the cache and the keychain hold it); the others only
// start. It runs itself inside a private D-Bus session with an unlocked keyring and a
// throwaway HOME, so a user's own lists and keychain are never touched.
//
// Usage (release build): xvfb-run -a build/release/benchmarks/bench_startup
// VORNI_BENCH_SPLITS=1 adds the moments of each start and its largest resident mappings;
// VORNI_BENCH_PROFILE="heaptrack -o /tmp/start" runs each start under a profiler, and
// VORNI_BENCH_HOLD_AT_EXIT=1 ends it idle, so the profiler shows what the idle program holds.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QNetworkProxy>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <unistd.h>

#include "bench_support.h"
#include "bench_window_support.h"
#include "bench_xmltv_common.h"
#include "credential_store.h"
#include "dezav_eziv_native_app.h"
#include "mpv_media_player.h"
#include "preference_store.h"
#include "vorni_native_shell_state.h"
#include "window_manager.h"

namespace {

constexpr int kStarts = 3;

int fail(const QString &message)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(message));
    return 1;
}

// Seconds since this process was started by the kernel (clock-tick resolution, 10 ms).
double secondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which may hold blanks, in its brackets.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return now - startTicks / double(sysconf(_SC_CLK_TCK));
}

// One start of the program, as main() builds it. With a base address it saves a list pointing
// there first; otherwise it waits for the saved list's catalogue to come from the cache.
int runChild(int argc, char *argv[], const QString &baseUrl)
{
    // VORNI_BENCH_SPLITS=1: the moments of the start, to stderr.
    const bool splits = qEnvironmentVariableIsSet("VORNI_BENCH_SPLITS");
    auto mark = [splits](const char *moment) {
        if (splits)
            std::fprintf(stderr, "%s %.3f s\n", moment, secondsSinceProcessStart());
    };
    mark("main");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("DezavEZIV"));
    QGuiApplication::setOrganizationName(QStringLiteral("DezavEZIV"));
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    DezavEzivNativeApp::prepareTheme();
    WindowManager windowManager;
    std::setlocale(LC_NUMERIC, "C");
    ShellEnvironment environment;
    environment.playerFactory = [] { return std::make_unique<MpvMediaPlayer>(); };
    environment.preferences = std::make_shared<PreferenceStore>(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    environment.credentials =
        std::make_shared<CredentialStore>(QStringLiteral("com.dezaveziv.native"));
    windowManager.serve(environment);
    VorniNativeShellState shell(std::move(environment));
    DezavEzivNativeApp application(&shell, &windowManager);
    mark("shell");
    if (!application.run())
        return fail(QStringLiteral("no window"));
    mark("window");
    auto *window = qobject_cast<QQuickWindow *>(application.engine().rootObjects().first());
    window->resize(1280, 800);
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&frames, &mark] {
        if (++frames == 1)
            mark("first frame");
    });
    bool catalogueSeen = false;
    QObject::connect(&shell, &VorniNativeShellState::changed, [&] {
        if (!catalogueSeen && shell.movies().size() > 0) {
            catalogueSeen = true;
            mark("catalogue set");
        }
    });

    if (!baseUrl.isEmpty()) {
        if (!bench::waitUntil([&] { return frames > 0; }, 10000))
            return fail(QStringLiteral("the window draws nothing"));
        QString error;
        if (!bench::loadListThroughSettings(shell, baseUrl, &error))
            return fail(error);
        // The cache write ends the load; give the store's thread time to finish it.
        bench::waitUntil([] { return false; }, 1000);
        shell.dispose();
        return 0;
    }

    if (!bench::waitUntil(
            [&] {
                return shell.movies().size() > 0 && shell.liveChannels().size() > 0 &&
                       shell.series().size() > 0 && !shell.loadingCatalog();
            },
            30000))
        return fail(QStringLiteral("the cached catalogue did not come back"));
    const int before = frames;
    if (!bench::waitUntil([&] { return frames > before; }, 10000))
        return fail(QStringLiteral("no frame after the restore"));
    const double wall = secondsSinceProcessStart();
    // Idle: what the program keeps once the start's transient work is over.
    bench::waitUntil([] { return false; }, 3000);
    std::printf("child startup_cached_catalogue_wall %.3f s\n", wall);
    std::printf("child catalog_idle_rss %.1f MB\n", benchxmltv::rssMb());
    if (splits) {
        // Resident memory by kind of mapping: files (libraries, fonts), the main heap, the rest.
        QFile maps(QStringLiteral("/proc/self/smaps"));
        if (maps.open(QIODevice::ReadOnly)) {
            QMap<QByteArray, double> byKind;
            QByteArray kind;
            for (const QByteArray &line : maps.readAll().split('\n')) {
                if (line.isEmpty())
                    continue;
                if (!line.contains(':') || line.indexOf(' ') < line.indexOf(':')) {
                    const QList<QByteArray> fields = line.simplified().split(' ');
                    kind = fields.size() >= 6 ? fields.at(5) : QByteArrayLiteral("[anon]");
                    if (kind.startsWith('/'))
                        kind = kind.mid(kind.lastIndexOf('/') + 1);
                } else if (line.startsWith("Rss:")) {
                    byKind[kind] += line.mid(4).trimmed().split(' ').first().toDouble() / 1024.0;
                }
            }
            QList<QPair<double, QByteArray>> sorted;
            for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
                sorted.append({it.value(), it.key()});
            std::sort(sorted.rbegin(), sorted.rend());
            for (int i = 0; i < std::min<qsizetype>(15, sorted.size()); ++i)
                std::fprintf(stderr, "  rss %-40s %.1f MB\n", sorted[i].second.constData(),
                             sorted[i].first);
        }
    }

    std::fflush(stdout);
    // Under a heap profiler: end here, so what the idle program holds shows as not freed.
    if (qEnvironmentVariableIsSet("VORNI_BENCH_HOLD_AT_EXIT"))
        std::exit(0);
    shell.dispose();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString self = QString::fromLocal8Bit(argv[0]);
    if (argc >= 2 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString());

    // Once into a private session with its own keyring and HOME.
    if (!qEnvironmentVariableIsSet("VORNI_BENCH_IN_KEYRING")) {
        qputenv("VORNI_BENCH_IN_KEYRING", "1");
        const QByteArray wrapper = VORNI_KEYRING_WRAPPER;
        const QByteArray program = self.toLocal8Bit();
        execl(wrapper.constData(), wrapper.constData(), program.constData(), nullptr);
        return fail(QStringLiteral("cannot run ") + QString::fromLocal8Bit(wrapper));
    }

    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    bench::LoopbackCatalogue catalogue;
    QString error;
    if (!catalogue.serve(bench::generatedData(), bench::LoopbackCatalogue::Images::Fail, &error))
        return fail(error);

    auto runOnce = [&](const QStringList &arguments, QByteArray *output) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // VORNI_BENCH_PROFILE: a command to run each start under (a profiler), e.g. "heaptrack".
        QStringList command = QString::fromLocal8Bit(qgetenv("VORNI_BENCH_PROFILE"))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (command.isEmpty() || arguments.size() > 1)
            child.start(self, arguments);
        else {
            const QString program = command.takeFirst();
            child.start(program, command + QStringList{self} + arguments);
        }
        // The provider answers on its own thread; this thread only waits.
        if (!child.waitForFinished(120000) || child.exitCode() != 0)
            return false;
        *output = child.readAllStandardOutput();
        return true;
    };
    QByteArray output;
    if (!runOnce({QStringLiteral("--child"), catalogue.baseUrl()}, &output))
        return fail(QStringLiteral("the first start could not save the list"));

    QList<double> walls;
    QList<double> rss;
    for (int start = 0; start < kStarts; ++start) {
        if (!runOnce({QStringLiteral("--child")}, &output))
            return fail(QStringLiteral("a start failed"));
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 3 || parts[0] != "child")
                continue;
            if (parts[1] == "startup_cached_catalogue_wall")
                walls.append(parts[2].toDouble());
            else if (parts[1] == "catalog_idle_rss")
                rss.append(parts[2].toDouble());
        }
    }
    if (walls.size() != kStarts || rss.size() != kStarts)
        return fail(QStringLiteral("a start printed no figures"));
    // The middle one of the starts: the machine's noise falls on both sides.
    std::sort(walls.begin(), walls.end());
    std::sort(rss.begin(), rss.end());
    bench::print("startup_cached_catalogue_wall", walls.at(kStarts / 2), "s");
    bench::print("catalog_idle_rss", rss.at(kStarts / 2), "MB");
    return 0;
}
