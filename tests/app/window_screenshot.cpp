// Opens the application window at a given size and saves a picture of it; makes the README's
// screenshots. Not a test. Run under xvfb-run, with the demo provider started first
// (build/dev/tools/demo-provider/demo-provider) when --demo is given:
//   window_screenshot <width> <height> <section index, -1 for none> <out.png> [--demo] [--drawer]
//                     [--focus] [--search <text>] [--channel <index>] [--download <count>]
//                     [--series <index>] [--movie <index>] [--status <text>]
// --demo types DEMO as the list name and saves it, then waits for the catalogue; --drawer opens
// the compact layout's drawer before the picture; --focus shows the player focus mode;
// --search types the text into the side bar's search; --channel selects that live channel (as
// a compact row tap does); --download starts the download of that many movies (into HOME) and
// marks the next four to watch later; --series opens that series' detail; --movie opens that
// movie's detail; --status shows the text in the side bar's status box in place of the shell's
// (to see a long status without making the provider fail). Nothing is stored:
// the shell keeps its lists in memory.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <clocale>

#include "dezav_eziv_native_app.h"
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
    const QString movie = option("--movie");
    const QString statusText = option("--status");

    DezavEzivNativeApp::prepareTheme();
    WindowManager windowManager;
    std::setlocale(LC_NUMERIC, "C");
    ShellEnvironment environment;
    environment.playlistPresetsPath = QStringLiteral(VORNI_PRESET_TABLE);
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
        if (!movie.isEmpty() && !shell.movies().isEmpty()) {
            const int index = qBound(0, movie.toInt(), int(shell.movies().size()) - 1);
            shell.requestOpenMovie(shell.movies().at(index).id);
        }
        const QList<VodMovie> movies = shell.movies();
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
        if (!statusText.isEmpty()) {
            for (QObject *box : window->findChildren<QObject *>(QStringLiteral("sidebarStatus")))
                box->setProperty("text", statusText);
        }
        QTimer::singleShot(1200, [&] {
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
