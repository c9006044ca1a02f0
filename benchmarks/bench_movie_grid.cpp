// The Film grid with the generated 20k/100k/20k catalogue served on loopback, in the real
// application window (run under xvfb-run, release build):
//   movie_grid_first_frame_wall    choosing Film to the swap of the first frame synchronised
//                                  once the grid has its cards
//   movie_grid_keystroke_wall      one more search character to the grid redrawn: to the swap
//                                  of the first frame synchronised after it (the slowest of
//                                  five characters)
//   movie_grid_keystroke_*         that character's time split into its parts: the search
//                                  field, the views' bindings on the shell, the three filtered
//                                  lists, what the other
//                                  lists' models do before the movie list changes, the movie list's
//                                  change with what the grid does at once, the wait and polish to
//                                  the next frame's synchronisation, and the frame's drawing
//   movie_grid_longest_frame       the longest frame while the grid scrolls from top to bottom
//                                  in 100 page steps: from a step to the swap of the first frame
//                                  synchronised after it
//   movie_grid_poster_rss_growth   resident memory gained after scrolling past 2,000 posters
//                                  (category after category, as a user browses)
// Every poster address answers with the same 600x900 JPEG, decoded anew for each card;
// VORNI_BENCH_NO_POSTERS=1 makes every poster fail, to tell the cards' cost from the images'.
// VORNI_BENCH_KEY_SPLITS=1 prints each character's parts; VORNI_BENCH_KEY_PAUSE_MS=N pauses N ms
// after each one and prints the frames drawn meanwhile (the figures then no longer apply).
#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkProxy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>

#include "bench_support.h"
#include "bench_window_support.h"
#include "dezav_eziv_native_app.h"
#include "record_list_models.h"
#include "shell_test_access.h"
#include "vorni_native_shell_state.h"
#include "window_manager.h"

namespace {

using bench::waitUntil;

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

    // With VORNI_BENCH_NO_POSTERS=1 every poster fails: the cards' own cost alone.
    const bool noPosters = qEnvironmentVariableIntValue("VORNI_BENCH_NO_POSTERS") != 0;
    bench::LoopbackCatalogue catalogue;
    QString error;
    using Images = bench::LoopbackCatalogue::Images;
    if (!catalogue.serve(data, noPosters ? Images::Fail : Images::Served, &error))
        return fail(error);
    const QString baseUrl = catalogue.baseUrl();

    DezavEzivNativeApp::prepareTheme();
    WindowManager windowManager;
    ShellEnvironment environment;
    windowManager.serve(environment);
    VorniNativeShellState shell(std::move(environment));
    DezavEzivNativeApp application(&shell, &windowManager);

    // The parts of one search character, as times since its start. Connected before the window
    // loads, so the filtered lists are computed here first and the models' refresh finds them
    // made: the same work, told apart.
    struct KeySplit {
        qint64 text = 0, listsStart = 0, filtered = 0, modelStart = -1, returned = 0,
               synchronising = -1, swapped = 0;
    };
    KeySplit split;
    bool timingKey = false;
    // Set on the render thread when the render loop has one.
    std::atomic<bool> timingKeyFrame = false;
    std::atomic<qint64> synchronisingAt = -1;
    QElapsedTimer clock;
    QObject::connect(&shell, &VorniNativeShellState::changed, [&] {
        if (!timingKey)
            return;
        split.listsStart = clock.nsecsElapsed();
        ShellTestAccess::filteredLive(shell);
        ShellTestAccess::filteredSeries(shell);
        ShellTestAccess::filteredMovies(shell);
        split.filtered = clock.nsecsElapsed();
    });
    if (!application.run())
        return fail(QStringLiteral("no window"));
    auto *window = qobject_cast<QQuickWindow *>(application.engine().rootObjects().first());
    window->resize(1280, 800);
    auto *movieModel = qobject_cast<QAbstractItemModel *>(shell.filteredMoviesModel());
    auto modelChanges = [&] {
        if (timingKey && split.modelStart < 0)
            split.modelStart = clock.nsecsElapsed();
    };
    QObject::connect(movieModel, &QAbstractItemModel::modelAboutToBeReset, modelChanges);
    QObject::connect(movieModel, &QAbstractItemModel::rowsAboutToBeRemoved, modelChanges);
    QObject::connect(movieModel, &QAbstractItemModel::rowsAboutToBeInserted, modelChanges);
    QObject::connect(movieModel, &QAbstractItemModel::dataChanged, modelChanges);
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [&] {
            qint64 unset = -1;
            if (timingKeyFrame.load())
                synchronisingAt.compare_exchange_strong(unset, clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    // When the first frame synchronised after a timed change was swapped, set on the render
    // thread. A frame already being drawn when the change came ends after it, and counting that
    // one would stop the clock before the change is seen.
    std::atomic<qint64> changeSwappedAt = -1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            qint64 unset = -1;
            if (timingKeyFrame.load() && synchronisingAt.load() >= 0)
                changeSwappedAt.compare_exchange_strong(unset, clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    auto changeDrawn = [&] { return waitUntil([&] { return changeSwappedAt.load() >= 0; }, 5000); };
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    auto nextFrame = [&](int timeoutMs = 5000) {
        const int before = frames;
        return waitUntil([&] { return frames > before; }, timeoutMs);
    };

    // A saved list pointing at the loopback provider, loaded as a user's would be.
    if (!waitUntil([&] { return frames > 0; }, 10000))
        return fail(QStringLiteral("the window draws nothing"));
    if (!bench::loadListThroughSettings(shell, baseUrl, &error))
        return fail(error);
    nextFrame();
    // The catalogue's load peaked higher than what it keeps; the grid's growth is measured
    // from here, with the peak counter started anew.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    const double rssBefore = currentRssMb();

    // Film: to the first frame with the grid and its cards.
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
    // The first frame synchronised once the grid has its cards, not one already being drawn.
    synchronisingAt = -1;
    changeSwappedAt = -1;
    timingKeyFrame = true;
    if (!changeDrawn())
        return fail(QStringLiteral("no frame with the movie grid"));
    timingKeyFrame = false;
    bench::print("movie_grid_first_frame_wall", changeSwappedAt.load() / 1e9, "s");

    const bool splits = qEnvironmentVariableIsSet("VORNI_BENCH_KEY_SPLITS");
    // Typing: the first letters of a title, one more each time.
    const QString word = shell.movies().at(shell.movies().size() / 2).name.left(5);
    double slowestKey = 0;
    KeySplit slowestSplit;
    // The user-interface thread's own time for a key: steadier than the wall on a busy machine,
    // so changes of the cards' cost can be compared there.
    auto threadCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    };
    double heaviestKeyCpu = 0;
    for (int length = 1; length <= word.size(); ++length) {
        const QString text = word.left(length);
        // The movies of the first 25 rows (about the cards built), to tell how many stay.
        const int idRole = movieModel->roleNames().key("id");
        auto firstIds = [&] {
            QSet<qint64> ids;
            for (int row = 0; row < qMin(25, movieModel->rowCount()); ++row)
                ids.insert(movieModel->data(movieModel->index(row, 0), idRole).toLongLong());
            return ids;
        };
        const QSet<qint64> shownBefore = firstIds();
        split = KeySplit();
        synchronisingAt = -1;
        changeSwappedAt = -1;
        timingKey = true;
        timingKeyFrame = true;
        const double cpuBefore = threadCpuMs();
        const int framesBefore = frames;
        clock.restart();
        shell.searchController()->setText(text);
        split.text = clock.nsecsElapsed();
        shell.changeSearchQuery(text);
        split.returned = clock.nsecsElapsed();
        if (!changeDrawn())
            return fail(QStringLiteral("no frame after a search character"));
        split.swapped = changeSwappedAt.load();
        timingKey = false;
        timingKeyFrame = false;
        heaviestKeyCpu = qMax(heaviestKeyCpu, threadCpuMs() - cpuBefore);
        split.synchronising = synchronisingAt.load();
        if (split.swapped / 1e9 > slowestKey) {
            slowestKey = split.swapped / 1e9;
            slowestSplit = split;
        }
        if (splits)
            std::fprintf(
                stderr,
                "key %d: text %.1f lists %.1f filtered %.1f model-start %.1f returned %.1f "
                "sync %.1f swapped %.1f ms, %d frames swapped, %d rows, %d of the first 25 kept, "
                "busy %d\n",
                length, split.text / 1e6, split.listsStart / 1e6, split.filtered / 1e6,
                split.modelStart / 1e6, split.returned / 1e6, split.synchronising / 1e6,
                split.swapped / 1e6, frames - framesBefore, movieModel->rowCount(),
                int(firstIds().intersect(shownBefore).size()), int(shell.busy()));
        // A diagnosis, not the figure: a pause after each key, with the frames drawn in it.
        if (const int pause = qEnvironmentVariableIntValue("VORNI_BENCH_KEY_PAUSE_MS")) {
            const int framesAfter = frames;
            QElapsedTimer paused;
            paused.start();
            waitUntil([&] { return paused.elapsed() >= pause; }, pause + 1000);
            std::fprintf(stderr, "key %d: %d frames in the %d ms after\n", length,
                         frames - framesAfter, pause);
        }
    }
    bench::print("movie_grid_keystroke_wall", slowestKey, "s");
    bench::print("movie_grid_keystroke_ui_thread_cpu", heaviestKeyCpu, "ms");
    {
        const KeySplit &s = slowestSplit;
        // No change of the movie list: its part is nil and the bindings run to the return.
        const qint64 modelStart = s.modelStart < 0 ? s.returned : s.modelStart;
        const qint64 synchronising = s.synchronising < 0 ? s.swapped : s.synchronising;
        bench::print("movie_grid_keystroke_search_field", s.text / 1e6, "ms");
        bench::print("movie_grid_keystroke_bindings", (s.listsStart - s.text) / 1e6, "ms");
        bench::print("movie_grid_keystroke_filter", (s.filtered - s.listsStart) / 1e6, "ms");
        bench::print("movie_grid_keystroke_other_updates", (modelStart - s.filtered) / 1e6, "ms");
        bench::print("movie_grid_keystroke_model_change", (s.returned - modelStart) / 1e6, "ms");
        bench::print("movie_grid_keystroke_polish", (synchronising - s.returned) / 1e6, "ms");
        bench::print("movie_grid_keystroke_render", (s.swapped - synchronising) / 1e6, "ms");
    }
    shell.searchController()->setText(QString());
    shell.changeSearchQuery(QString());
    nextFrame();

    // Scrolling in page steps, each step to its frame.
    auto scrollThrough = [&](QQuickItem *view, int steps, bool splits) {
        double longest = 0;
        waitUntil([&] { return view->property("contentHeight").toDouble() > 0; }, 5000);
        const double top = view->property("originY").toDouble();
        for (int step = 1; step <= steps; ++step) {
            const double end = view->property("contentHeight").toDouble() + top - view->height();
            const double y = top + (end - top) * step / steps;
            synchronisingAt = -1;
            changeSwappedAt = -1;
            timingKeyFrame = true;
            clock.restart();
            view->setProperty("contentY", qMax(top, y));
            const qint64 returned = clock.nsecsElapsed();
            // The step's own frame, not one already being drawn when it came.
            changeDrawn();
            const double ms = changeSwappedAt.load() / 1e6;
            timingKeyFrame = false;
            if (splits && ms > longest)
                std::fprintf(stderr,
                             "scroll step %d (a new longest): moved %.1f sync %.1f swapped %.1f "
                             "ms, busy %d\n",
                             step, returned / 1e6, synchronisingAt.load() / 1e6, ms,
                             int(shell.busy()));
            longest = qMax(longest, ms);
        }
        return longest;
    };
    grid = visibleGrid(window->contentItem());
    bench::print("movie_grid_longest_frame", scrollThrough(grid, 100, splits), "ms");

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
        scrollThrough(grid, 40, false);
        postersSeen += grid->property("count").toInt();
    }
    // Let the last posters arrive and decode.
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 2000; }, 3000);
    bench::print("movie_grid_posters_seen", postersSeen, "posters");
    bench::print("movie_grid_poster_rss_growth", bench::peakRssMb() - rssBefore, "MB");

    shell.dispose();
    return 0;
}
