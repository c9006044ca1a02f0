#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json_writer.h"
#include "random_source.h"

namespace gen {

struct Options {
    std::string out;
    std::uint64_t seed = 42;
    int channels = 2000;
    int days = 7;
    int live = 20000;
    int vod = 100000;
    int series = 20000;
    std::int64_t startEpoch = 1767225600; // 2026-01-01 00:00 UTC
    bool pretty = false;
    bool noXmltv = false;

    JsonStyle jsonStyle() const { return pretty ? JsonStyle::Pretty : JsonStyle::Php; }
};

// What was written, for MANIFEST.json: how often each provider quirk was put in.
struct Report {
    std::map<std::string, std::int64_t> xtreamQuirks;
    std::map<std::string, std::int64_t> xmltvQuirks;
    std::int64_t guideChannels = 0;
    std::int64_t guideProgrammes = 0;
    std::uint64_t guideBytes = 0;
};

// Each part draws from its own sequence, so leaving the guide out or changing one list's size
// leaves the other files as they were.
RandomSource partRandom(std::uint64_t seed, std::string_view part);

// The guide's channel ids, which live channels name in epg_channel_id.
std::vector<std::string> guideChannelIds(const Options &options);

void writeCatalogue(const Options &options, const std::vector<std::string> &guideIds,
                    Report &report);
void writeGuide(const Options &options, const std::vector<std::string> &guideIds, Report &report);

} // namespace gen
