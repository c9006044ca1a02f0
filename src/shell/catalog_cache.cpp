#include "catalog_cache.h"

namespace catalogcache {

namespace {

template <typename Record>
void writeList(jsonfields::Writer &writer, const char *key, const QList<Record> &records)
{
    writer.Key(key);
    writer.StartArray();
    for (const Record &record : records)
        record.writeJson(writer);
    writer.EndArray();
}

template <typename Record>
QList<Record> listMember(simdjson::dom::object object, std::string_view key)
{
    simdjson::dom::element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS)
        return {};
    return decodeList<Record>(value);
}

} // namespace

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
    writer.EndObject();
}

QByteArray encode(const CatalogSnapshot &lists, const QDateTime &savedAt)
{
    rapidjson::StringBuffer buffer;
    encode(lists, savedAt, buffer);
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

std::optional<CatalogSnapshot> decode(const QByteArray &utf8, const QDateTime &now)
{
    if (utf8.trimmed().isEmpty())
        return std::nullopt;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(utf8.constData(), size_t(utf8.size())).get(root) != simdjson::SUCCESS)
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
    const QDateTime savedAt = QDateTime::fromString(
        QString::fromUtf8(savedAtUtf8.data(), qsizetype(savedAtUtf8.size())), Qt::ISODateWithMs);
    if (!savedAt.isValid() || !now.isValid() || savedAt.msecsTo(now) > kMaxAgeMs)
        return std::nullopt;

    CatalogSnapshot lists;
    lists.liveChannels = listMember<LiveChannel>(object, "liveChannels");
    lists.movies = listMember<VodMovie>(object, "movies");
    lists.series = listMember<SeriesShow>(object, "series");
    if (lists.liveChannels.isEmpty() && lists.movies.isEmpty() && lists.series.isEmpty())
        return std::nullopt;
    lists.liveCategories = listMember<XtreamCategory>(object, "liveCategories");
    lists.movieCategories = listMember<XtreamCategory>(object, "movieCategories");
    lists.seriesCategories = listMember<XtreamCategory>(object, "seriesCategories");
    return lists;
}

} // namespace catalogcache
