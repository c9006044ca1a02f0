// The reader of titles and descriptions that panels send plain or as Base64 of UTF-8. Beyond
// taking any text, any UTF-8 text a panel encodes must come back as it was.
#include <QString>

#include "fuzz_support.h"
#include "xtream_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzsupport::bytesOf(data, size);
    // As the readers hand the text over: UTF-8 from JSON.
    const QString text = QString::fromUtf8(bytes);
    EpgProgramme::decodeMaybeBase64(text);
    EpgProgramme::decodeMaybeBase64(QString::fromLatin1(bytes));

    // The same text as a panel would encode it, in either alphabet. A leading byte order mark
    // is dropped on purpose; a blank text is no title.
    if (text.toUtf8() != bytes || text.startsWith(QChar(0xFEFF)) || text.trimmed().isEmpty())
        return 0;
    const bool urlAlphabet = size > 0 && (data[0] & 1);
    const QByteArray encoded =
        bytes.toBase64(urlAlphabet ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding);
    FUZZ_CHECK(EpgProgramme::decodeMaybeBase64(QString::fromLatin1(encoded)) == text);
    return 0;
}
