// gen-provider-data: writes a large invented provider (player_api answers and an XMLTV guide)
// for the benchmarks. The same --seed gives the same bytes.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "generator.h"
#include "output_file.h"

namespace gen {

// Hashes the part's name and mixes it into the seed, so each name gets a repeatable sequence of
// its own. Renaming a part changes all that is drawn from it.
RandomSource partRandom(std::uint64_t seed, std::string_view part)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL; // FNV-1a of the part's name
    for (const char c : part) {
        // Without the cast, a char above 0x7f could be sign-extended and flip the upper bits too,
        // giving another hash where char is signed.
        hash ^= static_cast<unsigned char>(c);
        // Unsigned overflow wraps modulo 2^64, which FNV counts on.
        hash *= 0x100000001b3ULL;
    }
    return RandomSource(seed ^ hash);
}

} // namespace gen

namespace {

constexpr const char *kUsage =
    "usage: gen-provider-data --out DIR [options]\n"
    "\n"
    "Writes into DIR: xmltv.xml, player_api/get_*.json (account, categories, live, vod and\n"
    "series lists), player_api/get_series_info/, get_vod_info/ and get_short_epg/ samples,\n"
    "and MANIFEST.json (sizes, seed and how often each provider quirk was put in).\n"
    "\n"
    "  --seed N         random seed (default 42); the same seed gives the same bytes\n"
    "  --channels N     guide channels (default 2000)\n"
    "  --days N         guide days (default 7)\n"
    "  --live N         live channels (default 20000)\n"
    "  --vod N          films (default 100000)\n"
    "  --series N       series (default 20000)\n"
    "  --start-epoch T  guide start, UTC seconds (default 1767225600, 2026-01-01)\n"
    "  --pretty         indented UTF-8 JSON instead of the panels' compact escaped form\n"
    "  --no-xmltv       leave the guide out\n"
    "\n"
    "A small set: --channels 50 --days 2 --live 500 --vod 2000 --series 300\n";

// Reads a whole decimal number no lower than the given limit. The type sets the upper limit:
// from_chars reports an error for a number that doesn't fit it.
template <typename Number>
Number parseNumber(std::string_view flag, const char *text, Number lowest)
{
    Number value{};
    const std::string_view s(text);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end test turns away trailing text: "12x" parses as 12 but stops at the x. An empty text
    // or a leading space or plus sign fails in from_chars itself.
    if (error != std::errc() || end != s.data() + s.size() || value < lowest)
        gen::fail("bad value for " + std::string(flag) + ": " + std::string(s));
    return value;
}

// Goes through the arguments from left to right, so a repeated option keeps its last value.
gen::Options parseOptions(int argc, char **argv)
{
    gen::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag(argv[i]);
        // Acts as soon as it is reached, so --help works without --out.
        if (flag == "--help" || flag == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (flag == "--pretty") {
            options.pretty = true;
            continue;
        }
        if (flag == "--no-xmltv") {
            options.noXmltv = true;
            continue;
        }
        // From here on every option takes a value. An unknown option in last place ends up here
        // too, hence the double wording of the message.
        if (i + 1 >= argc)
            gen::fail("unknown option or missing value: " + std::string(flag) + "\n" + kUsage);
        const char *value = argv[++i];
        // The limits protect the generators: at least one day, so that there is a last day to
        // find, and no negative counts. The seed is read as a signed number from 0 up, so it fits
        // the signed field in the manifest. Zero channels are allowed.
        if (flag == "--out")
            options.out = value;
        else if (flag == "--seed")
            options.seed = std::uint64_t(parseNumber<std::int64_t>(flag, value, 0));
        else if (flag == "--channels")
            options.channels = parseNumber<int>(flag, value, 0);
        else if (flag == "--days")
            options.days = parseNumber<int>(flag, value, 1);
        else if (flag == "--live")
            options.live = parseNumber<int>(flag, value, 0);
        else if (flag == "--vod")
            options.vod = parseNumber<int>(flag, value, 0);
        else if (flag == "--series")
            options.series = parseNumber<int>(flag, value, 0);
        else if (flag == "--start-epoch")
            options.startEpoch = parseNumber<std::int64_t>(flag, value, 0);
        else
            gen::fail("unknown option: " + std::string(flag) + "\n" + kUsage);
    }
    if (options.out.empty())
        gen::fail(std::string("--out is required\n") + kUsage);
    return options;
}

// Writes one object of counts. std::map goes through its keys in sorted order, so the output
// doesn't depend on which quirk came up first.
void writeQuirks(gen::JsonWriter &json, std::string_view name,
                 const std::map<std::string, std::int64_t> &quirks)
{
    json.key(name).beginObject();
    for (const auto &[quirk, count] : quirks)
        json.field(quirk, count);
    json.endObject();
}

// Keys in sorted order, so the file reads the same whatever changes in the code.
void writeManifest(const gen::Options &options, const gen::Report &report)
{
    gen::OutputFile file((std::filesystem::path(options.out) / "MANIFEST.json").string());
    gen::JsonWriter json(file, gen::JsonStyle::Pretty);
    json.beginObject();
    // The order of these calls is the order in the file, so a new field has to be put in at its
    // alphabetical place by hand.
    json.key("args").beginObject();
    json.field("channels", options.channels).field("days", options.days);
    json.field("live", options.live).field("no_xmltv", options.noXmltv);
    json.field("pretty", options.pretty).field("series", options.series);
    json.field("start_epoch", options.startEpoch).field("vod", options.vod);
    json.endObject();
    json.key("counts").beginObject();
    json.field("live", options.live).field("series", options.series).field("vod", options.vod);
    json.endObject();
    json.field("generator", "gen-provider-data");
    json.field("json_style", options.pretty ? "pretty" : "php_json_encode");
    json.field("seed", std::int64_t(options.seed));
    // Left out along with the guide, so that zeros aren't taken for an empty one.
    if (!options.noXmltv) {
        json.key("xmltv").beginObject();
        // The cast is needed: value() has no overload for unsigned 64-bit numbers, and the call
        // would be ambiguous between the integer and bool ones.
        json.field("bytes", std::int64_t(report.guideBytes));
        json.field("channels", report.guideChannels);
        json.field("programmes", report.guideProgrammes);
        json.endObject();
        writeQuirks(json, "xmltv_quirks", report.xmltvQuirks);
    }
    writeQuirks(json, "xtream_quirks", report.xtreamQuirks);
    json.endObject();
    // The writer ends at the closing brace, so the file's last line break is added here.
    file << '\n';
    file.close();
}

} // namespace

int main(int argc, char **argv)
{
    // A steady clock, so that a change of system time during the run can't upset the duration.
    const auto started = std::chrono::steady_clock::now();
    const gen::Options options = parseOptions(argc, argv);
    std::error_code error;
    // Creates the output folder as well as player_api below it, which the guide and the manifest
    // need. Folders that already exist are no error, so a second run can write to the same place.
    std::filesystem::create_directories(std::filesystem::path(options.out) / "player_api", error);
    if (error)
        gen::fail("cannot create " + options.out + ": " + error.message());

    gen::Report report;
    // Made even with --no-xmltv, because the catalogue's live channels refer to these ids.
    const std::vector<std::string> guideIds = gen::guideChannelIds(options);
    gen::writeCatalogue(options, guideIds, report);
    if (!options.noXmltv)
        gen::writeGuide(options, guideIds, report);
    // Comes last, since the catalogue and the guide fill in the counts that it writes.
    writeManifest(options, report);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The summary goes to stderr. With --no-xmltv it shows 0 programmes and 0.0 MB, as the report
    // keeps its starting values; a megabyte here is 1024 * 1024 bytes.
    std::fprintf(stderr,
                 "gen-provider-data: %d live, %d films, %d series; guide %lld programmes, "
                 "%.1f MB; %.2f s\n",
                 options.live, options.vod, options.series,
                 static_cast<long long>(report.guideProgrammes),
                 double(report.guideBytes) / (1024.0 * 1024.0), seconds);
    return 0;
}
