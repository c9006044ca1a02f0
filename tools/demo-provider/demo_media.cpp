/*
 * Makes the sample files with ffmpeg in a cache folder and turns eight short HLS segments into an
 * endless live stream. prepare() goes straight to becomeReady() when the cache is complete;
 * otherwise tryLock() takes the folder's lock, and runNext() and finishJob() call each other
 * through process signals until no job is left. The stamp file is written after the last job, so
 * its presence means a whole cache. becomeReady() then loads the segments into memory, and
 * segment() serves copies with their clocks rewritten. Errors during preparation end in fail(),
 * which drops the remaining jobs and releases the lock.
 */
#include "demo_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

// Bump when a recipe below changes, so older caches are made again.
const QString kStamp = QStringLiteral("ready-v2");

// Also the output name of the HLS job: runNext() and finishJob() compare against it to know that
// they handle a folder and not a single file.
const QString kHlsFolder = QStringLiteral("hls");
const QString kSubtitles = QStringLiteral("sottotitoli.srt");

// Names are relative to the cache folder. For the single files they double as job outputs, so
// path() finds what finishJob() moved into place.
QString fileName(DemoMediaFile file)
{
    switch (file) {
    case DemoMediaFile::LiveHls:
        return QStringLiteral("hls/index.m3u8");
    case DemoMediaFile::LiveTs:
        return QStringLiteral("live.ts");
    case DemoMediaFile::MovieMp4:
        return QStringLiteral("film.mp4");
    case DemoMediaFile::MovieMkv:
        return QStringLiteral("film.mkv");
    case DemoMediaFile::MultiLanguageMkv:
        return QStringLiteral("film-ita-eng.mkv");
    }
    return {};
}

// The tones named in the third cue are those jobs() gives the two audio tracks, so change them
// together. The last cue ends at 29 s, inside the 30-second film.
const char kSubtitleText[] =
    "1\n00:00:01,000 --> 00:00:06,000\nBenvenuti nel provider dimostrativo."
    "\n\n2\n00:00:08,000 --> 00:00:14,000\nQuesti sono sottotitoli in "
    "italiano.\n\n3\n00:00:16,000 --> 00:00:22,000\nL'audio italiano è "
    "a 440 Hz, quello inglese a 660 Hz.\n\n4\n00:00:24,000 --> "
    "00:00:29,000\nBuona visione!\n";

// ---- MPEG transport stream timing ----

constexpr qint64 kClock = 90000;                   // PTS, DTS and PCR base ticks per second
constexpr qint64 kTimestampMask = (1LL << 33) - 1; // they are 33 bits wide and wrap
constexpr int kPacketSize = 188;

// The 33 bits are spread over five bytes as 3 + 15 + 15, with a marker bit after each group. The
// masks and the final shift drop the markers and the four tag bits at the top of the first byte.
qint64 readTimestamp(const uchar *p)
{
    return (qint64(p[0] & 0x0E) << 29) | (qint64(p[1]) << 22) | (qint64(p[2] & 0xFE) << 14) |
           (qint64(p[3]) << 7) | (qint64(p[4]) >> 1);
}

// Keeps the four tag bits already in the first byte, which tell a PTS from a DTS, and sets the
// three marker bits the format requires. The mask wraps values past 33 bits, and negative ones
// too, round to the valid range.
void writeTimestamp(uchar *p, qint64 value)
{
    value &= kTimestampMask;
    p[0] = uchar((p[0] & 0xF0) | ((value >> 29) & 0x0E) | 1);
    p[1] = uchar(value >> 22);
    p[2] = uchar(((value >> 14) & 0xFE) | 1);
    p[3] = uchar(value >> 7);
    p[4] = uchar(((value << 1) & 0xFE) | 1);
}

// Moves every clock in the packets on by `offset` ticks, and the continuity counters on by
// `loop` loops, so a demuxer sees the repeat as the continuation of the previous one rather
// than a jump back in time with lost packets.
void shiftTransportStream(QByteArray &data, qint64 offset, qint64 loop,
                          const QHash<int, int> &packetsPerLoop)
{
    // The non-const data() detaches the array, so the rewriting touches only this copy and the
    // segment kept in m_segments stays as it was made.
    uchar *bytes = reinterpret_cast<uchar *>(data.data());
    for (qsizetype at = 0; at + kPacketSize <= data.size(); at += kPacketSize) {
        uchar *packet = bytes + at;
        if (packet[0] != 0x47)
            continue;
        const int pid = ((packet[1] & 0x1F) << 8) | packet[2];
        // Bit 0 says the packet has a payload, bit 1 that an adaptation field comes before it;
        // both may be set.
        const int control = (packet[3] >> 4) & 3;
        const bool payloadStart = packet[1] & 0x40;
        if (control & 1) {
            // The continuity counter has four bits and advances only on packets with payload, so
            // each loop moves it on by that PID's payload packet count. With 21 packets a loop,
            // loop 3 adds 63 % 16 = 15, and a counter of 5 becomes 4. Adding 16 before the second
            // modulo makes negative loops work: loop -1 counts as 15.
            const qint64 step = (loop % 16 + 16) % 16 * packetsPerLoop.value(pid) % 16;
            packet[3] = uchar((packet[3] & 0xF0) | ((packet[3] + step) & 0x0F));
        }
        int payload = 4;
        if (control & 2) {
            const int length = packet[4];
            // The PCR flag is in byte 5 and the PCR takes six bytes after it, so a field shorter
            // than 7 cannot hold one. Testing the length also keeps the flag from being read out
            // of the payload when the field is empty.
            if (length > 0 && (packet[5] & 0x10) && length >= 7) {
                uchar *pcr = packet + 6;
                qint64 base = (qint64(pcr[0]) << 25) | (qint64(pcr[1]) << 17) |
                              (qint64(pcr[2]) << 9) | (qint64(pcr[3]) << 1) | (pcr[4] >> 7);
                // Only the 33-bit base moves. The offset is in whole 90 kHz ticks, so the finer
                // 9-bit extension stays right, and writing pcr[4] back keeps the low seven bits
                // that hold its top bit.
                base = (base + offset) & kTimestampMask;
                pcr[0] = uchar(base >> 25);
                pcr[1] = uchar(base >> 17);
                pcr[2] = uchar(base >> 9);
                pcr[3] = uchar(base >> 1);
                pcr[4] = uchar(((base & 1) << 7) | (pcr[4] & 0x7F));
            }
            payload = 5 + length;
        }
        // Timestamps are only in the packet where a PES packet starts. The PTS ends 14 bytes into
        // the PES header, so a payload too short for it is left alone.
        if (!(control & 1) || !payloadStart || payload + 14 > kPacketSize)
            continue;
        uchar *pes = packet + payload;
        // Lets through only payloads with the 00 00 01 start code and the "10" bits that open the
        // optional PES header. Table sections such as PAT and PMT also set the payload start bit,
        // and must not be edited as timestamps.
        if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || (pes[6] & 0xC0) != 0x80)
            continue;
        // 2 means a PTS alone, 3 a PTS followed by a DTS. Both must move by the same offset, or
        // frames would be decoded at the wrong time relative to their display.
        const int flags = pes[7] >> 6;
        if (flags & 2)
            writeTimestamp(pes + 9, readTimestamp(pes + 9) + offset);
        if (flags == 3 && payload + 19 <= kPacketSize)
            writeTimestamp(pes + 14, readTimestamp(pes + 14) + offset);
    }
}

void say(const QString &line)
{
    std::fprintf(stderr, "demo-provider: %s\n", qPrintable(line));
    std::fflush(stderr);
}

// Small pictures, fast settings: the files only need to play, not to look good.
QStringList videoInput(const QString &source, int seconds)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("%1=size=480x270:rate=25:duration=%2").arg(source).arg(seconds)};
}

// The 48 kHz rate is part of the loop arithmetic: jobs() counts audio frames on it, and the
// whole-frame rule for the loop length assumes it.
QStringList toneInput(int frequency, int seconds)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:beep_factor=4:sample_rate=48000:duration=%2")
                .arg(frequency)
                .arg(seconds)};
}

// The 50-frame interval relies on the 25 frames per second set in videoInput(): 50 / 25 is 2 s,
// the length of one segment. The minimum interval and the disabled scene detection keep extra key
// frames out.
QStringList encoding()
{
    // A key frame every two seconds, so HLS segments cut cleanly.
    return QStringLiteral("-c:v libx264 -preset ultrafast -crf 28 -pix_fmt yuv420p -g 50 "
                          "-keyint_min 50 -sc_threshold 0 -c:a aac -b:a 64k -ac 2")
        .split(u' ');
}

} // namespace

DemoMedia::DemoMedia(QString directory, QObject *parent)
    : QObject(parent), m_directory(std::move(directory))
{
}

DemoMedia::~DemoMedia()
{
    if (m_process) {
        // Leaves a ".part" file behind at worst; the next run makes it again.
        m_process->disconnect(this);
        // The signals are disconnected before the kill, so finishJob() and fail() are not called
        // on an object that is being destroyed.
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

// Only builds the name; the file may not exist yet, so callers check isReady() first.
QString DemoMedia::path(DemoMediaFile file) const
{
    return m_directory + u'/' + fileName(file);
}

QByteArray DemoMedia::segment(qint64 sequence) const
{
    if (m_segments.size() != kSegmentCount)
        return {};
    // Division truncates towards zero, so a negative remainder needs one loop less to get the
    // floor. Sequence 19 is loop 2, file 3, moved on by 2 * 16 * 90000 = 2,880,000 ticks; sequence
    // -3 is loop -1, file 5.
    qint64 loop = sequence / kSegmentCount;
    if (sequence % kSegmentCount < 0)
        --loop;
    QByteArray data = m_segments[int(sequence - loop * kSegmentCount)];
    shiftTransportStream(data, loop * kLoopSeconds * kClock, loop, m_packetsPerLoop);
    return data;
}

QByteArray DemoMedia::contentType(DemoMediaFile file)
{
    switch (file) {
    case DemoMediaFile::LiveHls:
        return "application/vnd.apple.mpegurl";
    case DemoMediaFile::LiveTs:
        return "video/mp2t";
    case DemoMediaFile::MovieMp4:
        return "video/mp4";
    case DemoMediaFile::MovieMkv:
    case DemoMediaFile::MultiLanguageMkv:
        return "video/x-matroska";
    }
    return "application/octet-stream";
}

bool DemoMedia::alreadyMade() const
{
    return QFileInfo::exists(m_directory + u'/' + kStamp);
}

// May emit ready() or failed() before it returns, for example with a complete cache or without
// ffmpeg, so connect to the signals first.
void DemoMedia::prepare()
{
    if (!QDir().mkpath(m_directory)) {
        fail(QStringLiteral("impossibile creare la cartella %1").arg(m_directory));
        return;
    }
    // A complete cache needs neither ffmpeg nor the lock.
    if (alreadyMade()) {
        becomeReady();
        return;
    }
    m_ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (m_ffmpeg.isEmpty()) {
        fail(QStringLiteral("ffmpeg non trovato: i flussi non saranno disponibili"));
        return;
    }
    m_lock = std::make_unique<QLockFile>(m_directory + QStringLiteral("/.lock"));
    // A lock whose process has died is stale whatever its age; a live holder is waited for.
    m_lock->setStaleLockTime(0);
    tryLock();
}

// Polls every half second through the event loop instead of blocking, so the server goes on
// answering meanwhile. The waiting message is printed on the first attempt only.
void DemoMedia::tryLock()
{
    // Another demo provider may be making the same files right now: wait for it rather than
    // writing the same files twice.
    if (!m_lock->tryLock(0)) {
        if (m_lockAttempts++ == 0)
            say(QStringLiteral("un altro processo sta preparando i media, attendo"));
        QTimer::singleShot(500, this, &DemoMedia::tryLock);
        return;
    }
    // Looked at again under the lock: the process we waited for may have just finished the whole
    // cache.
    if (alreadyMade()) {
        m_lock->unlock();
        becomeReady();
        return;
    }
    say(QStringLiteral("preparazione dei media di prova in %1").arg(m_directory));
    QFile subtitles(m_directory + u'/' + kSubtitles);
    if (!subtitles.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        subtitles.write(kSubtitleText) < 0) {
        fail(QStringLiteral("impossibile scrivere %1").arg(subtitles.fileName()));
        return;
    }
    subtitles.close();
    m_pending = jobs();
    runNext();
}

// Every job writes under a ".part" name, which finishJob() changes once ffmpeg has succeeded. That
// suffix tells ffmpeg nothing about the container, so each job names its format with -f. The HLS
// job stops at 16 * 48000 / 1024 = 750 audio frames, exactly 16 s.
QList<DemoMedia::Job> DemoMedia::jobs() const
{
    const QStringList common =
        QStringLiteral("-hide_banner -loglevel error -nostdin -y").split(u' ');
    const auto part = [this](const QString &name) {
        return m_directory + u'/' + name + QStringLiteral(".part");
    };
    QList<Job> list;

    {
        Job job{kHlsFolder, common};
        // The encoder's priming adds one audio frame; cut it so the loop is exact.
        job.arguments << videoInput(QStringLiteral("testsrc2"), kLoopSeconds)
                      << toneInput(440, kLoopSeconds) << encoding() << QStringLiteral("-frames:a")
                      << QString::number(kLoopSeconds * 48000 / 1024)
                      << QStringList{QStringLiteral("-f"),
                                     QStringLiteral("hls"),
                                     QStringLiteral("-hls_time"),
                                     QString::number(kSegmentSeconds),
                                     QStringLiteral("-hls_list_size"),
                                     QStringLiteral("0"),
                                     QStringLiteral("-hls_segment_filename"),
                                     part(kHlsFolder) + QStringLiteral("/seg%d.ts"),
                                     part(kHlsFolder) + QStringLiteral("/index.m3u8")};
        list.append(job);
    }
    const auto single = [&](DemoMediaFile file, const QString &source, int tone,
                            const QString &format, const QStringList &extra) {
        Job job{fileName(file), common};
        job.arguments << videoInput(source, 30) << toneInput(tone, 30) << encoding() << extra
                      << QStringLiteral("-f") << format << part(fileName(file));
        list.append(job);
    };
    single(DemoMediaFile::LiveTs, QStringLiteral("smptebars"), 330, QStringLiteral("mpegts"), {});
    // Moves the MP4 index to the front, so a player can start before it has the end of the file.
    single(DemoMediaFile::MovieMp4, QStringLiteral("testsrc"), 523, QStringLiteral("mp4"),
           {QStringLiteral("-movflags"), QStringLiteral("+faststart")});
    single(DemoMediaFile::MovieMkv, QStringLiteral("smptehdbars"), 392, QStringLiteral("matroska"),
           {});
    {
        Job job{fileName(DemoMediaFile::MultiLanguageMkv), common};
        // The -map numbers follow the order of these inputs: 0 is the picture, 1 the 440 Hz tone,
        // 2 the 660 Hz tone and 3 the subtitles. The language and title options count output
        // tracks in the same order. Options split on spaces cannot have a space in a title.
        job.arguments << videoInput(QStringLiteral("testsrc2"), 30) << toneInput(440, 30)
                      << toneInput(660, 30) << QStringLiteral("-i")
                      << m_directory + u'/' + kSubtitles
                      << QStringLiteral("-map 0:v -map 1:a -map 2:a -map 3:s").split(u' ')
                      << encoding()
                      << QStringLiteral("-c:s srt -metadata:s:a:0 language=ita "
                                        "-metadata:s:a:0 title=Italiano -metadata:s:a:1 "
                                        "language=eng -metadata:s:a:1 title=English "
                                        "-metadata:s:s:0 language=ita -metadata:s:s:0 "
                                        "title=Italiano -disposition:a:0 default -f matroska")
                             .split(u' ')
                      << part(fileName(DemoMediaFile::MultiLanguageMkv));
        list.append(job);
    }
    return list;
}

// Starts one job and returns; finishJob() calls it again when the process ends. With nothing left
// it writes the stamp before releasing the lock, so a waiting process finds the cache complete.
void DemoMedia::runNext()
{
    if (m_pending.isEmpty()) {
        QFile::remove(m_directory + u'/' + kSubtitles);
        QFile stamp(m_directory + u'/' + kStamp);
        if (!stamp.open(QIODevice::WriteOnly)) {
            fail(QStringLiteral("impossibile scrivere %1").arg(stamp.fileName()));
            return;
        }
        stamp.close();
        m_lock->unlock();
        becomeReady();
        return;
    }
    m_current = m_pending.takeFirst();
    const QString part = m_directory + u'/' + m_current.output + QStringLiteral(".part");
    // A folder left by an interrupted run could hold old segments, and ffmpeg does not create the
    // folder itself. Single files need no such step because -y overwrites them.
    if (m_current.output == kHlsFolder) {
        QDir(part).removeRecursively();
        QDir().mkpath(part);
    }
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, &DemoMedia::finishJob);
    // A process that fails to start never emits finished(), so that case is handled here. A crash
    // emits both signals and is left to finishJob(), or it would be reported twice.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("ffmpeg non si avvia"));
    });
    m_process->start(m_ffmpeg, m_current.arguments);
}

void DemoMedia::finishJob(int exitCode, QProcess::ExitStatus status)
{
    // We are inside a signal of this process, so it is deleted later. Clearing the pointer keeps
    // fail() from handling it again.
    m_process->deleteLater();
    m_process = nullptr;
    if (status != QProcess::NormalExit || exitCode != 0) {
        fail(QStringLiteral("ffmpeg non è riuscito a creare %1").arg(m_current.output));
        return;
    }
    const QString part = m_directory + u'/' + m_current.output + QStringLiteral(".part");
    const QString final = m_directory + u'/' + m_current.output;
    bool moved = false;
    if (m_current.output == kHlsFolder) {
        // Neither rename replaces an existing target, so an old result is removed first.
        QDir(final).removeRecursively();
        moved = QDir().rename(part, final);
    } else {
        QFile::remove(final);
        moved = QFile::rename(part, final);
    }
    if (!moved) {
        fail(QStringLiteral("impossibile spostare %1").arg(part));
        return;
    }
    runNext();
}

// Reached with a cache just made or found ready. m_ready is set only after the segments are in
// memory, so stream() does not ask for them too early.
void DemoMedia::becomeReady()
{
    if (!loadSegments()) {
        // Damaged cache: make it again next time.
        QFile::remove(m_directory + u'/' + kStamp);
        fail(QStringLiteral("segmenti HLS illeggibili in %1").arg(m_directory));
        return;
    }
    m_ready = true;
    say(QStringLiteral("media pronti in %1").arg(m_directory));
    emit ready();
}

// Accepts only whole 188-byte packets that start with the sync byte, which lets
// shiftTransportStream() step through them blindly. On failure the list stays incomplete, and
// segment() then returns nothing.
bool DemoMedia::loadSegments()
{
    m_segments.clear();
    m_packetsPerLoop.clear();
    for (int i = 0; i < kSegmentCount; ++i) {
        QFile file(QStringLiteral("%1/%2/seg%3.ts").arg(m_directory, kHlsFolder).arg(i));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray data = file.readAll();
        if (data.isEmpty() || data.size() % kPacketSize != 0)
            return false;
        for (qsizetype at = 0; at < data.size(); at += kPacketSize) {
            const auto *packet = reinterpret_cast<const uchar *>(data.constData() + at);
            if (packet[0] != 0x47)
                return false;
            // Packets without payload do not advance the continuity counter, so they are left out
            // of the count.
            if (packet[3] & 0x10)
                ++m_packetsPerLoop[((packet[1] & 0x1F) << 8) | packet[2]];
        }
        m_segments.append(data);
    }
    return true;
}

// The process is disconnected first, so no late signal can restart the chain. The lock is released
// so that another waiting process can try, and the signal goes out last, when the state is already
// settled.
void DemoMedia::fail(const QString &reason)
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (m_lock && m_lock->isLocked())
        m_lock->unlock();
    m_pending.clear();
    say(reason);
    emit failed(reason);
}
