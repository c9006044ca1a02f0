#include "xtream_records.h"

using namespace jsonfields;

SeriesEpisode SeriesEpisode::fromJson(simdjson::dom::object object, qint64 fallbackSeason)
{
    SeriesEpisode e;
    e.id = integer(object, {"id", "stream_id"});
    e.title = boundedText(object, {"title", "name"}, QStringLiteral("Episodio"));
    if (const auto season = firstPresent(object, {"season", "season_num"}))
        e.season = integerOf(*season).value_or(fallbackSeason);
    else
        e.season = fallbackSeason;
    e.episodeNum = integer(object, {"episode_num", "episode"});
    e.containerExtension =
        boundedText(object, {"container_extension", "containerExtension"}, QStringLiteral("mp4"));
    // The running time sits in the episode's "info" on most panels, on the episode on others.
    std::optional<simdjson::dom::element> duration;
    simdjson::dom::object info;
    if (object.at_key("info").get(info) == simdjson::SUCCESS)
        duration = firstPresent(info, {"duration"});
    if (!duration)
        duration = firstPresent(object, {"duration", "duration_secs"});
    if (duration)
        e.duration = boundedTextOf(*duration, kMaxNameChars).value_or(QString());
    return e;
}
