#pragma once
// Reading the test material of tests/fixtures. Files over half a megabyte are kept there
// gzip-compressed (the name followed by ".gz") so the checkout stays small; fixtureBytes inflates
// them, so a test names every file by its plain name.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

namespace providertest {

inline QByteArray gunzip(const QByteArray &compressed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) // 16: a gzip wrapper, not zlib's own
        qFatal("inflateInit2 failed");
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    QByteArray out;
    int status = Z_OK;
    while (status == Z_OK) {
        const qsizetype done = out.size();
        out.resize(done + qMax<qsizetype>(1 << 20, compressed.size() * 4));
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + done);
        stream.avail_out = uInt(out.size() - done);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(stream.avail_out));
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        qFatal("corrupt gzip fixture (zlib status %d)", status);
    return out;
}

// The bytes of a fixture, from its compressed copy when only that exists; stops the test
// program when neither does.
inline QByteArray fixtureBytes(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    QFile packed(path + QStringLiteral(".gz"));
    if (packed.open(QIODevice::ReadOnly))
        return gunzip(packed.readAll());
    qFatal("missing fixture %s", qPrintable(path));
}

} // namespace providertest
