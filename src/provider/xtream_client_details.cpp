// Series and movie details, the short guide, and the stream and catch-up addresses.
#include "xtream_client.h"

#include <algorithm>
#include <stdexcept>

#include "guide_time.h"
#include "xmltv_guide_selector.h"

using namespace std::chrono_literals;
using namespace jsonfields;

namespace {

constexpr std::chrono::seconds kSeriesInfoTimeout = 75s;
constexpr std::chrono::seconds kVodInfoTimeout = 45s;
constexpr std::chrono::seconds kShortEpgTimeout = 45s;

// Turns a wrong type into nullopt instead of an exception, so a null, a number or an array where
// an object was expected simply reads as absent.
std::optional<simdjson::dom::object> asObject(simdjson::dom::element value)
{
    simdjson::dom::object object;
    if (value.get(object) != simdjson::SUCCESS)
        return std::nullopt;
    return object;
}

// Takes and returns an optional so that lookups chain without checks between them: an answer that
// is no object, a missing key and a member of another type all end as nullopt.
std::optional<simdjson::dom::object> memberObject(std::optional<simdjson::dom::object> object,
                                                  std::string_view key)
{
    simdjson::dom::element member;
    if (!object || object->at_key(key).get(member) != simdjson::SUCCESS)
        return std::nullopt;
    return asObject(member);
}

std::optional<simdjson::dom::element> firstPresentIn(std::optional<simdjson::dom::object> object,
                                                     std::initializer_list<std::string_view> keys)
{
    return object ? firstPresent(*object, keys) : std::nullopt;
}

// A plot or description, which may be Base64, trimmed.
QString decodedText(std::optional<simdjson::dom::element> value)
{
    return EpgProgramme::decodedProviderText(value, kMaxDescriptionChars, true);
}

// Adds to what is already in the list, so it can run once per season. A value that is not an array
// adds nothing, and items that are not objects are skipped.
void appendEpisodes(QList<SeriesEpisode> &episodes, simdjson::dom::element list, qint64 season)
{
    simdjson::dom::array array;
    if (list.get(array) != simdjson::SUCCESS)
        return;
    for (simdjson::dom::element element : array)
        if (const auto object = asObject(element))
            episodes.append(SeriesEpisode::fromJson(*object, season));
}

// A user name or password as one path segment: everything but letters, digits and
// - _ . ! ~ * ' ( ) percent-encoded as UTF-8, so a slash or an at sign cannot split the address.
QString pathSegment(const QString &value)
{
    // The percent sign is encoded too, so values must come in raw: "a/b" gives "a%2Fb", but an
    // already encoded "a%2Fb" would become "a%252Fb". The encoded bytes are plain ASCII, which
    // makes the Latin-1 reading exact.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!~*'()"));
}

} // namespace

// ---- Details ----

SeriesDetailData XtreamClient::readSeriesDetail(simdjson::dom::element answer)
{
    SeriesDetailData detail;
    const std::optional<simdjson::dom::object> object = asObject(answer);
    simdjson::dom::element episodes;
    // Episodes come either as an object keyed by season or as an array. With the key missing or of
    // another type the list stays empty and the plot is still read.
    if (object && object->at_key("episodes").get(episodes) == simdjson::SUCCESS) {
        simdjson::dom::object bySeason;
        simdjson::dom::array list;
        if (episodes.get(bySeason) == simdjson::SUCCESS) {
            for (const auto field : bySeason) {
                const QString key =
                    QString::fromUtf8(field.key.data(), qsizetype(field.key.size()));
                // A key from which parseInteger gets no number passes season 0, so its episodes
                // are kept rather than dropped.
                appendEpisodes(detail.episodes, field.value, parseInteger(key).value_or(0));
            }
        } else if (episodes.get(list) == simdjson::SUCCESS) {
            // A flat list of episodes, or, when a panel's season keys were exactly 0..n-1, a
            // list of per-season lists whose index is the season key.
            qint64 index = 0;
            for (simdjson::dom::element element : list) {
                // An object here is an episode of a flat list, where the index is only its
                // position, so it is given season 0 and not the index.
                if (const auto episode = asObject(element))
                    detail.episodes.append(SeriesEpisode::fromJson(*episode, 0));
                else
                    appendEpisodes(detail.episodes, element, index);
                // Counts every item, whatever its type, so that later lists keep their season: in
                // [null, [e]] the null adds nothing and e is read with season 1.
                ++index;
            }
        }
    }
    // Orders by season, then by episode number. The sort is stable, so episodes that share both
    // stay in the order the provider sent them.
    std::stable_sort(detail.episodes.begin(), detail.episodes.end(),
                     [](const SeriesEpisode &a, const SeriesEpisode &b) {
                         return a.season != b.season ? a.season < b.season
                                                     : a.episodeNum < b.episodeNum;
                     });
    detail.plot = decodedText(
        firstPresentIn(memberObject(object, "info"), {"plot", "description", "description_raw"}));
    // The id is what episodeUrl builds the address from; entries whose id is zero or negative are
    // dropped. Removal keeps the sorted order.
    detail.episodes.removeIf([](const SeriesEpisode &episode) { return episode.id <= 0; });
    return detail;
}

QString XtreamClient::readVodDescription(simdjson::dom::element answer)
{
    const std::optional<simdjson::dom::object> object = asObject(answer);
    auto value =
        firstPresentIn(memberObject(object, "info"), {"plot", "description", "description_raw"});
    // The second object is searched only when "info" is absent, is not an object or yields no
    // value for the three keys.
    if (!value)
        value = firstPresentIn(memberObject(object, "movie_data"),
                               {"plot", "description", "description_raw"});
    return decodedText(value);
}

QCoro::Task<SeriesDetailData> XtreamClient::seriesDetail(SeriesShow show)
{
    const QString action = QStringLiteral("get_series_info");
    // Built apart from the co_await: GCC 12 miscompiles braced lists inside coroutine awaits.
    const QueryItems query{{QStringLiteral("series_id"), QString::number(show.id)}};
    const QUrl address = apiUri(action, query);
    // The elements handed to readSeriesDetail point into the parsed document, so the answer is
    // held in a local that outlives the call.
    JsonDocument answer = co_await getJson(action, address, kSeriesInfoTimeout);
    co_return readSeriesDetail(answer.root());
}

QCoro::Task<QString> XtreamClient::vodDescription(VodMovie movie)
{
    const QString action = QStringLiteral("get_vod_info");
    const QueryItems query{{QStringLiteral("vod_id"), QString::number(movie.id)}};
    const QUrl address = apiUri(action, query);
    JsonDocument answer = co_await getJson(action, address, kVodInfoTimeout);
    co_return readVodDescription(answer.root());
}

// ---- Short guide ----

QList<EpgProgramme> XtreamClient::readShortEpg(simdjson::dom::element answer)
{
    QList<EpgProgramme> programmes;
    const auto list =
        firstPresentIn(asObject(answer), {"epg_listings", "epg_list", "epg", "programmes"});
    simdjson::dom::array array;
    // An answer without a guide list gives an empty result, not an error.
    if (!list || list->get(array) != simdjson::SUCCESS)
        return programmes;
    for (simdjson::dom::element element : array) {
        const auto object = asObject(element);
        if (!object)
            continue;
        EpgProgramme programme = EpgProgramme::fromJson(*object);
        if (!programme.title.isEmpty())
            programmes.append(std::move(programme));
    }
    return programmes;
}

QCoro::Task<QList<EpgProgramme>> XtreamClient::shortEpg(LiveChannel channel, qint64 limit)
{
    const QString action = QStringLiteral("get_short_epg");
    const QueryItems query{{QStringLiteral("stream_id"), QString::number(channel.id)},
                           {QStringLiteral("limit"), QString::number(limit)}};
    const QUrl address = apiUri(action, query);
    JsonDocument answer = co_await getJson(action, address, kShortEpgTimeout);
    QList<EpgProgramme> programmes;
    // Only the reading is inside the try: an out_of_range from it becomes an XtreamException
    // prefixed with the action, while whatever getJson throws passes through unchanged.
    try {
        programmes = readShortEpg(answer.root());
    } catch (const std::out_of_range &error) {
        throw XtreamException(action + u' ' + QString::fromUtf8(error.what()));
    }
    co_return programmes;
}

// ---- Stream and catch-up addresses ----

QString XtreamClient::encodedCredentialsPath(const QString &kind) const
{
    // Ends with a slash, so callers append the rest directly. The kind is inserted unencoded and
    // must already be a valid path segment.
    return m_profile.baseUrl() + u'/' + kind + u'/' + pathSegment(m_profile.username) + u'/' +
           pathSegment(m_profile.password) + u'/';
}

namespace {

QString liveExtension(const XtreamProfile &profile)
{
    // The comparison is exact and case-sensitive: anything other than "ts", including "TS" or an
    // empty setting, gives "m3u8".
    return profile.liveContainer == QLatin1String("ts") ? QStringLiteral("ts")
                                                        : QStringLiteral("m3u8");
}

QString fileExtension(const QString &containerExtension)
{
    // Expects the extension without its dot, since the callers add one: "mkv" makes "12.mkv", an
    // empty value "12.mp4".
    return containerExtension.isEmpty() ? QStringLiteral("mp4") : containerExtension;
}

// Milliseconds since the epoch do not depend on the time zone, so times held in different zones
// can be compared and subtracted.
std::optional<qint64> instant(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return std::nullopt;
    return time->toMSecsSinceEpoch();
}

} // namespace

QString XtreamClient::liveUrl(const LiveChannel &channel) const
{
    return encodedCredentialsPath(QStringLiteral("live")) + QString::number(channel.id) + u'.' +
           liveExtension(m_profile);
}

QString XtreamClient::vodUrl(const VodMovie &movie) const
{
    return encodedCredentialsPath(QStringLiteral("movie")) + QString::number(movie.id) + u'.' +
           fileExtension(movie.containerExtension);
}

QString XtreamClient::episodeUrl(const SeriesEpisode &episode) const
{
    // The id is the episode's own, not that of its series.
    return encodedCredentialsPath(QStringLiteral("series")) + QString::number(episode.id) + u'.' +
           fileExtension(episode.containerExtension);
}

QString XtreamClient::formatXtreamCatchupStart(const QDateTime &time)
{
    // Fields as the date-time holds them: no conversion between local time and UTC.
    const QDate date = time.date();
    const QTime clock = time.time();
    // Seconds are cut off, not rounded: 7:09:58 on the fifth of March ends in "03-05:07-09".
    return QStringLiteral("%1-%2-%3:%4-%5")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(clock.hour(), 2, 10, QLatin1Char('0'))
        .arg(clock.minute(), 2, 10, QLatin1Char('0'));
}

QString XtreamClient::formatXtreamCatchupStart(const QDateTime &time, const QTimeZone &zone)
{
    // The conversion keeps the instant and changes the fields: 20:00 UTC in a zone two hours ahead
    // is written "22-00". With an invalid zone the fields stay as they are.
    return formatXtreamCatchupStart(zone.isValid() ? time.toTimeZone(zone) : time);
}

bool XtreamClient::canReplayProgramme(const LiveChannel *channel, const EpgProgramme &programme,
                                      const QDateTime &now)
{
    return canReplayAt(channel, instant(programme.start), instant(programme.end),
                       now.toMSecsSinceEpoch());
}

std::optional<QString> XtreamClient::catchupUrl(const LiveChannel &channel,
                                                const EpgProgramme &programme,
                                                const QTimeZone &providerZone) const
{
    // Start and end are dereferenced unchecked below, so this check has to refuse a programme that
    // lacks either one.
    if (!canReplayProgramme(&channel, programme, now()))
        return std::nullopt;
    const qint64 seconds = (*instant(programme.end) - *instant(programme.start)) / 1000;
    // Rounds up to whole minutes so the end is not cut off: 5400 seconds give 90, 5401 give 91.
    // The minimum of 1 covers a programme of no length.
    const qint64 minutes = qMax<qint64>(1, (seconds + 59) / 60);
    return encodedCredentialsPath(QStringLiteral("timeshift")) + QString::number(minutes) + u'/' +
           pathSegment(formatXtreamCatchupStart(*programme.start, providerZone)) + u'/' +
           QString::number(channel.id) + u'.' + liveExtension(m_profile);
}
