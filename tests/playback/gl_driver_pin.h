#pragma once

#include <QByteArray>
#include <QFile>

#include <dlfcn.h>

// Mesa unloads its driver when the display closes, before the leak check at exit; what only the
// driver's globals still pointed to then reads as leaked. Called at the end of a test that drew
// with OpenGL, this keeps the driver loaded, and the check sees those globals.
inline void keepTheGlDriverLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.endsWith("_dri.so"))
            dlopen(line.mid(path).constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}
