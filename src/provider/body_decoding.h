#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How an answer's bytes become text: the charset named by its Content-Type when it is one of
// UTF-8, ISO-8859-1 or US-ASCII; UTF-8 for "application/json" without one; without a charset,
// UTF-8 when the bytes are valid UTF-8 and Latin-1 otherwise (a Latin-1 reading would garble
// every accented name of a UTF-8 answer); any other named charset is read as Latin-1.
enum class BodyCharset { Utf8, Latin1, Ascii, Utf8OrLatin1 };

BodyCharset charsetForContentType(const QByteArray &contentType);

struct DecodedBody {
    QByteArray utf8;     // the text, re-encoded as UTF-8 when it was not already
    QString charsetName; // the charset that decided
    bool valid = true;   // false when the bytes are not valid in that charset
};

DecodedBody decodeBody(QByteArray bytes, BodyCharset charset);
