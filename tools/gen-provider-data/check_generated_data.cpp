// Checks gen-provider-data on a small set: the same seed gives the same bytes, another seed
// other data; every file the benchmarks read is there; the JSON parses and has the requested
// sizes and the mixed types panels send; the guide is well-formed and carries its faults.
#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>

namespace {

// Shared tally behind every check. main turns it into the exit status at the end, so one run can
// report many separate faults instead of stopping at the first.
int failures = 0;

// Records a failure and returns, never aborting. Code after a failed check still runs, so it has
// to cope with whatever was missing, usually as an empty array or object. The message is built by
// the caller even when the check passes.
void check(bool ok, const QString &what)
{
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
    }
}

// These sizes are repeated as plain numbers further down: 50 channels in checkGuide, and 500 live,
// 2000 film and 300 series rows in checkJson. Change them together. Shrinking a list can also make
// a rare field kind or guide fault drop out of the sample and fail its check.
const QStringList kSmall{QStringLiteral("--channels"), QStringLiteral("50"),
                         QStringLiteral("--days"),     QStringLiteral("2"),
                         QStringLiteral("--live"),     QStringLiteral("500"),
                         QStringLiteral("--vod"),      QStringLiteral("2000"),
                         QStringLiteral("--series"),   QStringLiteral("300")};

// Runs the generator once and blocks until it ends, for at most 120000 ms. The options in extra
// come after the shared sizes. A program that cannot start, times out, crashes or returns non-zero
// gives false and one recorded failure.
bool generate(const QString &program, const QString &out, const QStringList &extra)
{
    QProcess process;
    // Passes the generator's own error output straight through, so its reason appears beside the
    // FAIL line.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, QStringList{QStringLiteral("--out"), out} + kSmall + extra);
    // The order matters: the exit status means something only once the process has finished, and
    // the exit code only after a normal exit.
    const bool ok = process.waitForFinished(120000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    check(ok, QStringLiteral("generator run into %1 %2").arg(out, extra.join(u' ')));
    return ok;
}

// A file that cannot be opened comes back as an empty array, just like an empty file. parse still
// reports it, because empty input is not valid JSON.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Relative path -> contents of every file under `root`.
QHash<QString, QByteArray> tree(const QString &root)
{
    QHash<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to root so that trees generated into different directories can be
        // matched path by path.
        files.insert(QDir(root).relativeFilePath(path), readAll(path));
    }
    return files;
}

// On a syntax error the failure is recorded and a null document is returned. Its array() and
// object() are empty, so callers can go on and fail their size checks instead of crashing.
QJsonDocument parse(const QString &path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(readAll(path), &error);
    check(error.error == QJsonParseError::NoError,
          QStringLiteral("%1 parses: %2").arg(path, error.errorString()));
    return document;
}

// The JSON kinds one field takes across a list: "string", "number", "null", "array", ...
QSet<QString> kindsOf(const QJsonArray &rows, const QString &field)
{
    // A set, so how often a kind occurs is lost. An empty string is kept apart from other text,
    // and an absent key apart from an explicit null. Rows holding "5", 5 and no such key give
    // string, number and missing. Booleans and objects fall under other.
    QSet<QString> kinds;
    for (const QJsonValue &row : rows) {
        const QJsonValue v = row.toObject().value(field);
        if (v.isUndefined())
            kinds.insert(QStringLiteral("missing"));
        else if (v.isNull())
            kinds.insert(QStringLiteral("null"));
        else if (v.isString())
            kinds.insert(v.toString().isEmpty() ? QStringLiteral("empty")
                                                : QStringLiteral("string"));
        else if (v.isDouble())
            kinds.insert(QStringLiteral("number"));
        else if (v.isArray())
            kinds.insert(QStringLiteral("array"));
        else
            kinds.insert(QStringLiteral("other"));
    }
    return kinds;
}

// Each expected kind must turn up in at least one row. Kinds that are not expected do not fail the
// check; they only show in the "seen" part of the message.
void checkKinds(const QJsonArray &rows, const QString &list, const QString &field,
                const QStringList &expected)
{
    const QSet<QString> kinds = kindsOf(rows, field);
    for (const QString &kind : expected)
        check(kinds.contains(kind),
              QStringLiteral("%1: %2 is sometimes %3 (seen: %4)")
                  .arg(list, field, kind, QStringList(kinds.begin(), kinds.end()).join(u',')));
}

void checkJson(const QString &root)
{
    // Only existence is tested for this list, with paths relative to root. The contents are
    // examined in the steps below.
    const QStringList required{"player_api/get_account_info.json",
                               "player_api/get_account_info_expiring.json",
                               "player_api/get_account_info_auth_failed.json",
                               "player_api/get_live_categories.json",
                               "player_api/get_live_streams.json",
                               "player_api/get_vod_categories.json",
                               "player_api/get_vod_streams.json",
                               "player_api/get_series_categories.json",
                               "player_api/get_series.json",
                               "player_api/get_series_info/object_keyed_by_season.json",
                               "player_api/get_series_info/list_of_lists_season0.json",
                               "player_api/get_series_info/empty_list.json",
                               "player_api/get_series_info/info_empty_array.json",
                               "player_api/get_series_info/not_found.json",
                               "player_api/get_vod_info/normal.json",
                               "player_api/get_vod_info/info_empty_array.json",
                               "player_api/get_vod_info/not_found.json",
                               "player_api/get_short_epg/empty.json",
                               "MANIFEST.json",
                               "xmltv.xml"};
    for (const QString &file : required)
        check(QFile::exists(root + u'/' + file), QStringLiteral("%1 is written").arg(file));

    // Walks every JSON file in the tree, including those not named in the list above, so a new
    // output file is syntax-checked without editing this code.
    QDirIterator it(root, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    int shortEpg = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        parse(path);
        if (path.contains(QStringLiteral("/get_short_epg/")) &&
            !path.endsWith(QStringLiteral("empty.json")))
            ++shortEpg;
    }
    // The count leaves out empty.json, which the list of required files already covers.
    check(shortEpg == 3, QStringLiteral("three get_short_epg samples, got %1").arg(shortEpg));

    const QJsonArray live =
        parse(root + QStringLiteral("/player_api/get_live_streams.json")).array();
    const QJsonArray vod = parse(root + QStringLiteral("/player_api/get_vod_streams.json")).array();
    const QJsonArray series = parse(root + QStringLiteral("/player_api/get_series.json")).array();
    // The three sizes are the --live, --vod and --series values in kSmall.
    check(live.size() == 500, QStringLiteral("500 live channels, got %1").arg(live.size()));
    check(vod.size() == 2000, QStringLiteral("2000 films, got %1").arg(vod.size()));
    check(series.size() == 300, QStringLiteral("300 series, got %1").arg(series.size()));

    const QString liveName = QStringLiteral("get_live_streams");
    // Providers mix types within one field, so the sample has to as well: a stream_id column made
    // up of numbers alone would fail here for want of a string.
    checkKinds(live, liveName, QStringLiteral("stream_id"), {"number", "string"});
    checkKinds(live, liveName, QStringLiteral("num"), {"number", "string"});
    checkKinds(live, liveName, QStringLiteral("epg_channel_id"), {"string", "empty", "null"});
    checkKinds(live, liveName, QStringLiteral("tv_archive"), {"number", "string"});
    checkKinds(live, liveName, QStringLiteral("tv_archive_duration"), {"number", "string"});
    checkKinds(live, liveName, QStringLiteral("category_id"), {"string", "null"});
    checkKinds(live, liveName, QStringLiteral("stream_icon"), {"string", "empty", "null"});
    checkKinds(vod, QStringLiteral("get_vod_streams"), QStringLiteral("rating"),
               {"number", "string", "empty", "null"});
    checkKinds(vod, QStringLiteral("get_vod_streams"), QStringLiteral("title"),
               {"string", "missing"});
    checkKinds(series, QStringLiteral("get_series"), QStringLiteral("backdrop_path"),
               {"array", "string", "empty", "null"});

    // The compact PHP form: "/" escaped and nothing but ASCII, yet non-ASCII names inside.
    const QByteArray raw = readAll(root + QStringLiteral("/player_api/get_live_streams.json"));
    // Works on the raw bytes because parsing removes the escapes. Each doubled backslash in the
    // literal stands for a single one in the file.
    check(raw.contains("http:\\/\\/127.0.0.1\\/"), QStringLiteral("slashes written as \\/"));
    check(!raw.contains("http://"), QStringLiteral("no unescaped slash"));
    // The cast is needed where char is signed: bytes from 0x80 up would be negative there and the
    // comparison could never be true.
    check(std::none_of(raw.begin(), raw.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
          QStringLiteral("only ASCII bytes in the PHP form"));
    const bool foreign = std::any_of(live.begin(), live.end(), [](const QJsonValue &row) {
        const QString name = row.toObject().value(QStringLiteral("name")).toString();
        return std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x80; });
    });
    check(foreign, QStringLiteral("some live names decode to non-ASCII text"));

    // Only digits for a name: films like "1917".
    const bool digitsOnly = std::any_of(vod.begin(), vod.end(), [](const QJsonValue &row) {
        bool number = false;
        // toInt sets the flag only if the whole text is a number, so "1917" counts and "1917 part
        // 2" does not. A name written as a JSON number does not count either, since toString gives
        // an empty string for it.
        row.toObject().value(QStringLiteral("name")).toString().toInt(&number);
        return number;
    });
    check(digitsOnly, QStringLiteral("a film named only with digits"));

    // Episode shapes.
    const QString info = root + QStringLiteral("/player_api/get_series_info/");
    // The same key, episodes, must be an object in this sample and an array of arrays in the next,
    // so that readers of the data meet both shapes.
    check(parse(info + QStringLiteral("object_keyed_by_season.json"))
              .object()
              .value(QStringLiteral("episodes"))
              .isObject(),
          QStringLiteral("episodes keyed by season"));
    check(parse(info + QStringLiteral("list_of_lists_season0.json"))
              .object()
              .value(QStringLiteral("episodes"))
              .toArray()
              .first()
              .isArray(),
          QStringLiteral("episodes as a list of lists"));
    check(parse(info + QStringLiteral("not_found.json")).isArray(),
          QStringLiteral("unknown series is []"));

    // Short EPG: titles base64 of readable text.
    QDirIterator epg(root + QStringLiteral("/player_api/get_short_epg"),
                     {QStringLiteral("1*.json")}, QDir::Files);
    // The name pattern skips empty.json, so the demand for four listings is not applied to it.
    while (epg.hasNext()) {
        const QJsonArray listings =
            parse(epg.next()).object().value(QStringLiteral("epg_listings")).toArray();
        check(listings.size() == 4, QStringLiteral("four short EPG listings"));
        for (const QJsonValue &listing : listings) {
            const QJsonObject o = listing.toObject();
            const QByteArray title =
                QByteArray::fromBase64(o.value(QStringLiteral("title")).toString().toLatin1());
            // Invalid UTF-8 decodes to replacement characters, so encoding it again gives
            // different bytes. A lone 0xFF byte, for instance, would come back as three bytes and
            // fail.
            check(!title.isEmpty() && QString::fromUtf8(title).toUtf8() == title,
                  QStringLiteral("short EPG title is base64 of UTF-8 text"));
            check(o.value(QStringLiteral("start_timestamp")).isString(),
                  QStringLiteral("short EPG times are text"));
        }
    }
}

// Converts an XMLTV time to seconds since the epoch so that starts and stops with different
// offsets can be compared. A time without an offset is taken as UTC, and hasOffset tells the
// caller which case it was.
qint64 utcSeconds(const QString &xmltvTime, bool *hasOffset)
{
    const QString digits = xmltvTime.left(14);
    // A 12-digit time has no seconds, so "202401021330" is read as "20240102133000".
    QDateTime t =
        QDateTime::fromString(digits.size() == 14 ? digits : digits + QStringLiteral("00"),
                              QStringLiteral("yyyyMMddHHmmss"));
    // Relabels the parsed clock time as UTC without shifting it. Otherwise the result would depend
    // on the time zone of the machine running the check.
    t.setTimeSpec(Qt::UTC);
    // Skips 14 digits and the separator, leaving a sign and four digits such as "+0130". Anything
    // of another length counts as no offset.
    const QString offset = xmltvTime.mid(15);
    *hasOffset = offset.size() == 5;
    if (!*hasOffset)
        return t.toSecsSinceEpoch();
    // "+0130" gives 1 * 3600 + 30 * 60 = 5400 seconds. The offset is subtracted to reach UTC, so
    // "20240102120000 -0500" becomes 17:00 UTC: taking away -18000 adds five hours.
    const int seconds = offset.mid(1, 2).toInt() * 3600 + offset.mid(3, 2).toInt() * 60;
    return t.toSecsSinceEpoch() - (offset.startsWith(u'-') ? -seconds : seconds);
}

// Reads the guide in one forward pass, counting programmes and deliberate faults, then judges the
// totals. Order in the file matters: a programme that comes before its channel element counts as
// undeclared.
void checkGuide(const QString &root)
{
    QFile file(root + QStringLiteral("/xmltv.xml"));
    check(file.open(QIODevice::ReadOnly), QStringLiteral("xmltv.xml opens"));
    QXmlStreamReader xml(&file);
    QSet<QString> declared;
    int duplicates = 0, programmes = 0, withoutStop = 0, withoutOffset = 0, undeclared = 0,
        cdata = 0, emptyTitles = 0, backwards = 0, overlaps = 0, westOffsets = 0;
    // Start and stop of the latest programme per channel, in file order. Programmes of different
    // channels may be interleaved without disturbing each other.
    QHash<QString, qint64> lastStart, lastStop;
    bool inTitle = false;
    QString titleText;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCDATA())
            ++cdata;
        // Text is appended because one title can arrive as several tokens, for example plain text
        // followed by a CDATA section.
        if (xml.isCharacters() && inTitle)
            titleText += xml.text();
        // Must stay above the start-element filter below, which would skip end tags. A title
        // written as a single empty tag still yields a start and an end, so it is counted too.
        if (xml.isEndElement() && xml.name() == u"title") {
            inTitle = false;
            if (titleText.isEmpty())
                ++emptyTitles;
        }
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"title") {
            inTitle = true;
            titleText.clear();
        } else if (xml.name() == u"channel") {
            const QString id = attributes.value(QLatin1String("id")).toString();
            // Each repeat of an id adds one here but leaves the set unchanged, which is why the
            // total of 50 distinct channels below holds despite duplicates.
            if (declared.contains(id))
                ++duplicates;
            declared.insert(id);
        } else if (xml.name() == u"programme") {
            ++programmes;
            const QString channel = attributes.value(QLatin1String("channel")).toString();
            if (!declared.contains(channel))
                ++undeclared;
            bool hasOffset = false;
            const QString startText = attributes.value(QLatin1String("start")).toString();
            const qint64 start = utcSeconds(startText, &hasOffset);
            if (!hasOffset)
                ++withoutOffset;
            if (startText.endsWith(QStringLiteral("-0500")))
                ++westOffsets;
            // A programme counts as backwards or overlapping, not both. After one from 10:00 to
            // 11:00, a start at 09:30 is backwards, 10:30 overlaps, and 11:00 is neither.
            if (lastStart.contains(channel) && start < lastStart.value(channel))
                ++backwards;
            else if (lastStop.contains(channel) && start < lastStop.value(channel))
                ++overlaps;
            // Updated even after a backwards start, so each programme is compared with the one
            // just before it and not with the latest start so far.
            lastStart.insert(channel, start);
            if (attributes.hasAttribute(QLatin1String("stop"))) {
                bool stopOffset = false;
                lastStop.insert(
                    channel,
                    utcSeconds(attributes.value(QLatin1String("stop")).toString(), &stopOffset));
            } else {
                ++withoutStop;
                // Forgets the older stop time; otherwise the next programme would be compared with
                // one that is no longer its predecessor.
                lastStop.remove(channel);
            }
        }
    }
    // The loop also ends when the reader hits an error, so this tells a complete document from one
    // that broke off.
    check(!xml.hasError(), QStringLiteral("xmltv.xml is well-formed: %1 at line %2")
                               .arg(xml.errorString())
                               .arg(xml.lineNumber()));

    const QJsonObject manifest = parse(root + QStringLiteral("/MANIFEST.json")).object();
    const int listed = manifest.value(QStringLiteral("xmltv"))
                           .toObject()
                           .value(QStringLiteral("programmes"))
                           .toInt();
    // The lower bound keeps the comparison meaningful: with an empty guide and no manifest entry
    // both numbers would be 0 and would agree.
    check(programmes == listed && programmes > 2000,
          QStringLiteral("programmes: %1 in the guide, %2 in MANIFEST.json")
              .arg(programmes)
              .arg(listed));
    check(declared.size() == 50,
          QStringLiteral("50 declared channels, got %1").arg(declared.size()));
    // These faults are wanted, since real guides have them. Only their presence is required, not
    // an amount, so a flawless guide fails this part.
    const QList<QPair<const char *, int>> faults{
        {"duplicate channel ids", duplicates},
        {"programmes without stop", withoutStop},
        {"starts without offset", withoutOffset},
        {"starts at -0500", westOffsets},
        {"programmes of undeclared channels", undeclared},
        {"CDATA sections", cdata},
        {"empty titles", emptyTitles},
        {"programmes starting before the previous one", backwards},
        {"overlapping programmes", overlaps}};
    for (const auto &[what, count] : faults)
        check(count > 0, QStringLiteral("the guide has %1").arg(QLatin1String(what)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exit status 2 means wrong usage, 1 a failed run or check, and 0 a full pass.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <gen-provider-data program>\n", argv[0]);
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    // The directory and everything generated in it are removed when this object goes out of scope,
    // on the early return as well.
    QTemporaryDir work;
    const QString a = work.filePath(QStringLiteral("a"));
    const QString b = work.filePath(QStringLiteral("b"));
    const QString other = work.filePath(QStringLiteral("other-seed"));
    const QString pretty = work.filePath(QStringLiteral("pretty"));
    const QString seed{QStringLiteral("--seed")};
    // Stops at the first run that fails, since the later comparisons need all four trees. The
    // pretty run uses seed 7 like the first so their values can be compared, and leaves out the
    // guide, which is not compared there.
    if (!generate(program, a, {seed, QStringLiteral("7")}) ||
        !generate(program, b, {seed, QStringLiteral("7")}) ||
        !generate(program, other, {seed, QStringLiteral("8")}) ||
        !generate(
            program, pretty,
            {seed, QStringLiteral("7"), QStringLiteral("--pretty"), QStringLiteral("--no-xmltv")}))
        return 1;

    const QHash<QString, QByteArray> first = tree(a);
    const QHash<QString, QByteArray> second = tree(b);
    // checkJson requires 20 files plus three short EPG samples, so a full tree exceeds this. It
    // also stops two empty trees from passing as identical.
    check(first.size() > 20, QStringLiteral("files written: %1").arg(first.size()));
    check(first.keys().size() == second.keys().size(),
          QStringLiteral("same file list for the same seed"));
    // With equal counts, looking up each path of the first tree in the second is enough. A path
    // missing there reads as empty and so differs from any file with content. As the runs wrote to
    // different directories, output that included its own path would fail too.
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        check(second.value(it.key()) == it.value(),
              QStringLiteral("%1 byte-identical for the same seed").arg(it.key()));
    // Only the guide and the two stream lists have to change with the seed; the other files are
    // not compared.
    const QHash<QString, QByteArray> third = tree(other);
    for (const QString &file :
         {QStringLiteral("xmltv.xml"), QStringLiteral("player_api/get_vod_streams.json"),
          QStringLiteral("player_api/get_live_streams.json")})
        check(third.value(file) != first.value(file),
              QStringLiteral("%1 differs for another seed").arg(file));

    // Checking one tree is enough, because the loop above has compared the second with it byte by
    // byte.
    checkJson(a);
    checkGuide(a);

    // The readable form holds the same values as the escaped one.
    for (const QString &file : {QStringLiteral("player_api/get_live_streams.json"),
                                QStringLiteral("player_api/get_series.json"),
                                QStringLiteral("player_api/get_vod_streams.json")}) {
        const QByteArray readable = readAll(pretty + u'/' + file);
        check(readable.contains("http://") && readable.contains('\n'),
              QStringLiteral("%1 pretty is indented, slashes plain").arg(file));
        // Compares parsed values, so indentation and the way slashes or non-ASCII characters are
        // escaped make no difference.
        check(QJsonDocument::fromJson(readable) == QJsonDocument::fromJson(first.value(file)),
              QStringLiteral("%1 pretty and PHP forms hold the same values").arg(file));
    }

    if (failures == 0)
        std::printf("gen-provider-data checks passed\n");
    return failures == 0 ? 0 : 1;
}
