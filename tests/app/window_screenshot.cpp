// Opens the application window at a given size and saves a picture of it; makes the README's
// screenshots. Not a test. Run under xvfb-run, with the demo provider started first
// (build/dev/tools/demo-provider/demo-provider) when --demo is given:
//   window_screenshot <width> <height> <section index, -1 for none> <out.png> [--demo] [--drawer]
//                     [--focus] [--search <text>] [--channel <index>] [--download <count>]
//                     [--series <index>] [--movie <index>] [--play-movie <index>]
//                     [--live <index>] [--shift <hours>] [--status <text>] [--wait <ms>]
// --demo types DEMO as the list name and saves it, then waits for the catalogue; --drawer opens
// the compact layout's drawer before the picture; --focus shows the player focus mode;
// --search types the text into the side bar's search; --channel selects that live channel (as
// a compact row tap does); --download starts the download of that many movies (into HOME) and
// marks the next four to watch later; --series opens that series' detail, --movie that movie's;
// --play-movie opens that movie's detail and plays it; --live plays that live channel; --shift
// moves the guide page's window by that many hours; --status shows the text in the side bar's
// status box in place of the shell's (to see a long status without making the provider fail);
// --wait waits that long before the picture (1200 ms unless told). The status line is printed as
// the picture is taken. Nothing is stored:
// the shell keeps its lists in memory.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <clocale>
#include <cstdio>

#include "dezav_eziv_native_app.h"
#include "mpv_media_player.h"
#include "vorni_native_shell_state.h"
#include "window_manager.h"

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    const int width = args.at(1).toInt();
    const int height = args.at(2).toInt();
    const int section = args.at(3).toInt();
    const QString out = args.at(4);
    const bool demo = args.contains(QStringLiteral("--demo"));
    const bool drawer = args.contains(QStringLiteral("--drawer"));
    const bool focus = args.contains(QStringLiteral("--focus"));
    auto option = [&args](const char *name) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    const QString search = option("--search");
    const QString channel = option("--channel");
    const int downloads = option("--download").toInt();
    const QString series = option("--series");
    const int shift = option("--shift").toInt();
    const QString movie = option("--movie");
    const QString playedMovie = option("--play-movie");
    const QString live = option("--live");
    const QString statusText = option("--status");
    const int waitMs = option("--wait").isEmpty() ? 1200 : option("--wait").toInt();

    DezavEzivNativeApp::prepareTheme();
    WindowManager windowManager;
    std::setlocale(LC_NUMERIC, "C");
    ShellEnvironment environment;
    environment.playlistPresetsPath = QStringLiteral(VORNI_PRESET_TABLE);
    // The application's own player, so the picture shows what plays.
    environment.playerFactory = [] { return std::make_unique<MpvMediaPlayer>(); };
    windowManager.serve(environment);
    VorniNativeShellState shell(std::move(environment));
    DezavEzivNativeApp application(&shell, &windowManager);
    if (!application.run())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(application.engine().rootObjects().first());
    window->resize(width, height);

    auto grab = [&] {
        if (!search.isEmpty()) {
            shell.searchController()->setText(search);
            shell.changeSearchQuery(search);
        }
        if (!channel.isEmpty() && !shell.liveChannels().isEmpty()) {
            const int index = qBound(0, channel.toInt(), int(shell.liveChannels().size()) - 1);
            shell.requestSelectLiveChannel(shell.liveChannels().at(index).id);
        }
        if (!series.isEmpty() && !shell.series().isEmpty()) {
            const int index = qBound(0, series.toInt(), int(shell.series().size()) - 1);
            shell.requestOpenSeries(shell.series().at(index).id);
        }
        if (!live.isEmpty() && !shell.liveChannels().isEmpty()) {
            const int index = qBound(0, live.toInt(), int(shell.liveChannels().size()) - 1);
            shell.requestPlayLive(shell.liveChannels().at(index).id);
        }
        const QList<VodMovie> movies = shell.movies();
        if (!movie.isEmpty() && !movies.isEmpty())
            shell.requestOpenMovie(movies.at(qBound(0, movie.toInt(), int(movies.size()) - 1)).id);
        if (!playedMovie.isEmpty() && !movies.isEmpty()) {
            const int index = qBound(0, playedMovie.toInt(), int(movies.size()) - 1);
            shell.requestOpenMovie(movies.at(index).id);
            shell.requestPlaySelectedMovie();
        }
        for (int i = 0; i < downloads && i < movies.size(); ++i)
            shell.requestDownloadMovie(movies.at(i).id);
        for (int i = downloads; i < downloads + 4 && downloads > 0 && i < movies.size(); ++i)
            shell.toggleWatchLaterMovieById(movies.at(i).id);
        if (focus)
            QMetaObject::invokeMethod(&shell, "togglePlayerFocusMode");
        if (drawer) {
            if (QObject *item = window->findChild<QObject *>(QStringLiteral("drawer")))
                QMetaObject::invokeMethod(item, "open");
        }
        if (shift != 0) {
            QTimer::singleShot(600, [&] {
                if (QObject *grid = window->findChild<QObject *>(QStringLiteral("epgGrid")))
                    QMetaObject::invokeMethod(grid->property("model").value<QObject *>(),
                                              "shiftWindow", Q_ARG(int, shift));
            });
        }
        if (!statusText.isEmpty()) {
            for (QObject *box : window->findChildren<QObject *>(QStringLiteral("sidebarStatus")))
                box->setProperty("text", statusText);
        }
        QTimer::singleShot(waitMs, [&] {
            std::printf("status: %s\n", qPrintable(shell.status()));
            window->grabWindow().save(out);
            app.quit();
        });
    };

    QTimer::singleShot(300, [&] {
        if (demo) {
            shell.titleController()->setText(QStringLiteral("DEMO"));
            QMetaObject::invokeMethod(&shell, "requestSaveAndLoadProfile");
        }
        if (!demo) {
            if (section >= 0)
                shell.requestChangeSection(section);
            grab();
            return;
        }
        // Wait for the catalogue (at most a minute), then take the picture.
        auto *poll = new QTimer(&app);
        auto *clock = new QElapsedTimer;
        clock->start();
        QObject::connect(poll, &QTimer::timeout, [&, poll, clock] {
            if (shell.status().startsWith(QStringLiteral("Caricati ")) ||
                clock->elapsed() > 60000) {
                poll->stop();
                delete clock;
                // The load returns the window to Home; the section is chosen afterwards.
                if (section >= 0)
                    shell.requestChangeSection(section);
                grab();
            }
        });
        poll->start(100);
    });
    const int code = app.exec();
    shell.dispose();
    return code;
}
