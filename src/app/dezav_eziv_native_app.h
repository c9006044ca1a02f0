#pragma once

#include <QQmlApplicationEngine>

#include <memory>

#include "provider_image_network.h"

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

    // The headers posters and logos are fetched with; they follow the active list.
    const ProviderImageHeaders &imageHeaders() const { return *m_imageHeaders; }

private:
    void followActiveProfile();

    std::shared_ptr<ProviderImageHeaders> m_imageHeaders = std::make_shared<ProviderImageHeaders>();
    ProviderImageNetworkFactory m_imageNetworkFactory{m_imageHeaders};
    QQmlApplicationEngine m_engine;
    VorniNativeShellState *m_shell;
    WindowManager *m_windowManager;
};
