/*
 * Collects output in memory and hands it to a binary stdio stream about a mebibyte at a time,
 * ending the whole program on the first I/O error.
 */
#include "output_file.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace gen {

void fail(const std::string &message)
{
    std::fprintf(stderr, "gen-provider-data: %s\n", message.c_str());
    std::exit(1);
}

OutputFile::OutputFile(const std::string &path) : m_path(path)
{
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        fail("cannot write " + path + ": " + std::strerror(errno));
    m_buffer.reserve(kFlushAt + 4096);
}

OutputFile::~OutputFile()
{
    // close() nulls m_file, so a file already closed by hand is not closed twice.
    if (m_file)
        close();
}

OutputFile &OutputFile::operator<<(std::int64_t number)
{
    // The longest value, -9223372036854775808, takes 20 characters; to_chars adds no terminator.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this << std::string_view(digits, std::size_t(end - digits));
}

void OutputFile::flush()
{
    if (!m_buffer.empty() &&
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
        fail("cannot write " + m_path + ": " + std::strerror(errno));
    // Moving the count before clearing keeps size() unchanged across a flush.
    m_written += m_buffer.size();
    m_buffer.clear();
}

void OutputFile::close()
{
    flush();
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!ok)
        fail("cannot write " + m_path + ": " + std::strerror(errno));
}

} // namespace gen
