/*
 * Turns loosely typed JSON values into the text and whole numbers that records hold, and writes
 * such values back as JSON. A lookup goes through firstPresent(), which picks one value from a
 * list of alternative keys; textOf(), boundedTextOf() or integerOf() then converts it by its JSON
 * type. A failed lookup or conversion ends in a fallback or 0, while a text that does not parse as
 * JSON throws. Nothing is kept between calls: elements refer to the caller's parser, and output
 * goes to the caller's writer.
 */
#include "json_fields.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace jsonfields {

namespace {

// Uses the shortest digits that read back to the same double, and marks the result as a
// non-integer: 5.0 gives "5.0", never "5".
QString doubleText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    const double magnitude = std::fabs(d);
    // Zero is excluded by hand, as it would otherwise count as tiny and be written with an
    // exponent.
    const bool exponent = magnitude >= 1e21 || (magnitude != 0 && magnitude < 1e-6);
    auto result = exponent ? std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific)
                           : std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    QString out = QString::fromLatin1(buf, int(result.ptr - buf));
    if (exponent) {
        // 1e+21 and 1e-7 rather than 1e+21 and 1e-07.
        const qsizetype e = out.indexOf(u'e');
        // Skips the "e" and the sign that to_chars always writes. For "1e-07" this is index 3, and
        // removing that zero gives "1e-7"; the loop bound keeps at least one digit.
        qsizetype digits = e + 2;
        while (digits < out.size() - 1 && out.at(digits) == u'0')
            out.remove(digits, 1);
    } else if (!out.contains(u'.')) {
        out += QStringLiteral(".0");
    }
    return out;
}

} // namespace

std::optional<QString> textOf(simdjson::dom::element value)
{
    using simdjson::dom::element_type;
    switch (value.type()) {
    case element_type::NULL_VALUE:
        return std::nullopt;
    case element_type::STRING: {
        // value_unsafe() skips the error check, which is sound only because the case has already
        // established the type; the same holds for the cases below.
        std::string_view s = value.get_string().value_unsafe();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    case element_type::INT64:
        return QString::number(value.get_int64().value_unsafe());
    case element_type::UINT64:
        return QString::number(value.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return doubleText(value.get_double().value_unsafe());
    case element_type::BOOL:
        return value.get_bool().value_unsafe() ? QStringLiteral("true") : QStringLiteral("false");
    case element_type::ARRAY:
    case element_type::OBJECT: {
        const std::string json = simdjson::minify(value);
        return QString::fromUtf8(json.data(), qsizetype(json.size()));
    }
    }
    return std::nullopt;
}

// A null counts as missing, so {"stream_id":null,"id":7} read with both keys gives 7. An empty
// string is present and ends the search.
std::optional<simdjson::dom::element> firstPresent(simdjson::dom::object object,
                                                   std::span<const std::string_view> keys)
{
    for (std::string_view key : keys) {
        simdjson::dom::element value;
        if (object.at_key(key).get(value) == simdjson::SUCCESS && !value.is_null())
            return value;
    }
    return std::nullopt;
}

QString text(simdjson::dom::object object, std::initializer_list<std::string_view> keys,
             const QString &fallback)
{
    if (auto value = firstPresent(object, keys))
        if (auto t = textOf(*value))
            return *t;
    return fallback;
}

namespace {

const QChar kEllipsis(0x2026);

} // namespace

QString bounded(const QString &text, qsizetype maxChars)
{
    // Never fewer characters than UTF-16 units.
    if (text.size() <= maxChars || maxChars < 1)
        return text;
    qsizetype characters = 0;
    qsizetype cut = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
            continue;
        // The ellipsis takes the last place, so the cut is noted one character before the limit.
        // "abcd" with a limit of 3 notes index 2, finds a fourth character and returns "ab…".
        if (characters == maxChars - 1)
            cut = i;
        if (characters == maxChars)
            return text.left(cut) + kEllipsis;
        ++characters;
    }
    // Reached when surrogate pairs made the text look too long: two pairs are four units but only
    // two characters, which fit a limit of 3.
    return text;
}

QString boundedFromUtf8(std::string_view utf8, qsizetype maxChars)
{
    // Never fewer bytes than characters.
    if (qsizetype(utf8.size()) <= maxChars || maxChars < 1)
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    qsizetype characters = 0;
    size_t cut = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted and a
        // cut always lands on one.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            continue; // inside a sequence
        if (characters == maxChars - 1)
            cut = i;
        if (characters == maxChars)
            return QString::fromUtf8(utf8.data(), qsizetype(cut)) + kEllipsis;
        ++characters;
    }
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::optional<QString> boundedTextOf(simdjson::dom::element value, qsizetype maxChars)
{
    if (value.type() == simdjson::dom::element_type::STRING)
        return boundedFromUtf8(value.get_string().value_unsafe(), maxChars);
    // Other types are converted whole before the cut, so a large list or object is still written
    // out in full first.
    if (auto t = textOf(value))
        return bounded(*t, maxChars);
    return std::nullopt;
}

QString boundedText(simdjson::dom::object object, std::initializer_list<std::string_view> keys,
                    const QString &fallback, qsizetype maxChars)
{
    if (auto value = firstPresent(object, keys))
        if (auto t = boundedTextOf(*value, maxChars))
            return *t;
    return fallback;
}

std::optional<qint64> integerOf(simdjson::dom::element value)
{
    using simdjson::dom::element_type;
    switch (value.type()) {
    case element_type::INT64:
        return value.get_int64().value_unsafe();
    // simdjson reports this type only for integers above the signed maximum.
    case element_type::UINT64:
        return std::nullopt; // beyond 64-bit signed range
    case element_type::STRING: {
        std::string_view s = value.get_string().value_unsafe();
        return parseInteger(QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    default:
        // A double's text form always carries a fraction or an exponent; true, false,
        // lists and objects are not numbers either.
        return std::nullopt;
    }
}

// Only the first present key is tried: if its value is not an integer the result is 0, even when a
// later key holds one.
qint64 integer(simdjson::dom::object object, std::span<const std::string_view> keys)
{
    if (auto value = firstPresent(object, keys))
        return integerOf(*value).value_or(0);
    return 0;
}

std::optional<qint64> parseInteger(QStringView text)
{
    QStringView t = text.trimmed();
    bool negative = false;
    if (!t.isEmpty() && (t.front() == u'+' || t.front() == u'-')) {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    int base = 10;
    // A bare "0x" is too short to match, stays decimal and is refused at the "x". The sign is
    // already gone, so "-0x10" reads as -16.
    if (t.size() > 2 && t.front() == u'0' && (t.at(1) == u'x' || t.at(1) == u'X')) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty())
        return std::nullopt;
    quint64 magnitude = 0;
    for (QChar c : t) {
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - '0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c.unicode() - 'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c.unicode() - 'A' + 10;
        else
            return std::nullopt;
        // Tested before multiplying, since unsigned overflow would wrap unnoticed.
        if (magnitude > (std::numeric_limits<quint64>::max() - quint64(digit)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    // The negative range reaches one further, to 2^63.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    if (magnitude > limit)
        return std::nullopt;
    // Negating while unsigned keeps the lowest value valid; 2^63 has no positive qint64 to negate.
    if (negative)
        return qint64(0 - magnitude);
    return qint64(magnitude);
}

void writeString(Writer &writer, std::string_view key, const QString &value)
{
    writer.Key(key.data(), rapidjson::SizeType(key.size()));
    const QByteArray utf8 = value.toUtf8();
    writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

void writeInt(Writer &writer, std::string_view key, qint64 value)
{
    writer.Key(key.data(), rapidjson::SizeType(key.size()));
    writer.Int64(value);
}

// Elements point into the parser's own document, so parsing again with the same parser invalidates
// those from before.
simdjson::dom::element parse(simdjson::dom::parser &parser, const QByteArray &utf8)
{
    simdjson::dom::element root;
    const auto error = parser.parse(utf8.constData(), size_t(utf8.size())).get(root);
    if (error != simdjson::SUCCESS)
        throw std::runtime_error(simdjson::error_message(error));
    return root;
}

} // namespace jsonfields
