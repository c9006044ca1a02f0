/*
 * Picks a charset from the Content-Type header and turns an answer's bytes into UTF-8 text by it.
 * charsetForContentType settles what the header can tell; Utf8OrLatin1 leaves the choice to
 * decodeBody, which looks at the bytes themselves.
 */
#include "body_decoding.h"

#include <QList>

#include <simdjson.h>

namespace {

QByteArray charsetParameter(const QByteArray &contentType)
{
    // Part 0 is the media type, so the search starts at 1. From `text/html; Charset="UTF-8"` comes
    // utf-8, in lower case to match the name lists.
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        // The size check keeps a lone quote, which both starts and ends the value, from being
        // taken for a pair.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value.toLower();
    }
    return {};
}

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isUtf8(const QByteArray &bytes)
{
    return simdjson::validate_utf8(bytes.constData(), size_t(bytes.size()));
}

} // namespace

BodyCharset charsetForContentType(const QByteArray &contentType)
{
    // Registered names and aliases of the three charsets (IANA character-sets registry).
    static const QList<QByteArray> utf8Names{"utf-8", "utf8", "csutf8"};
    static const QList<QByteArray> latin1Names{
        "iso-8859-1", "iso_8859-1",  "iso_8859-1:1987", "latin1",    "l1",       "ibm819",
        "cp819",      "csisolatin1", "iso-ir-100",      "iso8859-1", "iso8859_1"};
    static const QList<QByteArray> asciiNames{
        "us-ascii",  "ascii", "iso-ir-6", "ansi_x3.4-1968", "ansi_x3.4-1986", "iso_646.irv:1991",
        "iso646-us", "us",    "ibm367",   "cp367",          "csascii"};

    const QByteArray charset = charsetParameter(contentType);
    // An empty value, as in "charset=", counts as no charset and leaves the choice to the media
    // type.
    if (!charset.isEmpty()) {
        if (utf8Names.contains(charset))
            return BodyCharset::Utf8;
        if (asciiNames.contains(charset))
            return BodyCharset::Ascii;
        return BodyCharset::Latin1; // named Latin-1, or a charset this client does not read
    }
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    if (mediaType == "application/json")
        return BodyCharset::Utf8;
    return BodyCharset::Utf8OrLatin1;
}

DecodedBody decodeBody(QByteArray bytes, BodyCharset charset)
{
    DecodedBody out;
    switch (charset) {
    case BodyCharset::Utf8:
        out.charsetName = QStringLiteral("UTF-8");
        // Checked before the bytes are moved out. Invalid bytes are still handed over unchanged,
        // so the caller has to look at valid.
        out.valid = isUtf8(bytes);
        out.utf8 = std::move(bytes);
        return out;
    case BodyCharset::Ascii:
        out.charsetName = QStringLiteral("US-ASCII");
        out.valid = isAscii(bytes);
        out.utf8 = std::move(bytes);
        return out;
    case BodyCharset::Utf8OrLatin1:
        if (isUtf8(bytes)) {
            out.charsetName = QStringLiteral("UTF-8");
            out.utf8 = std::move(bytes);
            return out;
        }
        // The bytes were not moved on this path, so the Latin-1 case still has them whole.
        [[fallthrough]];
    case BodyCharset::Latin1:
        out.charsetName = QStringLiteral("ISO-8859-1");
        // ASCII is the same in both charsets and needs no conversion; otherwise a byte such as E9
        // becomes C3 A9. Every byte has a Latin-1 character, so valid stays true.
        out.utf8 = isAscii(bytes) ? std::move(bytes) : QString::fromLatin1(bytes).toUtf8();
        return out;
    }
    return out;
}
