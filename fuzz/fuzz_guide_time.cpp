// The guide's date readers: the XMLTV time rule (on UTF-8 bytes and on text, which must agree)
// and the short guide's Xtream dates. Any instant one of them reads, written out again as UTC
// (ISO 8601, and the compact XMLTV form where it fits), reads back as the same instant.
#include <QString>

#include <chrono>
#include <stdexcept>

#include "fuzz_support.h"
#include "guide_time.h"
#include "xtream_records.h"

namespace {

struct Written {
    QString iso;     // [+-]YYYY-MM-DDThh:mm:ss.zzzZ
    QString compact; // YYYYMMDDhhmmss +0000, empty when the year or milliseconds do not fit it
};

std::optional<Written> written(qint64 msecs)
{
    using namespace std::chrono;
    // About 27,900 years either side of 1970: the calendar below (and the readers) hold it.
    if (msecs > 880'000'000'000'000 || msecs < -880'000'000'000'000)
        return std::nullopt;
    const sys_time<milliseconds> time{milliseconds(msecs)};
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    const int year = int(date.year());
    if (!date.ok() || year < -30000 || year > 30000)
        return std::nullopt;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); };
    const QString fields = two(unsigned(date.month())) + two(unsigned(date.day())) +
                           two(clock.hours().count()) + two(clock.minutes().count()) +
                           two(clock.seconds().count());
    Written out;
    out.iso = (year < 0 ? QStringLiteral("-") : QString()) +
              QStringLiteral("%1").arg(std::abs(year), 4, 10, QChar(u'0')) + u'-' +
              two(unsigned(date.month())) + u'-' + two(unsigned(date.day())) + u'T' +
              two(clock.hours().count()) + u':' + two(clock.minutes().count()) + u':' +
              two(clock.seconds().count()) + u'.' +
              QStringLiteral("%1").arg(clock.subseconds().count(), 3, 10, QChar(u'0')) + u'Z';
    if (year >= 0 && year <= 9999 && clock.subseconds().count() == 0)
        out.compact =
            QStringLiteral("%1").arg(year, 4, 10, QChar(u'0')) + fields + QStringLiteral(" +0000");
    return out;
}

void checkWrittenReadsBack(qint64 msecs)
{
    const std::optional<Written> text = written(msecs);
    if (!text)
        return;
    const std::optional<GuideTime> iso = parseXmlTvTime(QStringView(text->iso));
    FUZZ_CHECK(iso && iso->msecs == msecs && iso->utc);
    const std::optional<QDateTime> xtream = EpgProgramme::parseXtreamDate(QStringView(text->iso));
    FUZZ_CHECK(xtream && xtream->toMSecsSinceEpoch() == msecs);
    if (!text->compact.isEmpty()) {
        const std::optional<GuideTime> compact = parseXmlTvTime(QStringView(text->compact));
        FUZZ_CHECK(compact && compact->msecs == msecs);
        const QByteArray utf8 = text->compact.toUtf8();
        const std::optional<GuideTime> fromBytes =
            parseXmlTvTime(std::string_view(utf8.constData(), size_t(utf8.size())));
        FUZZ_CHECK(fromBytes && fromBytes->msecs == msecs);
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
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    const std::optional<GuideTime> fromBytes = parseXmlTvTime(bytes);
    const std::optional<GuideTime> fromText = parseXmlTvTime(QStringView(text));
    FUZZ_CHECK(fromBytes.has_value() == fromText.has_value());
    if (fromBytes) {
        FUZZ_CHECK(fromBytes->msecs == fromText->msecs && fromBytes->utc == fromText->utc);
        checkWrittenReadsBack(fromBytes->msecs);
        const std::optional<QDateTime> shown = EpgProgramme::parseXmlTvDate(text);
        FUZZ_CHECK(shown && shown->toMSecsSinceEpoch() == fromBytes->msecs);
    }

    try {
        if (const std::optional<QDateTime> xtream =
                EpgProgramme::parseXtreamDate(QStringView(text))) {
            FUZZ_CHECK(xtream->isValid());
            checkWrittenReadsBack(xtream->toMSecsSinceEpoch());
        }
    } catch (const std::out_of_range &) {
        // A time stamp outside the range of a date-time: refused, as documented.
    }
    return 0;
}
