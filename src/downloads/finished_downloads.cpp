/*
 * Turns finished movie downloads into JSON texts and back, and works on the stored list of those
 * texts. Both list functions read entries through decode(), so an entry counts only when it can be
 * read whole. Nothing is kept between calls: withDownload() returns a new list, and saving it is
 * left to the caller.
 */
#include "finished_downloads.h"

#include <QFileInfo>

#include "json_fields.h"

namespace finisheddownloads {

QString preferenceKey(const QString &listId)
{
    return QStringLiteral("vorni.native.finished_downloads.") + listId;
}

QString encode(const FinishedDownload &download)
{
    rapidjson::StringBuffer buffer;
    jsonfields::Writer writer(buffer);
    writer.StartObject();
    writer.Key("movie");
    download.movie.writeJson(writer);
    jsonfields::writeString(writer, "path", download.filePath);
    jsonfields::writeInt(writer, "size", download.size);
    // Milliseconds since 1970: the same instant whatever zone the next run is in.
    jsonfields::writeInt(writer, "finishedAt", download.finishedAt.toMSecsSinceEpoch());
    writer.EndObject();
    return QString::fromUtf8(buffer.GetString(), qsizetype(buffer.GetSize()));
}

std::optional<FinishedDownload> decode(const QString &entry)
{
    simdjson::dom::parser parser;
    simdjson::dom::object object;
    const QByteArray utf8 = entry.toUtf8();
    // Valid JSON that is not an object, such as "[]", fails here too.
    if (parser.parse(utf8.constData(), size_t(utf8.size())).get(object) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::object movie;
    std::string_view path;
    int64_t size = 0;
    int64_t finishedAt = 0;
    // A missing key or a wrong type carries its error through to get(), so one check per field
    // covers both.
    if (object.at_key("movie").get(movie) != simdjson::SUCCESS ||
        object.at_key("path").get_string().get(path) != simdjson::SUCCESS || path.empty() ||
        object.at_key("size").get_int64().get(size) != simdjson::SUCCESS ||
        object.at_key("finishedAt").get_int64().get(finishedAt) != simdjson::SUCCESS)
        return std::nullopt;
    FinishedDownload download;
    download.movie = VodMovie::fromJson(movie);
    // `path` points into the parser's memory, so the text has to be copied before the parser goes
    // out of scope.
    download.filePath = QString::fromUtf8(path.data(), qsizetype(path.size()));
    download.size = size;
    download.finishedAt = QDateTime::fromMSecsSinceEpoch(finishedAt, Qt::LocalTime);
    return download;
}

QStringList withDownload(const QStringList &stored, const FinishedDownload &download)
{
    QStringList entries;
    // The first entry of the same movie gives its place to the new one and later duplicates are
    // dropped: A, B, A with a new A becomes new A, B.
    bool replaced = false;
    for (const QString &entry : stored) {
        const std::optional<FinishedDownload> known = decode(entry);
        if (!known)
            continue;
        if (known->movie.id == download.movie.id) {
            if (!replaced)
                entries.append(encode(download));
            replaced = true;
            continue;
        }
        // Other movies keep their original text, not a re-encoded one.
        entries.append(entry);
    }
    if (!replaced)
        entries.append(encode(download));
    return entries;
}

QList<FinishedDownload> onDisk(const QStringList &stored)
{
    QList<FinishedDownload> downloads;
    // Entries are only left out of the result; `stored` is unchanged, so a file that comes back is
    // listed again.
    for (const QString &entry : stored)
        if (std::optional<FinishedDownload> download = decode(entry);
            download && QFileInfo(download->filePath).isFile())
            downloads.append(std::move(*download));
    return downloads;
}

} // namespace finisheddownloads
