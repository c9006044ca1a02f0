#include "bench_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cstdio>

namespace bench {

double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            const QByteArray kb = line.mid(6).trimmed().split(' ').first();
            return kb.toDouble() / 1024.0;
        }
    }
    return -1;
}

QString generatedData(const QStringList &generatorArguments)
{
    const QString name =
        generatorArguments.isEmpty() ? QStringLiteral("default")
                                     : generatorArguments.join(u'_').remove(QStringLiteral("--"));
    const QString root = qEnvironmentVariable("VORNI_BENCH_DATA",
                                              QDir::tempPath() + QStringLiteral("/vorni-bench-data"));
    const QString target = root + u'/' + name;
    if (QFileInfo::exists(target + QStringLiteral("/MANIFEST.json")))
        return target;
    QDir().mkpath(root);
    const QString partial = target + QStringLiteral(".tmp");
    QDir(partial).removeRecursively();
    QStringList arguments{QStringLiteral(VORNI_TOOLS_DIR "/gen_provider_data.py"),
                          QStringLiteral("--out"), partial};
    arguments << generatorArguments;
    std::fprintf(stderr, "generating benchmark data in %s ...\n", qPrintable(target));
    // Debian's python3 by its full path: the first one on PATH may be a shim.
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), arguments) != 0)
        qFatal("the data generator failed");
    QDir().rename(partial, target);
    return target;
}

void print(const char *figure, double value, const char *unit)
{
    std::printf("%s %.3f %s\n", figure, value, unit);
    std::fflush(stdout);
}

} // namespace bench
