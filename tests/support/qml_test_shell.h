#pragma once

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

#include "artwork_images.h"
#include "shell_qml_types.h"
#include "vorni_native_shell_state.h"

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

inline void registerShell(VorniNativeShellState *shell)
{
    ShellForeign::setInstance(shell);
}

inline void prepareEngine(QQmlEngine *engine, QObject *testSupport)
{
    engine->addImportPath(QStringLiteral("qrc:/"));
    installArtwork(*engine, std::make_shared<ArtworkPipeline>());
    engine->rootContext()->setContextProperty(QStringLiteral("testSupport"), testSupport);
}

} // namespace qmltestshell
