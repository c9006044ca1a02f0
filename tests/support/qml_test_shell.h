#pragma once

#include <QFontDatabase>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

#include "artwork_images.h"
#include "fake_provider.h"
#include "shell_qml_types.h"
#include "shell_test_access.h"
#include "vorni_native_shell_state.h"

// The theme's fonts, outside any namespace as Q_INIT_RESOURCE needs.
inline void qmlTestShellInitFonts()
{
    Q_INIT_RESOURCE(theme_fonts);
}

// What every Qt Quick test of a screen sets up around its shell: the list the shell has active,
// the Vorni.Shell types the views import, and an engine with the artwork pipeline and the test's
// own support object.
namespace qmltestshell {

inline XtreamProfile profile(const QString &serverUrl)
{
    XtreamProfile profile;
    profile.id = QStringLiteral("test");
    profile.title = QStringLiteral("Prova");
    profile.serverUrl = serverUrl;
    profile.username = QStringLiteral("demo");
    profile.password = QStringLiteral("segreta");
    return profile;
}

// Hands `shell` to the Vorni.Shell module as the Shell singleton of the engines made after this.
inline void registerShell(VorniNativeShellState *shell)
{
    ShellForeign::setInstance(shell);
}

// The icon font the views draw their symbols with.
inline void loadIconFont()
{
    qmlTestShellInitFonts();
    QFontDatabase::addApplicationFont(QStringLiteral(
        ":/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
}

inline void prepareEngine(QQmlEngine *engine, QObject *testSupport)
{
    engine->addImportPath(QStringLiteral("qrc:/"));
    installArtwork(*engine, std::make_shared<ArtworkPipeline>());
    engine->rootContext()->setContextProperty(QStringLiteral("testSupport"), testSupport);
}

// The set-up of a screen's Quick Test program: a loopback provider, a shell registered as the
// Shell singleton, and the engine.
// A program's setup object calls start() from applicationAvailable(), prepare() from
// qmlEngineAvailable() and dispose() from cleanupTestCase().
class QmlTestShell {
public:
    // Loads the icon font and starts the provider; the program sets up its answers next.
    FakeProvider &startProvider()
    {
        loadIconFont();
        provider = std::make_unique<FakeProvider>();
        provider->listen();
        return *provider;
    }

    // Makes the shell, whose active list points at the provider when `activeList` holds, and
    // registers it.
    VorniNativeShellState &start(ShellEnvironment environment, bool activeList = true)
    {
        shell = std::make_unique<VorniNativeShellState>(std::move(environment));
        if (activeList) {
            const XtreamProfile list = profile(provider->baseUrl());
            shell->update([&] { ShellTestAccess::activeProfile(*shell) = list; });
        }
        registerShell(shell.get());
        return *shell;
    }

    void prepare(QQmlEngine *engine, QObject *testSupport) { prepareEngine(engine, testSupport); }

    void dispose() { shell->dispose(); }

    std::unique_ptr<FakeProvider> provider;
    std::unique_ptr<VorniNativeShellState> shell;
};

} // namespace qmltestshell
