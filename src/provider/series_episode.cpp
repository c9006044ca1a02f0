/*
 * Builds an episode from a JSON object, reading the season and the duration from whichever of
 * several keys holds them.
 */
#include "xtream_records.h"

#include "record_fields.h"

using namespace jsonfields;

void recordfields::Table<SeriesEpisode>::readSeason(simdjson::dom::object object,
                                                    SeriesEpisode &episode)
{
    // A value that is no integer leaves the season as it was.
    if (const auto season = firstPresent(object, {"season", "season_num"}))
        episode.season = integerOf(*season).value_or(episode.season);
}

void recordfields::Table<SeriesEpisode>::readDuration(simdjson::dom::object object,
                                                      SeriesEpisode &episode)
{
    std::optional<simdjson::dom::element> duration;
    simdjson::dom::object info;
    if (object.at_key("info").get(info) == simdjson::SUCCESS)
        duration = firstPresent(info, {"duration"});
    // The duration inside "info" wins; the outer keys count only when it is absent or "info" is no
    // object.
    if (!duration)
        duration = firstPresent(object, {"duration", "duration_secs"});
    if (duration)
        episode.duration = boundedTextOf(*duration, kMaxNameChars).value_or(QString());
}

SeriesEpisode SeriesEpisode::fromJson(simdjson::dom::object object, qint64 fallbackSeason)
{
    SeriesEpisode e;
    // Must come before the read, which may keep this value.
    e.season = fallbackSeason;
    recordfields::read(object, e);
    return e;
}
