// The XMLTV guide loader of XtreamClient: the kept guide while it is young, otherwise the
// provider's, parsed on a worker thread as it arrives and kept.
#include "xtream_client.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cstdio>
#include <cstring>
#include <memory>

#include "body_decoding.h"
#include "xmltv_guide_file.h"
#include "xmltv_reader.h"
#include "xmltv_stream.h"

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::seconds kXmlTvTimeout = 120s;

// The charset the answer names overrides the document's declaration; without one the document
// decides (a Latin-1 reading would garble every accented title of a UTF-8 guide).
QByteArray encodingOverride(const QByteArray &contentType)
{
    switch (charsetForContentType(contentType)) {
    case BodyCharset::Utf8:
        return QByteArrayLiteral("UTF-8");
    case BodyCharset::Latin1:
        return QByteArrayLiteral("ISO-8859-1");
    case BodyCharset::Ascii:
        return QByteArrayLiteral("US-ASCII");
    case BodyCharset::Utf8OrLatin1:
        break;
    }
    return QByteArray();
}

} // namespace

void XtreamClient::logEpg(const QString &line) const
{
    const QString full = QStringLiteral("[vorni:epg] ") + line;
    if (m_environment.epgLog) {
        m_environment.epgLog(full);
        return;
    }
    const QByteArray utf8 = full.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fflush(stdout);
}

QString XtreamClient::normalizeGuideName(const QString &name)
{
    thread_local const QRegularExpression bracketTag(QStringLiteral("\\[[^\\]]+\\]"));
    thread_local const QRegularExpression barTag(QStringLiteral("\\|[^|]*\\|"));
    thread_local const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    QString normalized = name.toLower();
    normalized.replace(bracketTag, QStringLiteral(" "));
    normalized.replace(barTag, QStringLiteral(" "));
    normalized.remove(other);
    return normalized;
}

QHash<QString, QString> XtreamClient::buildUniqueNameIndex(const XmlTvChannelNames &channelNames)
{
    QHash<QString, QString> index;
    QSet<QString> ambiguous;
    for (const QString &id : channelNames.ids()) {
        const QString name = normalizeGuideName(channelNames.name(id));
        if (name.isEmpty())
            continue;
        const auto found = index.constFind(name);
        if (found == index.constEnd())
            index.insert(name, id);
        else if (*found != id)
            ambiguous.insert(name);
    }
    for (const QString &name : std::as_const(ambiguous))
        index.remove(name);
    return index;
}

QString XtreamClient::resolveXmlTvKey(const LiveChannel &channel,
                                      const XmlTvChannelNames &channelNames,
                                      const QHash<QString, QString> &uniqueNameIndex)
{
    const QString guideId = normalizeGuideId(channel.epgChannelId);
    if (!guideId.isEmpty() && channelNames.contains(guideId))
        return guideId;
    const QString streamId = QString::number(channel.id);
    if (channelNames.contains(streamId))
        return streamId;
    return uniqueNameIndex.value(normalizeGuideName(channel.name));
}

namespace {

// Guide loads wait on the network while they parse: their own threads, so they never hold up
// the shared pool's other work.
QThreadPool &guidePool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(8);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

constexpr QByteArrayView kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Leaves out a UTF-8 byte order mark at the start (a reading as ISO-8859-1 would take it for
// three characters before the document).
class ByteOrderMarkSkipper final : public XmlTvByteSource {
public:
    explicit ByteOrderMarkSkipper(XmlTvByteSource &inner) : m_inner(inner) {}
    qsizetype read(char *buffer, qsizetype length) override
    {
        if (m_checked)
            return m_inner.read(buffer, length);
        m_checked = true;
        char head[3];
        qsizetype got = 0;
        while (got < 3) {
            const qsizetype n = m_inner.read(head + got, 3 - got);
            if (n < 0)
                return n;
            if (n == 0)
                break;
            got += n;
        }
        qsizetype keep = 0;
        if (got == 3 && QByteArrayView(head, 3) == kUtf8ByteOrderMark)
            got = 0;
        std::memcpy(buffer, head, size_t(qMin(got, length)));
        keep = qMin(got, length);
        if (keep < length) {
            const qsizetype more = m_inner.read(buffer + keep, length - keep);
            if (more < 0)
                return more;
            keep += more;
        }
        return keep;
    }

private:
    XmlTvByteSource &m_inner;
    bool m_checked = false;
};

// What reading a guide on the worker gave.
struct GuideReading {
    bool begun = false; // a body arrived and was read
    XmlTvStreamOutcome outcome;
    XmlTvGuideFile::Status replayed = XmlTvGuideFile::Status::Ok;
    QByteArray token; // of the guide file written, "" when none was
    XmlTvSelection selection;
};

struct GuideJob {
    QList<LiveChannel> channels;
    qsizetype limit = 0;
    QDateTime now;
};

// Reads the requested channels from a kept guide file.
GuideReading replayKept(const XmlTvGuideFile &file, const QByteArray &token, const GuideJob &job)
{
    GuideReading reading;
    QByteArray expected = token;
    for (int attempt = 0; attempt < 2; ++attempt) {
        XmlTvGuideSelector selector(job.channels, job.limit, job.now);
        reading.replayed = file.replay(expected, selector, [&selector](std::string_view channel) {
            return selector.wantsProgrammesOf(channel);
        });
        if (reading.replayed == XmlTvGuideFile::Status::Ok) {
            reading.selection = selector.finish();
            return reading;
        }
        // Another load may have kept a newer guide meanwhile: its info names it.
        KeptGuideInfo now;
        if (reading.replayed != XmlTvGuideFile::Status::Corrupt ||
            file.readInfo(now) != XmlTvGuideFile::Status::Ok || now.token == expected)
            return reading;
        expected = now.token;
        reading.token = now.token;
    }
    return reading;
}

// Reads a guide from the pipe as it arrives, writing the guide file `path` on the way.
GuideReading readStreamed(XmlTvChunkPipe &pipe, bool latin1, const XmlTvGuideFile &file,
                          const GuideJob &job, const XmlTvLoadStop &stop)
{
    GuideReading reading;
    QByteArray contentType;
    if (!pipe.waitForBegin(contentType))
        return reading;
    reading.begun = true;
    const QByteArray encoding =
        latin1 ? QByteArrayLiteral("ISO-8859-1") : encodingOverride(contentType);
    XmlTvGuideSelector selector(job.channels, job.limit, job.now);
    XmlTvGuideFileWriter writer(file.guidePath());
    XmlTvTeeSink both(selector, writer);
    ByteOrderMarkSkipper skipper(pipe);
    XmlTvByteSource &bytes = latin1 ? static_cast<XmlTvByteSource &>(skipper) : pipe;
    reading.outcome = XmlTvReader::readStream(bytes, encoding, both);
    if (stop.stopped() || !reading.outcome.error.isEmpty()) {
        writer.discard();
        return reading;
    }
    reading.token = writer.commit();
    if (!selector.needsSecondPass()) {
        reading.selection = selector.finish();
        return reading;
    }
    // Channels listed after programmes changed the matching: the file just written has them
    // all, so the programmes are read again from it rather than from the provider.
    if (reading.token.isEmpty()) {
        reading.outcome.error =
            QStringLiteral("xmltv: the guide could not be written for a second pass");
        return reading;
    }
    GuideReading second = replayKept(file, reading.token, job);
    if (second.replayed != XmlTvGuideFile::Status::Ok) {
        reading.outcome.error = QStringLiteral("xmltv: the guide written could not be read again");
        return reading;
    }
    reading.selection = std::move(second.selection);
    return reading;
}

} // namespace

void XtreamClient::removeKeptGuide(const QString &guideFolder, const QString &listId)
{
    if (!guideFolder.isEmpty())
        XmlTvGuideFile(guideFolder, listId).remove();
}

QCoro::Task<QMap<qint64, QList<EpgProgramme>>>
XtreamClient::xmlTvEpgForChannels(QList<LiveChannel> channels, qsizetype limit,
                                  XmlTvLoadOptions options)
{
    if (channels.isEmpty())
        co_return {};
    const std::shared_ptr<XmlTvLoadStop> stop =
        options.stop ? options.stop : std::make_shared<XmlTvLoadStop>();
    auto job = std::make_shared<GuideJob>();
    job->channels = channels;
    job->limit = limit;
    job->now = now();

    // Without a guide folder the guide is written to a temporary file for the load only.
    const bool keeping = !m_environment.guideFolder.isEmpty();
    const QString folder = keeping ? m_environment.guideFolder : QDir::tempPath();
    const QString fileKey = keeping ? m_profile.id
                                    : QStringLiteral("load-") +
                                          QString::number(QRandomGenerator::system()->generate64());
    auto file = std::make_shared<XmlTvGuideFile>(folder, fileKey);
    const auto cleanUp = qScopeGuard([file, keeping] {
        if (!keeping)
            file->remove();
    });

    KeptGuideInfo info;
    bool haveKept = false;
    if (keeping) {
        switch (file->readInfo(info)) {
        case XmlTvGuideFile::Status::Ok:
            haveKept = true;
            break;
        case XmlTvGuideFile::Status::Corrupt:
            file->remove();
            break;
        case XmlTvGuideFile::Status::Missing:
        case XmlTvGuideFile::Status::ReadFailed:
            break;
        }
    }

    GuideReading reading;
    qint64 textLength = 0;
    bool done = false;
    const auto readKept = [&]() -> QFuture<GuideReading> {
        const QByteArray token = info.token;
        return QtConcurrent::run(&guidePool(),
                                 [file, token, job] { return replayKept(*file, token, *job); });
    };
    // Settles a reading of the kept file: true when it gave the guide.
    const auto keptRead = [&](const GuideReading &kept) {
        switch (kept.replayed) {
        case XmlTvGuideFile::Status::Ok:
            if (!kept.token.isEmpty())
                info.token = kept.token;
            return true;
        case XmlTvGuideFile::Status::Corrupt:
        case XmlTvGuideFile::Status::Missing:
            file->remove(); // fetched again below, and written anew
            break;
        case XmlTvGuideFile::Status::ReadFailed:
            break; // the disk may answer next time: the file stays
        }
        haveKept = false;
        return false;
    };

    const qint64 age = haveKept ? info.fetchedAt.msecsTo(job->now) : -1;
    const qint64 interval = qint64(m_environment.guideRefreshInterval.count()) * 1000;
    if (haveKept && !options.refetch && age >= 0 && age < interval) {
        QFuture<GuideReading> replaying = readKept();
        GuideReading kept = co_await replaying;
        if (stop->stopped())
            throw XmlTvAbandoned();
        if (keptRead(kept)) {
            reading = std::move(kept);
            textLength = info.textLength;
            done = true;
        }
    }

    bool latin1 = false;
    for (int attempt = 0; !done && attempt < 3; ++attempt) {
        QList<QPair<QByteArray, QByteArray>> conditions;
        if (haveKept && !options.refetch) {
            if (!info.etag.isEmpty())
                conditions.append({"If-None-Match", info.etag});
            if (!info.lastModified.isEmpty())
                conditions.append({"If-Modified-Since", info.lastModified});
        }
        auto pipe = std::make_shared<XmlTvChunkPipe>();
        QFuture<GuideReading> streaming =
            QtConcurrent::run(&guidePool(), [pipe, latin1, file, job, stop] {
                return readStreamed(*pipe, latin1, *file, *job, *stop);
            });
        // Arguments of the awaited call are named values: GCC 12 destroys some temporaries of
        // a co_await expression twice.
        const QUrl address = xmlTvUri();
        const QFuture<void> readingDone(streaming);
        auto transferring = streamGuide(address, conditions, pipe, stop, readingDone);
        GuideTransfer transfer = co_await transferring;
        GuideReading streamed = streaming.result();
        if (stop->stopped())
            throw XmlTvAbandoned();

        if (transfer.status == 304) {
            // Unchanged: the kept guide serves another interval.
            info.fetchedAt = job->now;
            file->writeInfo(info);
            QFuture<GuideReading> replaying = readKept();
            GuideReading kept = co_await replaying;
            if (stop->stopped())
                throw XmlTvAbandoned();
            if (keptRead(kept)) {
                reading = std::move(kept);
                textLength = info.textLength;
                done = true;
            }
            continue;
        }
        if (streamed.outcome.strayBytes && !latin1) {
            // One stray byte would otherwise lose the whole guide: read it as the JSON
            // answers are, as ISO-8859-1.
            latin1 = true;
            continue;
        }
        textLength = streamed.outcome.textLength;
        if (!streamed.outcome.error.isEmpty()) {
            logEpg(
                QStringLiteral("xmltv bytes=%1 channels=%2").arg(textLength).arg(channels.size()));
            throw XtreamException(streamed.outcome.error);
        }
        KeptGuideInfo fetched;
        fetched.fetchedAt = job->now;
        // A validator that echoes the password is not written down.
        const QByteArray password = m_profile.password.toUtf8();
        const auto clean = [&password](const QByteArray &value) {
            return !password.isEmpty() && value.contains(password) ? QByteArray() : value;
        };
        fetched.etag = clean(transfer.etag);
        fetched.lastModified = clean(transfer.lastModified);
        fetched.token = streamed.token;
        fetched.textLength = textLength;
        // A guide that could not be written (a full disk) is still shown; it is fetched again
        // next time.
        if (keeping && !streamed.token.isEmpty())
            file->writeInfo(fetched);
        reading = std::move(streamed);
        done = true;
    }
    if (!done)
        throw XtreamException(QStringLiteral("xmltv: the kept guide could not be read"));

    const qsizetype requested = channels.size();
    logEpg(QStringLiteral("xmltv bytes=%1 channels=%2").arg(textLength).arg(requested));
    const XmlTvSelection &selection = reading.selection;
    logEpg(QStringLiteral("xmltv channelNames=%1 mapped=%2")
               .arg(selection.channelNames)
               .arg(selection.mapped));
    if (selection.mapped == 0)
        co_return {};
    logEpg(QStringLiteral("xmltv programmes=%1").arg(selection.programmeCount));
    co_return std::move(reading.selection.programmes);
}
