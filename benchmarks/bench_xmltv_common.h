#pragma once
// Shared by the XMLTV benchmarks: the generated 135 MB guide, the 40 requested channels, the
// fixed present, and a digest of a selection so candidates can be compared for equal results.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <ctime>

#include "bench_support.h"
#include "body_decoding.h"
#include "xmltv_guide_selector.h"
#include "xtream_client.h"

namespace benchxmltv {

// Resident memory now, in MB (VmRSS).
inline double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Starts the peak (VmHWM) afresh, so it tells the peak of what runs next.
inline void resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// CPU time of the calling thread: unlike wall time, not inflated by other load on the machine.
inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// 40 catalogue channels of the generated provider whose guide id the guide lists.
inline QList<LiveChannel> requestedChannels(const QString &data)
{
    QByteArray json = readFile(data + QStringLiteral("/player_api/get_live_streams.json"));
    DecodedBody body = decodeBody(std::move(json), charsetForContentType("application/json"));
    JsonDocument answer = parseJsonAnswer(QStringLiteral("get_live_streams"), std::move(body.utf8));
    const QList<LiveChannel> all = XtreamClient::readList<LiveChannel>(answer.root(), "streams");
    QList<LiveChannel> chosen;
    QSet<QString> seen;
    for (const LiveChannel &channel : all) {
        if (channel.epgChannelId.isEmpty() || seen.contains(channel.epgChannelId))
            continue;
        seen.insert(channel.epgChannelId);
        chosen.append(channel);
        if (chosen.size() == 40)
            break;
    }
    return chosen;
}

// Half-way through the guide's week (it starts on 2026-01-01 00:00 UTC).
inline QDateTime present()
{
    return QDateTime::fromSecsSinceEpoch(1767225600 + 3 * 86400 + 12 * 3600, Qt::LocalTime);
}

inline QByteArray digest(const XmlTvSelection &selection)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (auto it = selection.programmes.cbegin(); it != selection.programmes.cend(); ++it) {
        hash.addData(QByteArray::number(it.key()));
        for (const EpgProgramme &p : it.value()) {
            hash.addData(p.title.toUtf8());
            hash.addData(p.description.toUtf8());
            hash.addData(QByteArray::number(p.start->toMSecsSinceEpoch()));
            hash.addData(QByteArray::number(p.end->toMSecsSinceEpoch()));
        }
    }
    return hash.result().toHex().left(12);
}

// Measures one run of `load` (which must return an XmlTvSelection) and prints its figures.
// `beforeDocumentMb` is the resident memory before the document was read into memory.
template <typename Load>
XmlTvSelection measure(const char *prefix, double documentMb, double beforeDocumentMb, Load load)
{
    resetPeakRss();
    bench::Stopwatch clock;
    const double cpuStart = threadCpuSeconds();
    XmlTvSelection selection = load();
    const double cpu = threadCpuSeconds() - cpuStart;
    const double wall = clock.seconds();
    const double peak = bench::peakRssMb();

    const QByteArray p(prefix);
    bench::print((p + "_document").constData(), documentMb, "MB");
    bench::print((p + "_mapped").constData(), double(selection.mapped), "channels");
    bench::print((p + "_programmes").constData(), double(selection.programmeCount), "count");
    bench::print((p + "_wall").constData(), wall, "s");
    bench::print((p + "_cpu").constData(), cpu, "s");
    bench::print((p + "_peak_rss").constData(), peak, "MB");
    bench::print((p + "_peak_over_document").constData(), peak - beforeDocumentMb - documentMb,
                 "MB");
    std::printf("%s_digest %s\n", prefix, digest(selection).constData());
    std::fflush(stdout);
    return selection;
}

} // namespace benchxmltv
