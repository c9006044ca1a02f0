#include "catalog_cache.h"

#include <QHash>

#include "record_fields.h"

namespace catalogcache {

namespace {

template <typename Record>
void writeList(jsonfields::Writer &writer, const char *key, const QList<Record> &records)
{
    // The key is written even when the list is empty, as [], so an encoded text carries all six
    // lists.
    writer.Key(key);
    writer.StartArray();
    for (const Record &record : records)
        record.writeJson(writer);
    writer.EndArray();
}

// A missing key gives an empty list, just as an empty array does, so a text without "series" still
// decodes when it has channels or movies.
template <typename Record>
QList<Record> listMember(simdjson::dom::object object, std::string_view key)
{
    simdjson::dom::element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS)
        return {};
    return decodeList<Record>(value);
}

} // namespace

// Converted to local time first because the text carries no zone, and readSavedAt takes the same
// digits as local time again. Qt writes three fraction digits and the fixed zeros stretch them to
// six.
QString savedAtText(const QDateTime &savedAt)
{
    return savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("000");
}

void encode(const CatalogSnapshot &lists, const QDateTime &savedAt, rapidjson::StringBuffer &out)
{
    // About 200 bytes a record: one allocation instead of a dozen doublings of 30 MB.
    const qsizetype records = lists.liveChannels.size() + lists.movies.size() + lists.series.size();
    out.Reserve(size_t(records) * 200 + 4096);
    jsonfields::Writer writer(out);
    writer.StartObject();
    jsonfields::writeString(writer, "savedAt", savedAtText(savedAt));
    jsonfields::writeInt(writer, "version", kVersion);
    writeList(writer, "liveCategories", lists.liveCategories);
    writeList(writer, "movieCategories", lists.movieCategories);
    writeList(writer, "seriesCategories", lists.seriesCategories);
    writeList(writer, "liveChannels", lists.liveChannels);
    writeList(writer, "movies", lists.movies);
    writeList(writer, "series", lists.series);
    // Only when the panel said anything: a cache without it is read as before.
    if (!lists.provider.isEmpty()) {
        writer.Key("provider");
        writer.StartObject();
        if (const std::optional<ProviderTimeZone> &zone = lists.provider.timeZone) {
            if (!zone->ianaId.isEmpty())
                jsonfields::writeString(writer, "timeZone", QString::fromLatin1(zone->ianaId));
            else
                jsonfields::writeInt(writer, "utcOffset", zone->utcOffsetSeconds);
        }
        if (lists.provider.maxConnections)
            jsonfields::writeInt(writer, "maxConnections", *lists.provider.maxConnections);
        // Seconds since 1970: the same instant whatever zone the next run is in.
        if (lists.provider.expiresAt)
            jsonfields::writeInt(writer, "expiresAt", lists.provider.expiresAt->toSecsSinceEpoch());
        writer.EndObject();
    }
    writer.EndObject();
}

QByteArray encode(const CatalogSnapshot &lists, const QDateTime &savedAt)
{
    rapidjson::StringBuffer buffer;
    encode(lists, savedAt, buffer);
    // This copies the text, so both buffers exist for a moment; the other overload leaves it in
    // the caller's buffer.
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

namespace {

QDateTime readSavedAt(std::string_view savedAtUtf8)
{
    return QDateTime::fromString(
        QString::fromUtf8(savedAtUtf8.data(), qsizetype(savedAtUtf8.size())), Qt::ISODateWithMs);
}

// msecsTo() answers 0 when either date is invalid, which would pass as brand new, so validity is
// tested first. An age of exactly 86,400,000 ms is still fresh and one millisecond more is not.
bool fresh(const QDateTime &savedAt, const QDateTime &now)
{
    return savedAt.isValid() && now.isValid() && savedAt.msecsTo(now) <= kMaxAgeMs;
}

// The members of "provider" as both readers take them: a zone that is no longer known, an
// offset beyond any zone's or a negative limit is left out.
// A zone id, when there is one, decides alone, wherever it stands among the members.
struct ProviderFactsReader {
    CatalogProviderFacts facts;
    bool named = false;
    void zoneId(QStringView id)
    {
        named = true;
        facts.timeZone = ProviderTimeZone::named(id);
    }
    void utcOffset(qint64 seconds)
    {
        if (!named)
            facts.timeZone = ProviderTimeZone::offset(seconds);
    }
    void maxConnections(qint64 count)
    {
        facts.maxConnections = count >= 0 ? std::optional<qint64>(count) : std::nullopt;
    }
    // As the account answer is read: a number no date-time holds is no date.
    void expiresAt(qint64 seconds)
    {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
        facts.expiresAt = at.isValid() ? std::optional<QDateTime>(at) : std::nullopt;
    }
};

// Categories alone do not count: a snapshot with 20 categories and no channel, movie or series is
// treated as no cache.
bool anyCatalogue(const CatalogSnapshot &lists)
{
    return !lists.liveChannels.isEmpty() || !lists.movies.isEmpty() || !lists.series.isEmpty();
}

// ---- The fast reader: this program's own written form, read in one pass without building a
// document tree. Anything it does not expect exactly (another key, another type, a null, a key
// twice) makes it give up, and the general reader decides instead.

using namespace simdjson;

// Thrown by the helpers below to abandon the fast read from any depth; decodeFast catches it, so
// it does not reach callers.
struct Unsupported {};

// Texts that repeat across a list (category ids, containers, ratings, years) are made once and
// shared.
class Interner {
public:
    QString text(std::string_view bytes)
    {
        if (bytes.empty())
            return QString();
        const QByteArray key = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        const auto found = m_texts.constFind(key);
        if (found != m_texts.constEnd())
            return *found;
        QString text = jsonfields::boundedFromUtf8(bytes, jsonfields::kMaxNameChars);
        if (m_texts.size() < 4096)
            m_texts.insert(QByteArray(bytes.data(), qsizetype(bytes.size())), text);
        return text;
    }

private:
    QHash<QByteArray, QString> m_texts;
};

// Held to the bounds of the records' readers: a cache written before they existed may hold a
// text of any length.
QString readText(ondemand::value &value, Interner *interner,
                 qsizetype maxChars = jsonfields::kMaxNameChars)
{
    std::string_view token = value.raw_json_token();
    while (!token.empty() && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' ||
                              token.back() == '\t'))
        token.remove_suffix(1);
    if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        throw Unsupported();
    std::string_view content = token.substr(1, token.size() - 2);
    if (content.find('\\') != std::string_view::npos && value.get_string().get(content))
        throw Unsupported();
    return interner ? interner->text(content) : jsonfields::boundedFromUtf8(content, maxChars);
}

// Strict on purpose of the fallback: a quoted "12", a null or 1.5 throws here, and the general
// reader then decides what such a value means.
qint64 readInteger(ondemand::value &value)
{
    int64_t number = 0;
    if (value.get_int64().get(number))
        throw Unsupported();
    return number;
}

// Calls read(key, value) for every member; the reader answers the member's bit, or 0 for a key
// it does not know.
template <typename Read> void members(ondemand::object object, Read read)
{
    // Each known key of a record needs its own power of two. A second "name" with bit 2 finds seen
    // & 2 already set and throws. A key that is absent goes unnoticed, and its field keeps the
    // default.
    unsigned seen = 0;
    for (auto member : object) {
        ondemand::field field;
        if (std::move(member).get(field))
            throw Unsupported();
        const ondemand::raw_json_string key = field.key();
        const unsigned bit = read(key, field.value());
        if (bit == 0 || (seen & bit))
            throw Unsupported();
        seen |= bit;
    }
}

struct FastReader {
    // One table serves the whole decode, so a category id read in a category list is shared by the
    // channels, movies or shows that refer to it.
    Interner shared;

    // A record as its table writes it: each written key once, and no other.
    template <typename Record> Record record(ondemand::object object)
    {
        Record r;
        [[maybe_unused]] qint64 archive = 0;
        members(object, [&](ondemand::raw_json_string key, ondemand::value value) -> unsigned {
            unsigned bit = 0;
            unsigned next = 1;
            std::apply(
                [&](const auto &...field) {
                    ((key == field.keys.written() ? (read(value, field, r), bit = next, true)
                                                  : (next <<= 1, false)) ||
                     ...);
                },
                recordfields::fields<Record>);
            // The one field written as two members (LiveChannel's catchup).
            if constexpr (std::is_same_v<Record, LiveChannel>)
                if (!bit && key == "tv_archive")
                    return archive = readInteger(value), next;
            return bit;
        });
        if constexpr (std::is_same_v<Record, LiveChannel>) {
            // As LiveChannel::fromJson decides the mode.
            r.catchup = r.catchup.trimmed();
            if (r.catchup.isEmpty() && archive >= 1)
                r.catchup = QStringLiteral("xtream");
        }
        return r;
    }

    template <typename Record, typename T>
    void read(ondemand::value &value, const recordfields::Field<Record, T> &field, Record &r)
    {
        if constexpr (std::is_same_v<T, qint64>)
            r.*field.member = readInteger(value);
        else if constexpr (std::is_same_v<T, QString>)
            r.*field.member = readText(value, field.repeats ? &shared : nullptr, field.maxChars);
        else
            static_assert(!sizeof(T), "no cache reader for this field's type");
    }

    CatalogProviderFacts provider(ondemand::value value)
    {
        ondemand::object object;
        if (value.get_object().get(object))
            throw Unsupported();
        ProviderFactsReader read;
        members(object, [&](ondemand::raw_json_string key, ondemand::value member) -> unsigned {
            if (key == "timeZone")
                return read.zoneId(readText(member, nullptr)), 1;
            if (key == "utcOffset")
                return read.utcOffset(readInteger(member)), 2;
            if (key == "maxConnections")
                return read.maxConnections(readInteger(member)), 4;
            if (key == "expiresAt")
                return read.expiresAt(readInteger(member)), 8;
            return 0;
        });
        return read.facts;
    }

    // Like decodeList: a member that is not a list is an empty list; elements that are not
    // objects are skipped.
    template <typename Record> QList<Record> list(ondemand::value value)
    {
        QList<Record> records;
        ondemand::json_type type;
        if (value.type().get(type))
            throw Unsupported();
        // A list here is always written as one; any other value would be skipped unchecked.
        if (type != ondemand::json_type::array)
            throw Unsupported();
        ondemand::array array;
        if (value.get_array().get(array))
            throw Unsupported();
        for (auto element : array) {
            ondemand::value item;
            if (std::move(element).get(item) || item.type().get(type))
                throw Unsupported();
            // This program writes objects only. Anything else goes to the general reader: a
            // value skipped here is not checked, and could hide text that is not JSON at all.
            if (type != ondemand::json_type::object)
                throw Unsupported();
            ondemand::object object;
            if (item.get_object().get(object))
                throw Unsupported();
            records.append(record<Record>(object));
        }
        return records;
    }
};

// The text as simdjson reads it: in place when its buffer has the padding spare, else copied.
padded_string_view paddedView(const QByteArray &utf8, padded_string &copy)
{
    // simdjson may read up to SIMDJSON_PADDING bytes past the end of the text, so that much
    // allocated room must follow it. The view borrows utf8, which must stay alive and unchanged
    // while it is used.
    if (utf8.capacity() - utf8.size() >= qsizetype(SIMDJSON_PADDING))
        return padded_string_view(utf8.constData(), size_t(utf8.size()), size_t(utf8.capacity()));
    // The caller owns the copy because the returned view points into it; a local here would be
    // gone before parsing starts.
    copy = padded_string(utf8.constData(), size_t(utf8.size()));
    return copy;
}

// nullopt: the fast reader gave up. Otherwise the decode's answer.
std::optional<std::optional<CatalogSnapshot>>
decodeFast(const QByteArray &utf8, const QDateTime &now, QDateTime *savedAt = nullptr)
{
    padded_string copy;
    const padded_string_view input = paddedView(utf8, copy);
    try {
        ondemand::parser parser;
        ondemand::document document;
        if (parser.iterate(input).get(document))
            throw Unsupported();
        ondemand::object root;
        if (document.get_object().get(root))
            throw Unsupported();

        FastReader reader;
        CatalogSnapshot lists;
        std::optional<bool> versionOk;
        std::optional<bool> fresh_;
        QDateTime written;
        unsigned seen = 0;
        for (auto member : root) {
            ondemand::field field;
            if (std::move(member).get(field))
                throw Unsupported();
            const ondemand::raw_json_string key = field.key();
            ondemand::value value = field.value();
            unsigned bit = 0;
            if (key == "savedAt") {
                bit = 1;
                std::string_view text;
                if (!value.get_string().get(text))
                    written = readSavedAt(text);
                fresh_ = fresh(written, now);
            } else if (key == "version") {
                bit = 2;
                int64_t version = 0;
                versionOk = !value.get_int64().get(version) && version == kVersion;
            } else if (key == "liveCategories") {
                bit = 4;
                lists.liveCategories = reader.list<XtreamCategory>(value);
            } else if (key == "movieCategories") {
                bit = 8;
                lists.movieCategories = reader.list<XtreamCategory>(value);
            } else if (key == "seriesCategories") {
                bit = 16;
                lists.seriesCategories = reader.list<XtreamCategory>(value);
            } else if (key == "liveChannels") {
                bit = 32;
                lists.liveChannels = reader.list<LiveChannel>(value);
            } else if (key == "movies") {
                bit = 64;
                lists.movies = reader.list<VodMovie>(value);
            } else if (key == "series") {
                bit = 128;
                lists.series = reader.list<SeriesShow>(value);
            } else if (key == "provider") {
                bit = 256;
                lists.provider = reader.provider(value);
            } else {
                // Not written by this program, and skipped unchecked: the general reader decides.
                throw Unsupported();
            }
            if (seen & bit)
                throw Unsupported();
            seen |= bit;
            // This program writes the date and the version first: a stale cache is not read on.
            if ((versionOk && !*versionOk) || (fresh_ && !*fresh_))
                return std::optional<CatalogSnapshot>();
        }
        // Anything after the object is not this program's form.
        const char *rest = nullptr;
        if (!document.current_location().get(rest))
            throw Unsupported();
        if (!versionOk || !*versionOk || !fresh_ || !*fresh_ || !anyCatalogue(lists))
            return std::optional<CatalogSnapshot>();
        if (savedAt)
            *savedAt = written;
        return std::optional<CatalogSnapshot>(std::move(lists));
    } catch (const Unsupported &) {
        return std::nullopt;
    } catch (const simdjson_error &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<CatalogSnapshot> detail::decodeGeneral(const QByteArray &utf8, const QDateTime &now,
                                                     QDateTime *savedAt)
{
    if (utf8.trimmed().isEmpty())
        return std::nullopt;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // Without spare room after the text the parser first copies it: tens of MB.
    const bool padded = utf8.capacity() - utf8.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    if (parser.parse(utf8.constData(), size_t(utf8.size()), !padded).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::object object;
    if (root.get(object) != simdjson::SUCCESS)
        return std::nullopt;

    // The version must be the number itself; "3" as text is another writer's format.
    int64_t version = 0;
    if (object.at_key("version").get_int64().get(version) != simdjson::SUCCESS ||
        version != kVersion)
        return std::nullopt;
    std::string_view savedAtUtf8;
    if (object.at_key("savedAt").get_string().get(savedAtUtf8) != simdjson::SUCCESS)
        return std::nullopt;
    const QDateTime written = readSavedAt(savedAtUtf8);
    if (!fresh(written, now))
        return std::nullopt;

    CatalogSnapshot lists;
    lists.liveChannels = listMember<LiveChannel>(object, "liveChannels");
    lists.movies = listMember<VodMovie>(object, "movies");
    lists.series = listMember<SeriesShow>(object, "series");
    if (!anyCatalogue(lists))
        return std::nullopt;
    lists.liveCategories = listMember<XtreamCategory>(object, "liveCategories");
    lists.movieCategories = listMember<XtreamCategory>(object, "movieCategories");
    lists.seriesCategories = listMember<XtreamCategory>(object, "seriesCategories");
    simdjson::dom::object provider;
    if (object.at_key("provider").get(provider) == simdjson::SUCCESS) {
        ProviderFactsReader read;
        std::string_view zoneId;
        int64_t number = 0;
        if (provider.at_key("timeZone").get_string().get(zoneId) == simdjson::SUCCESS)
            read.zoneId(QString::fromUtf8(zoneId.data(), qsizetype(zoneId.size())));
        else if (provider.at_key("utcOffset").get_int64().get(number) == simdjson::SUCCESS)
            read.utcOffset(number);
        if (provider.at_key("maxConnections").get_int64().get(number) == simdjson::SUCCESS)
            read.maxConnections(number);
        if (provider.at_key("expiresAt").get_int64().get(number) == simdjson::SUCCESS)
            read.expiresAt(number);
        lists.provider = read.facts;
    }
    if (savedAt)
        *savedAt = written;
    return lists;
}

std::optional<std::optional<CatalogSnapshot>> detail::decodeOwnForm(const QByteArray &utf8,
                                                                    const QDateTime &now)
{
    return decodeFast(utf8, now);
}

std::optional<CatalogSnapshot> decode(const QByteArray &utf8, const QDateTime &now,
                                      QDateTime *savedAt)
{
    // The test looks at the outer optional only. An inner nullopt is returned as the answer, so a
    // stale text is not handed to the general reader.
    if (std::optional<std::optional<CatalogSnapshot>> own = decodeFast(utf8, now, savedAt))
        return std::move(*own);
    return detail::decodeGeneral(utf8, now, savedAt);
}

} // namespace catalogcache
