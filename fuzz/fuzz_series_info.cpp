// A get_series_info or get_vod_info answer. The episodes come out in season and episode order,
// each with a stream id to play.
#include <simdjson.h>

#include "fuzz_support.h"
#include "xtream_client.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::useTestTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    JsonDocument answer;
    try {
        // Text that cannot be read as an answer is a normal outcome here; only a different
        // exception or a broken check ends the run.
        answer =
            parseJsonAnswer(QStringLiteral("get_series_info"), fuzzsupport::bytesOf(data, size));
    } catch (const XtreamException &) {
        return 0;
    }
    const SeriesDetailData detail = XtreamClient::readSeriesDetail(answer.root());
    for (qsizetype i = 0; i < detail.episodes.size(); ++i) {
        const SeriesEpisode &episode = detail.episodes.at(i);
        FUZZ_CHECK(episode.id > 0);
        if (i > 0) {
            const SeriesEpisode &before = detail.episodes.at(i - 1);
            // Equal episode numbers may stand side by side: season 1 episode 2 twice passes, as
            // does season 2 episode 1 after season 1 episode 9, but episode 3 before episode 2 of
            // one season fails.
            FUZZ_CHECK(before.season < episode.season || (before.season == episode.season &&
                                                          before.episodeNum <= episode.episodeNum));
        }
    }
    // The same root is read as a film's answer too, with the result dropped: it only has to cope
    // with the input.
    XtreamClient::readVodDescription(answer.root());
    return 0;
}
