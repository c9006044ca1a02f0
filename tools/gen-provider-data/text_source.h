#pragma once
// Invented names, titles and sentences, and the time and base64 forms providers write.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "random_source.h"

namespace gen {

inline constexpr std::array<std::string_view, 34> kTitleWords{
    "Blue",    "Harbour", "Winter",  "Signal", "Copper",  "Echo",    "Northern",
    "Orchard", "Velvet",  "Paper",   "Falcon", "Lantern", "Meadow",  "Granite",
    "Silver",  "Tide",    "Summit",  "Hollow", "Amber",   "Canyon",  "Distant",
    "Iron",    "Quiet",   "Scarlet", "Valley", "Thunder", "Glass",   "Midnight",
    "Border",  "Crown",   "Harvest", "Comet",  "Anchor",  "Frontier"};

inline constexpr std::array<std::string_view, 28> kGenreWords{
    "news",    "sport",    "cinema",   "kids",        "music",   "drama",   "comedy",
    "crime",   "history",  "nature",   "science",     "travel",  "cooking", "motors",
    "cycling", "football", "basket",   "weather",     "finance", "talk",    "family",
    "classic", "action",   "thriller", "documentary", "reality", "anime",   "quiz"};

// Country prefixes of category and channel names; lower-cased they are guide languages.
inline constexpr std::array<std::string_view, 16> kCountries{
    "IT", "UK", "US", "FR", "DE", "ES", "PT", "NL", "TR", "AR", "IN", "PL", "RO", "BR", "CA", "AL"};

inline constexpr std::array<std::string_view, 8> kUtcOffsets{"+0100", "+0000", "+0200", "-0500",
                                                             "+0300", "-0300", "+0530", "-0800"};

inline constexpr std::array<std::string_view, 7> kContainers{"mkv", "mp4", "avi", "mkv",
                                                             "mp4", "ts",  "m4v"};

// Words past ASCII, one beyond the basic plane, so "\uXXXX" escapes and surrogate pairs occur.
inline constexpr std::array<std::string_view, 17> kForeignWords{"Città",
                                                                "Perché",
                                                                "Ñoño",
                                                                "Ærøskøbing",
                                                                "Straße",
                                                                "Çorba",
                                                                "Kraków",
                                                                "Θεσσαλονίκη",
                                                                "Санкт-Петербург",
                                                                "大阪",
                                                                "الرياض",
                                                                "Crème brûlée",
                                                                "Øresund",
                                                                "Şanlıurfa",
                                                                "♥",
                                                                "ᴴᴰ",
                                                                "🎬"};

// A programme or film title, now and then with the characters that trip up parsers.
std::string makeTitle(RandomSource &random, int words = 0);

// A capitalised sentence of `low` to `high` words ending in a full stop.
std::string makeSentence(RandomSource &random, int low = 8, int high = 40);

// XML text with & < > " written as entities.
std::string xmlEscaped(std::string_view text);

std::string base64(std::string_view bytes);

std::string upper(std::string_view text);
std::string lower(std::string_view text);

struct CivilTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};
CivilTime civilFromUnix(std::int64_t seconds);

// "YYYYMMDDhhmmss", or without the seconds when `withSeconds` is false.
std::string compactTime(std::int64_t seconds, bool withSeconds = true);
// "YYYY-MM-DD hh:mm:ss".
std::string readableTime(std::int64_t seconds);
// "+0530" as seconds east of UTC.
int offsetSeconds(std::string_view offset);

} // namespace gen
