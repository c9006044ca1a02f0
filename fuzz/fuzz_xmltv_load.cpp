// The XMLTV guide loader through its public entry point. The first byte picks the charset the
// answer names, the programme limit and where the body is cut into chunks; the channels asked
// for are made from the ids and names the document itself carries, so programmes match.
// Beyond taking any document: the chunks the body arrived in change nothing, and what is
// selected keeps its promises (at most the limit per channel, sorted by start, inside the
// window around now).
#include <QDateTime>
#include <QRegularExpression>

#include "fuzz_support.h"
#include "guide_time.h"
#include "xmltv_reader.h"

namespace {

constexpr qint64 kHour = 60 * 60 * 1000;

// Half an hour into the document's first programme, so real guides have programmes to select.
QDateTime nowFor(const QByteArray &document)
{
    static const QRegularExpression start(QStringLiteral("\\bstart\\s*=\\s*[\"']([^\"']{0,40})"));
    const QRegularExpressionMatch m = start.match(QString::fromUtf8(document.left(1 << 16)));
    const std::optional<GuideTime> time =
        m.hasMatch() ? parseXmlTvTime(m.capturedView(1)) : std::nullopt;
    if (!time || time->msecs > 8'000'000'000'000'000 || time->msecs < -8'000'000'000'000'000)
        return QDateTime(QDate(2021, 6, 15), QTime(20, 0), Qt::UTC);
    return QDateTime::fromMSecsSinceEpoch(time->msecs + kHour / 2, Qt::UTC);
}

// Up to four channel ids and display names as written in the document.
QStringList namesIn(const QByteArray &document)
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:\\bid|\\bchannel)\\s*=\\s*[\"']([^\"'<>]{0,40})[\"']|"
                       "<display-name[^>]*>([^<]{0,40})<"));
    QStringList names;
    const QString text = QString::fromUtf8(document.left(1 << 16));
    for (auto it = pattern.globalMatch(text); it.hasNext() && names.size() < 4;) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QList<LiveChannel> channelsFor(const QStringList &names, quint8 control)
{
    QList<LiveChannel> channels;
    for (qsizetype i = 0; i < names.size(); ++i) {
        LiveChannel channel;
        channel.id = i + 1;
        // Matched by guide id, by name, or (the stream id being the guide's id) by neither.
        switch ((i + control) % 3) {
        case 0:
            channel.epgChannelId = names.at(i);
            break;
        case 1:
            channel.name = names.at(i);
            break;
        default:
            channel.id = names.at(i).toLongLong();
            break;
        }
        if (control & 0x10)
            channel.archiveDays = 1 + i;
        if (control & 0x20)
            channel.catchup = QStringLiteral("xtream");
        channels.append(channel);
    }
    if ((control & 0x40) && !channels.isEmpty()) // a stream asked for twice, as lists may
        channels.append(channels.first());
    return channels;
}

void checkSelection(const XmlTvSelection &selection, qsizetype limit,
                    const QList<LiveChannel> &channels, qint64 now)
{
    qsizetype count = 0;
    for (auto it = selection.programmes.cbegin(); it != selection.programmes.cend(); ++it) {
        const QList<EpgProgramme> &programmes = it.value();
        FUZZ_CHECK(programmes.size() <= limit);
        count += programmes.size();
        for (qsizetype i = 0; i < programmes.size(); ++i) {
            const EpgProgramme &p = programmes.at(i);
            FUZZ_CHECK(!p.title.isEmpty() && p.start && p.end);
            FUZZ_CHECK(p.start->toMSecsSinceEpoch() < now + 24 * kHour);
            FUZZ_CHECK(p.end->toMSecsSinceEpoch() > now - 24 * kHour);
            if (i > 0)
                FUZZ_CHECK(*programmes.at(i - 1).start <= *p.start);
        }
    }
    FUZZ_CHECK(count == selection.programmeCount);
    FUZZ_CHECK(selection.mapped <= channels.size());
}

bool sameResult(const XmlTvLoadResult &a, const XmlTvLoadResult &b)
{
    return a.error == b.error && a.textLength == b.textLength &&
           a.selection.programmes == b.selection.programmes &&
           a.selection.channelNames == b.selection.channelNames &&
           a.selection.mapped == b.selection.mapped &&
           a.selection.programmeCount == b.selection.programmeCount;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::useTestTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 control = data[0];
    const QByteArray document = fuzzsupport::bytesOf(data + 1, size - 1);
    static const QByteArray charsets[] = {"", "", "utf-8", "ISO-8859-1"};
    const QByteArray &charset = charsets[control & 3];
    const qsizetype limit = 1 + ((control >> 2) & 3) * 2;
    const QList<LiveChannel> channels = channelsFor(namesIn(document), control);
    const QDateTime now = nowFor(document);

    const XmlTvLoadResult whole = XmlTvReader::load({document}, charset, channels, limit, now);
    if (whole.error.isEmpty())
        checkSelection(whole.selection, limit, channels, now.toMSecsSinceEpoch());

    // The same body in pieces: cut where the control byte says, and into single bytes at the
    // start, as a slow connection delivers it.
    QList<QByteArray> chunks;
    const qsizetype cut = document.size() * (control >> 4) / 16;
    for (qsizetype i = 0; i < qMin<qsizetype>(cut, 8); ++i)
        chunks.append(document.mid(i, 1));
    if (cut > 8)
        chunks.append(document.mid(8, cut - 8));
    chunks.append(document.mid(cut));
    const XmlTvLoadResult pieces = XmlTvReader::load(chunks, charset, channels, limit, now);
    FUZZ_CHECK(sameResult(whole, pieces));
    return 0;
}
