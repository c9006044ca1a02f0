// The Film grid with the generated 20k/100k/20k catalogue served on loopback, in the real
// application window (run under xvfb-run, release build):
//   movie_grid_first_frame_wall    choosing Film to the first frame drawn with the grid
//   movie_grid_keystroke_wall      one more search character to the grid redrawn (the slowest
//                                  of five characters)
//   movie_grid_longest_frame       the longest frame while the grid scrolls from top to bottom
//                                  in 100 page steps
//   movie_grid_poster_rss_growth   resident memory gained after scrolling past 2,000 posters
//                                  (category after category, as a user browses)
// Every poster address answers with the same 600x900 JPEG, decoded anew for each card;
// VORNI_BENCH_NO_POSTERS=1 makes every poster fail, to tell the cards' cost from the images'.
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkProxy>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <functional>

#include "bench_support.h"
#include "dezav_eziv_native_app.h"
#include "fake_provider.h"
#include "vorni_native_shell_state.h"
#include "window_manager.h"

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "bench_movie_grid: %s\n", qPrintable(message));
    return 1;
}

double currentRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

QByteArray posterJpeg()
{
    QImage image(600, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 900);
    gradient.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    gradient.setColorAt(1, QColor(0xe0, 0x7a, 0x5f));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 60, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("FILM"));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Runs an event loop until `done` holds or the time runs out. A running loop, as in the
// program, not bare processEvents() calls: objects released with deleteLater() by what this
// function's caller did (the grid's cards as it scrolls, their images) are deleted only inside
// one, and without it every card ever built would stay alive and be counted.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        met = done();
        if (met || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return met;
}

// The grid the content area shows, if one is there and visible.
QQuickItem *visibleGrid(QQuickItem *root)
{
    if (!root)
        return nullptr;
    if (root->isVisible() && root->inherits("QQuickGridView"))
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = visibleGrid(child))
            return found;
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    std::setlocale(LC_NUMERIC, "C");
    const QString data = bench::generatedData();

    // The provider on a thread of its own, so its sending is not counted on the UI thread.
    QThread serverThread;
    serverThread.start();
    // Every way out, a failure's too, stops the provider's thread first.
    struct ThreadStop {
        QThread &thread;
        ~ThreadStop()
        {
            thread.quit();
            thread.wait();
        }
    } stopServer{serverThread};
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    FakeProvider *provider = nullptr;
    QString baseUrl;
    QMetaObject::invokeMethod(
        &serverContext,
        [&] {
            provider = new FakeProvider;
            provider->listen();
            baseUrl = provider->baseUrl();
        },
        Qt::BlockingQueuedConnection);

    // The generated answers name posters on http://127.0.0.1/; they are served here.
    QHash<QString, QByteArray> answers;
    const QDir answerDir(data + QStringLiteral("/player_api"));
    for (const QString &name : answerDir.entryList({QStringLiteral("get_*.json")}, QDir::Files)) {
        QFile file(answerDir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("unreadable ") + name);
        QByteArray body = file.readAll();
        body.replace("http:\\/\\/127.0.0.1\\/", (baseUrl + u'/').toUtf8().replace("/", "\\/"));
        body.replace("http://127.0.0.1/", (baseUrl + u'/').toUtf8());
        answers.insert(name.chopped(5), body);
    }
    if (!answers.contains(QStringLiteral("get_vod_streams")))
        return fail(QStringLiteral("no movie list in ") + data);
    const QByteArray poster = posterJpeg();
    // With VORNI_BENCH_NO_POSTERS=1 every poster fails: the cards' own cost alone.
    const bool noPosters = qEnvironmentVariableIntValue("VORNI_BENCH_NO_POSTERS") != 0;
    QMetaObject::invokeMethod(
        &serverContext,
        [&] {
            provider->setHandler(
                [answers, poster,
                 noPosters](const RecordedRequest &request) -> std::optional<FakeResponse> {
                    if (request.path.startsWith(QLatin1String("/posters/")) && noPosters)
                        return FakeProvider::json("{}", 404);
                    if (request.path.startsWith(QLatin1String("/posters/"))) {
                        FakeResponse response;
                        response.body = poster;
                        response.headers = {{"Content-Type", "image/jpeg"}};
                        return response;
                    }
                    const QString action = request.queryValue(QStringLiteral("action"));
                    if (request.path == QLatin1String("/player_api.php")) {
                        const QString key =
                            action.isEmpty() ? QStringLiteral("get_account_info") : action;
                        if (answers.contains(key))
                            return FakeProvider::json(answers.value(key));
                        return FakeProvider::json("[]");
                    }
                    return FakeProvider::json("{}", 404);
                });
        },
        Qt::BlockingQueuedConnection);

    DezavEzivNativeApp::prepareTheme();
    WindowManager windowManager;
    ShellEnvironment environment;
    windowManager.serve(environment);
    VorniNativeShellState shell(std::move(environment));
    DezavEzivNativeApp application(&shell, &windowManager);
    if (!application.run())
        return fail(QStringLiteral("no window"));
    auto *window = qobject_cast<QQuickWindow *>(application.engine().rootObjects().first());
    window->resize(1280, 800);
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    auto nextFrame = [&](int timeoutMs = 5000) {
        const int before = frames;
        return waitUntil([&] { return frames > before; }, timeoutMs);
    };

    // A saved list pointing at the loopback provider, loaded as a user's would be.
    if (!waitUntil([&] { return frames > 0; }, 10000))
        return fail(QStringLiteral("the window draws nothing"));
    shell.titleController()->setText(QStringLiteral("Bench"));
    shell.serverController()->setText(baseUrl);
    shell.userController()->setText(QStringLiteral("bench"));
    shell.passController()->setText(QStringLiteral("bench-pw"));
    shell.requestSaveAndLoadProfile();
    if (!waitUntil([&] { return shell.status().startsWith(QStringLiteral("Caricati ")); }, 120000))
        return fail(QStringLiteral("the catalogue did not load: ") + shell.status());
    nextFrame();
    // The catalogue's load peaked higher than what it keeps; the grid's growth is measured
    // from here, with the peak counter started anew.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    const double rssBefore = currentRssMb();

    // Film: to the first frame with the grid and its cards.
    QElapsedTimer clock;
    clock.start();
    shell.requestChangeSection(int(AppSection::movies));
    QQuickItem *grid = nullptr;
    if (!waitUntil(
            [&] {
                grid = visibleGrid(window->contentItem());
                return grid && grid->property("count").toInt() > 0;
            },
            10000))
        return fail(QStringLiteral("no movie grid"));
    nextFrame();
    bench::print("movie_grid_first_frame_wall", clock.nsecsElapsed() / 1e9, "s");

    // Typing: the first letters of a title, one more each time.
    const QString word = shell.movies().at(shell.movies().size() / 2).name.left(5);
    double slowestKey = 0;
    for (int length = 1; length <= word.size(); ++length) {
        const QString text = word.left(length);
        clock.restart();
        shell.searchController()->setText(text);
        shell.changeSearchQuery(text);
        nextFrame();
        slowestKey = qMax(slowestKey, clock.nsecsElapsed() / 1e9);
    }
    bench::print("movie_grid_keystroke_wall", slowestKey, "s");
    shell.searchController()->setText(QString());
    shell.changeSearchQuery(QString());
    nextFrame();

    // Scrolling in page steps, each step to its frame.
    auto scrollThrough = [&](QQuickItem *view, int steps) {
        double longest = 0;
        waitUntil([&] { return view->property("contentHeight").toDouble() > 0; }, 5000);
        const double top = view->property("originY").toDouble();
        for (int step = 1; step <= steps; ++step) {
            const double end = view->property("contentHeight").toDouble() + top - view->height();
            const double y = top + (end - top) * step / steps;
            clock.restart();
            view->setProperty("contentY", qMax(top, y));
            nextFrame();
            longest = qMax(longest, clock.nsecsElapsed() / 1e6);
        }
        return longest;
    };
    grid = visibleGrid(window->contentItem());
    bench::print("movie_grid_longest_frame", scrollThrough(grid, 100), "ms");

    // Category after category until 2,000 posters went by.
    int postersSeen = grid->property("count").toInt();
    for (const XtreamCategory &category : shell.movieCategories()) {
        if (postersSeen >= 2000)
            break;
        shell.changeMovieCategory(category.id);
        nextFrame();
        grid = visibleGrid(window->contentItem());
        if (!grid || grid->property("count").toInt() == 0)
            continue;
        scrollThrough(grid, 40);
        postersSeen += grid->property("count").toInt();
    }
    // Let the last posters arrive and decode.
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 2000; }, 3000);
    bench::print("movie_grid_posters_seen", postersSeen, "posters");
    bench::print("movie_grid_poster_rss_growth", bench::peakRssMb() - rssBefore, "MB");

    shell.dispose();
    QMetaObject::invokeMethod(
        &serverContext, [&] { delete provider; }, Qt::BlockingQueuedConnection);
    return 0;
}
