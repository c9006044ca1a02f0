#pragma once

#include <QQmlApplicationEngine>

class VorniNativeShellState;
class WindowManager;

// The application frame: theme, title and the shell as the one view.
class DezavEzivNativeApp {
public:
    static constexpr const char *kTitle = "Dezav EZIV";

    DezavEzivNativeApp(VorniNativeShellState *shell, WindowManager *windowManager);
    // Loads the root window; false when it could not be created.
    bool run();
    QQmlApplicationEngine &engine() { return m_engine; }

    // Fonts and the Material dark style; called before the first window.
    static void prepareTheme();

private:
    QQmlApplicationEngine m_engine;
    VorniNativeShellState *m_shell;
    WindowManager *m_windowManager;
};
