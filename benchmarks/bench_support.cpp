/*
 * Gives the benchmarks their input data, a peak memory reading and one form of result line. Each
 * argument list has its own cached folder: a current set is returned at once, otherwise the
 * generator runs into a side folder that is renamed into place once it has succeeded. A failing
 * generator or rename ends the process, so a caller gets no path in that case.
 */
#include "bench_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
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
            // A line such as "VmHWM:   204800 kB" loses its six-character label and the blanks,
            // and the first word left gives 204800 / 1024 = 200 MB.
            const QByteArray kb = line.mid(6).trimmed().split(' ').first();
            return kb.toDouble() / 1024.0;
        }
    }
    return -1;
}

namespace {

// A data set is reused unless the generator was rebuilt after it was written (or it came from
// another generator): the figures must describe what the current generator makes.
bool upToDate(const QString &folder)
{
    QFile manifest(folder + QStringLiteral("/MANIFEST.json"));
    if (!manifest.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject fields = QJsonDocument::fromJson(manifest.readAll()).object();
    return fields.value(QStringLiteral("generator")).toString() ==
               QStringLiteral("gen-provider-data") &&
           QFileInfo(manifest).lastModified() >=
               QFileInfo(QStringLiteral(VORNI_GEN_PROVIDER_DATA)).lastModified();
}

} // namespace

QString generatedData(const QStringList &generatorArguments)
{
    // The folder is named after the arguments, so different selections do not overwrite each
    // other: --channels 50 becomes channels_50.
    const QString name = generatorArguments.isEmpty()
                             ? QStringLiteral("default")
                             : generatorArguments.join(u'_').remove(QStringLiteral("--"));
    const QString root = qEnvironmentVariable(
        "VORNI_BENCH_DATA", QDir::tempPath() + QStringLiteral("/vorni-bench-data"));
    const QString target = root + u'/' + name;
    if (upToDate(target))
        return target;
    QDir().mkpath(root);
    const QString partial = target + QStringLiteral(".tmp");
    // An interrupted run can leave a partial folder behind; its files must not mix with the new
    // ones.
    QDir(partial).removeRecursively();
    QStringList arguments{QStringLiteral("--out"), partial};
    arguments << generatorArguments;
    std::fprintf(stderr, "generating benchmark data in %s ...\n", qPrintable(target));
    if (QProcess::execute(QStringLiteral(VORNI_GEN_PROVIDER_DATA), arguments) != 0)
        qFatal("the data generator failed");
    // The outdated set has to go first, since the rename does not replace a folder that has
    // content.
    QDir(target).removeRecursively();
    if (!QDir().rename(partial, target))
        qFatal("cannot move the generated data to %s", qPrintable(target));
    return target;
}

void print(const char *figure, double value, const char *unit)
{
    std::printf("%s %.3f %s\n", figure, value, unit);
    std::fflush(stdout);
}

} // namespace bench
