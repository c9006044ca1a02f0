#pragma once
// JSON written straight into a file as it is produced. Two styles: the one stock PHP panels
// answer with (compact, "/" as "\/", everything past ASCII as "\uXXXX", surrogate pairs
// included) and an indented UTF-8 one for people to read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output_file.h"

namespace gen {

enum class JsonStyle { Php, Pretty };

// A field whose type varies between panels and between rows of one answer.
struct LooseValue {
    enum class Kind { Null, Integer, Tenths, Text, Boolean };
    Kind kind = Kind::Null;
    std::int64_t number = 0; // the integer, the tenths or the boolean
    std::string text;

    static LooseValue ofNull() { return {}; }
    static LooseValue ofInteger(std::int64_t n) { return {Kind::Integer, n, {}}; }
    // A number with one decimal, given in tenths: 71 is 7.1.
    static LooseValue ofTenths(std::int64_t n) { return {Kind::Tenths, n, {}}; }
    static LooseValue ofText(std::string s) { return {Kind::Text, 0, std::move(s)}; }
    static LooseValue ofBoolean(bool b) { return {Kind::Boolean, b ? 1 : 0, {}}; }
};

class JsonWriter {
public:
    JsonWriter(OutputFile &out, JsonStyle style) : m_out(out), m_style(style) {}

    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    JsonWriter &key(std::string_view name);

    JsonWriter &null();
    JsonWriter &value(std::int64_t number);
    JsonWriter &value(int number) { return value(std::int64_t(number)); }
    JsonWriter &value(bool flag);
    JsonWriter &value(std::string_view text);
    JsonWriter &value(const char *text) { return value(std::string_view(text)); }
    JsonWriter &value(const std::string &text) { return value(std::string_view(text)); }
    JsonWriter &value(const LooseValue &loose);
    JsonWriter &tenths(std::int64_t tenths);

    // key(name).value(v) in one call.
    template <typename T> JsonWriter &field(std::string_view name, const T &v)
    {
        key(name);
        return value(v);
    }
    JsonWriter &nullField(std::string_view name) { return key(name).null(); }

private:
    void beforeValue();
    void newline(std::size_t depth);
    void writeString(std::string_view text);

    struct Level {
        bool object;
        bool empty = true;
    };
    OutputFile &m_out;
    JsonStyle m_style;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};

} // namespace gen
