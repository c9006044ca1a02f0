// Any player_api answer, read as each catalogue list and as the account answer. Every record
// kept must hold its texts within their bounds and survive its own written form (the cache
// stores records that way), and the error text of a refused answer must never carry the
// password.
#include <simdjson.h>

#include "body_decoding.h"
#include "fuzz_support.h"
#include "xtream_client.h"

namespace {

const QString kPassword = QStringLiteral("Pa ss/w%rd&7");

bool within(const QString &text, qsizetype maxChars)
{
    return text.toUcs4().size() <= maxChars;
}

// Every text a provider fills is held to its bound: a name to 1000 characters, an address to 8192.
bool withinBounds(const XtreamCategory &c)
{
    return within(c.id, jsonfields::kMaxNameChars) && within(c.name, jsonfields::kMaxNameChars);
}
bool withinBounds(const LiveChannel &c)
{
    const qsizetype name = jsonfields::kMaxNameChars;
    return within(c.name, name) && within(c.streamIcon, jsonfields::kMaxAddressChars) &&
           within(c.categoryId, name) && within(c.epgChannelId, name) && within(c.catchup, name);
}
bool withinBounds(const VodMovie &m)
{
    const qsizetype name = jsonfields::kMaxNameChars;
    return within(m.name, name) && within(m.streamIcon, jsonfields::kMaxAddressChars) &&
           within(m.containerExtension, name) && within(m.rating, name) &&
           within(m.categoryId, name);
}
bool withinBounds(const SeriesShow &s)
{
    const qsizetype name = jsonfields::kMaxNameChars;
    return within(s.name, name) && within(s.cover, jsonfields::kMaxAddressChars) &&
           within(s.rating, name) && within(s.categoryId, name) && within(s.year, name);
}

template <typename Record> void readAndRoundTrip(simdjson::dom::element root, std::string_view key)
{
    const QList<Record> records = XtreamClient::readList<Record>(root, key);
    FUZZ_CHECK(records.size() <= XtreamClient::asList(root, key).size());
    simdjson::dom::parser parser;
    for (const Record &record : records) {
        FUZZ_CHECK(withinBounds(record));
        const QByteArray written = record.toJson();
        const simdjson::dom::element again = jsonfields::parse(parser, written);
        simdjson::dom::object object;
        FUZZ_CHECK(again.get(object) == simdjson::SUCCESS);
        FUZZ_CHECK(Record::fromJson(object) == record);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::useTestTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As a panel sends it without a Content-Type: UTF-8 when it is, Latin-1 otherwise.
    DecodedBody body = decodeBody(fuzzsupport::bytesOf(data, size), BodyCharset::Utf8OrLatin1);
    FUZZ_CHECK(body.valid);
    JsonDocument answer;
    try {
        answer =
            parseJsonAnswer(QStringLiteral("get_live_streams"), std::move(body.utf8), kPassword);
    } catch (const XtreamException &error) {
        FUZZ_CHECK(!error.message().contains(kPassword));
        return 0;
    }
    const simdjson::dom::element root = answer.root();
    readAndRoundTrip<LiveChannel>(root, "streams");
    readAndRoundTrip<VodMovie>(root, "movies");
    readAndRoundTrip<SeriesShow>(root, "series");
    readAndRoundTrip<XtreamCategory>(root, "categories");
    XtreamAccountInfo::fromJson(root);
    return 0;
}
