// Reads the 100,000-movie get_vod_streams answer into VodMovie records from bytes in memory.
#include <QFile>

#include "bench_support.h"
#include "body_decoding.h"
#include "xtream_client.h"

int main()
{
    const QString data = bench::generatedData();
    QFile file(data + QStringLiteral("/player_api/get_vod_streams.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    // Read as the client reads an answer: into a buffer with the parser's padding.
    QByteArray bytes;
    // Reserving before resizing keeps the spare bytes behind the data: the size is the file's, the
    // capacity is larger by the padding.
    bytes.reserve(qsizetype(file.size()) + qsizetype(simdjson::SIMDJSON_PADDING));
    bytes.resize(qsizetype(file.size()));
    file.read(bytes.data(), file.size());
    const double inputMb = double(bytes.size()) / (1024.0 * 1024.0);
    // The input is already in memory here, so the last figure is how far decoding and the records
    // raise the peak above it. The generator, if it ran, was a child process and is not counted.
    const double baseline = bench::peakRssMb();

    bench::Stopwatch clock;
    DecodedBody body = decodeBody(std::move(bytes), charsetForContentType("application/json"));
    JsonDocument answer = parseJsonAnswer(QStringLiteral("get_vod_streams"), std::move(body.utf8));
    const double parsed = clock.seconds();
    const QList<VodMovie> movies = XtreamClient::readList<VodMovie>(answer.root(), "movies");
    const double wall = clock.seconds();

    bench::print("vod_streams_input", inputMb, "MB");
    bench::print("vod_streams_movies", double(movies.size()), "count");
    bench::print("vod_streams_wall", wall, "s");
    bench::print("vod_streams_parse", parsed, "s");
    // Both readings come from one running clock: 0.3 s after parsing and 0.5 s at the end make 0.2
    // s for the records.
    bench::print("vod_streams_records", wall - parsed, "s");
    bench::print("vod_streams_peak_rss", bench::peakRssMb(), "MB");
    bench::print("vod_streams_peak_rss_over_input", bench::peakRssMb() - baseline, "MB");
    // A run that read no movies exits with 1, so its timings do not pass for a result.
    return movies.isEmpty() ? 1 : 0;
}
