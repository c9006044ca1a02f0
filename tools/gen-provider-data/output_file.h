#pragma once
// Files written through one large buffer: the guide alone is well over a hundred megabytes,
// written in pieces of a few dozen bytes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace gen {

class OutputFile {
public:
    explicit OutputFile(const std::string &path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    OutputFile &operator<<(std::string_view text)
    {
        m_buffer.append(text);
        if (m_buffer.size() >= kFlushAt)
            flush();
        return *this;
    }
    OutputFile &operator<<(char c)
    {
        m_buffer.push_back(c);
        return *this;
    }
    OutputFile &operator<<(std::int64_t number);

    // Bytes handed to this file so far, written or still buffered.
    std::uint64_t size() const { return m_written + m_buffer.size(); }

    // Writes what is left and closes; exits the program with a message on any failure.
    void close();

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    void flush();

    std::string m_path;
    std::FILE *m_file = nullptr;
    std::string m_buffer;
    std::uint64_t m_written = 0;
};

[[noreturn]] void fail(const std::string &message);

} // namespace gen
