#include "shell_qml_types.h"

#include <QJSEngine>
#include <QLoggingCategory>

void ShellForeign::setInstance(VorniNativeShellState *shell)
{
    s_instance = shell;
}

VorniNativeShellState *ShellForeign::create(QQmlEngine *, QJSEngine *engine)
{
    // Without a state object the views cannot work at all; say so rather than hand them null.
    if (!s_instance)
        qFatal("Vorni.Shell: no state object was handed over before the views read Shell");
    // The program owns the object and outlives every engine: no engine may delete it.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    Q_UNUSED(engine);
    return s_instance;
}
