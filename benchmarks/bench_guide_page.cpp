// Entering the guide page of a 40-channel category, with the demo provider serving the 135 MB
// generated guide, and the real page drawn in a window: the time from entering to the first
// frame that shows every programme, the longest stretch the user-interface thread was kept busy
// while loading, the longest frame while the window moves 4 h forward and back ten times, and
// how much the peak memory grew.
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "artwork_images.h"
#include "bench_xmltv_common.h"
#include "shell_qml_types.h"
#include "shell_test_access.h"
#include "vorni_native_shell_state.h"

Q_IMPORT_QML_PLUGIN(Vorni_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_GuidePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ScreensPlugin)

namespace {

// The shell's fields a benchmark sets up directly (no saved list, no catalogue load).
void arrange(VorniNativeShellState &shell, XtreamProfile profile, QList<LiveChannel> channels)
{
    using A = ShellTestAccess;
    shell.update([&] {
        A::activeProfile(shell) = std::move(profile);
        A::liveCategories(shell) = {{QStringLiteral("bench"), QStringLiteral("Bench")}};
        A::liveChannels(shell) = std::move(channels);
        A::liveCategoryId(shell) = QStringLiteral("bench");
        A::menuMode(shell) = false;
    });
}

int fail(const QString &message)
{
    std::fprintf(stderr, "bench_guide_page: %s\n", qPrintable(message));
    return 1;
}

// Runs the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Every programme cell the page has made, across its rows.
int drawnCells(QQuickItem *item)
{
    int count = item->objectName().startsWith(QLatin1String("programmeCell")) ? 1 : 0;
    for (QQuickItem *child : item->childItems())
        count += drawnCells(child);
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const QString data = bench::generatedData();
    QList<LiveChannel> channels = benchxmltv::requestedChannels(data);
    if (channels.size() < 40)
        return fail(QStringLiteral("fewer than 40 guide channels in the generated data"));
    for (LiveChannel &channel : channels)
        channel.categoryId = QStringLiteral("bench");
    const QDateTime present = benchxmltv::present();

    const QString program = QStringLiteral(VORNI_DEMO_PROVIDER);
    QProcess provider;
    provider.setProgram(program);
    provider.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--now"),
                           QString::number(present.toSecsSinceEpoch()),
                           QStringLiteral("--guide-file"), data + QStringLiteral("/xmltv.xml"),
                           QStringLiteral("--media-dir"), data + QStringLiteral("/demo-media")});
    provider.start();
    // Every way out stops the provider.
    const auto stopProvider = qScopeGuard([&provider] {
        provider.terminate();
        provider.waitForFinished(5000);
    });
    if (!provider.waitForStarted(10000) || !provider.waitForReadyRead(30000))
        return fail(QStringLiteral("the demo provider did not start"));
    const QString baseUrl = QString::fromUtf8(provider.readLine()).trimmed();
    // The provider makes its media once into the data folder; no ffmpeg may run while measuring.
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

    Q_INIT_RESOURCE(theme_fonts);
    QFontDatabase::addApplicationFont(QStringLiteral(
        ":/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));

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
    arrange(shell, profile, channels);

    ShellForeign::setInstance(&shell);

    // The content area of a 1280×800 window beside the side bar, showing the section's screen.
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    installArtwork(*view.engine(), std::make_shared<ArtworkPipeline>());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(QColor(0x08, 0x10, 0x16));
    view.resize(980, 800);
    view.setSource(QUrl(QStringLiteral("data:text/plain,") +
                        QStringLiteral("import QtQuick\nimport Vorni.Shell\nimport Vorni.Screens\n"
                                       "SectionContent { selectedIndex: Shell.menuMode ? -1 : "
                                       "Shell.tvContentIndex }")));
    if (view.status() != QQuickView::Ready)
        return fail(QStringLiteral("the page did not load: ") +
                    (view.errors().isEmpty() ? QString() : view.errors().first().toString()));
    view.show();

    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    waitFor([&] { return frames > 2; }, 10000);

    // The user-interface thread's longest gap: a 1 ms timer on it records the longest pause
    // between its ticks.
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double longestGapMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestGapMs =
            std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });

    benchxmltv::resetPeakRss();
    const double rssBefore = benchxmltv::rssMb();
    last = Clock::now();
    ticker.start();
    // Drawn: the load has ended (seen at the state update that ends it) and a frame after it
    // has been shown.
    bool loadStarted = false;
    bool loadEnded = false;
    int framesAtEnd = 0;
    QObject::connect(&shell, &VorniNativeShellState::changed, &view, [&] {
        loadStarted = loadStarted || shell.loadingGuide();
        if (loadStarted && !loadEnded && !shell.loadingGuide()) {
            loadEnded = true;
            framesAtEnd = frames;
        }
    });
    bench::Stopwatch entered;
    shell.requestChangeSection(int(AppSection::epg));
    // The page is made at once; its window is put around the guide's present.
    QQuickItem *grid = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("epgGrid"));
    QObject *model = grid ? grid->property("model").value<QObject *>() : nullptr;
    if (!model)
        return fail(QStringLiteral("no grid on the page"));
    model->setProperty("now", present);
    QMetaObject::invokeMethod(model, "showNow");

    if (!waitFor([&] { return loadEnded && frames > framesAtEnd; }, 180000))
        return fail(QStringLiteral("the guide did not load in 3 minutes: ") + shell.status());
    if (!shell.status().startsWith(QLatin1String("Guida TV caricata")))
        return fail(QStringLiteral("the guide did not load: ") + shell.status());
    const double drawnWall = entered.seconds();
    ticker.stop();
    const int cells = drawnCells(view.rootObject());

    // Each shift: from the call to the frame that shows it.
    double longestShiftMs = 0;
    for (int round = 0; round < 10; ++round) {
        for (int hours : {4, -4}) {
            const int before = frames;
            QElapsedTimer frame;
            frame.start();
            QMetaObject::invokeMethod(model, "shiftWindow", Q_ARG(int, hours));
            if (!waitFor([&] { return frames > before; }, 10000))
                return fail(QStringLiteral("no frame after a shift"));
            longestShiftMs = std::max(longestShiftMs, frame.nsecsElapsed() / 1e6);
        }
    }

    bench::print("guide_page_channels",
                 double(shell.epgPageChannelsValue().value<QList<LiveChannel>>().size()), "count");
    // "Guida TV caricata (N programmi)".
    bench::print("guide_page_programmes",
                 double(shell.status().section(u'(', 1).section(u' ', 0, 0).toInt()), "count");
    bench::print("guide_page_cells_drawn", double(cells), "count");
    bench::print("guide_page_drawn_wall", drawnWall, "s");
    bench::print("guide_page_ui_gap_max", longestGapMs, "ms");
    bench::print("guide_page_shift_frame_max", longestShiftMs, "ms");
    bench::print("guide_page_rss_growth", bench::peakRssMb() - rssBefore, "MB");

    view.setSource(QUrl());
    shell.dispose();
    return 0;
}
