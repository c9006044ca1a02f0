#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Valid JSON that the parser refuses as it stands: numbers beyond the range of a double or of a
// 64-bit integer, and \u escapes of lone UTF-16 surrogates. Returns the text with every such
// number written as the nearest finite double (an integer field then reads it as no integer)
// and every such escape as \uFFFD; nullopt when there is none. Anything that is not valid JSON
// is left as it is, for the parser to refuse.
std::optional<QByteArray> rewriteOutOfRangeJson(QByteArrayView text);
