#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "json_fields.h"
#include "xtream_records.h"

// One table per record of its fields, in the order the cache writes them: what reads a
// provider's JSON, what writes and reads the cache, the list models' roles and the maps the
// views get all walk the same table, so a field is named in one place. A field's default is
// the record's own initial value: a reader that finds nothing leaves it.
namespace recordfields {

// The keys a field is read from, the preferred first; the first is the one written.
struct Keys {
    std::array<std::string_view, 4> names{};
    std::size_t count = 0;

    // clang-format 14 runs a requires clause into the declaration it constrains.
    // clang-format off
    template <typename... Names>
        requires(sizeof...(Names) >= 1 && sizeof...(Names) <= 4)
    constexpr Keys(Names... keys) : names{std::string_view(keys)...}, count(sizeof...(Names))
    {
    }
    // clang-format on
    constexpr std::string_view written() const { return names[0]; }
    constexpr std::span<const std::string_view> list() const { return {names.data(), count}; }
};

// A text read whole, without a bound.
inline constexpr qsizetype kWhole = 0;

template <typename Record, typename T> struct Field {
    using Value = T;

    T Record::*member;
    Keys keys;
    // The role name in the list models and the key in a record's map; none when null.
    const char *role = nullptr;
    // Texts longer than this are cut (jsonfields::bounded); kWhole keeps them whole.
    qsizetype maxChars = jsonfields::kMaxNameChars;
    // A text that repeats across a list (a category id, a container): the cache reader makes
    // it once.
    bool repeats = false;
    // Also the list's Qt::DisplayRole.
    bool display = false;
    // Panels send TV guide texts either plain or as Base64 of UTF-8.
    bool maybeBase64 = false;
    // For a field a provider sends in an odd shape: reads it instead of the keys.
    void (*read)(simdjson::dom::object object, Record &record) = nullptr;
    // For a field written in another shape than its value: writes it instead.
    void (*write)(jsonfields::Writer &writer, const Record &record) = nullptr;

    constexpr Field upTo(qsizetype chars) const { return with(&Field::maxChars, chars); }
    constexpr Field shared() const { return with(&Field::repeats, true); }
    constexpr Field shown() const { return with(&Field::display, true); }
    constexpr Field base64() const { return with(&Field::maybeBase64, true); }
    constexpr Field readBy(decltype(read) reader) const { return with(&Field::read, reader); }
    constexpr Field writtenBy(decltype(write) writer) const { return with(&Field::write, writer); }

private:
    template <typename M, typename V> constexpr Field with(M Field::*what, V value) const
    {
        Field copy = *this;
        copy.*what = value;
        return copy;
    }
};

// A field read from `keys` and shown under `role` (nullptr: not shown).
template <typename Record, typename T>
constexpr Field<Record, T> field(T Record::*member, Keys keys, const char *role)
{
    return Field<Record, T>{member, keys, role};
}

template <typename Record> struct Table;

// The fields of a record as a tuple of Field.
template <typename Record> inline constexpr auto fields = Table<Record>::fields;

template <typename Record, typename Visit> constexpr void forEach(Visit &&visit)
{
    std::apply([&](const auto &...field) { (visit(field), ...); }, fields<Record>);
}

template <typename Record, typename T>
void readField(simdjson::dom::object object, const Field<Record, T> &field, Record &record)
{
    if (field.read) {
        field.read(object, record);
    } else if constexpr (std::is_same_v<T, qint64>) {
        record.*field.member = jsonfields::integer(object, field.keys.list());
    } else if constexpr (std::is_same_v<T, QString>) {
        const std::optional<simdjson::dom::element> value =
            jsonfields::firstPresent(object, field.keys.list());
        if (field.maybeBase64) {
            record.*field.member = EpgProgramme::decodedProviderText(value, field.maxChars);
        } else if (value) {
            std::optional<QString> text = field.maxChars == kWhole
                                              ? jsonfields::textOf(*value)
                                              : jsonfields::boundedTextOf(*value, field.maxChars);
            if (text)
                record.*field.member = std::move(*text);
        }
    } else if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
        if (const auto value = jsonfields::firstPresent(object, field.keys.list()))
            record.*field.member = EpgProgramme::parseXtreamDate(*value);
    } else {
        static_assert(!sizeof(T), "no reader for this field's type");
    }
}

// A record from a provider's (or the cache's) JSON object; what the object lacks keeps the
// record's initial value.
template <typename Record> void read(simdjson::dom::object object, Record &record)
{
    forEach<Record>([&](const auto &field) { readField(object, field, record); });
}

template <typename Record> void write(jsonfields::Writer &writer, const Record &record)
{
    writer.StartObject();
    forEach<Record>([&](const auto &field) {
        using T = typename std::decay_t<decltype(field)>::Value;
        if (field.write)
            field.write(writer, record);
        else if constexpr (std::is_same_v<T, qint64>)
            jsonfields::writeInt(writer, field.keys.written(), record.*field.member);
        else if constexpr (std::is_same_v<T, QString>)
            jsonfields::writeString(writer, field.keys.written(), record.*field.member);
        else
            static_assert(!sizeof(T), "no writer for this field's type");
    });
    writer.EndObject();
}

template <typename Record, typename T>
QVariant value(const Record &record, const Field<Record, T> &field)
{
    if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
        const std::optional<QDateTime> &time = record.*field.member;
        return time ? QVariant(*time) : QVariant();
    } else {
        return QVariant::fromValue(record.*field.member);
    }
}

// A record from a map with its role names, as a view hands one back; what the map lacks
// keeps the record's initial value. `dateOf` reads a time (nullopt for none); only records
// with times need one.
template <typename Record, typename DateOf = std::nullptr_t>
Record fromMap(const QVariantMap &map, DateOf dateOf = nullptr)
{
    Record record;
    forEach<Record>([&](const auto &field) {
        using T = typename std::decay_t<decltype(field)>::Value;
        if (!field.role)
            return;
        const auto found = map.constFind(QLatin1String(field.role));
        if (found == map.cend())
            return;
        if constexpr (std::is_same_v<T, qint64>)
            record.*field.member = found->toLongLong();
        else if constexpr (std::is_same_v<T, QString>)
            record.*field.member = found->toString();
        else if constexpr (std::is_same_v<T, std::optional<QDateTime>>)
            record.*field.member = dateOf(*found);
        else
            static_assert(!sizeof(T), "no map reader for this field's type");
    });
    return record;
}

using jsonfields::kMaxAddressChars;
using jsonfields::kMaxDescriptionChars;

template <> struct Table<XtreamProfile> {
    // "ts" when the text says so, else "m3u8".
    static void readLiveContainer(simdjson::dom::object object, XtreamProfile &profile);

    // The password is deliberately not a role: no view needs it from the list.
    static constexpr auto fields = std::tuple{
        field(&XtreamProfile::id, {"id"}, "id").upTo(kWhole),
        field(&XtreamProfile::title, {"title"}, "title").upTo(kWhole),
        field(&XtreamProfile::serverUrl, {"serverUrl"}, "serverUrl").upTo(kWhole),
        field(&XtreamProfile::username, {"username"}, "username").upTo(kWhole),
        field(&XtreamProfile::password, {"password"}, nullptr).upTo(kWhole),
        field(&XtreamProfile::liveContainer, {"liveContainer"}, "liveContainer")
            .readBy(readLiveContainer),
    };
};

template <> struct Table<XtreamCategory> {
    static constexpr auto fields = std::tuple{
        field(&XtreamCategory::id, {"category_id"}, "id").shared(),
        field(&XtreamCategory::name, {"category_name"}, "name").shown(),
    };
};

template <> struct Table<LiveChannel> {
    // The mode as given, else "xtream" for the provider's own archive ("tv_archive" 1).
    static void readCatchup(simdjson::dom::object object, LiveChannel &channel);
    // The mode and, as the provider gives it, whether there is the provider's own archive.
    static void writeCatchup(jsonfields::Writer &writer, const LiveChannel &channel);

    static constexpr auto fields = std::tuple{
        field(&LiveChannel::id, {"stream_id"}, "id"),
        field(&LiveChannel::name, {"name"}, "name").shown(),
        field(&LiveChannel::streamIcon, {"stream_icon"}, "streamIcon").upTo(kMaxAddressChars),
        field(&LiveChannel::categoryId, {"category_id"}, "categoryId").shared(),
        field(&LiveChannel::epgChannelId, {"epg_channel_id", "tvg_id", "tvgId"}, "epgChannelId"),
        field(&LiveChannel::catchup, {"catchup"}, "catchup")
            .shared()
            .readBy(readCatchup)
            .writtenBy(writeCatchup),
        field(&LiveChannel::archiveDays, {"tv_archive_duration", "catchupDays"}, "archiveDays"),
    };
};

template <> struct Table<VodMovie> {
    static constexpr auto fields = std::tuple{
        field(&VodMovie::id, {"stream_id", "id"}, "id"),
        field(&VodMovie::name, {"name", "title"}, "name").shown(),
        field(&VodMovie::streamIcon, {"stream_icon", "cover"}, "streamIcon").upTo(kMaxAddressChars),
        field(&VodMovie::containerExtension, {"container_extension"}, "containerExtension")
            .shared(),
        field(&VodMovie::rating, {"rating"}, "rating").shared(),
        field(&VodMovie::categoryId, {"category_id"}, "categoryId").shared(),
    };
};

template <> struct Table<SeriesShow> {
    static constexpr auto fields = std::tuple{
        field(&SeriesShow::id, {"series_id", "id"}, "id"),
        field(&SeriesShow::name, {"name", "title"}, "name").shown(),
        field(&SeriesShow::cover, {"cover", "stream_icon"}, "cover").upTo(kMaxAddressChars),
        field(&SeriesShow::rating, {"rating"}, "rating").shared(),
        field(&SeriesShow::categoryId, {"category_id"}, "categoryId").shared(),
        field(&SeriesShow::year, {"year", "releaseDate"}, "year").shared(),
    };
};

template <> struct Table<SeriesEpisode> {
    // The episode's own whole-number season, else the one already set (its place in the
    // answer).
    static void readSeason(simdjson::dom::object object, SeriesEpisode &episode);
    // The running time sits in the episode's "info" on most panels, on the episode on others.
    static void readDuration(simdjson::dom::object object, SeriesEpisode &episode);

    static constexpr auto fields = std::tuple{
        field(&SeriesEpisode::id, {"id", "stream_id"}, "id"),
        field(&SeriesEpisode::title, {"title", "name"}, "title").shown(),
        field(&SeriesEpisode::season, {"season", "season_num"}, "season").readBy(readSeason),
        field(&SeriesEpisode::episodeNum, {"episode_num", "episode"}, "episodeNum"),
        field(&SeriesEpisode::containerExtension, {"container_extension", "containerExtension"},
              "containerExtension"),
        field(&SeriesEpisode::duration, {"duration", "duration_secs"}, "duration")
            .readBy(readDuration),
    };
};

template <> struct Table<EpgProgramme> {
    static constexpr auto fields = std::tuple{
        field(&EpgProgramme::title, {"title", "title_raw"}, "title").base64(),
        field(&EpgProgramme::description, {"description", "description_raw"}, "description")
            .upTo(kMaxDescriptionChars)
            .base64(),
        field(&EpgProgramme::start, {"start", "start_timestamp"}, "start"),
        field(&EpgProgramme::end, {"end", "stop", "stop_timestamp", "end_timestamp"}, "end"),
    };
};

} // namespace recordfields
