#include "guide_time.h"

#include <QRegularExpression>
#include <QString>

#include <chrono>

#include "xtream_records.h"

namespace {

// Calendar fields to milliseconds since 1970-01-01 (as if UTC), carrying out-of-range fields
// over into the next larger one (month 13 is January of the next year, hour 24 the next day).
std::optional<qint64> msecsFromFields(qint64 year, qint64 month, qint64 day, qint64 hour,
                                      qint64 minute, qint64 second, qint64 msec)
{
    using namespace std::chrono;
    if (year < -30000 || year > 30000)
        return std::nullopt;
    const year_month base = std::chrono::year(int(year)) / January + months(month - 1);
    if (!base.ok())
        return std::nullopt;
    const qint64 days =
        (sys_days(base / 1) + std::chrono::days(day - 1)).time_since_epoch().count();
    return days * 86'400'000 + (((hour * 60 + minute) * 60 + second) * 1000 + msec);
}

// Wall-clock fields (normalised like msecsFromFields) as a local date-time.
std::optional<QDateTime> localFromFields(qint64 year, qint64 month, qint64 day, qint64 hour,
                                         qint64 minute, qint64 second, qint64 msec)
{
    const auto wall = msecsFromFields(year, month, day, hour, minute, second, msec);
    if (!wall)
        return std::nullopt;
    // The normalised fields, read back in UTC, are the wall-clock time to place in local time.
    const QDateTime fields = QDateTime::fromMSecsSinceEpoch(*wall, Qt::UTC);
    const QDateTime local(fields.date(), fields.time(), Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

inline char16_t at(QStringView text, qsizetype i)
{
    return text[i].unicode();
}
inline char16_t at(std::string_view text, qsizetype i)
{
    return char16_t(static_cast<unsigned char>(text[size_t(i)]));
}

bool isAsciiSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// White space between the time and its offset, Unicode blanks included.
bool isSpace(char16_t c)
{
    return isAsciiSpace(c) || QChar(c).isSpace();
}

template <typename Text> int digitAt(const Text &text, qsizetype i)
{
    const char16_t c = at(text, i);
    return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
}

template <typename Text> std::optional<qint64> number(const Text &text, qsizetype from, int count)
{
    qint64 value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = digitAt(text, from + i);
        if (digit < 0)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// `^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})(?:\s*([+-]\d{4}))?` on trimmed text; the caller
// guarantees the text is trimmed. Written out because it runs for every wanted programme.
template <typename Text> std::optional<GuideTime> compactXmlTvTime(const Text &text, qsizetype size)
{
    if (size < 14)
        return std::nullopt;
    qint64 f[6];
    static constexpr int widths[6] = {4, 2, 2, 2, 2, 2};
    qsizetype from = 0;
    for (int i = 0; i < 6; ++i) {
        const auto value = number(text, from, widths[i]);
        if (!value)
            return std::nullopt;
        f[i] = *value;
        from += widths[i];
    }
    const auto fields = msecsFromFields(f[0], f[1], f[2], f[3], f[4], f[5], 0);
    if (!fields)
        return std::nullopt;
    qint64 msecs = *fields;
    qsizetype i = 14;
    while (i < size && isSpace(at(text, i)))
        ++i;
    if (i + 5 <= size && (at(text, i) == u'+' || at(text, i) == u'-')) {
        const auto hours = number(text, i + 1, 2);
        const auto minutes = number(text, i + 3, 2);
        if (hours && minutes) {
            const qint64 offset = (*hours * 60 + *minutes) * 60'000;
            msecs += at(text, i) == u'+' ? -offset : offset;
        }
    }
    return GuideTime{msecs, false};
}

} // namespace

std::optional<QDateTime> EpgProgramme::parseIsoDateTime(QStringView text)
{
    // Date with or without hyphens; time after a blank or "T" with optional minutes, seconds and
    // fraction; "Z" or a numeric offset.
    thread_local const QRegularExpression iso(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const QRegularExpressionMatch m = iso.match(text.toString());
    if (!m.hasMatch())
        return std::nullopt;
    auto field = [&](int group) { return m.capturedView(group).toLongLong(); };
    const qint64 year = field(1);
    const qint64 month = field(2);
    const qint64 day = field(3);
    const qint64 hour = field(4);
    const qint64 minute = field(5);
    const qint64 second = field(6);
    qint64 msec = 0;
    if (m.capturedLength(7) > 0)
        msec = m.capturedView(7).left(3).toString().leftJustified(3, u'0').toLongLong();
    if (m.capturedLength(8) == 0)
        return localFromFields(year, month, day, hour, minute, second, msec);
    const auto fields = msecsFromFields(year, month, day, hour, minute, second, msec);
    if (!fields)
        return std::nullopt;
    qint64 msecs = *fields;
    if (m.capturedLength(9) > 0) {
        const qint64 offset = (field(10) * 60 + field(11)) * 60'000;
        msecs += m.capturedView(9) == u"+" ? -offset : offset;
    }
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    if (!utc.isValid())
        return std::nullopt;
    return utc;
}

std::optional<GuideTime> parseXmlTvTime(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (auto compact = compactXmlTvTime(t, t.size()))
        return compact;
    if (auto iso = EpgProgramme::parseIsoDateTime(t))
        return GuideTime::fromDateTime(*iso);
    return std::nullopt;
}

std::optional<GuideTime> parseXmlTvTime(std::string_view utf8)
{
    qsizetype begin = 0;
    qsizetype end = qsizetype(utf8.size());
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) // Unicode blanks: let QString trim them
            return parseXmlTvTime(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    while (begin < end && isAsciiSpace(at(utf8, begin)))
        ++begin;
    while (end > begin && isAsciiSpace(at(utf8, end - 1)))
        --end;
    if (begin == end)
        return std::nullopt;
    const std::string_view t = utf8.substr(size_t(begin), size_t(end - begin));
    if (auto compact = compactXmlTvTime(t, qsizetype(t.size())))
        return compact;
    if (auto iso =
            EpgProgramme::parseIsoDateTime(QString::fromLatin1(t.data(), qsizetype(t.size()))))
        return GuideTime::fromDateTime(*iso);
    return std::nullopt;
}

std::optional<QDateTime> EpgProgramme::parseXmlTvDate(QStringView text)
{
    const auto time = parseXmlTvTime(text);
    if (!time)
        return std::nullopt;
    // The compact form is an instant shown as local time; an ISO text keeps its own kind.
    return time->toDateTime();
}
