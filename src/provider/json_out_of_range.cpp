#include "json_out_of_range.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include <simdjson.h>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isNumberChar(char c)
{
    return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of the four hex digits at `p`, or -1.
int codeUnitAt(const char *p, const char *end)
{
    if (end - p < 4)
        return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(p[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether [p, end) is exactly one number of the JSON grammar.
bool isJsonNumber(const char *p, const char *end)
{
    if (p < end && *p == '-')
        ++p;
    if (p == end || !isDigit(*p))
        return false;
    if (*p == '0')
        ++p;
    else
        while (p < end && isDigit(*p))
            ++p;
    if (p < end && *p == '.') {
        ++p;
        if (p == end || !isDigit(*p))
            return false;
        while (p < end && isDigit(*p))
            ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p))
            return false;
        while (p < end && isDigit(*p))
            ++p;
    }
    return p == end;
}

// For a number whose reading as a double is out of range: whether it is too large (rather than
// too small), from the power of ten of its first significant digit.
bool overflows(const char *p, const char *end)
{
    if (*p == '-')
        ++p;
    qint64 power = 0;
    bool found = false;
    qint64 integerDigits = 0;
    for (; p < end && isDigit(*p); ++p, ++integerDigits)
        if (!found && *p != '0') {
            found = true;
            power = -integerDigits; // completed below, once the integer part's length is known
        }
    if (found)
        power += integerDigits - 1;
    if (p < end && *p == '.')
        for (qint64 place = 1; ++p < end && isDigit(*p); ++place)
            if (!found && *p != '0') {
                found = true;
                power = -place;
            }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        qint64 exponent = 0;
        for (; p < end; ++p)
            exponent = qMin<qint64>(exponent * 10 + (*p - '0'), qint64(1) << 40);
        power += negative ? -exponent : exponent;
    }
    return found && power >= 0;
}

// The nearest finite double to a number that does not fit where the parser would put it, in a
// form the parser reads back to that double; nullopt when the number fits.
std::optional<QByteArray> replacementFor(const char *p, const char *end)
{
    const bool negative = *p == '-';
    const bool integer =
        std::find_if(p, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end;
    if (integer) {
        // 18 digits always fit; the parser reads up to 2^64 - 1 and down to -2^63.
        if (end - p - (negative ? 1 : 0) <= 18)
            return std::nullopt;
        std::errc error;
        if (negative) {
            std::int64_t value;
            error = std::from_chars(p, end, value).ec;
        } else {
            std::uint64_t value;
            error = std::from_chars(p, end, value).ec;
        }
        if (error != std::errc::result_out_of_range)
            return std::nullopt;
    }
    double value = 0;
    const std::errc error = std::from_chars(p, end, value).ec;
    if (error == std::errc::result_out_of_range) {
        if (!overflows(p, end))
            return QByteArray(negative ? "-0.0" : "0.0");
        value = negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    } else if (error != std::errc() || !integer) {
        return std::nullopt; // a fraction or exponent the parser reads as it is
    }
    // Always with an exponent: digits alone would be read as an integer again.
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return QByteArray(buffer, written.ptr - buffer);
}

} // namespace

std::optional<QByteArray> rewriteOutOfRangeJson(QByteArrayView text)
{
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    QByteArray out;
    const char *copied = begin;
    auto replace = [&](const char *from, const char *to, QByteArrayView replacement) {
        if (out.isEmpty())
            out.reserve(text.size() + qsizetype(simdjson::SIMDJSON_PADDING));
        out.append(copied, from - copied);
        out.append(replacement);
        copied = to;
    };

    const char *p = begin;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            // A string (or a key) up to its closing quote.
            ++p;
            while (p < end && *p != '"') {
                if (*p != '\\') {
                    ++p;
                    continue;
                }
                if (p + 1 < end && p[1] == 'u') {
                    const int unit = codeUnitAt(p + 2, end);
                    if (isHighSurrogate(unit) && end - p >= 12 && p[6] == '\\' && p[7] == 'u' &&
                        isLowSurrogate(codeUnitAt(p + 8, end))) {
                        p += 12;
                        continue;
                    }
                    if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
                        replace(p, p + 6, "\\uFFFD");
                        p += 6;
                        continue;
                    }
                }
                p += 2; // any other escape; a broken one stays for the parser to refuse
            }
            ++p;
        } else if (isDigit(c) || c == '-') {
            const char *last = p;
            while (last < end && isNumberChar(*last))
                ++last;
            if (isJsonNumber(p, last))
                if (const std::optional<QByteArray> nearest = replacementFor(p, last))
                    replace(p, last, *nearest);
            p = last;
        } else {
            ++p;
        }
    }
    if (out.isEmpty())
        return std::nullopt;
    out.append(copied, end - copied);
    return out;
}
