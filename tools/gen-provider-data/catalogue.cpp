// The player_api answers: account, categories, the three big lists and samples of the
// per-item answers, in the shapes and with the type mix panels were seen to send. The rarer
// quirks also sit on fixed early rows, so that small sets carry them too.
#include <filesystem>

#include "generator.h"
#include "output_file.h"
#include "text_source.h"

namespace gen {

namespace {

// Row i of each kind gets base + i, so live row 7 is 100007. The ranges stay apart while a kind
// has at most 100000 rows.
constexpr std::int64_t kLiveIdBase = 100000;
constexpr std::int64_t kMovieIdBase = 200000;
constexpr std::int64_t kSeriesIdBase = 300000;
// Lower end of the "added" and "last_modified" stamps, in seconds since the epoch; addedStamp adds
// up to 200000000, which reaches 1700000000.
constexpr std::int64_t kAddedBase = 1500000000;

// Holds the output folder and JSON style common to all answers. Each write() opens, fills and
// closes one file, so no file stays open between answers.
class AnswerFiles {
public:
    explicit AnswerFiles(const Options &options)
        : m_folder(std::filesystem::path(options.out) / "player_api"), m_style(options.jsonStyle())
    {
    }

    // Writes player_api/<name>; `fill` receives a JsonWriter positioned before the root value.
    template <typename Fill> void write(const std::string &name, Fill fill) const
    {
        const std::filesystem::path path = m_folder / name;
        // A name may carry a subfolder, as "get_series_info/empty_list.json" does, so the parent
        // is created for each file; folders that exist already are no error.
        std::filesystem::create_directories(path.parent_path());
        OutputFile file(path.string());
        JsonWriter json(file, m_style);
        // The callback must write one complete root value and close every array and object it
        // opened, because the file is closed right after it.
        fill(json);
        file.close();
    }

private:
    std::filesystem::path m_folder;
    JsonStyle m_style;
};

// Picture addresses point at loopback, so a client that follows them stays on this machine. The
// path must come without a leading slash.
std::string local(std::string_view path)
{
    return "http://127.0.0.1/" + std::string(path);
}

// A number that some rows send as text.
LooseValue sometimesText(RandomSource &random, std::int64_t n, double textShare)
{
    // With a textShare of 0.05 about one row in twenty sends 100007 as "100007". The result keeps
    // its kind, which callers check in order to count the quirk.
    return random.chance(textShare) ? LooseValue::ofText(std::to_string(n))
                                    : LooseValue::ofInteger(n);
}

// Returned as text, since the lists send these stamps as quoted numbers.
std::string addedStamp(RandomSource &random)
{
    return std::to_string(kAddedBase + random.between(0, 200000000));
}

// The id is kept as a number because the rows need both forms: text in category_id and an integer
// inside category_ids.
struct Category {
    std::int64_t id;
    std::string name;
};

// Ids run on without gaps from firstId, so the last element's id + 1 is free for the next kind.
// Countries go round by index while genres are drawn, so two categories may share a name.
std::vector<Category> makeCategories(RandomSource &random, std::string_view kind, int count,
                                     std::int64_t firstId)
{
    std::vector<Category> categories;
    for (int i = 0; i < count; ++i) {
        std::string name = std::string(kCountries[std::size_t(i) % kCountries.size()]) + " | " +
                           upper(random.pick(kGenreWords)) + ' ' + std::string(kind);
        // About one name in twenty ends in a foreign word, to bring in text from other languages.
        if (random.chance(0.05)) {
            name += ' ';
            name += random.pick(kForeignWords);
        }
        categories.push_back({firstId + i, std::move(name)});
    }
    return categories;
}

// The id goes out as text but parent_id as the integer 0: the two types differ on purpose within
// one object.
void writeCategories(const AnswerFiles &files, const std::string &name,
                     const std::vector<Category> &categories)
{
    files.write(name, [&](JsonWriter &json) {
        json.beginArray();
        for (const Category &category : categories) {
            json.beginObject()
                .field("category_id", std::to_string(category.id))
                .field("category_name", category.name)
                .field("parent_id", 0)
                .endObject();
        }
        json.endArray();
    });
}

// The time comes from the options and not from the clock, so the creation, expiry and server times
// all follow the chosen start and stay consistent with each other.
void writeAccounts(const AnswerFiles &files, std::int64_t now)
{
    files.write("get_account_info.json", [&](JsonWriter &json) {
        json.beginObject().key("user_info").beginObject();
        json.field("username", "user").field("password", "pass").field("message", "");
        // exp_date is null here and text seconds in the expiring sample; active_cons is text here
        // and an integer there. A reader has to accept both forms of each.
        json.field("auth", 1).field("status", "Active").nullField("exp_date");
        json.field("is_trial", "0").field("active_cons", "0");
        json.field("created_at", std::to_string(now - 90 * 86400)).field("max_connections", "2");
        // Containers are closed by hand along the chain: endArray ends the formats, then endObject
        // ends user_info so that server_info becomes its sibling.
        json.key("allowed_output_formats")
            .beginArray()
            .value("m3u8")
            .value("ts")
            .value("rtmp")
            .endArray();
        json.endObject().key("server_info").beginObject();
        json.field("url", "127.0.0.1").field("port", "8080").field("https_port", "8443");
        json.field("server_protocol", "http").field("rtmp_port", "8880");
        json.field("timezone", "Europe/Rome").field("timestamp_now", now);
        json.field("time_now", readableTime(now)).field("process", true);
        json.endObject().endObject();
    });
    // A trial about to run out, from a newer panel that tells its version.
    files.write("get_account_info_expiring.json", [&](JsonWriter &json) {
        json.beginObject().key("user_info").beginObject();
        json.field("username", "user").field("password", "pass").field("message", "Benvenuto");
        json.field("auth", 1).field("status", "Active");
        // 30 * 86400 = 2592000 seconds after the start, while the account was created one day
        // before it.
        json.field("exp_date", std::to_string(now + 30 * 86400));
        json.field("is_trial", "1").field("active_cons", 0);
        json.field("created_at", std::to_string(now - 86400)).field("max_connections", "1");
        json.key("allowed_output_formats").beginArray().value("m3u8").value("ts").endArray();
        json.endObject().key("server_info").beginObject();
        // These three keys appear in this sample alone, so a reader cannot count on them being
        // present.
        json.field("xui", true).field("version", "1.5.13").nullField("revision");
        json.field("url", "127.0.0.1").field("port", "80").field("https_port", "443");
        json.field("server_protocol", "http").field("rtmp_port", "8880");
        json.field("timestamp_now", now).field("time_now", readableTime(now));
        json.field("timezone", "UTC");
        json.endObject().endObject();
    });
    // Wrong credentials: status 200 and this body.
    files.write("get_account_info_auth_failed.json", [](JsonWriter &json) {
        json.beginObject().key("user_info").beginObject().field("auth", 0).endObject().endObject();
    });
}

// What the short guide samples need from a written row: the id, which names their file, and the
// guide id, which they repeat.
struct LiveRow {
    LooseValue streamId;
    LooseValue epgChannelId;
};

// Writes the rows and returns their ids in the same order. All rows draw from one random source,
// so adding, removing or moving a draw changes everything after it, even with the same seed.
std::vector<LiveRow> writeLiveStreams(const AnswerFiles &files, RandomSource &random,
                                      const Options &options,
                                      const std::vector<std::string> &guideIds,
                                      const std::vector<Category> &categories, Report &report)
{
    // The empty entry means no suffix at all; the check before appending keeps such a name from
    // ending in a space.
    static constexpr std::array<std::string_view, 7> kQualities{"HD", "FHD", "SD",  "4K",
                                                                "ᴴᴰ", "",    "HEVC"};
    // "-" is a marker inside this table and is written as null. Repeating the empty string makes
    // it three draws in five.
    static constexpr std::array<std::string_view, 5> kCustomSids{"", "", "",
                                                                 ":0:1:2A:1:1:0:0:0:0:", "-"};
    auto &quirks = report.xtreamQuirks;
    std::vector<LiveRow> rows;
    rows.reserve(std::size_t(options.live));
    files.write("get_live_streams.json", [&](JsonWriter &json) {
        json.beginArray();
        for (int i = 0; i < options.live; ++i) {
            const std::int64_t id = kLiveIdBase + i;
            std::string name = std::string(kCountries[std::size_t(i) % kCountries.size()]) + ": ";
            if (random.chance(0.03))
                name += "24/7 ";
            name += upper(makeTitle(random, 2));
            const std::string_view quality = random.pick(kQualities);
            if (!quality.empty()) {
                name += ' ';
                name += quality;
            }

            LiveRow row;
            row.streamId = sometimesText(random, id, 0.05);
            if (row.streamId.kind == LooseValue::Kind::Text)
                ++quirks["live_stream_id_as_text"];
            // One roll picks among four cases: below 0.55 an id from the guide, up to 0.57 an
            // unknown id, up to 0.62 an empty one, and null for the remaining 38%. With no guide
            // ids the first case is skipped and its rolls fall into the second, so 57% of the rows
            // get an unknown id.
            const double epgRoll = random.unit();
            if (!guideIds.empty() && epgRoll < 0.55) {
                // Ids are reused in a circle: with 10 guide ids, rows 3 and 13 can point at the
                // same one. The emptiness test above also protects this modulo from a zero
                // divisor.
                row.epgChannelId = LooseValue::ofText(guideIds[std::size_t(i) % guideIds.size()]);
            } else if (epgRoll < 0.57) {
                // A guide id the guide does not list.
                row.epgChannelId = LooseValue::ofText("absent" + std::to_string(i) + ".xx");
                ++quirks["live_epg_channel_id_not_in_guide"];
            } else if (epgRoll < 0.62) {
                row.epgChannelId = LooseValue::ofText("");
                ++quirks["live_epg_channel_id_empty"];
            } else {
                // The field is left as constructed; the count relies on a default LooseValue being
                // written as null.
                ++quirks["live_epg_channel_id_null"];
            }
            // The chance is asked first, so row 3 uses up a draw like any other row. A set of at
            // least four channels is sure to contain this case.
            const bool noCategory = random.chance(0.01) || i == 3;
            // Drawn even when the row will have no category, so that the later draws do not depend
            // on that choice. The table must not be empty; writeCatalogue makes at least ten
            // entries.
            const Category &category = random.pick(std::span<const Category>(categories));

            json.beginObject();
            // The position is counted from 1 and gets its own roll, so "num" and "stream_id" may
            // differ in type within one row.
            json.field("num", sometimesText(random, i + 1, 0.05)).field("name", name);
            // 30 values in 32 give "live"; the other two types get one value each, about 3% of the
            // rows.
            const std::uint64_t typeRoll = random.below(32);
            json.field("stream_type", typeRoll < 30    ? "live"
                                      : typeRoll == 30 ? "created_live"
                                                       : "radio_streams");
            json.field("stream_id", row.streamId);
            const std::string icon = local("logos/" + std::to_string(i) + ".png");
            // One row in ten has an empty icon, one in ten a null icon, and the other eight the
            // address.
            const std::uint64_t iconRoll = random.below(10);
            if (iconRoll == 0)
                json.field("stream_icon", "");
            else if (iconRoll == 1)
                json.nullField("stream_icon");
            else
                json.field("stream_icon", icon);
            json.field("epg_channel_id", row.epgChannelId);
            json.field("added", addedStamp(random));
            // About 1% of the rows are marked adult, as text; the others send zero, half of them
            // as 0 and half as "0".
            if (random.chance(0.01))
                json.field("is_adult", "1");
            else
                json.field("is_adult", sometimesText(random, 0, 0.5));
            if (noCategory) {
                // A missing category shows in both fields: null in the single one and an empty
                // list in the plural one.
                json.nullField("category_id");
                json.key("category_ids").beginArray().endArray();
                ++quirks["live_category_id_null"];
            } else {
                // The same id in both types: category 12 is written as "12" here and as 12 in the
                // list.
                json.field("category_id", std::to_string(category.id));
                json.key("category_ids").beginArray().value(category.id).endArray();
            }
            const std::string_view sid = random.pick(kCustomSids);
            if (sid == "-")
                json.nullField("custom_sid");
            else
                json.field("custom_sid", sid);
            // About 15% of the channels have an archive. Both branches write the same three keys
            // in the same order, so rows differ in values and not in layout.
            if (random.chance(0.15)) {
                if (random.chance(0.3)) {
                    json.field("tv_archive", "1");
                    // No early row is fixed for this quirk: it hits about 4.5% of the rows (0.15 *
                    // 0.3), and a small set may report 0.
                    ++quirks["live_tv_archive_as_text"];
                } else {
                    json.field("tv_archive", 1);
                }
                // 3 and 7 stand twice among the six entries, so each is drawn a third of the time;
                // 5 and 14 a sixth each.
                static constexpr std::array<std::int64_t, 6> kDays{3, 5, 7, 7, 3, 14};
                json.field("direct_source", "");
                json.field("tv_archive_duration", sometimesText(random, random.pick(kDays), 0.4));
            } else {
                json.field("tv_archive", 0)
                    .field("direct_source", "")
                    .field("tv_archive_duration", 0);
            }
            json.field("thumbnail", "");
            json.endObject();
            // Moved only now, because the fields above still read the row.
            rows.push_back(std::move(row));
        }
        json.endArray();
    });
    return rows;
}

// Film ratings as panels send them: 7.1, "7.1", "", "0", 7 or null; the number in tenths.
LooseValue filmRating(RandomSource &random, std::int64_t &tenthsOut)
{
    // Drawn before the case is chosen, so all cases use the same draws. The range 10 to 99 means
    // 1.0 to 9.9.
    const std::int64_t tenths = random.between(10, 99);
    // tenthsOut must match what the reader will see. A draw of 71 gives 7.1 or "7.1" with 71
    // tenths; the empty, "0" and null forms give 0.
    switch (random.below(6)) {
    case 0:
        tenthsOut = tenths;
        return LooseValue::ofTenths(tenths);
    case 1:
        tenthsOut = tenths;
        return LooseValue::ofText(std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
    case 2:
        tenthsOut = 0;
        return LooseValue::ofText("");
    case 3:
        tenthsOut = 0;
        return LooseValue::ofText("0");
    case 4:
        // The integer form drops the decimal, and so must the tenths: 71 becomes rating 7 and 70
        // tenths, not 71.
        tenthsOut = tenths / 10 * 10;
        return LooseValue::ofInteger(tenths / 10);
    default:
        tenthsOut = 0;
        return LooseValue::ofNull();
    }
}

// Films follow the live list's scheme: rare quirks come from a chance or a fixed row, and each is
// counted where it is written. Nothing is returned, as the film samples do not depend on these
// rows.
void writeMovies(const AnswerFiles &files, RandomSource &random, const Options &options,
                 const std::vector<Category> &categories, Report &report)
{
    auto &quirks = report.xtreamQuirks;
    files.write("get_vod_streams.json", [&](JsonWriter &json) {
        json.beginArray();
        for (int i = 0; i < options.vod; ++i) {
            const std::int64_t year = random.between(1950, 2026);
            std::string name;
            // Row 2 has such a name whatever the chance says, so three films are enough to cover
            // the case. The "year" field keeps the drawn year and need not agree with the digits.
            if (random.chance(0.002) || i == 2) {
                // Films called "1917" or "300": a name that is only digits.
                name = std::to_string(random.between(1, 2049));
                ++quirks["vod_name_only_digits"];
            } else {
                name = makeTitle(random) + " (" + std::to_string(year) + ")";
            }
            // About one film in twenty lacks the "title" and "year" keys altogether; they are
            // absent, not null or empty.
            const bool oldPanel = random.chance(0.05);
            json.beginObject();
            json.field("num", i + 1).field("name", name);
            if (oldPanel)
                ++quirks["vod_without_title_year"];
            else
                json.field("title", name).field("year", std::to_string(year));
            json.field("stream_type", "movie");
            const LooseValue streamId = sometimesText(random, kMovieIdBase + i, 0.02);
            if (streamId.kind == LooseValue::Kind::Text)
                ++quirks["vod_stream_id_as_text"];
            json.field("stream_id", streamId);
            if (random.chance(0.9))
                json.field("stream_icon", local("posters/" + std::to_string(i) + ".jpg"));
            else
                json.field("stream_icon", "");
            std::int64_t tenths = 0;
            // The rating is sent in a random form, while tenths brings back its numeric value for
            // the five-point rating below.
            const LooseValue rating = filmRating(random, tenths);
            // The empty string and "0" count as text too, so about half of the films add to this
            // counter.
            if (rating.kind == LooseValue::Kind::Text)
                ++quirks["vod_rating_as_text"];
            json.field("rating", rating);
            // Halves the ten-point value and rounds up, still in tenths: 71 gives 36, that is 3.6
            // out of 5, and the highest draw, 99, gives 50, that is 5.0.
            const std::int64_t halfTenths = (tenths + 1) / 2;
            json.key("rating_5based");
            // One row in ten sends a whole number instead, with the decimal cut off: 36 becomes 3.
            if (random.chance(0.9))
                json.tenths(halfTenths);
            else
                json.value(halfTenths / 10);
            json.field("added", addedStamp(random)).field("is_adult", 0);
            const Category &category = random.pick(std::span<const Category>(categories));
            json.field("category_id", std::to_string(category.id));
            // The main category comes first. About 30% of the films get a second draw from the
            // same table, which may repeat the first id, so a reader must accept duplicates.
            json.key("category_ids").beginArray().value(category.id);
            if (random.chance(0.3))
                json.value(random.pick(std::span<const Category>(categories)).id);
            json.endArray();
            json.field("container_extension", random.pick(kContainers));
            if (random.chance(0.5))
                json.field("custom_sid", "");
            else
                json.nullField("custom_sid");
            json.field("direct_source", "");
            json.endObject();
        }
        json.endArray();
    });
}

// The texts of a list row that get_series_info repeats, so that the list and the sample agree. The
// category id stays a number and is turned into text where needed.
struct SeriesHead {
    std::string name;
    std::string plot;
    std::string cast;
    std::string genre;
    std::int64_t categoryId;
};

// Returns one head per row, in list order; writeCatalogue uses the first for the detail samples,
// which describe row 0.
std::vector<SeriesHead> writeSeries(const AnswerFiles &files, RandomSource &random,
                                    const Options &options, const std::vector<Category> &categories,
                                    Report &report)
{
    auto &quirks = report.xtreamQuirks;
    std::vector<SeriesHead> heads;
    files.write("get_series.json", [&](JsonWriter &json) {
        json.beginArray();
        for (int i = 0; i < options.series; ++i) {
            SeriesHead head;
            head.name = makeTitle(random);
            head.plot = random.chance(0.8) ? makeSentence(random) : std::string();
            // Zero to four names joined with ", "; the separator goes before each name but the
            // first, and zero leaves an empty string.
            const int castSize = int(random.between(0, 4));
            for (int k = 0; k < castSize; ++k)
                head.cast += (k ? ", " : "") + makeTitle(random, 2);
            head.genre = std::string(random.pick(kGenreWords));
            // Capitalises by ASCII distance, so the genre word must not be empty and must start
            // with a letter from a to z: 'd' is 100, and 100 - 97 + 65 = 68 is 'D'.
            head.genre[0] = char(head.genre[0] - 'a' + 'A');
            head.categoryId = random.pick(std::span<const Category>(categories)).id;

            json.beginObject();
            json.field("num", i + 1).field("name", head.name).field("series_id", kSeriesIdBase + i);
            json.field("cover", local("covers/" + std::to_string(i) + ".jpg"));
            json.field("plot", head.plot).field("cast", head.cast);
            switch (random.below(3)) {
            case 0:
                json.field("director", "");
                break;
            case 1:
                json.nullField("director");
                break;
            default:
                json.field("director", makeTitle(random, 2));
            }
            json.field("genre", head.genre);
            if (random.chance(0.5)) {
                // Ten characters and the terminator fit in the 16 bytes. Days stop at 28, so the
                // date exists in every month, February included.
                char date[16];
                std::snprintf(date, sizeof date, "%04d-%02d-%02d", int(random.between(1960, 2026)),
                              int(random.between(1, 12)), int(random.between(1, 28)));
                json.field("releaseDate", date);
            } else {
                json.field("releaseDate", "");
            }
            json.field("last_modified", addedStamp(random));
            // Four ratings in five are text, two of the four choices being "0" and empty; the rest
            // are the integer 6.
            static constexpr std::array<std::string_view, 4> kRatings{"0", "7", "8.2", ""};
            if (random.chance(0.2))
                json.field("rating", 6);
            else
                json.field("rating", random.pick(kRatings));
            // The same field comes as the integer 0, the decimal 3.5 (35 tenths) or the integer 4,
            // each in a third of the rows.
            switch (random.below(3)) {
            case 0:
                json.field("rating_5based", 0);
                break;
            case 1:
                json.key("rating_5based").tenths(35);
                break;
            default:
                json.field("rating_5based", 4);
            }
            const std::string backdrop = local("backdrops/" + std::to_string(i) + ".jpg");
            json.key("backdrop_path");
            // Out of five equal draws, two give a list with one address, one an empty list, one
            // null, and one a bare string that is empty half the time. The last two are not lists
            // and share a counter, about 40% of the rows.
            switch (random.below(5)) {
            case 0:
            case 1:
                json.beginArray().value(backdrop).endArray();
                break;
            case 2:
                json.beginArray().endArray();
                break;
            case 3:
                json.null();
                ++quirks["series_backdrop_not_list"];
                break;
            default:
                json.value(random.chance(0.5) ? backdrop : std::string());
                ++quirks["series_backdrop_not_list"];
            }
            switch (random.below(3)) {
            case 0:
                json.field("youtube_trailer", "");
                break;
            case 1:
                json.nullField("youtube_trailer");
                break;
            default:
                json.field("youtube_trailer", "aB3dE5gH7jK");
            }
            // A quarter of the rows send the run time as the integer 45; the others send text,
            // which may be empty.
            static constexpr std::array<std::string_view, 3> kRunTimes{"0", "42", ""};
            if (random.chance(0.25))
                json.field("episode_run_time", 45);
            else
                json.field("episode_run_time", random.pick(kRunTimes));
            json.field("category_id", std::to_string(head.categoryId));
            json.key("category_ids").beginArray().value(head.categoryId).endArray();
            // In this list the "stream_type" key is written just for these rows, so a reader meets
            // it either missing or null. Row 1 has it in any set of two or more series.
            if (random.chance(0.01) || i == 1) {
                json.nullField("stream_type");
                ++quirks["series_stream_type_null"];
            }
            json.endObject();
            // The head is handed over at the end, since the writes above use its strings.
            heads.push_back(std::move(head));
        }
        json.endArray();
    });
    return heads;
}

// get_series_info in every shape panels answer with.
void writeSeriesInfoSamples(const AnswerFiles &files, RandomSource &random, const SeriesHead &head)
{
    // Writes the "info" key with its object, so it must be called inside an open root object.
    // Name, plot, cast, genre and category come from the head and the rest is fixed.
    auto info = [&](JsonWriter &json) {
        json.key("info").beginObject();
        json.field("name", head.name).field("cover", local("covers/0.jpg"));
        json.field("plot", head.plot).field("cast", head.cast).field("director", "");
        json.field("genre", head.genre).field("releaseDate", "2019-03-08");
        json.field("last_modified", "1600000000").field("rating", "7");
        json.key("rating_5based").tenths(35);
        json.key("backdrop_path").beginArray().value(local("backdrops/0.jpg")).endArray();
        json.field("youtube_trailer", "").field("episode_run_time", "42");
        json.field("category_id", std::to_string(head.categoryId));
        json.endObject();
    };
    // Appends one episode to the array that is open. The id is text and the season an integer,
    // while the number is text in about 30% of the episodes.
    auto episode = [&](JsonWriter &json, int id, int season, int number) {
        // Season 1, episode 2 gives "S01E02", six characters and the terminator; snprintf would
        // cut a longer title rather than overrun the buffer.
        char title[16];
        std::snprintf(title, sizeof title, "S%02dE%02d", season, number);
        json.beginObject();
        json.field("id", std::to_string(id))
            .field("episode_num", sometimesText(random, number, 0.3));
        json.field("title", title).field("container_extension", random.pick(kContainers));
        json.key("info");
        if (random.chance(0.5)) {
            // The two durations agree: 2700 seconds are 45 minutes. The other half of the episodes
            // have an empty array where this object would be, so the type has to be checked before
            // reading it.
            json.beginObject().field("duration_secs", 2700).field("duration", "00:45:00");
            json.field("plot", "").field("movie_image", "").endObject();
        } else {
            json.beginArray().endArray(); // PHP's empty array
        }
        json.field("custom_sid", "").field("added", "1600000000").field("season", season);
        json.field("direct_source", "").endObject();
    };
    // Writes the "seasons" key with one entry per number, in the order given. Season 0 is named
    // "Speciali" and has id 1000; season 2 is "Stagione 2" with id 1002.
    auto seasons = [&](JsonWriter &json, std::initializer_list<int> numbers) {
        json.key("seasons").beginArray();
        for (const int n : numbers) {
            json.beginObject().field("air_date", "2019-01-01").field("episode_count", 2);
            json.field("id", 1000 + n)
                .field("name", n ? "Stagione " + std::to_string(n) : "Speciali");
            json.field("overview", "").field("season_number", n).field("cover", "");
            json.field("cover_big", "").endObject();
        }
        json.endArray();
    };

    // Seasons 1 and 2: PHP writes the episodes as an object keyed by season.
    files.write("get_series_info/object_keyed_by_season.json", [&](JsonWriter &json) {
        json.beginObject();
        seasons(json, {1, 2});
        info(json);
        json.key("episodes").beginObject();
        // The key holds the season as text, and the calls repeat it as a number: episodes 1 and 2
        // go under "1" and episode 3 under "2".
        json.key("1").beginArray();
        episode(json, 1, 1, 1);
        episode(json, 2, 1, 2);
        json.endArray().key("2").beginArray();
        episode(json, 3, 2, 1);
        json.endArray().endObject().endObject();
    });
    // Seasons 0..n-1: the same PHP array comes out as a list of lists.
    files.write("get_series_info/list_of_lists_season0.json", [&](JsonWriter &json) {
        json.beginObject();
        seasons(json, {0, 1});
        info(json);
        // Here the position is the season: the first inner list is season 0 with episode 10, the
        // second is season 1 with episodes 11 and 12.
        json.key("episodes").beginArray().beginArray();
        episode(json, 10, 0, 1);
        json.endArray().beginArray();
        episode(json, 11, 1, 1);
        episode(json, 12, 1, 2);
        json.endArray().endArray().endObject();
    });
    // Both lists are present but empty, unlike the next sample, which has no "episodes" key at
    // all.
    files.write("get_series_info/empty_list.json", [&](JsonWriter &json) {
        json.beginObject().key("seasons").beginArray().endArray();
        info(json);
        json.key("episodes").beginArray().endArray().endObject();
    });
    files.write("get_series_info/episodes_missing.json", [&](JsonWriter &json) {
        json.beginObject().key("seasons").beginArray().endArray();
        info(json);
        json.endObject();
    });
    // The reverse case: "info" is an empty array instead of an object, while a real episode
    // follows. A reader that gives up on "info" would lose it.
    files.write("get_series_info/info_empty_array.json", [&](JsonWriter &json) {
        json.beginObject().key("seasons").beginArray().endArray();
        json.key("info").beginArray().endArray();
        json.key("episodes").beginObject().key("1").beginArray();
        episode(json, 20, 1, 1);
        json.endArray().endObject().endObject();
    });
    // Unknown or forbidden series.
    files.write("get_series_info/not_found.json",
                [](JsonWriter &json) { json.beginArray().endArray(); });
}

// Takes no random source, so the film samples keep the same content whatever the seed.
void writeMovieInfoSamples(const AnswerFiles &files)
{
    files.write("get_vod_info/normal.json", [](JsonWriter &json) {
        json.beginObject().key("info").beginObject();
        json.field("movie_image", local("posters/0.jpg")).field("tmdb_id", "603");
        json.field("name", "Orchard Signal").field("o_name", "Orchard Signal");
        json.field("releasedate", "1999-03-31").field("rating", "8.2");
        // 8160 seconds are 2 * 3600 + 16 * 60, the same length as the text beside it.
        json.field("duration_secs", 8160).field("duration", "02:16:00").field("bitrate", 2500);
        json.field("genre", "Azione / Fantascienza").field("plot", "").field("cast", "");
        json.field("director", "");
        json.key("backdrop_path").beginArray().value(local("backdrops/movie0.jpg")).endArray();
        json.field("youtube_trailer", "");
        json.key("video").beginObject().field("codec_name", "h264").field("width", 1920);
        json.field("height", 1080).endObject();
        json.key("audio").beginObject().field("codec_name", "aac").field("channels", 2).endObject();
        json.endObject().key("movie_data").beginObject();
        // The id of the first film row, as an integer, although the list may send the same id as
        // text. The name is fixed and not taken from that row.
        json.field("stream_id", kMovieIdBase).field("name", "Orchard Signal");
        json.field("added", "1600000000").field("category_id", "1000");
        json.field("container_extension", "mkv").field("custom_sid", "").field("direct_source", "");
        json.endObject().endObject();
    });
    // The details are an empty array while "movie_data" is complete enough to play from: id, name
    // and extension. The category and custom_sid are null here.
    files.write("get_vod_info/info_empty_array.json", [](JsonWriter &json) {
        json.beginObject().key("info").beginArray().endArray();
        json.key("movie_data").beginObject();
        json.field("stream_id", kMovieIdBase + 1).field("name", "Velvet Tide");
        json.field("added", "1600000000").nullField("category_id");
        json.field("container_extension", "mp4").nullField("custom_sid").field("direct_source", "");
        json.endObject().endObject();
    });
    // An unknown film still gets an object, with empty "info" and no "movie_data", whereas the
    // unknown series above is a bare empty array.
    files.write("get_vod_info/not_found.json", [](JsonWriter &json) {
        json.beginObject().key("info").beginArray().endArray().endObject();
    });
}

// get_short_epg answers straight from a panel's table: every value text, titles and
// descriptions base64.
void writeShortEpgSamples(const AnswerFiles &files, RandomSource &random,
                          const std::vector<LiveRow> &live, std::int64_t now)
{
    // At most the first three channels; a smaller list gives fewer files, and an empty one leaves
    // just empty.json.
    const std::size_t samples = std::min<std::size_t>(3, live.size());
    for (std::size_t s = 0; s < samples; ++s) {
        const LiveRow &row = live[s];
        // Both forms of the id give the same digits, so the first channel's file is 100000.json
        // whether the list sent a number or text.
        const std::string streamId = row.streamId.kind == LooseValue::Kind::Text
                                         ? row.streamId.text
                                         : std::to_string(row.streamId.number);
        files.write("get_short_epg/" + streamId + ".json", [&](JsonWriter &json) {
            json.beginObject().key("epg_listings").beginArray();
            // Rounded down to the half hour, so the first programme is the one on air at the start
            // time: 1700000000 leaves 800 over 1800 and becomes 1699999200.
            std::int64_t t = now - now % 1800;
            // Four half hours in a row, each starting exactly where the one before ends, with no
            // gap or overlap.
            for (int k = 0; k < 4; ++k, t += 1800) {
                json.beginObject();
                // Steps of ten per channel leave room for the four programmes, so ids do not
                // collide: channel 2, programme 3 is 5000023.
                json.field("id", std::to_string(5000000 + s * 10 + std::size_t(k)));
                json.field("epg_id", "1").field("title", base64(makeTitle(random)));
                json.field("lang", random.chance(0.5) ? "" : "it");
                json.field("start", readableTime(t)).field("end", readableTime(t + 1800));
                json.field("description", base64(makeSentence(random)));
                // A null guide id becomes an empty string, because this answer sends nothing but
                // text.
                json.field("channel_id", row.epgChannelId.kind == LooseValue::Kind::Text
                                             ? row.epgChannelId.text
                                             : std::string());
                // The same instants as "start" and "end" above, as seconds in text form.
                json.field("start_timestamp", std::to_string(t));
                json.field("stop_timestamp", std::to_string(t + 1800));
                json.endObject();
            }
            json.endArray().endObject();
        });
    }
    files.write("get_short_epg/empty.json", [](JsonWriter &json) {
        json.beginObject().key("epg_listings").beginArray().endArray().endObject();
    });
}

} // namespace

// Writes the whole player_api folder. Categories come before the rows that refer to them, and the
// lists before the samples built from their first rows. The guide ids must be ready beforehand,
// since live rows point at them.
void writeCatalogue(const Options &options, const std::vector<std::string> &guideIds,
                    Report &report)
{
    const AnswerFiles files(options);
    // The counters are set to zero first because the writers only add to them; a quirk that no row
    // happened to get is then reported as 0 instead of being absent.
    for (const char *name :
         {"live_stream_id_as_text", "live_tv_archive_as_text", "live_epg_channel_id_null",
          "live_epg_channel_id_empty", "live_epg_channel_id_not_in_guide", "live_category_id_null",
          "vod_stream_id_as_text", "vod_rating_as_text", "vod_name_only_digits",
          "vod_without_title_year", "series_backdrop_not_list", "series_stream_type_null"})
        report.xtreamQuirks[name] = 0;

    writeAccounts(files, options.startEpoch);

    // One category table, as on a panel: ids run on from one kind to the next.
    RandomSource categoryRandom = partRandom(options.seed, "categories");
    // One category per 200 channels and at least ten: 5000 channels give 25, with ids 1 to 25, and
    // films start at 26. The minimum also keeps back() and the random picks valid when a list has
    // no rows.
    const auto live = makeCategories(categoryRandom, "LIVE", std::max(10, options.live / 200), 1);
    const auto movies = makeCategories(categoryRandom, "FILM", std::max(10, options.vod / 1000),
                                       live.back().id + 1);
    const auto series = makeCategories(categoryRandom, "SERIE", std::max(10, options.series / 400),
                                       movies.back().id + 1);
    writeCategories(files, "get_live_categories.json", live);
    writeCategories(files, "get_vod_categories.json", movies);
    writeCategories(files, "get_series_categories.json", series);

    // Each list has a random source of its own, named by its label, so extra draws for channels do
    // not shift those for films or series.
    RandomSource liveRandom = partRandom(options.seed, "live");
    const std::vector<LiveRow> liveRows =
        writeLiveStreams(files, liveRandom, options, guideIds, live, report);
    RandomSource movieRandom = partRandom(options.seed, "vod");
    writeMovies(files, movieRandom, options, movies, report);
    RandomSource seriesRandom = partRandom(options.seed, "series");
    const std::vector<SeriesHead> heads = writeSeries(files, seriesRandom, options, series, report);

    // Shared by the series and short guide samples, so their order matters: another draw in the
    // first changes the titles in the second.
    RandomSource sampleRandom = partRandom(options.seed, "samples");
    // Used when no series was asked for, so the detail samples are written even then. The category
    // exists because that table has at least ten entries.
    const SeriesHead fallback{"Harbour Echo", "", "", "Drama", series.front().id};
    writeSeriesInfoSamples(files, sampleRandom, heads.empty() ? fallback : heads.front());
    writeMovieInfoSamples(files);
    writeShortEpgSamples(files, sampleRandom, liveRows, options.startEpoch);
}

} // namespace gen
