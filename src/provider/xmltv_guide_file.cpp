/*
 * Keeps a fetched guide on disk as two files: a small JSON info file and a compressed guide file.
 * The writer collects programmes into zstd frames, then commit appends a compressed footer
 * (channels, channel attributes, frame index) and a fixed-size trailer that locates the footer.
 * replay works backwards from the trailer to the footer, and decodes just the frames that hold a
 * wanted channel. A random token stored in both files ties them together, so commit's return value
 * has to reach writeInfo through KeptGuideInfo for a later replay to accept the guide.
 */
#include "xmltv_guide_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

#include <zstd.h>

#include <algorithm>
#include <cstring>

namespace {

// Opens the file and also opens the trailer, so replay can refuse a file that is cut short or of
// another kind.
constexpr char kMagic[8] = {'V', 'G', 'U', 'I', 'D', 'E', '\x01', '\x00'};
constexpr qsizetype kTokenSize = 16;
// Magic, footer offset, footer size and token: 8 + 8 + 8 + 16 = 40 bytes at the very end of the
// file.
constexpr qsizetype kTrailerSize = 8 + 8 + 8 + kTokenSize;
constexpr int kInfoVersion = 1;
// A frame is closed where the channel changes once it holds this much, and in any case at the
// larger size: one channel's programmes then sit in one or two frames.
constexpr size_t kFrameAtChannelChange = 32 * 1024;
// Tested after a record is appended, so a frame can exceed this by part of its last record.
constexpr size_t kFrameMax = 256 * 1024;
// Larger frames or index than this were never written by this program.
constexpr quint64 kMaxDecodedSize = quint64(1) << 30;
constexpr int kCompressionLevel = 1;

// Bytes are stored in the machine's own order, and Reader copies them back the same way.
void putU32(std::string &out, quint32 value)
{
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}

void putU64(std::string &out, quint64 value)
{
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    out.append(bytes, 8);
}

// A length prefix instead of a terminator lets the text hold any bytes, zeros included.
void putText(std::string &out, std::string_view text)
{
    putU32(out, quint32(text.size()));
    out.append(text);
}

// Reads what putU32 and putText wrote; every read checks its bounds.
class Reader {
public:
    Reader(const char *data, size_t size) : m_data(data), m_size(size) {}
    bool u32(quint32 &value)
    {
        // m_at never passes m_size, so this subtraction can't wrap; comparing m_at + 4 with m_size
        // could.
        if (m_size - m_at < 4)
            return fail();
        std::memcpy(&value, m_data + m_at, 4);
        m_at += 4;
        return true;
    }
    bool u64(quint64 &value)
    {
        if (m_size - m_at < 8)
            return fail();
        std::memcpy(&value, m_data + m_at, 8);
        m_at += 8;
        return true;
    }
    // The view points into the buffer being read and is valid only while that buffer is alive and
    // unchanged.
    bool text(std::string_view &value)
    {
        quint32 length = 0;
        if (!u32(length) || m_size - m_at < length)
            return fail();
        value = std::string_view(m_data + m_at, length);
        m_at += length;
        return true;
    }
    bool atEnd() const { return m_at == m_size; }
    bool ok() const { return m_ok; }

private:
    bool fail()
    {
        m_ok = false;
        return false;
    }
    const char *m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Decodes one zstd frame; false when it is damaged (its checksum included) or larger than
// `expected` says.
bool decompress(const QByteArray &frame, quint64 expected, std::string &out)
{
    const unsigned long long size =
        ZSTD_getFrameContentSize(frame.constData(), size_t(frame.size()));
    // An `expected` of 0 means the caller knows no size. The size comes from the frame header and
    // is limited before memory is allocated for it.
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN ||
        size > kMaxDecodedSize || (expected && size != expected))
        return false;
    out.resize(size_t(size));
    const size_t got =
        ZSTD_decompress(out.data(), out.size(), frame.constData(), size_t(frame.size()));
    return !ZSTD_isError(got) && got == size;
}

} // namespace

// ---- XmlTvGuideFile ----

XmlTvGuideFile::XmlTvGuideFile(QString folder, const QString &listId) : m_folder(std::move(folder))
{
    // A list id may be made of the server address and the user name: only its hash is used.
    const QByteArray hash = QCryptographicHash::hash(listId.toUtf8(), QCryptographicHash::Sha256);
    // The same list id always gives the same 32 hex digits, so both files of a list are found
    // again without storing a mapping.
    m_base = QStringLiteral("guide-") + QString::fromLatin1(hash.toHex().left(32));
}

QString XmlTvGuideFile::guidePath() const
{
    return QDir(m_folder).filePath(m_base + QStringLiteral(".guide"));
}

QString XmlTvGuideFile::infoPath() const
{
    return QDir(m_folder).filePath(m_base + QStringLiteral(".json"));
}

XmlTvGuideFile::Status XmlTvGuideFile::readInfo(KeptGuideInfo &info) const
{
    QFile file(infoPath());
    if (!file.exists())
        return Status::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return Status::ReadFailed;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Status::ReadFailed;
    // Text that is not a JSON object gives an empty object here, whose version reads as 0 and is
    // reported as Corrupt.
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    if (object.value(QStringLiteral("version")).toInt() != kInfoVersion)
        return Status::Corrupt;
    const QJsonValue fetched = object.value(QStringLiteral("fetchedAt"));
    const QByteArray token = object.value(QStringLiteral("token")).toString().toLatin1();
    // The token is kept as hex, two characters for each byte, so 32 characters for 16 bytes.
    if (!fetched.isDouble() || token.size() != 2 * kTokenSize)
        return Status::Corrupt;
    info.fetchedAt = QDateTime::fromMSecsSinceEpoch(qint64(fetched.toDouble()), Qt::UTC);
    info.etag = object.value(QStringLiteral("etag")).toString().toLatin1();
    info.lastModified = object.value(QStringLiteral("lastModified")).toString().toLatin1();
    info.token = token;
    info.textLength = qint64(object.value(QStringLiteral("textLength")).toDouble());
    return Status::Ok;
}

bool XmlTvGuideFile::writeInfo(const KeptGuideInfo &info) const
{
    if (!QDir().mkpath(m_folder))
        return false;
    QJsonObject object;
    object.insert(QStringLiteral("version"), kInfoVersion);
    // JSON numbers are doubles here; millisecond times are far below 2^53, so they survive the
    // round trip exactly.
    object.insert(QStringLiteral("fetchedAt"), double(info.fetchedAt.toMSecsSinceEpoch()));
    object.insert(QStringLiteral("etag"), QString::fromLatin1(info.etag));
    object.insert(QStringLiteral("lastModified"), QString::fromLatin1(info.lastModified));
    object.insert(QStringLiteral("token"), QString::fromLatin1(info.token));
    object.insert(QStringLiteral("textLength"), double(info.textLength));
    QSaveFile file(infoPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write needs no check: QSaveFile remembers a write error and commit then
    // returns false, leaving an earlier info file in place.
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

void XmlTvGuideFile::remove() const
{
    // The info goes first, so an interruption between the two calls leaves no info that names a
    // deleted guide.
    QFile::remove(infoPath());
    QFile::remove(guidePath());
}

// Data goes to the sink as it is decoded, so a result other than Ok can come after channels and
// programmes were already delivered. The caller has to treat those as incomplete.
XmlTvGuideFile::Status
XmlTvGuideFile::replay(const QByteArray &token, XmlTvSink &sink,
                       const std::function<bool(std::string_view)> &wanted) const
{
    QFile file(guidePath());
    if (!file.exists())
        return Status::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return Status::ReadFailed;
    // A read that comes back short is a file cut short, unless the device reports an error.
    auto readAt = [&file](qint64 offset, qint64 size, QByteArray &out) -> Status {
        if (offset < 0 || size < 0 || offset + size > file.size())
            return Status::Corrupt;
        if (!file.seek(offset))
            return Status::ReadFailed;
        out = file.read(size);
        if (file.error() != QFileDevice::NoError)
            return Status::ReadFailed;
        return out.size() == size ? Status::Ok : Status::Corrupt;
    };

    const qint64 size = file.size();
    if (size < qint64(sizeof kMagic) + kTrailerSize)
        return Status::Corrupt;
    QByteArray head;
    QByteArray trailer;
    if (Status s = readAt(0, sizeof kMagic, head); s != Status::Ok)
        return s;
    if (Status s = readAt(size - kTrailerSize, kTrailerSize, trailer); s != Status::Ok)
        return s;
    if (std::memcmp(head.constData(), kMagic, sizeof kMagic) != 0 ||
        std::memcmp(trailer.constData(), kMagic, sizeof kMagic) != 0)
        return Status::Corrupt;
    // Refuses a guide that was replaced without its info, or the other way round; the trailer
    // holds raw bytes, `token` their hex form.
    if (trailer.mid(24, kTokenSize).toHex() != token)
        return Status::Corrupt;
    quint64 footerOffset = 0;
    quint64 footerSize = 0;
    std::memcpy(&footerOffset, trailer.constData() + 8, 8);
    std::memcpy(&footerSize, trailer.constData() + 16, 8);
    // The footer must end exactly where the trailer starts. In a file of 1000 bytes the trailer
    // begins at 960, so a footer at 900 must be 60 bytes long.
    if (footerOffset + footerSize != quint64(size - kTrailerSize))
        return Status::Corrupt;
    QByteArray compressedFooter;
    if (Status s = readAt(qint64(footerOffset), qint64(footerSize), compressedFooter);
        s != Status::Ok)
        return s;
    std::string footer;
    // The trailer records only the compressed size, so no decoded size can be compared here.
    if (!decompress(compressedFooter, 0, footer))
        return Status::Corrupt;

    // The attribute views taken below point into footer, which therefore must stay unchanged until
    // the replay ends.
    Reader index(footer.data(), footer.size());
    quint32 channels = 0;
    if (!index.u32(channels))
        return Status::Corrupt;
    for (quint32 i = 0; i < channels; ++i) {
        std::string_view id;
        std::string_view name;
        if (!index.text(id) || !index.text(name))
            return Status::Corrupt;
        sink.addChannel(id, fromUtf8(name));
    }
    quint32 attributeCount = 0;
    // An attribute takes at least its 4-byte length in the footer, so a count above the footer's
    // size is damage. This is checked before the vectors are sized by it.
    if (!index.u32(attributeCount) || attributeCount > footer.size())
        return Status::Corrupt;
    std::vector<std::string_view> attributes(attributeCount);
    std::vector<char> wantedAttribute(attributeCount, 0);
    for (quint32 i = 0; i < attributeCount; ++i) {
        if (!index.text(attributes[i]))
            return Status::Corrupt;
        // Asked once per distinct channel attribute; programmes then need just a lookup by number.
        wantedAttribute[i] = wanted(attributes[i]) ? 1 : 0;
    }
    quint32 frames = 0;
    if (!index.u32(frames))
        return Status::Corrupt;
    std::string records;
    for (quint32 f = 0; f < frames; ++f) {
        quint64 offset = 0;
        quint32 compressedSize = 0;
        quint32 frameSize = 0;
        quint32 count = 0;
        if (!index.u64(offset) || !index.u32(compressedSize) || !index.u32(frameSize) ||
            !index.u32(count))
            return Status::Corrupt;
        bool needed = false;
        // The whole list is read even once a wanted channel is found, because the next frame's
        // entry starts right behind it.
        for (quint32 i = 0; i < count; ++i) {
            quint32 attribute = 0;
            if (!index.u32(attribute) || attribute >= attributeCount)
                return Status::Corrupt;
            needed = needed || wantedAttribute[attribute];
        }
        // This is the saving of the format: a frame without a wanted channel is neither read from
        // disk nor decompressed.
        if (!needed)
            continue;
        // Frames lie before the footer, so one reaching into it has a damaged index entry.
        if (offset + compressedSize > footerOffset)
            return Status::Corrupt;
        QByteArray compressed;
        if (Status s = readAt(qint64(offset), compressedSize, compressed); s != Status::Ok)
            return s;
        if (!decompress(compressed, frameSize, records))
            return Status::Corrupt;
        Reader frame(records.data(), records.size());
        while (!frame.atEnd()) {
            quint32 attribute = 0;
            std::string_view start, stop, title, description;
            if (!frame.u32(attribute) || attribute >= attributeCount || !frame.text(start) ||
                !frame.text(stop) || !frame.text(title) || !frame.text(description))
                return Status::Corrupt;
            // A needed frame can also hold other channels, so each record is tested again. Title
            // and description are converted only when the sink accepts the programme.
            if (wantedAttribute[attribute] &&
                sink.beginProgramme(attributes[attribute], start, stop))
                sink.endProgramme(fromUtf8(title), fromUtf8(description));
        }
    }
    // Bytes left over in the index mean it was misread or damaged, even though the frames were
    // readable.
    return index.atEnd() ? Status::Ok : Status::Corrupt;
}

// ---- XmlTvGuideFileWriter ----

XmlTvGuideFileWriter::XmlTvGuideFileWriter(const QString &path)
    : m_file(std::make_unique<QSaveFile>(path))
{
    // QSaveFile does not create folders, so the folder must exist before open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_failed = true;
        return;
    }
    auto *context = ZSTD_createCCtx();
    m_context = context;
    // These parameters stay set on the context and apply to each later ZSTD_compress2 call, frames
    // and footer alike.
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, kCompressionLevel);
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    // decompress refuses a frame whose header does not state its decoded size.
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 1);
    write(kMagic, sizeof kMagic);
}

XmlTvGuideFileWriter::~XmlTvGuideFileWriter()
{
    discard();
}

// After the first failure nothing more is written; callers go on unaware and commit reports it.
// m_offset follows the file position, which the frame index and the trailer rely on.
void XmlTvGuideFileWriter::write(const char *data, qsizetype size)
{
    if (m_failed)
        return;
    if (m_file->write(data, size) != size) {
        m_failed = true;
        return;
    }
    m_offset += size;
}

void XmlTvGuideFileWriter::addChannel(std::string_view id, const QString &displayName)
{
    // Channels are collected in memory in their footer form and reach the file in commit.
    putText(m_channels, id);
    putText(m_channels, displayName.toUtf8().toStdString());
    ++m_channelCount;
}

bool XmlTvGuideFileWriter::beginProgramme(std::string_view channel, std::string_view start,
                                          std::string_view stop)
{
    if (m_failed)
        return false;
    // Wraps the caller's bytes without copying, for the lookup alone. The key inserted below is a
    // deep copy, since the map outlives those bytes.
    const QByteArray key = QByteArray::fromRawData(channel.data(), qsizetype(channel.size()));
    auto found = m_attributeIndex.constFind(key);
    if (found == m_attributeIndex.constEnd()) {
        m_attributes.emplace_back(channel);
        found = m_attributeIndex.insert(QByteArray(channel.data(), qsizetype(channel.size())),
                                        quint32(m_attributes.size() - 1));
    }
    // The programme is only held here; endProgramme stores it. Another beginProgramme before that
    // replaces it.
    m_pending = true;
    m_pendingAttribute = *found;
    m_pendingTimes.clear();
    putText(m_pendingTimes, start);
    putText(m_pendingTimes, stop);
    return true;
}

void XmlTvGuideFileWriter::endProgramme(const QString &title, const QString &description)
{
    if (!m_pending || m_failed)
        return;
    m_pending = false;
    const quint32 attribute = m_pendingAttribute;
    // Closed before the new record is added, so the new channel starts a fresh frame. With 40 KiB
    // collected a change of channel closes the frame; with 10 KiB the next channel joins it.
    if (m_hasLast && attribute != m_lastAttribute && m_frame.size() >= kFrameAtChannelChange)
        closeFrame();
    putU32(m_frame, attribute);
    m_frame.append(m_pendingTimes);
    const QByteArray titleUtf8 = title.toUtf8();
    const QByteArray descriptionUtf8 = description.toUtf8();
    putText(m_frame, std::string_view(titleUtf8.constData(), size_t(titleUtf8.size())));
    putText(m_frame, std::string_view(descriptionUtf8.constData(), size_t(descriptionUtf8.size())));
    // A run of one channel adds its number once. m_lastAttribute outlives closeFrame, so without
    // the empty test a channel split over two frames would be missing from the second one's list,
    // and replay would skip that frame.
    if (!m_hasLast || attribute != m_lastAttribute ||
        m_frameAttributes.empty()) // the first record of a frame always names its channel
        m_frameAttributes.push_back(attribute);
    m_lastAttribute = attribute;
    m_hasLast = true;
    if (m_frame.size() >= kFrameMax)
        closeFrame();
}

void XmlTvGuideFileWriter::closeFrame()
{
    if (m_frame.empty() || m_failed)
        return;
    auto *context = static_cast<ZSTD_CCtx *>(m_context);
    // The bound covers the worst case, so incompressible data still fits.
    std::string compressed(ZSTD_compressBound(m_frame.size()), '\0');
    const size_t written = ZSTD_compress2(context, compressed.data(), compressed.size(),
                                          m_frame.data(), m_frame.size());
    if (ZSTD_isError(written)) {
        m_failed = true;
        return;
    }
    Frame frame;
    // Taken before write below moves m_offset past the frame.
    frame.offset = m_offset;
    frame.compressedSize = quint32(written);
    frame.size = quint32(m_frame.size());
    // A channel that comes back within one frame is listed once.
    std::sort(m_frameAttributes.begin(), m_frameAttributes.end());
    m_frameAttributes.erase(std::unique(m_frameAttributes.begin(), m_frameAttributes.end()),
                            m_frameAttributes.end());
    // Moving leaves the vector in an unspecified state; the clear makes it empty for the next
    // frame, which endProgramme tests.
    frame.attributes = std::move(m_frameAttributes);
    m_frameAttributes.clear();
    write(compressed.data(), qsizetype(written));
    m_frames.push_back(std::move(frame));
    m_frame.clear();
}

QByteArray XmlTvGuideFileWriter::commit()
{
    // m_file is null once the writer was committed or discarded, so a second commit returns an
    // empty token.
    if (!m_file || m_failed) {
        discard();
        return {};
    }
    // Writes the last, partly filled frame. It must come before the footer, which lists the frames
    // and follows them in the file.
    closeFrame();
    std::string footer;
    // The order and widths from here on must match what replay reads; a change on one side needs
    // the same change on the other.
    putU32(footer, m_channelCount);
    footer.append(m_channels);
    putU32(footer, quint32(m_attributes.size()));
    for (const std::string &attribute : m_attributes)
        putText(footer, attribute);
    putU32(footer, quint32(m_frames.size()));
    for (const Frame &frame : m_frames) {
        putU64(footer, quint64(frame.offset));
        putU32(footer, frame.compressedSize);
        putU32(footer, frame.size);
        putU32(footer, quint32(frame.attributes.size()));
        for (quint32 attribute : frame.attributes)
            putU32(footer, attribute);
    }
    auto *context = static_cast<ZSTD_CCtx *>(m_context);
    std::string compressed(ZSTD_compressBound(footer.size()), '\0');
    const size_t written =
        ZSTD_compress2(context, compressed.data(), compressed.size(), footer.data(), footer.size());
    if (ZSTD_isError(written)) {
        discard();
        return {};
    }
    const qint64 footerOffset = m_offset;
    write(compressed.data(), qsizetype(written));

    QByteArray token(kTokenSize, Qt::Uninitialized);
    // fillRange counts 32-bit values, so 16 bytes take 4 of them.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(token.data()),
                                          kTokenSize / 4);
    std::string trailer(kMagic, sizeof kMagic);
    putU64(trailer, quint64(footerOffset));
    putU64(trailer, quint64(written));
    trailer.append(token.constData(), size_t(token.size()));
    write(trailer.data(), qsizetype(trailer.size()));
    // Failures from earlier writes and frames surface here. Until QSaveFile commits, a previous
    // guide at this path is still intact.
    if (m_failed || !m_file->commit()) {
        discard();
        return {};
    }
    m_file.reset();
    ZSTD_freeCCtx(static_cast<ZSTD_CCtx *>(m_context));
    m_context = nullptr;
    return token.toHex();
}

// Can be called repeatedly, and after a successful commit finds nothing left to release. Setting
// m_failed makes later programmes and writes do nothing, so the freed context is not used again.
void XmlTvGuideFileWriter::discard()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
    if (m_context) {
        ZSTD_freeCCtx(static_cast<ZSTD_CCtx *>(m_context));
        m_context = nullptr;
    }
    m_failed = true;
}
