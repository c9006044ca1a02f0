// A get_short_epg answer. A time stamp no date-time holds is refused with std::out_of_range
// (the client turns it into its error); every time the reader does hand over is a valid one.
#include <simdjson.h>

#include <stdexcept>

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
        answer = parseJsonAnswer(QStringLiteral("get_short_epg"), fuzzsupport::bytesOf(data, size));
    } catch (const XtreamException &) {
        return 0;
    }
    QList<EpgProgramme> programmes;
    try {
        programmes = XtreamClient::readShortEpg(answer.root());
    } catch (const std::out_of_range &) {
        return 0;
    }
    for (const EpgProgramme &programme : programmes) {
        FUZZ_CHECK(!programme.title.isEmpty());
        FUZZ_CHECK(!programme.start || programme.start->isValid());
        FUZZ_CHECK(!programme.end || programme.end->isValid());
    }
    EpgProgramme::sortByStart(programmes);
    return 0;
}
