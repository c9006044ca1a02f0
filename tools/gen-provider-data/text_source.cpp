/*
 * Builds random titles and sentences from fixed word lists, and converts text, bytes and Unix
 * times into the forms written out. The text makers take every choice from the caller's
 * RandomSource, so adding, dropping or reordering a draw changes everything generated after it
 * from the same seed. The time writers share civilFromUnix, which uses integer arithmetic alone
 * and so does not depend on the machine's time zone.
 */
#include "text_source.h"

#include <cstdio>

namespace gen {

std::string makeTitle(RandomSource &random, int words)
{
    if (words <= 0)
        words = int(random.between(1, 4));
    std::string title;
    for (int k = 0; k < words; ++k) {
        if (k)
            title.push_back(' ');
        title += random.pick(kTitleWords);
    }
    // One draw selects at most one ending, and the limits are cumulative, so the tests must stay
    // in rising order: a roll of 0.04 passes the first and gets the ampersand. From 0.075 up the
    // title stays plain. The markup characters go in raw, leaving escaping to the caller.
    const double roll = random.unit();
    if (roll < 0.03) {
        title.push_back(' ');
        title += random.pick(kForeignWords);
    } else if (roll < 0.05) {
        title += " & ";
        title += random.pick(kTitleWords);
    } else if (roll < 0.06) {
        title += " <Live>";
    } else if (roll < 0.07) {
        title += "'s \"Special\"";
    } else if (roll < 0.075) {
        title += " 1/2";
    }
    return title;
}

std::string makeSentence(RandomSource &random, int low, int high)
{
    const int words = int(random.between(low, high));
    std::string sentence;
    for (int k = 0; k < words; ++k) {
        if (k)
            sentence.push_back(' ');
        // Two genre words for every title word, all in lower case.
        if (random.below(3) == 0)
            sentence += lower(random.pick(kTitleWords));
        else
            sentence += random.pick(kGenreWords);
    }
    // Only an ASCII letter is raised; with zero words the result is just a full stop.
    if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z')
        sentence[0] = char(sentence[0] - 'a' + 'A');
    sentence.push_back('.');
    return sentence;
}

std::string xmlEscaped(std::string_view text)
{
    // Apostrophes pass through, so attribute values need double quotes around them. Text already
    // escaped is escaped again.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string base64(std::string_view bytes)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Going through unsigned char stops bytes from 0x80 up being sign-extended over their
        // neighbours' bits.
        const unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                           unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        for (int shift = 18; shift >= 0; shift -= 6)
            out.push_back(kAlphabet[(v >> shift) & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest) {
        // Missing bytes count as zero bits and padding fills the group to four: "M" (77) gives
        // indexes 19 and 16, hence "TQ==".
        unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            v |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::string upper(std::string_view text)
{
    // Only ASCII letters change, so UTF-8 sequences stay intact whatever the locale.
    std::string out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

CivilTime civilFromUnix(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1,
    // second 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Count in 400-year eras starting on 1 March 0000, so the leap day ends each year.
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const std::int64_t dayOfEra = shifted - era * 146097;
    // Removing the leap days first makes every year 365 days long. Second 0 has day of era 135080,
    // giving year 369, day 306, March-based month 10, and so 1 January 1970.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t marchMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * marchMonth + 2) / 5 + 1);
    const int month = int(marchMonth < 10 ? marchMonth + 3 : marchMonth - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day, int(rest / 3600), int(rest / 60 % 60), int(rest % 60)};
}

std::string compactTime(std::int64_t seconds, bool withSeconds)
{
    const CivilTime t = civilFromUnix(seconds);
    char text[24];
    if (withSeconds)
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
    else
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                      t.minute);
    return text;
}

std::string readableTime(std::int64_t seconds)
{
    const CivilTime t = civilFromUnix(seconds);
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

int offsetSeconds(std::string_view offset)
{
    // Expects a sign and four digits, unchecked. The sign covers hours and minutes together:
    // "-0530" gives -19800.
    const int hours = (offset[1] - '0') * 10 + (offset[2] - '0');
    const int minutes = (offset[3] - '0') * 10 + (offset[4] - '0');
    const int magnitude = hours * 3600 + minutes * 60;
    return offset[0] == '-' ? -magnitude : magnitude;
}

} // namespace gen
