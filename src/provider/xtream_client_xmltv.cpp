// The XMLTV guide loader of XtreamClient: download, then parse and select on a worker thread.
#include "xtream_client.h"

#include <QFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cstdio>
#include <memory>

#include "body_decoding.h"
#include "xmltv_reader.h"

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

QCoro::Task<QMap<qint64, QList<EpgProgramme>>>
XtreamClient::xmlTvEpgForChannels(QList<LiveChannel> channels, qsizetype limit)
{
    if (channels.isEmpty())
        co_return {};
    const QString label = QStringLiteral("xmltv");
    const QUrl address = xmlTvUri();
    RawChunks body = co_await getChunks(label, address, kXmlTvTimeout, m_environment.maxGuideBytes);

    // The parse takes about half a second for a large guide: it runs on a worker thread, which
    // also frees the body, and only the small result comes back to this thread. (The job is
    // filled and the future made outside the co_await: GCC 12 destroys temporaries of an awaited
    // expression twice, and mishandles moves into lambda captures inside a coroutine.)
    struct Job {
        QList<QByteArray> chunks;
        QByteArray encoding;
        QList<LiveChannel> channels;
        qsizetype limit = 0;
        QDateTime now;
    };
    auto job = std::make_shared<Job>();
    job->chunks.swap(body.chunks);
    job->encoding = encodingOverride(body.contentType);
    job->channels = channels;
    job->limit = limit;
    job->now = now();
    QFuture<XmlTvLoadResult> parsing = QtConcurrent::run([job] {
        XmlTvLoadResult result =
            XmlTvReader::load(job->chunks, job->encoding, job->channels, job->limit, job->now);
        job->chunks.clear();
        return result;
    });
    XmlTvLoadResult loaded = co_await parsing;
    const qsizetype requested = channels.size();

    logEpg(QStringLiteral("xmltv bytes=%1 channels=%2").arg(loaded.textLength).arg(requested));
    if (!loaded.error.isEmpty())
        throw XtreamException(loaded.error);
    const XmlTvSelection &selection = loaded.selection;
    logEpg(QStringLiteral("xmltv channelNames=%1 mapped=%2")
               .arg(selection.channelNames)
               .arg(selection.mapped));
    if (selection.mapped == 0)
        co_return {};
    logEpg(QStringLiteral("xmltv programmes=%1").arg(selection.programmeCount));
    co_return std::move(loaded.selection.programmes);
}
