#include "xmltv_reader.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <simdjson.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "xmltv_element_router.h"

namespace {

// The parser pulls the body in pieces of at most this size: larger ones make its buffer grow
// into fresh memory, smaller ones cost calls (measured on the 135 MB guide).
constexpr qsizetype kPiece = 64 * 1024;
// What a document may produce (text, attribute values and a few units per element) beyond its
// own size before its entities count as an attack: libxml2 stops nested expansion itself, but
// not one large entity referenced again and again.
constexpr qint64 kExpansionAllowance = 16 * 1024 * 1024;
constexpr qint64 kExpansionRatio = 4;
constexpr qint64 kElementUnits = 4;

struct ReadState {
    explicit ReadState(XmlTvElementRouter r) : router(std::move(r)) {}
    XmlTvElementRouter router;
    qint64 bytesGiven = 0; // of the document, so far
    qint64 produced = 0;
    bool expansionExceeded = false;
    QString firstError;
    int firstErrorCode = 0; // libxml2's xmlParserErrors
};

// Hands the body to the parser piece by piece, straight from the chunks it arrived in.
struct Source {
    const QList<QByteArray> *chunks = nullptr;
    qsizetype chunk = 0;
    qsizetype offset = 0;
    ReadState *state = nullptr;
};

int readPiece(void *context, char *buffer, int length)
{
    // Fills what is asked across chunk boundaries: the parser takes a short read as all there is
    // for now, and some constructs (the XML declaration) must arrive whole.
    auto &source = *static_cast<Source *>(context);
    const qsizetype wanted = qMin(qsizetype(length), kPiece);
    qsizetype given = 0;
    while (given < wanted && source.chunk < source.chunks->size()) {
        const QByteArray &chunk = source.chunks->at(source.chunk);
        const qsizetype count = qMin(wanted - given, chunk.size() - source.offset);
        std::memcpy(buffer + given, chunk.constData() + source.offset, size_t(count));
        given += count;
        source.offset += count;
        if (source.offset >= chunk.size()) {
            ++source.chunk;
            source.offset = 0;
        }
    }
    source.state->bytesGiven += given;
    return int(given);
}

int closeSource(void *)
{
    return 0;
}

ReadState &stateOf(void *context)
{
    return *static_cast<ReadState *>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// Counts what the parser hands over; false (and the parser stopped) once it is far more than
// the document itself.
bool withinExpansionBound(void *context, ReadState &s, qint64 units)
{
    s.produced += units;
    if (s.produced <= kExpansionRatio * s.bytesGiven + kExpansionAllowance)
        return true;
    s.expansionExceeded = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    return false;
}

std::string_view view(const xmlChar *text)
{
    return text ? std::string_view(reinterpret_cast<const char *>(text)) : std::string_view();
}

void onStart(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *, int,
             const xmlChar **, int attributeCount, int, const xmlChar **attributes)
{
    ReadState &s = stateOf(context);
    // Five entries per attribute: local name, prefix, URI, value start, value end.
    qint64 units = kElementUnits;
    for (int i = 0; i < attributeCount; ++i)
        units += attributes[5 * i + 4] - attributes[5 * i + 3];
    if (!withinExpansionBound(context, s, units))
        return;
    // A prefixed name is another element than the guide's own.
    const std::string_view name = prefix ? std::string_view() : view(localName);
    s.router.startElement(name, [&](std::string_view wanted) -> std::optional<std::string_view> {
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar **a = attributes + 5 * i;
            if (!a[1] && view(a[0]) == wanted)
                return std::string_view(reinterpret_cast<const char *>(a[3]), size_t(a[4] - a[3]));
        }
        return std::nullopt;
    });
}

void onEnd(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    stateOf(context).router.endElement();
}

void onText(void *context, const xmlChar *text, int length)
{
    ReadState &s = stateOf(context);
    if (withinExpansionBound(context, s, length))
        s.router.text(reinterpret_cast<const char *>(text), size_t(length));
}

// Errors are kept, never printed; the first fatal one is the document's error.
void onError(void *context, xmlErrorPtr error)
{
    if (!error || error->level != XML_ERR_FATAL)
        return;
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    if (!parser || !parser->_private)
        return;
    ReadState &s = stateOf(parser);
    if (s.firstError.isEmpty()) {
        s.firstError = QStringLiteral("xmltv parse error: %1 (line %2, column %3)")
                           .arg(QString::fromUtf8(error->message).trimmed())
                           .arg(error->line)
                           .arg(error->int2);
        s.firstErrorCode = error->code;
    }
}

xmlSAXHandler saxHandler()
{
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = onStart;
    handler.endElementNs = onEnd;
    handler.characters = onText;
    handler.cdataBlock = onText;
    handler.serror = onError;
    // The internal subset is kept so declared entities expand into the text; there is no
    // handler for the external subset, so a named DTD is never read.
    handler.startDocument = xmlSAX2StartDocument;
    handler.internalSubset = xmlSAX2InternalSubset;
    handler.isStandalone = xmlSAX2IsStandalone;
    handler.hasInternalSubset = xmlSAX2HasInternalSubset;
    handler.hasExternalSubset = xmlSAX2HasExternalSubset;
    handler.entityDecl = xmlSAX2EntityDecl;
    handler.getEntity = xmlSAX2GetEntity;
    handler.getParameterEntity = xmlSAX2GetParameterEntity;
    return handler;
}

struct ParserDeleter {
    void operator()(xmlParserCtxtPtr parser) const
    {
        if (parser->myDoc) // the declarations of the internal subset, nothing more
            xmlFreeDoc(parser->myDoc);
        parser->myDoc = nullptr;
        xmlFreeParserCtxt(parser);
    }
};

// However the body was cut: its first piece may end inside the prefix.
bool startsWith(const QList<QByteArray> &chunks, QByteArrayView prefix)
{
    qsizetype matched = 0;
    for (const QByteArray &chunk : chunks) {
        const qsizetype count = qMin(chunk.size(), prefix.size() - matched);
        if (QByteArrayView(chunk).first(count) != prefix.sliced(matched, count))
            return false;
        matched += count;
        if (matched == prefix.size())
            return true;
    }
    return false;
}

constexpr QByteArrayView kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool isUtf8Name(QByteArrayView name)
{
    return name.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
           name.compare("UTF8", Qt::CaseInsensitive) == 0;
}

// The bytes a UTF-8 sequence has, by its first byte; 1 for a byte that cannot begin one (the
// validator then refuses it).
qsizetype sequenceLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Whether the body is UTF-8 throughout, in the pieces it arrived in: a sequence cut by a piece's
// end is checked whole with the start of the next piece.
bool isUtf8(const QList<QByteArray> &chunks)
{
    QByteArray pending; // the start of a sequence the last piece cut
    for (const QByteArray &chunk : chunks) {
        QByteArrayView rest(chunk);
        if (!pending.isEmpty()) {
            const qsizetype wanted = sequenceLength(uchar(pending.front())) - pending.size();
            const qsizetype taken = qMin(wanted, rest.size());
            pending.append(rest.first(taken));
            rest = rest.sliced(taken);
            if (taken < wanted)
                continue;
            if (!simdjson::validate_utf8(pending.constData(), size_t(pending.size())))
                return false;
            pending.clear();
        }
        // Keep back a last sequence the piece does not hold whole.
        qsizetype cut = rest.size();
        for (qsizetype back = 1; back <= qMin<qsizetype>(3, rest.size()); ++back) {
            const uchar byte = uchar(rest[rest.size() - back]);
            if ((byte & 0xC0) == 0x80)
                continue; // a continuation byte: look further back
            if (byte >= 0xC0 && sequenceLength(byte) > back)
                cut = rest.size() - back;
            break;
        }
        if (!simdjson::validate_utf8(rest.data(), size_t(cut)))
            return false;
        pending = rest.sliced(cut).toByteArray();
    }
    return pending.isEmpty();
}

struct ReadOutcome {
    QString error;      // empty when the document was well-formed
    int errorCode = 0;  // libxml2's code of the first fatal error
    QByteArray decided; // the charset the text was read in
};

// One pass, from byte `skip` of the body on.
ReadOutcome readDocument(const QList<QByteArray> &chunks, const QByteArray &encoding,
                         XmlTvSink &sink, bool readChannels, qsizetype skip)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    xmlSAXHandler handler = saxHandler();
    ReadState state(XmlTvElementRouter(sink, readChannels));
    Source source{&chunks, 0, skip, &state};
    // The skipped bytes (a byte order mark) may span the first pieces.
    while (source.chunk < chunks.size() && source.offset >= chunks.at(source.chunk).size()) {
        source.offset -= chunks.at(source.chunk).size();
        ++source.chunk;
    }
    // No user data: libxml2's own subset handlers need the parser as their context.
    std::unique_ptr<xmlParserCtxt, ParserDeleter> parser(xmlCreateIOParserCtxt(
        &handler, nullptr, readPiece, closeSource, &source, XML_CHAR_ENCODING_NONE));
    ReadOutcome outcome;
    if (!parser) {
        outcome.error = QStringLiteral("xmltv parse error: out of memory");
        return outcome;
    }
    parser->_private = &state;
    int options = XML_PARSE_NONET | XML_PARSE_NOCDATA;
    if (!encoding.isEmpty()) {
        // The answer's charset wins over the document's declaration.
        xmlCharEncodingHandlerPtr converter = xmlFindCharEncodingHandler(encoding.constData());
        if (!converter) {
            outcome.error = QStringLiteral("xmltv parse error: unsupported encoding %1")
                                .arg(QString::fromLatin1(encoding));
            return outcome;
        }
        xmlSwitchToEncoding(parser.get(), converter);
        options |= XML_PARSE_IGNORE_ENC;
    }
    xmlCtxtUseOptions(parser.get(), options);
    // Entity references are replaced, in attribute values too (a channel id written with &amp;
    // arrives as "&"), without XML_PARSE_NOENT, which would also load external entities.
    parser->replaceEntities = 1;

    const int status = xmlParseDocument(parser.get());
    const bool ok = status == 0 && parser->wellFormed && !state.expansionExceeded;

    if (!encoding.isEmpty())
        outcome.decided = encoding;
    else if (parser->encoding)
        outcome.decided = QByteArray(reinterpret_cast<const char *>(parser->encoding));
    else if (parser->input && parser->input->buf && parser->input->buf->encoder)
        outcome.decided = QByteArray(parser->input->buf->encoder->name);
    else
        outcome.decided = QByteArrayLiteral("UTF-8");
    if (ok)
        return outcome;
    outcome.errorCode = state.firstErrorCode;
    if (state.expansionExceeded)
        outcome.error =
            QStringLiteral("xmltv parse error: entities expand far beyond the document's size");
    else if (!state.firstError.isEmpty())
        outcome.error = state.firstError;
    else
        outcome.error = QStringLiteral("xmltv parse error: the document is not well-formed");
    return outcome;
}

// Whether a failed reading is the one of bytes that are not UTF-8 where UTF-8 was only assumed
// or declared by the document: the answer named no charset.
bool isStrayByteFailure(const ReadOutcome &outcome, const QByteArray &encoding,
                        const QList<QByteArray> &chunks)
{
    if (outcome.error.isEmpty() || !encoding.isEmpty() || !isUtf8Name(outcome.decided))
        return false;
    if (outcome.errorCode != XML_ERR_INVALID_CHAR && outcome.errorCode != XML_ERR_INVALID_ENCODING)
        return false;
    return !isUtf8(chunks); // not a character XML forbids in valid UTF-8
}

} // namespace

QString XmlTvReader::read(const QList<QByteArray> &chunks, const QByteArray &encoding,
                          XmlTvSink &sink, bool readChannels, QByteArray *decidedEncoding)
{
    ReadOutcome outcome = readDocument(chunks, encoding, sink, readChannels, 0);
    if (decidedEncoding)
        *decidedEncoding = outcome.decided;
    return outcome.error;
}

qsizetype XmlTvReader::utf16Length(const QList<QByteArray> &utf8Chunks)
{
    // Every byte but a continuation byte starts a character; a four-byte sequence is two UTF-16
    // units. Counted in byte lanes that cannot overflow, so the compiler vectorises the loop.
    constexpr qsizetype kLanes = 16;
    constexpr qsizetype kBlock = 127 * kLanes; // a lane adds at most 2 per byte
    qsizetype units = 0;
    for (const QByteArray &chunk : utf8Chunks) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(chunk.constData());
        const qsizetype size = chunk.size();
        qsizetype i = 0;
        while (i < size) {
            const qsizetype blockEnd = qMin(size, i + kBlock);
            unsigned char lanes[kLanes] = {};
            for (; i + kLanes <= blockEnd; i += kLanes)
                for (qsizetype k = 0; k < kLanes; ++k) {
                    const unsigned char b = bytes[i + k];
                    lanes[k] =
                        static_cast<unsigned char>(lanes[k] + ((b & 0xC0) != 0x80) + (b >= 0xF0));
                }
            for (qsizetype k = 0; k < kLanes; ++k)
                units += lanes[k];
            for (; i < blockEnd; ++i)
                units += qsizetype((bytes[i] & 0xC0) != 0x80) + qsizetype(bytes[i] >= 0xF0);
        }
    }
    return units;
}

XmlTvLoadResult XmlTvReader::load(const QList<QByteArray> &chunks, const QByteArray &encoding,
                                  QList<LiveChannel> channels, qsizetype limit,
                                  const QDateTime &now)
{
    XmlTvLoadResult result;
    auto selector = std::make_unique<XmlTvGuideSelector>(channels, limit, now);
    QByteArray used = encoding;
    qsizetype skip = 0;
    ReadOutcome outcome = readDocument(chunks, used, *selector, true, skip);
    if (isStrayByteFailure(outcome, encoding, chunks)) {
        // Read as Latin-1, as the JSON answers are: one stray byte would otherwise lose the whole
        // guide. Checked only after a failure, so a guide that is UTF-8 is read once, as before.
        used = QByteArrayLiteral("ISO-8859-1");
        skip = startsWith(chunks, kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
        selector = std::make_unique<XmlTvGuideSelector>(std::move(channels), limit, now);
        outcome = readDocument(chunks, used, *selector, true, skip);
    }
    result.error = outcome.error;

    // The length of the text in characters, by the charset it was read in.
    qsizetype bytes = -skip;
    for (const QByteArray &chunk : chunks)
        bytes += chunk.size();
    const QByteArray decided = outcome.decided.toLower();
    if (decided.startsWith("utf-16") || startsWith(chunks, "\xFE\xFF") ||
        startsWith(chunks, "\xFF\xFE"))
        result.textLength = bytes / 2;
    else if (decided == "utf-8" || decided == "utf8")
        result.textLength = utf16Length(chunks);
    else
        result.textLength = bytes; // single-byte charsets
    if (!result.error.isEmpty())
        return result;

    if (selector->needsSecondPass()) {
        selector->restartProgrammes();
        result.error = readDocument(chunks, used, *selector, false, skip).error;
        if (!result.error.isEmpty())
            return result;
    }
    result.selection = selector->finish();
    return result;
}
