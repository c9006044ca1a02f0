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

// Hands the body to the parser piece by piece, from wherever it comes.
struct Source {
    XmlTvByteSource *bytes = nullptr;
    qsizetype skip = 0; // bytes at the start not handed over (a byte order mark)
    ReadState *state = nullptr;
};

int readPiece(void *context, char *buffer, int length)
{
    auto &source = *static_cast<Source *>(context);
    while (source.skip > 0) {
        char discard[4];
        const qsizetype got = source.bytes->read(discard, qMin<qsizetype>(source.skip, 4));
        if (got <= 0)
            return int(got);
        source.skip -= got;
    }
    const qsizetype given = source.bytes->read(buffer, qMin(qsizetype(length), kPiece));
    if (given > 0)
        source.state->bytesGiven += given;
    return int(given);
}

// The body as it arrived, in memory.
class ChunkListSource final : public XmlTvByteSource {
public:
    explicit ChunkListSource(const QList<QByteArray> &chunks) : m_chunks(chunks) {}
    qsizetype read(char *buffer, qsizetype length) override
    {
        // Fills what is asked across chunk boundaries: the parser takes a short read as all
        // there is for now, and some constructs (the XML declaration) must arrive whole.
        qsizetype given = 0;
        while (given < length && m_chunk < m_chunks.size()) {
            const QByteArray &chunk = m_chunks.at(m_chunk);
            const qsizetype count = qMin(length - given, chunk.size() - m_offset);
            std::memcpy(buffer + given, chunk.constData() + m_offset, size_t(count));
            given += count;
            m_offset += count;
            if (m_offset >= chunk.size()) {
                ++m_chunk;
                m_offset = 0;
            }
        }
        return given;
    }

private:
    const QList<QByteArray> &m_chunks;
    qsizetype m_chunk = 0;
    qsizetype m_offset = 0;
};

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

// Every external entity or DTD, general or parameter, file or network, is refused: the loader is
// the one place all of them go through (replacing entities makes libxml2 load external parameter
// entities, and a guide must never read the user's files). libxml2 2.9 has no per-parser loader;
// nothing else in the program reads XML through it. The reference then reads as nothing.
xmlParserInputPtr refuseExternalEntity(const char *, const char *, xmlParserCtxtPtr)
{
    return nullptr;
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

// Whether bytes are UTF-8 throughout, checked piece by piece as they pass: a sequence cut by a
// piece's end is checked whole with the start of the next piece.
class Utf8Check {
public:
    void feed(QByteArrayView rest)
    {
        if (!m_valid)
            return;
        if (!m_pending.isEmpty()) {
            const qsizetype wanted = sequenceLength(uchar(m_pending.front())) - m_pending.size();
            const qsizetype taken = qMin(wanted, rest.size());
            m_pending.append(rest.first(taken));
            rest = rest.sliced(taken);
            if (taken < wanted)
                return;
            if (!simdjson::validate_utf8(m_pending.constData(), size_t(m_pending.size()))) {
                m_valid = false;
                return;
            }
            m_pending.clear();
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
            m_valid = false;
        m_pending = rest.sliced(cut).toByteArray();
    }
    // Valid so far; a sequence still cut off counts as valid.
    bool validSoFar() const { return m_valid; }
    bool valid() const { return m_valid && m_pending.isEmpty(); }

private:
    QByteArray m_pending; // the start of a sequence the last piece cut
    bool m_valid = true;
};

bool isUtf8(const QList<QByteArray> &chunks)
{
    Utf8Check check;
    for (const QByteArray &chunk : chunks)
        check.feed(chunk);
    return check.valid();
}

struct ReadOutcome {
    QString error;      // empty when the document was well-formed
    int errorCode = 0;  // libxml2's code of the first fatal error
    QByteArray decided; // the charset the text was read in
};

// One pass, from byte `skip` of the body on.
ReadOutcome readDocument(XmlTvByteSource &bytes, const QByteArray &encoding, XmlTvSink &sink,
                         bool readChannels, qsizetype skip)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });

    xmlSAXHandler handler = saxHandler();
    ReadState state(XmlTvElementRouter(sink, readChannels));
    Source source{&bytes, skip, &state};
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
    ChunkListSource bytes(chunks);
    ReadOutcome outcome = readDocument(bytes, encoding, sink, readChannels, 0);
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
    ChunkListSource firstBytes(chunks);
    ReadOutcome outcome = readDocument(firstBytes, used, *selector, true, skip);
    if (isStrayByteFailure(outcome, encoding, chunks)) {
        // Read as Latin-1, as the JSON answers are: one stray byte would otherwise lose the whole
        // guide. Checked only after a failure, so a guide that is UTF-8 is read once, as before.
        used = QByteArrayLiteral("ISO-8859-1");
        skip = startsWith(chunks, kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
        selector = std::make_unique<XmlTvGuideSelector>(std::move(channels), limit, now);
        ChunkListSource againBytes(chunks);
        outcome = readDocument(againBytes, used, *selector, true, skip);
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
        ChunkListSource secondBytes(chunks);
        result.error = readDocument(secondBytes, used, *selector, false, skip).error;
        if (!result.error.isEmpty())
            return result;
    }
    result.selection = selector->finish();
    return result;
}

namespace {

// Watches the bytes the parser pulls: their number, their UTF-16 length read as UTF-8, whether
// they are UTF-8, and their first bytes.
class WatchedSource final : public XmlTvByteSource {
public:
    explicit WatchedSource(XmlTvByteSource &inner) : m_inner(inner) {}
    qsizetype read(char *buffer, qsizetype length) override
    {
        const qsizetype got = m_inner.read(buffer, length);
        if (got <= 0)
            return got;
        const QByteArrayView piece(buffer, got);
        if (m_start.size() < 4)
            m_start.append(piece.first(qMin<qsizetype>(got, 4 - m_start.size())));
        m_bytes += got;
        m_check.feed(piece);
        m_utf16 += XmlTvReader::utf16Length({QByteArray::fromRawData(buffer, got)});
        return got;
    }
    qint64 m_bytes = 0;
    qsizetype m_utf16 = 0;
    QByteArray m_start;
    Utf8Check m_check;

private:
    XmlTvByteSource &m_inner;
};

} // namespace

XmlTvStreamOutcome XmlTvReader::readStream(XmlTvByteSource &bytes, const QByteArray &encoding,
                                           XmlTvSink &sink, qsizetype skip)
{
    WatchedSource watched(bytes);
    const ReadOutcome outcome = readDocument(watched, encoding, sink, true, skip);
    XmlTvStreamOutcome result;
    result.error = outcome.error;
    // Bytes that are not UTF-8 where UTF-8 was only assumed or declared by the document.
    result.strayBytes = !outcome.error.isEmpty() && encoding.isEmpty() &&
                        isUtf8Name(outcome.decided) &&
                        (outcome.errorCode == XML_ERR_INVALID_CHAR ||
                         outcome.errorCode == XML_ERR_INVALID_ENCODING) &&
                        !watched.m_check.validSoFar();
    const QByteArray decided = outcome.decided.toLower();
    const qint64 total = watched.m_bytes;
    if (decided.startsWith("utf-16") || watched.m_start.startsWith("\xFE\xFF") ||
        watched.m_start.startsWith("\xFF\xFE"))
        result.textLength = total / 2;
    else if (decided == "utf-8" || decided == "utf8")
        result.textLength = watched.m_utf16;
    else
        result.textLength = total;
    return result;
}
