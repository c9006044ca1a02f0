#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "xmltv_guide_selector.h"
#include "xmltv_sink.h"

// What loading one guide body gave: the selection, or the parser's error.
struct XmlTvLoadResult {
    XmlTvSelection selection;
    qsizetype textLength = 0; // characters of the document's text (UTF-16 units)
    QString error;            // empty when the document was well-formed
};

// A document's bytes as a reader pulls them.
class XmlTvByteSource {
public:
    virtual ~XmlTvByteSource() = default;
    // Up to `length` bytes into `buffer`, fewer only at the end of the document (or after a
    // failure); 0 at the end, -1 when the rest cannot be had (a failed or abandoned transfer).
    virtual qsizetype read(char *buffer, qsizetype length) = 0;
};

// What one streamed reading gave.
struct XmlTvStreamOutcome {
    QString error; // empty when the document was well-formed
    // The text was taken as UTF-8 without the answer naming a charset, and its bytes are not
    // UTF-8: it must be read again as ISO-8859-1 (one stray byte would otherwise lose the guide).
    bool strayBytes = false;
    qsizetype textLength = 0; // characters of the text read (UTF-16 units)
};

// Streams an XMLTV document through libxml2's SAX2 push parser into an XmlTvSink; no tree is
// built. No DTD or external entity is ever read, and entity expansion is bounded: a document
// whose entities expand far beyond its own size ends with a parse error.
class XmlTvReader {
public:
    // `chunks` is the body as it arrived. `encoding` is the charset the answer named ("" when it
    // named none: then the document's own declaration decides, UTF-8 by default; a document so
    // read as UTF-8 whose bytes are not UTF-8 is read as ISO-8859-1 instead).
    // A plain synchronous function, meant to run on a worker thread.
    static XmlTvLoadResult load(const QList<QByteArray> &chunks, const QByteArray &encoding,
                                QList<LiveChannel> channels, qsizetype limit, const QDateTime &now);

    // One pass over the document; returns the parser's error text, "" when it is well-formed.
    // `readChannels` false skips the channel elements (a second pass over the programmes).
    // `decidedEncoding` receives the charset the text was read in.
    static QString read(const QList<QByteArray> &chunks, const QByteArray &encoding,
                        XmlTvSink &sink, bool readChannels, QByteArray *decidedEncoding = nullptr);

    // One pass over a document pulled from `bytes` as it arrives, channels and programmes in
    // document order; nothing of the document is held beyond the parser's window. `skip` bytes
    // at the start are left out (a byte order mark before a reading as ISO-8859-1).
    static XmlTvStreamOutcome readStream(XmlTvByteSource &bytes, const QByteArray &encoding,
                                         XmlTvSink &sink, qsizetype skip = 0);

    // The number of UTF-16 units UTF-8 bytes decode to, without decoding them.
    static qsizetype utf16Length(const QList<QByteArray> &utf8Chunks);
};
