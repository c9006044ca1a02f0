/*
 * Picks the programmes worth keeping for a list of live channels out of a stream of XMLTV events.
 * Channel names are gathered first; the first programme fixes which guide id each stream uses, and
 * later programmes are filtered by that id and by time. finish() then sorts and cuts them for each
 * stream. When channels turn up after programmes, the caller asks needsSecondPass(), and on true
 * calls restartProgrammes() and feeds the document again before finish().
 */
#include "xmltv_guide_selector.h"

#include <algorithm>

#include "xtream_client.h"

namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
// Past programmes that ended longer ago than this are kept only when they can be replayed.
constexpr qint64 kRecentPast = 30 * kMinute;
// Deeper than any date a guide time can hold; keeps the archive arithmetic from overflowing.
constexpr qint64 kMaxArchiveDays = 100'000'000;

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

// m_ids keeps the order of first appearance. A repeated id keeps its place there but takes the
// newer name.
void XmlTvChannelNames::insert(const QString &id, const QString &name)
{
    auto it = m_names.find(id);
    if (it == m_names.end()) {
        m_ids.append(id);
        m_names.insert(id, name);
    } else {
        *it = name;
    }
}

QString normalizeGuideId(QStringView id)
{
    return id.trimmed().toString().toLower();
}

bool canReplayAt(const LiveChannel *channel, std::optional<qint64> start, std::optional<qint64> end,
                 qint64 now)
{
    if (!channel || !channel->hasCatchup() || !start || !end)
        return false;
    // A programme still running, or one that ends no later than it starts, cannot be replayed.
    if (*end > now || *end <= *start)
        return false;
    // An archive depth below 1 counts as 7 days here, so a catch-up channel with depth 0 can
    // replay a programme that started 6 days ago but not one from 8 days ago.
    const qint64 days = channel->archiveDays < 1 ? 7 : qMin(channel->archiveDays, kMaxArchiveDays);
    return *start > now - days * kDay;
}

// A negative limit becomes 0, which leaves every matched stream with an empty list. When two
// channels share an id, the later one is found by that id.
XmlTvGuideSelector::XmlTvGuideSelector(QList<LiveChannel> channels, qsizetype limit, QDateTime now)
    : m_channels(std::move(channels)), m_limit(qMax<qsizetype>(0, limit)),
      m_now(now.toMSecsSinceEpoch())
{
    for (qsizetype i = 0; i < m_channels.size(); ++i)
        m_channelByStream.insert(m_channels.at(i).id, i);
}

void XmlTvGuideSelector::addChannel(std::string_view id, const QString &displayName)
{
    // The mapping is settled by the second pass, so the channels read again add nothing.
    if (m_secondPass)
        return;
    const QString key = normalizeGuideId(QString::fromUtf8(id.data(), qsizetype(id.size())));
    if (key.isEmpty())
        return;
    m_channelNames.insert(key, displayName.isEmpty() ? key : displayName);
    // A name that arrives after the mapping was made might change it; needsSecondPass() finds out
    // whether it did.
    if (m_resolved)
        m_channelsAfterProgrammes = true;
}

// A depth of 1 or less, or an unknown stream, looks back 8 hours; anything deeper looks back 24.
// The depth does not widen the window further: 3 and 30 days both give 24 hours.
qint64 XmlTvGuideSelector::windowStart(qint64 streamId) const
{
    const auto found = m_channelByStream.constFind(streamId);
    qint64 days = found == m_channelByStream.constEnd() ? 1 : m_channels.at(*found).archiveDays;
    if (days < 1)
        days = 1;
    return m_now - (days == 1 ? 8 * kHour : 24 * kHour);
}

// Works from the names known so far and changes no member, so needsSecondPass() can compare its
// result with the one in use.
XmlTvGuideSelector::Resolution XmlTvGuideSelector::resolve() const
{
    Resolution r;
    const QHash<QString, QString> uniqueNames = XtreamClient::buildUniqueNameIndex(m_channelNames);
    QHash<qint64, qsizetype> entryOfStream;
    // Returns the index of an id's key, adding the key when it is new. The index is by UTF-8 bytes
    // so that keyForChannel() can look up an ASCII attribute without making a QString.
    auto keyIndex = [&r](const QString &id) {
        const QByteArray utf8 = id.toUtf8();
        auto found = r.keyIndex.constFind(utf8);
        if (found != r.keyIndex.constEnd())
            return *found;
        Key key;
        key.id = id;
        r.keys.append(std::move(key));
        r.keyIndex.insert(utf8, int(r.keys.size() - 1));
        return int(r.keys.size() - 1);
    };
    for (const LiveChannel &channel : m_channels) {
        const QString key = XtreamClient::resolveXmlTvKey(channel, m_channelNames, uniqueNames);
        if (key.isEmpty())
            continue;
        keyIndex(key); // every matched id is wanted, even one a later duplicate replaces
        // A repeated stream id keeps its first position and takes the later channel's key.
        auto entry = entryOfStream.constFind(channel.id);
        if (entry == entryOfStream.constEnd()) {
            entryOfStream.insert(channel.id, r.keyByStream.size());
            r.keyByStream.append({channel.id, key});
        } else {
            r.keyByStream[*entry].second = key;
        }
    }
    // Runs after all replacements, so only keys still used by a stream become matched.
    for (const auto &[stream, id] : std::as_const(r.keyByStream)) {
        Key &key = r.keys[r.keyIndex.value(id.toUtf8())];
        const qint64 start = windowStart(stream);
        // Streams may share a guide id. The key takes the widest window, so 8 and 24 hours give
        // 24, and finish() narrows it again for each stream. Replay is judged by the first
        // stream's channel; the pointer leads into m_channels, which must therefore stay
        // unmodified.
        if (!key.matched) {
            key.matched = true;
            key.windowStart = start;
            key.replayChannel = &m_channels.at(m_channelByStream.value(stream));
        } else {
            key.windowStart = qMin(key.windowStart, start);
        }
    }
    return r;
}

void XmlTvGuideSelector::adopt(Resolution resolution)
{
    m_resolution = std::move(resolution);
    m_resolved = true;
    // The remembered index belongs to the old key list and could point at another key in the new
    // one. An empty attribute now matches the remembered one and gives -1, which is right because
    // no key is empty.
    m_lastChannel.clear();
    m_lastKey = -1;
}

int XmlTvGuideSelector::keyForChannel(std::string_view channel)
{
    // Programmes of one channel that follow each other skip the normalising and the lookup.
    if (channel == m_lastChannel)
        return m_lastKey;
    m_lastChannel.assign(channel);
    size_t begin = 0;
    size_t end = channel.size();
    bool ascii = true;
    for (char c : channel)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    int key = -1;
    // Has to give the same result as normalizeGuideId(), or ids would stop matching: " News.IT "
    // becomes "news.it" on both paths.
    if (ascii) {
        while (begin < end && isAsciiSpace(channel[begin]))
            ++begin;
        while (end > begin && isAsciiSpace(channel[end - 1]))
            --end;
        m_scratch.assign(channel.substr(begin, end - begin));
        for (char &c : m_scratch)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        // The byte array only borrows m_scratch, which stays unchanged during the lookup.
        key = m_resolution.keyIndex.value(
            QByteArray::fromRawData(m_scratch.data(), qsizetype(m_scratch.size())), -1);
    } else {
        const QByteArray utf8 =
            normalizeGuideId(QString::fromUtf8(channel.data(), qsizetype(channel.size()))).toUtf8();
        key = m_resolution.keyIndex.value(utf8, -1);
    }
    m_lastKey = key;
    return key;
}

bool XmlTvGuideSelector::beginProgramme(std::string_view channel, std::string_view start,
                                        std::string_view stop)
{
    // The first programme settles the mapping, from the channels seen up to then.
    if (!m_resolved)
        adopt(resolve());
    // Cleared before any early return, so the endProgramme() of a rejected programme stores
    // nothing.
    m_pendingKey = -1;
    if (m_resolution.keys.isEmpty())
        return false;
    const int index = keyForChannel(channel);
    if (index < 0)
        return false;
    const Key &key = m_resolution.keys.at(index);
    if (!key.matched) // wanted once, but its stream matched another guide channel in the end
        return false;
    const std::optional<GuideTime> begin = parseXmlTvTime(start);
    const std::optional<GuideTime> end = parseXmlTvTime(stop);
    // Stricter than the window: a programme that ended two hours ago is inside the 8 hours but is
    // dropped unless its channel can replay it. One that ended ten minutes ago skips this test.
    if (end && end->msecs < m_now - kRecentPast) {
        const auto startMs = begin ? std::optional<qint64>(begin->msecs) : std::nullopt;
        if (!canReplayAt(key.replayChannel, startMs, end->msecs, m_now))
            return false;
    }
    // What the window below would drop anyway is not worth reading.
    if (!begin || !end || end->msecs <= key.windowStart || begin->msecs >= m_now + 24 * kHour)
        return false;
    // Held until endProgramme() brings the texts.
    m_pendingKey = index;
    m_pendingStart = *begin;
    m_pendingEnd = *end;
    return true;
}

void XmlTvGuideSelector::endProgramme(const QString &title, const QString &description)
{
    if (m_pendingKey < 0)
        return;
    const int index = m_pendingKey;
    m_pendingKey = -1;
    // A programme without a title is dropped, even if it has a description.
    if (title.isEmpty())
        return;
    m_resolution.keys[index].programmes.append(Candidate{
        m_pendingStart, m_pendingEnd, jsonfields::bounded(title, jsonfields::kMaxNameChars),
        jsonfields::bounded(description, jsonfields::kMaxDescriptionChars)});
}

// The channel half of beginProgramme()'s test, without the times. It also settles the mapping, so
// channels should be fed before it is asked.
bool XmlTvGuideSelector::wantsProgrammesOf(std::string_view channel)
{
    if (!m_resolved)
        adopt(resolve());
    if (m_resolution.keys.isEmpty())
        return false;
    const int index = keyForChannel(channel);
    return index >= 0 && m_resolution.keys.at(index).matched;
}

bool XmlTvGuideSelector::needsSecondPass()
{
    if (!m_channelsAfterProgrammes || m_secondPass)
        return false;
    Resolution complete = resolve();
    // Late channels that leave every stream on its old id cost nothing: the old mapping stays,
    // with the programmes already gathered.
    if (complete.keyByStream == m_resolution.keyByStream)
        return false;
    // Replaces the keys and with them their programmes, so after true the document has to be read
    // again.
    adopt(std::move(complete));
    return true;
}

void XmlTvGuideSelector::restartProgrammes()
{
    m_secondPass = true;
    for (Key &key : m_resolution.keys)
        key.programmes.clear();
    m_pendingKey = -1;
}

XmlTvSelection XmlTvGuideSelector::finish()
{
    // Reached without a mapping when the document held no programme.
    if (!m_resolved)
        adopt(resolve());
    XmlTvSelection selection;
    selection.channelNames = m_channelNames.size();
    selection.mapped = m_resolution.keyByStream.size();
    const qint64 windowEnd = m_now + 24 * kHour;
    for (const auto &[stream, id] : std::as_const(m_resolution.keyByStream)) {
        const Key &key = m_resolution.keys.at(m_resolution.keyIndex.value(id.toUtf8()));
        // The shared key may hold programmes for a stream with a wider window, so each stream
        // applies its own.
        const qint64 start = windowStart(stream);
        QList<const Candidate *> inWindow;
        for (const Candidate &candidate : key.programmes)
            if (candidate.end.msecs > start && candidate.start.msecs < windowEnd)
                inWindow.append(&candidate);
        // Programmes that start together keep their document order. Sorting comes before the
        // limit, so with a limit of 2 the two earliest in the window remain.
        std::stable_sort(
            inWindow.begin(), inWindow.end(),
            [](const Candidate *a, const Candidate *b) { return a->start.msecs < b->start.msecs; });
        QList<EpgProgramme> programmes;
        const qsizetype count = qMin(m_limit, inWindow.size());
        programmes.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            const Candidate &c = *inWindow.at(i);
            programmes.append(
                EpgProgramme{c.title, c.description, c.start.toDateTime(), c.end.toDateTime()});
        }
        selection.programmeCount += programmes.size();
        // A matched stream without programmes still gets an entry, an empty list.
        selection.programmes.insert(stream, std::move(programmes));
    }
    return selection;
}
