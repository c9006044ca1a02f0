// Opens the application window at a given size and saves a picture of it; used to make the
// README's screenshots (run under xvfb-run). Not a test.
//   window_screenshot <width> <height> <section index> <out.png> [data folder]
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
    if (argc < 5)
        return 2;
    const int width = QByteArray(argv[1]).toInt();
    const int height = QByteArray(argv[2]).toInt();
    const int section = QByteArray(argv[3]).toInt();
    const QString out = QString::fromLocal8Bit(argv[4]);

    DezavEzivNativeApp::prepareTheme();
    WindowManager windowManager;
    std::setlocale(LC_NUMERIC, "C");
    ShellEnvironment environment;
    environment.setFullScreen = [&windowManager](bool on) {
        return windowManager.requestFullScreen(on);
    };
    environment.afterNextFrame = [&windowManager](std::function<void()> callback) {
        windowManager.afterNextFrame(std::move(callback));
    };
    environment.windowSize = [&windowManager] { return windowManager.windowSize(); };
    VorniNativeShellState shell(std::move(environment));
    DezavEzivNativeApp application(&shell, &windowManager);
    if (!application.run())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(application.engine().rootObjects().first());
    window->resize(width, height);
    if (section >= 0)
        QTimer::singleShot(300, [&] { shell.requestChangeSection(section); });
    QTimer::singleShot(2500, [&] {
        window->grabWindow().save(out);
        app.quit();
    });
    const int code = app.exec();
    shell.dispose();
    return code;
}
