// The movie list the screens show, over the generated 100,000 movies: typing a search one
// character at a time, asking again with nothing changed, and the "A-Z" order.
#include <QFile>

#include <algorithm>

#include "bench_support.h"
#include "body_decoding.h"
#include "derived_lists.h"
#include "xtream_client.h"

namespace {

QList<VodMovie> readMovies()
{
    QFile file(bench::generatedData() + QStringLiteral("/player_api/get_vod_streams.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    DecodedBody body = decodeBody(file.readAll(), charsetForContentType("application/json"));
    JsonDocument answer = parseJsonAnswer(QStringLiteral("get_vod_streams"), std::move(body.utf8));
    return XtreamClient::readList<VodMovie>(answer.root(), "movies");
}

double milliseconds(const bench::Stopwatch &clock)
{
    return clock.seconds() * 1000.0;
}

} // namespace

int main()
{
    using derivedlists::kDisplayLimit;
    const QList<VodMovie> movies = readMovies();
    bench::print("filters_movies", double(movies.size()), "count");
    // A search a user would type: the start of a word from the middle of the catalogue.
    const QString word = movies.at(movies.size() / 2).name.section(u' ', 0, 0).toLower().left(6);

    derivedlists::FilteredList<VodMovie> list;
    list.filtered(movies, QString(), QString(), false, kDisplayLimit);

    double first = 0, slowest = 0;
    for (qsizetype typed = 1; typed <= word.size(); ++typed) {
        bench::Stopwatch clock;
        const QList<VodMovie> shown =
            list.filtered(movies, QString(), word.left(typed), false, kDisplayLimit);
        const double ms = milliseconds(clock);
        if (typed == 1)
            first = ms; // also lower-cases the 100,000 names once for this list
        else
            slowest = std::max(slowest, ms);
        Q_UNUSED(shown);
    }
    bench::print("filters_first_search_character", first, "ms");
    bench::print("filters_next_search_character_max", slowest, "ms");

    // A new character in another category: the full pass over the list.
    {
        bench::Stopwatch clock;
        list.filtered(movies, movies.first().categoryId, word.left(2), false, kDisplayLimit);
        bench::print("filters_full_pass_with_search", milliseconds(clock), "ms");
    }

    const int before = list.recomputations();
    bench::Stopwatch unchanged;
    for (int i = 0; i < 1000; ++i)
        list.filtered(movies, movies.first().categoryId, word.left(2), false, kDisplayLimit);
    bench::print("filters_unchanged_call", milliseconds(unchanged) / 1000.0, "ms");
    bench::print("filters_unchanged_recomputations", double(list.recomputations() - before),
                 "count");

    {
        bench::Stopwatch clock;
        const QList<VodMovie> sorted = derivedlists::sortByName(movies, QStringLiteral("az"));
        bench::print("filters_sort_az_100k_copy", milliseconds(clock), "ms");
    }
    {
        bench::Stopwatch clock;
        list.filtered(movies, QString(), QString(), true, kDisplayLimit);
        bench::print("filters_first_az_view", milliseconds(clock), "ms");
    }
    {
        bench::Stopwatch clock;
        list.filtered(movies, QString(), word.left(1), true, kDisplayLimit);
        bench::print("filters_az_view_after_search_character", milliseconds(clock), "ms");
    }
    return 0;
}
