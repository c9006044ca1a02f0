#pragma once

#include <QQmlApplicationEngine>

#include <QStringList>

#include <memory>

#include "artwork_pipeline.h"

class VorniNativeShellState;
class WindowManager;

// The application frame: theme, title and the shell as the one view.
class DezavEzivNativeApp {
public:
    static constexpr const char *kTitle = "Dezav EZIV";
    // The desktop entry's id (data/<id>.desktop): the desktop finds the entry, and with it the
    // name and icon to show, from the window.
    static constexpr const char *kDesktopEntry = "org.dezaveziv.DezavEziv";

    // The program's names, its desktop entry and its window icon; called once the toolkit
    // exists. The application name is also the window's class (WM_CLASS), which the entry's
    // StartupWMClass repeats.
    static void identify();

    DezavEzivNativeApp(VorniNativeShellState *shell, WindowManager *windowManager);
    // Loads the root window; false when it could not be created.
    bool run();
    QQmlApplicationEngine &engine() { return m_engine; }

    // Fonts and the Material dark style; called before the first window.
    static void prepareTheme();

    // Posters and logos; the Referer they carry to the provider follows the active list.
    ArtworkPipeline &artwork() const { return *m_artwork; }

private:
    void followActiveProfile();

    std::shared_ptr<ArtworkPipeline> m_artwork = std::make_shared<ArtworkPipeline>();
    QQmlApplicationEngine m_engine;
    VorniNativeShellState *m_shell;
    WindowManager *m_windowManager;
    QStringList m_tracedSecrets;
};
