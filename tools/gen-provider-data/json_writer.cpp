/*
 * Streams JSON to an output file, with commas, line breaks and escapes put in as the calls arrive.
 * Each value, key and opening bracket first goes through beforeValue, which looks at the innermost
 * open level to decide on a comma and, in the pretty style, a new line. A key sets a flag that
 * lets the next value follow it directly. Nesting isn't checked: the caller must close what it
 * opens, in order, and give each key one value.
 */
#include "json_writer.h"

namespace gen {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendU(std::string &out, unsigned unit)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kHex[(unit >> shift) & 0xf]);
}

// Reads one UTF-8 sequence starting at text[i]; the generator only writes valid UTF-8.
char32_t decodeUtf8(std::string_view text, std::size_t &i)
{
    // The cast through unsigned char matters where char is signed: a byte such as 0xc3 would
    // otherwise turn into a huge value and fail the lead tests.
    const auto byte = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(text[k])); };
    const char32_t lead = byte(i);
    // Two-byte form, as the caller handles ASCII itself: c3 a9 gives (3 << 6) | 0x29 = 0xe9. Each
    // branch moves i past the whole sequence.
    if (lead < 0xe0) {
        const char32_t c = ((lead & 0x1f) << 6) | (byte(i + 1) & 0x3f);
        i += 2;
        return c;
    }
    if (lead < 0xf0) {
        const char32_t c =
            ((lead & 0x0f) << 12) | ((byte(i + 1) & 0x3f) << 6) | (byte(i + 2) & 0x3f);
        i += 3;
        return c;
    }
    const char32_t c = ((lead & 0x07) << 18) | ((byte(i + 1) & 0x3f) << 12) |
                       ((byte(i + 2) & 0x3f) << 6) | (byte(i + 3) & 0x3f);
    i += 4;
    return c;
}

} // namespace

void JsonWriter::newline(std::size_t depth)
{
    m_out << '\n';
    for (std::size_t k = 0; k < depth; ++k)
        m_out << ' ';
}

// Must run exactly once before each element. After a key it only clears the flag, because the key
// has already written the comma and the line break.
void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.empty())
        return;
    Level &level = m_levels.back();
    if (!level.empty)
        m_out << ',';
    level.empty = false;
    if (m_style == JsonStyle::Pretty)
        newline(m_levels.size());
}

JsonWriter &JsonWriter::beginObject()
{
    beforeValue();
    m_out << '{';
    // The braces set only the object flag; empty keeps its default of true, so the first element
    // gets no comma.
    m_levels.push_back({true});
    return *this;
}

JsonWriter &JsonWriter::beginArray()
{
    beforeValue();
    m_out << '[';
    m_levels.push_back({false});
    return *this;
}

// Needs an open level. The level is popped before the line break so that the bracket lines up with
// the line that opened it; an empty object stays "{}".
JsonWriter &JsonWriter::endObject()
{
    const bool empty = m_levels.back().empty;
    m_levels.pop_back();
    if (m_style == JsonStyle::Pretty && !empty)
        newline(m_levels.size());
    m_out << '}';
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    const bool empty = m_levels.back().empty;
    m_levels.pop_back();
    if (m_style == JsonStyle::Pretty && !empty)
        newline(m_levels.size());
    m_out << ']';
    return *this;
}

JsonWriter &JsonWriter::key(std::string_view name)
{
    beforeValue();
    writeString(name);
    m_out << (m_style == JsonStyle::Pretty ? std::string_view(": ") : std::string_view(":"));
    m_afterKey = true;
    return *this;
}

JsonWriter &JsonWriter::null()
{
    beforeValue();
    m_out << "null";
    return *this;
}

JsonWriter &JsonWriter::value(std::int64_t number)
{
    beforeValue();
    m_out << number;
    return *this;
}

JsonWriter &JsonWriter::value(bool flag)
{
    beforeValue();
    m_out << (flag ? "true" : "false");
    return *this;
}

JsonWriter &JsonWriter::tenths(std::int64_t tenths)
{
    beforeValue();
    // The sign is written apart because -5 / 10 is 0 and would lose it: -5 becomes "-", then 0,
    // "." and 5.
    if (tenths < 0) {
        m_out << '-';
        tenths = -tenths;
    }
    // PHP and most encoders keep the ".0" of a whole float.
    m_out << std::int64_t(tenths / 10) << '.' << char('0' + tenths % 10);
    return *this;
}

JsonWriter &JsonWriter::value(std::string_view text)
{
    beforeValue();
    writeString(text);
    return *this;
}

JsonWriter &JsonWriter::value(const LooseValue &loose)
{
    // No beforeValue here, since the method called in each case runs it; a second run would write
    // a stray comma.
    switch (loose.kind) {
    case LooseValue::Kind::Null:
        return null();
    case LooseValue::Kind::Integer:
        return value(loose.number);
    case LooseValue::Kind::Tenths:
        return tenths(loose.number);
    case LooseValue::Kind::Text:
        return value(std::string_view(loose.text));
    case LooseValue::Kind::Boolean:
        return value(loose.number != 0);
    }
    return *this;
}

// Builds the quoted text in memory and hands it over in one write.
void JsonWriter::writeString(std::string_view text)
{
    const bool php = m_style == JsonStyle::Php;
    std::string out;
    out.reserve(text.size() + 8);
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (!php) {
                out.push_back(char(c));
                ++i;
                continue;
            }
            const char32_t code = decodeUtf8(text, i);
            if (code >= 0x10000) {
                const char32_t v = code - 0x10000;
                appendU(out, 0xd800 + (v >> 10));
                appendU(out, 0xdc00 + (v & 0x3ff));
            } else {
                appendU(out, code);
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            // PHP's json_encode escapes the slash by default; both forms read back the same.
            out += php ? "\\/" : "/";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20)
                appendU(out, c);
            else
                out.push_back(char(c));
        }
    }
    out.push_back('"');
    m_out << std::string_view(out);
}

} // namespace gen
