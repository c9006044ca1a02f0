#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

// Lenient field access for provider JSON: providers send numbers as text and text as
// numbers, omit keys and use alternative key names, so every reader goes through here.
namespace jsonfields {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The text form of a JSON value (strings as they are, numbers as written by a JSON reader
// that keeps integers and doubles apart, true/false, compact JSON for lists and objects);
// nullopt for null.
std::optional<QString> textOf(simdjson::dom::element value);

// The first listed key whose value is present and not null.
std::optional<simdjson::dom::element> firstPresent(simdjson::dom::object object,
                                                   std::span<const std::string_view> keys);
inline std::optional<simdjson::dom::element>
firstPresent(simdjson::dom::object object, std::initializer_list<std::string_view> keys)
{
    return firstPresent(object, std::span(keys.begin(), keys.size()));
}

QString text(simdjson::dom::object object, std::initializer_list<std::string_view> keys,
             const QString &fallback);

// Bounds on the texts a provider sends. One huge name would otherwise be laid out, filtered and
// cached on every visit of a screen. Counted in characters (code points).
inline constexpr qsizetype kMaxNameChars = 1000;
inline constexpr qsizetype kMaxAddressChars = 8192;
inline constexpr qsizetype kMaxDescriptionChars = 64 * 1024;

// A text of more than `maxChars` characters keeps its first `maxChars` - 1 and ends in "…";
// a surrogate pair or a UTF-8 sequence is never split. Shorter texts are returned as they are.
QString bounded(const QString &text, qsizetype maxChars);
QString boundedFromUtf8(std::string_view utf8, qsizetype maxChars);

// textOf() and text() held to `maxChars`; only what is kept of a long string is converted.
std::optional<QString> boundedTextOf(simdjson::dom::element value, qsizetype maxChars);
QString boundedText(simdjson::dom::object object, std::initializer_list<std::string_view> keys,
                    const QString &fallback, qsizetype maxChars = kMaxNameChars);

// Integer read from the value's text form; 0 when missing or not an integer.
qint64 integer(simdjson::dom::object object, std::span<const std::string_view> keys);
inline qint64 integer(simdjson::dom::object object, std::initializer_list<std::string_view> keys)
{
    return integer(object, std::span(keys.begin(), keys.size()));
}
std::optional<qint64> integerOf(simdjson::dom::element value);

// Whole-number parsing of a text: surrounding white space and a sign are accepted, "0x"
// reads hexadecimal; anything else (a fraction, empty text, overflow) is nullopt.
std::optional<qint64> parseInteger(QStringView text);

void writeString(Writer &writer, std::string_view key, const QString &value);
void writeInt(Writer &writer, std::string_view key, qint64 value);

// Parses one JSON text; throws std::runtime_error when it is not JSON. The parser must
// outlive the returned element.
simdjson::dom::element parse(simdjson::dom::parser &parser, const QByteArray &utf8);

} // namespace jsonfields
