// The search results page with the generated 20k/100k/20k catalogue served on loopback, in the
// real application window (run under xvfb-run, release build):
//   search_page_first_frame_wall   a first character typed on home to the first frame drawn
//                                  with the results page (the slower of two words)
//   search_page_keystroke_wall     one more character to the results redrawn (the slowest of
//                                  the other characters of the two words)
// VORNI_BENCH_VERBOSE=1 prints each character's time to the shell's update and to the frame.
// Every poster and logo address answers with the same 600x900 JPEG.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkProxy>
#include <QQuickItem>
#include <QQuickWindow>

#include <clocale>
#include <cstdio>

#include "bench_support.h"
#include "bench_window_support.h"
#include "dezav_eziv_native_app.h"
#include "vorni_native_shell_state.h"
#include "window_manager.h"

namespace {

using bench::waitUntil;

int fail(const QString &message)
{
    std::fprintf(stderr, "bench_search_page: %s\n", qPrintable(message));
    return 1;
}

// The item with this object name that is visible, searched through the item tree (rows of a
// Repeater are not in the object tree).
QQuickItem *visibleItem(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = visibleItem(child, name))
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

    bench::LoopbackCatalogue catalogue;
    QString error;
    if (!catalogue.serve(data, bench::LoopbackCatalogue::Images::Served, &error))
        return fail(error);
    const QString baseUrl = catalogue.baseUrl();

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
    if (!bench::loadListThroughSettings(shell, baseUrl, &error))
        return fail(error);
    nextFrame();

    // On home, typing two titles a character at a time, as a user would in the side bar.
    shell.requestChangeSection(int(AppSection::home));
    nextFrame();
    const QStringList words{shell.movies().at(shell.movies().size() / 2).name.left(6),
                            shell.liveChannels().at(shell.liveChannels().size() / 3).name.left(6)};
    QElapsedTimer clock;
    double firstFrame = -1;
    double slowestKey = 0;
    QString shownCaption;
    for (const QString &word : words) {
        for (int length = 1; length <= word.size(); ++length) {
            const QString text = word.left(length);
            clock.restart();
            shell.searchController()->setText(text);
            shell.changeSearchQuery(text);
            const double updateSeconds = clock.nsecsElapsed() / 1e9;
            if (!nextFrame())
                return fail(QStringLiteral("no frame after a keystroke"));
            const double seconds = clock.nsecsElapsed() / 1e9;
            if (qEnvironmentVariableIsSet("VORNI_BENCH_VERBOSE"))
                std::fprintf(stderr, "key %s: update %.3f s, frame %.3f s\n", qPrintable(text),
                             updateSeconds, seconds);
            // A word's first character brings the page in place of home.
            if (length == 1)
                firstFrame = qMax(firstFrame, seconds);
            else
                slowestKey = qMax(slowestKey, seconds);
            QQuickItem *caption = visibleItem(window->contentItem(), QStringLiteral("pageCaption"));
            shownCaption = caption ? caption->property("text").toString() : QString();
        }
        shell.searchController()->setText(QString());
        shell.changeSearchQuery(QString());
        nextFrame();
    }
    // The page that was measured is the results page, and it shows what was typed last.
    if (!shownCaption.endsWith(u'"' + words.last().toUpper() + u'"'))
        return fail(QStringLiteral("the results page did not follow the typing: ") + shownCaption);
    bench::print("search_page_first_frame_wall", firstFrame, "s");
    bench::print("search_page_keystroke_wall", slowestKey, "s");

    shell.dispose();
    return 0;
}
