/*
 * Turns the provider's JSON into record values and back, and works out the panel's time zone and
 * the account's limits from an account answer. The records share one path: fromJson fills a
 * default-constructed value through recordfields::read, writeJson hands the value to
 * recordfields::write, and toJson runs writeJson over a memory buffer. The live container and the
 * catch-up mode follow rules of their own in Table functions. The account answer is taken apart
 * key by key instead, and whatever can't be read stays absent.
 */
#include "xtream_records.h"

#include "record_fields.h"

#include <QRegularExpression>

#include <cmath>

using namespace jsonfields;

namespace {

// The array copies the bytes by length, so the result outlives the local buffer.
template <typename Record> QByteArray writtenForm(const Record &record)
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    record.writeJson(writer);
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

} // namespace

QString XtreamProfile::normalizeBaseUrl(const QString &raw)
{
    QString value = raw.trimmed();
    if (value.isEmpty())
        return QString();
    if (!value.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !value.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        value.prepend(QLatin1String("http://"));
    while (value.endsWith(u'/'))
        value.chop(1);
    return value;
}

// The server is tested in its normalized form, so one of only spaces counts as missing; username
// and password are tested as stored.
bool XtreamProfile::isComplete() const
{
    return !baseUrl().isEmpty() && !username.isEmpty() && !password.isEmpty();
}

// Falls back from the trimmed title to the server without its scheme, then to a fixed text, so the
// result is never empty.
QString XtreamProfile::displayName() const
{
    const QString trimmedTitle = title.trimmed();
    if (!trimmedTitle.isEmpty())
        return trimmedTitle;
    QString server = baseUrl();
    if (server.startsWith(QLatin1String("http://")))
        server.remove(0, 7);
    else if (server.startsWith(QLatin1String("https://")))
        server.remove(0, 8);
    if (!server.isEmpty())
        return server;
    return QStringLiteral("Playlist Xtream");
}

// An absent change keeps the old value, while a present but empty string overwrites it. Server,
// username and password always carry over.
XtreamProfile XtreamProfile::copyWith(const Changes &changes) const
{
    XtreamProfile copy = *this;
    if (changes.id)
        copy.id = *changes.id;
    if (changes.title)
        copy.title = *changes.title;
    if (changes.liveContainer)
        copy.liveContainer = *changes.liveContainer;
    return copy;
}

void recordfields::Table<XtreamProfile>::readLiveContainer(simdjson::dom::object object,
                                                           XtreamProfile &profile)
{
    // Anything but exactly "ts", a missing key included, reads as "m3u8", so a profile that went
    // through here holds one of these two values.
    profile.liveContainer = text(object, {"liveContainer"}, QString()) == QLatin1String("ts")
                                ? QStringLiteral("ts")
                                : QStringLiteral("m3u8");
}

XtreamProfile XtreamProfile::fromJson(simdjson::dom::object object)
{
    XtreamProfile p;
    recordfields::read(object, p);
    return p;
}

void XtreamProfile::writeJson(Writer &writer) const
{
    recordfields::write(writer, *this);
}

QByteArray XtreamProfile::toJson() const
{
    return writtenForm(*this);
}

XtreamCategory XtreamCategory::fromJson(simdjson::dom::object object)
{
    XtreamCategory c;
    recordfields::read(object, c);
    return c;
}

void XtreamCategory::writeJson(Writer &writer) const
{
    recordfields::write(writer, *this);
}

QByteArray XtreamCategory::toJson() const
{
    return writtenForm(*this);
}

// The provider's own "catchup" text wins over the archive flag. A blank one counts as missing:
// {"catchup": " ", "tv_archive": 1} gives "xtream", and without a flag of at least 1 the mode is
// empty.
QString LiveChannel::parseCatchupMode(simdjson::dom::object object)
{
    QString mode;
    simdjson::dom::element value;
    if (object.at_key("catchup").get(value) == simdjson::SUCCESS)
        mode = boundedTextOf(value, kMaxNameChars).value_or(QString()).trimmed();
    if (!mode.isEmpty())
        return mode;
    const qint64 archive = integer(object, {"tv_archive"});
    return archive >= 1 ? QStringLiteral("xtream") : QString();
}

void recordfields::Table<LiveChannel>::readCatchup(simdjson::dom::object object,
                                                   LiveChannel &channel)
{
    channel.catchup = LiveChannel::parseCatchupMode(object);
}

// Both keys are written so that parseCatchupMode gets the same mode back. A provider's own mode
// writes a flag of 0, which does no harm because the text is looked at first.
void recordfields::Table<LiveChannel>::writeCatchup(Writer &writer, const LiveChannel &channel)
{
    writeString(writer, "catchup", channel.catchup);
    writeInt(writer, "tv_archive", channel.catchup == QLatin1String("xtream") ? 1 : 0);
}

LiveChannel LiveChannel::fromJson(simdjson::dom::object object)
{
    LiveChannel c;
    recordfields::read(object, c);
    return c;
}

void LiveChannel::writeJson(Writer &writer) const
{
    recordfields::write(writer, *this);
}

QByteArray LiveChannel::toJson() const
{
    return writtenForm(*this);
}

VodMovie VodMovie::fromJson(simdjson::dom::object object)
{
    VodMovie m;
    recordfields::read(object, m);
    return m;
}

void VodMovie::writeJson(Writer &writer) const
{
    recordfields::write(writer, *this);
}

QByteArray VodMovie::toJson() const
{
    return writtenForm(*this);
}

SeriesShow SeriesShow::fromJson(simdjson::dom::object object)
{
    SeriesShow s;
    recordfields::read(object, s);
    return s;
}

void SeriesShow::writeJson(Writer &writer) const
{
    recordfields::write(writer, *this);
}

QByteArray SeriesShow::toJson() const
{
    return writtenForm(*this);
}

// A default-constructed value has no id and an offset of 0, and so means UTC.
QTimeZone ProviderTimeZone::zone() const
{
    return ianaId.isEmpty() ? QTimeZone(utcOffsetSeconds) : QTimeZone(ianaId);
}

std::optional<ProviderTimeZone> ProviderTimeZone::named(QStringView id)
{
    // A provider's text reaches the zone files by name: only the shape of a zone id passes
    // (no absolute path, no "..").
    static const QRegularExpression shape(
        QStringLiteral(R"(^[A-Za-z][A-Za-z0-9_+\-]*(/[A-Za-z0-9][A-Za-z0-9_+\-]*){0,2}$)"));
    const QString trimmed = id.trimmed().toString();
    if (trimmed.size() > 64 || !shape.match(trimmed).hasMatch())
        return std::nullopt;
    // The pattern lets only ASCII through, so nothing is lost in Latin-1.
    const QByteArray bytes = trimmed.toLatin1();
    // The shape alone proves little: a well-formed name may still be unknown to the system's zone
    // data.
    if (!QTimeZone(bytes).isValid())
        return std::nullopt;
    return ProviderTimeZone{bytes, 0};
}

// The range check, ±50400 seconds inclusive, comes before the narrowing to int, so the cast can't
// lose anything.
std::optional<ProviderTimeZone> ProviderTimeZone::offset(qint64 seconds)
{
    if (seconds < -kMaxOffsetSeconds || seconds > kMaxOffsetSeconds)
        return std::nullopt;
    return ProviderTimeZone{QByteArray(), int(seconds)};
}

std::optional<ProviderTimeZone> ProviderTimeZone::fromServerInfo(simdjson::dom::object serverInfo)
{
    // A missing, unreadable or unknown name doesn't end the search; control falls through to the
    // clock below.
    if (const auto name = firstPresent(serverInfo, {"timezone"}))
        if (const std::optional<QString> text = boundedTextOf(*name, 100))
            if (auto zone = named(*text))
                return zone;

    const auto clock = firstPresent(serverInfo, {"time_now"});
    const auto stamp = firstPresent(serverInfo, {"timestamp_now"});
    if (!clock || !stamp)
        return std::nullopt;
    const std::optional<QString> clockText = boundedTextOf(*clock, 100);
    const std::optional<qint64> seconds = integerOf(*stamp);
    // Beyond a few thousand years either way the difference below could overflow.
    constexpr qint64 farAway = qint64(1) << 40;
    if (!clockText || !seconds || *seconds > farAway || *seconds < -farAway)
        return std::nullopt;
    // The panel's wall clock read as if it were UTC (never as local time, which could lack
    // that hour): its distance from the true instant is the panel's offset.
    const QString wall = clockText->trimmed();
    // The text is cut at fixed places: ten characters of date, one separator, and the rest must be
    // exactly a time. A fraction or zone suffix after the seconds therefore makes the time
    // invalid.
    const QDate date = QDate::fromString(wall.left(10), QStringLiteral("yyyy-MM-dd"));
    // A text of ten characters or fewer has no character at index 10; the null QChar then fails
    // the separator test.
    const QChar separator = wall.size() > 10 ? wall.at(10) : QChar();
    const QTime time = QTime::fromString(wall.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid() || (separator != u' ' && separator != u'T'))
        return std::nullopt;
    const qint64 difference = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - *seconds;
    // The two readings are taken a moment apart and panels' clocks drift: zones are whole
    // quarter hours.
    constexpr qint64 quarter = 15 * 60;
    // A wall clock of 20:05:03 against a stamp for 18:05:01 UTC differs by 7202 seconds; 7202 /
    // 900 is about 8.002, which rounds to 8 quarters, or 7200. Zones west of UTC give negative
    // values and round the same way.
    const qint64 rounded = qint64(std::llround(double(difference) / double(quarter))) * quarter;
    // A panel clock that is badly wrong can still end up beyond 14 hours, and is turned down here.
    return offset(rounded);
}

namespace {

// A missing key, a value that isn't a whole number and a negative count all give nullopt, which
// keeps them apart from a real 0.
std::optional<qint64> connectionCount(simdjson::dom::object userInfo, std::string_view key)
{
    simdjson::dom::element value;
    if (userInfo.at_key(key).get(value) != simdjson::SUCCESS)
        return std::nullopt;
    const std::optional<qint64> count = integerOf(value);
    if (!count || *count < 0)
        return std::nullopt;
    return count;
}

} // namespace

// An answer that isn't an object gives an info with every field absent. The zone and the counts
// are set before the expiry, so the early returns below keep them.
XtreamAccountInfo XtreamAccountInfo::fromJson(simdjson::dom::element answer)
{
    XtreamAccountInfo info;
    simdjson::dom::object root;
    if (answer.get(root) != simdjson::SUCCESS)
        return info;
    simdjson::dom::object serverInfo;
    if (root.at_key("server_info").get(serverInfo) == simdjson::SUCCESS)
        info.timeZone = ProviderTimeZone::fromServerInfo(serverInfo);
    // The account fields are looked up in "user_info" when it is an object, otherwise in the root
    // itself.
    simdjson::dom::object object = root;
    simdjson::dom::object userInfo;
    if (root.at_key("user_info").get(userInfo) == simdjson::SUCCESS)
        object = userInfo;
    info.activeConnections = connectionCount(object, "active_cons");
    info.maxConnections = connectionCount(object, "max_connections");
    simdjson::dom::element expiry;
    if (object.at_key("exp_date").get(expiry) != simdjson::SUCCESS)
        return info;
    const std::optional<qint64> seconds = integerOf(expiry);
    if (!seconds)
        return info;
    const QDateTime at = QDateTime::fromSecsSinceEpoch(*seconds, Qt::LocalTime);
    if (at.isValid())
        info.expiresAt = at;
    return info;
}
