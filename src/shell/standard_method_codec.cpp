/*
 * Converts QVariant values to and from a tagged little-endian byte format, and wraps them as
 * method calls and replies. Each value is a tag byte followed by its content, with lists and maps
 * written by recursion. Encoding appends to one buffer, and decoding moves one offset through the
 * message, so values must be read in the order they were written. Malformed input ends in a
 * MalformedMessage exception, and the decoders of whole messages also refuse bytes left over at
 * the end.
 */
#include "standard_method_codec.h"

#include <QtEndian>

#include <cstring>

namespace StandardMethodCodec {

namespace {

// These numbers are part of the byte format, so both ends must agree on them. The reader refuses a
// number that is not listed.
enum Tag : quint8 {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat64 = 6,
    kString = 7,
    kList = 12,
    kMap = 13,
};

void writeSize(QByteArray &buffer, quint32 size)
{
    // One byte holds sizes up to 253, because 254 and 255 announce a 16-bit or 32-bit size. So 200
    // takes one byte, 300 is written as 254, 44, 1, and 65536 as 255, 0, 0, 1, 0.
    if (size < 254) {
        buffer.append(char(size));
    } else if (size <= 0xffff) {
        buffer.append(char(254));
        quint16 le = qToLittleEndian(quint16(size));
        buffer.append(reinterpret_cast<const char *>(&le), 2);
    } else {
        buffer.append(char(255));
        quint32 le = qToLittleEndian(size);
        buffer.append(reinterpret_cast<const char *>(&le), 4);
    }
}

void align(QByteArray &buffer, int alignment)
{
    // Counts from the start of the buffer, not of the value, so a value must be written straight
    // into its final message. Built apart and appended later, its padding would no longer match
    // what the reader skips.
    while (buffer.size() % alignment)
        buffer.append(char(0));
}

void need(const QByteArray &buffer, qsizetype offset, qsizetype count)
{
    if (count < 0 || offset + count > buffer.size())
        throw MalformedMessage("message ends inside a value");
}

template <typename T> T readRaw(const QByteArray &buffer, qsizetype &offset)
{
    need(buffer, offset, sizeof(T));
    T value;
    // Copied rather than read through a cast pointer, since the offset may not be aligned for T.
    // The check above comes first, so a short message throws before the offset moves.
    std::memcpy(&value, buffer.constData() + offset, sizeof(T));
    offset += qsizetype(sizeof(T));
    return qFromLittleEndian(value);
}

// Far deeper than any call the shell takes; values are read by recursion, so a hostile message of
// nested lists must end here, not in a stack overflow.
constexpr int kMaxDepth = 256;

quint32 readSize(const QByteArray &buffer, qsizetype &offset)
{
    const quint8 first = readRaw<quint8>(buffer, offset);
    if (first < 254)
        return first;
    if (first == 254)
        return readRaw<quint16>(buffer, offset);
    return readRaw<quint32>(buffer, offset);
}

} // namespace

void writeValue(QByteArray &buffer, const QVariant &value)
{
    // Handled before the switch, where an invalid value would reach the default branch and throw.
    if (!value.isValid() || value.isNull()) {
        buffer.append(char(kNull));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        buffer.append(char(value.toBool() ? kTrue : kFalse));
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar: {
        buffer.append(char(kInt32));
        qint32 le = qToLittleEndian(qint32(value.toInt()));
        buffer.append(reinterpret_cast<const char *>(&le), 4);
        return;
    }
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qint64 v = value.toLongLong();
        // The value decides the width, not its type: a qlonglong of 5 is written as 32 bits and
        // comes back as an int, while 3000000000 needs 64.
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
            buffer.append(char(kInt32));
            qint32 le = qToLittleEndian(qint32(v));
            buffer.append(reinterpret_cast<const char *>(&le), 4);
        } else {
            buffer.append(char(kInt64));
            qint64 le = qToLittleEndian(v);
            buffer.append(reinterpret_cast<const char *>(&le), 8);
        }
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        buffer.append(char(kFloat64));
        // The padding goes between tag and number. In a success envelope the kind and the tag fill
        // bytes 0 and 1, six zeros follow, and the number takes bytes 8 to 15.
        align(buffer, 8);
        double d = value.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        bits = qToLittleEndian(bits);
        buffer.append(reinterpret_cast<const char *>(&bits), 8);
        return;
    }
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        buffer.append(char(kString));
        // The size counts UTF-8 bytes, not characters: "è" has size 2.
        writeSize(buffer, quint32(utf8.size()));
        buffer.append(utf8);
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        buffer.append(char(kList));
        writeSize(buffer, quint32(list.size()));
        for (const QVariant &item : list)
            writeValue(buffer, item);
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        buffer.append(char(kMap));
        writeSize(buffer, quint32(map.size()));
        // QVariantMap iterates in key order, so equal maps give equal bytes whatever the order of
        // insertion.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeValue(buffer, it.key());
            writeValue(buffer, it.value());
        }
        return;
    }
    default:
        throw std::invalid_argument("value type not supported by the method codec");
    }
}

namespace {

// Reads one value and leaves the offset just behind it, which is what lets lists, maps and
// envelopes read their parts one after another. The depth counts the containers around the value:
// 256 nested ones are read, and the next one inside them throws.
QVariant readNested(const QByteArray &buffer, qsizetype &offset, int depth)
{
    const quint8 tag = readRaw<quint8>(buffer, offset);
    switch (tag) {
    case kNull:
        return QVariant();
    case kTrue:
        return true;
    case kFalse:
        return false;
    case kInt32:
        return int(readRaw<qint32>(buffer, offset));
    case kInt64:
        return qlonglong(readRaw<qint64>(buffer, offset));
    case kFloat64: {
        // Mirrors align() on the writing side. The skipped bytes must exist, but their content is
        // not looked at.
        while (offset % 8) {
            need(buffer, offset, 1);
            ++offset;
        }
        const quint64 bits = readRaw<quint64>(buffer, offset);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    case kString: {
        const quint32 size = readSize(buffer, offset);
        need(buffer, offset, qsizetype(size));
        const QByteArray utf8 = buffer.mid(offset, qsizetype(size));
        offset += qsizetype(size);
        // Bytes that are not valid UTF-8 become replacement characters; they do not throw.
        return QString::fromUtf8(utf8);
    }
    case kList: {
        if (depth >= kMaxDepth)
            throw MalformedMessage("values nested too deep");
        const quint32 size = readSize(buffer, offset);
        // Every element takes at least one byte: a larger count cannot be honest.
        need(buffer, offset, qsizetype(size));
        QVariantList list;
        // The count is checked against the remaining bytes before this, so a short message that
        // claims millions of elements throws before memory is reserved for them.
        list.reserve(qsizetype(size));
        for (quint32 i = 0; i < size; ++i)
            list.append(readNested(buffer, offset, depth + 1));
        return list;
    }
    case kMap: {
        if (depth >= kMaxDepth)
            throw MalformedMessage("values nested too deep");
        const quint32 size = readSize(buffer, offset);
        // An entry needs at least two bytes, one for the key's tag and one for the value's. The
        // size is widened before it is doubled, so on 64-bit platforms the product cannot
        // overflow.
        need(buffer, offset, 2 * qsizetype(size));
        QVariantMap map;
        for (quint32 i = 0; i < size; ++i) {
            const QVariant key = readNested(buffer, offset, depth + 1);
            if (key.typeId() != QMetaType::QString)
                throw MalformedMessage("map key is not a text");
            // A key that appears twice keeps its last value.
            map.insert(key.toString(), readNested(buffer, offset, depth + 1));
        }
        return map;
    }
    default:
        throw MalformedMessage("unknown value tag " + std::to_string(tag));
    }
}

} // namespace

QVariant readValue(const QByteArray &buffer, qsizetype &offset)
{
    return readNested(buffer, offset, 0);
}

// Arguments are written even when there are none, as a null byte, because decodeMethodCall()
// expects two values and throws if the second is absent.
QByteArray encodeMethodCall(const MethodCall &call)
{
    QByteArray buffer;
    writeValue(buffer, call.method);
    writeValue(buffer, call.arguments);
    return buffer;
}

MethodCall decodeMethodCall(const QByteArray &message)
{
    qsizetype offset = 0;
    const QVariant method = readValue(message, offset);
    if (method.typeId() != QMetaType::QString)
        throw MalformedMessage("method name is not a text");
    const QVariant arguments = readValue(message, offset);
    if (offset != message.size())
        throw MalformedMessage("bytes after the method call");
    return {method.toString(), arguments};
}

QByteArray encodeSuccessEnvelope(const QVariant &result)
{
    QByteArray buffer;
    // The kind byte is part of the buffer before the value is written, so padding inside the
    // result counts it.
    buffer.append(char(0));
    writeValue(buffer, result);
    return buffer;
}

QByteArray encodeErrorEnvelope(const QString &code, const QVariant &message,
                               const QVariant &details)
{
    QByteArray buffer;
    buffer.append(char(1));
    // The three values are told apart by position alone, so an absent message or details still
    // takes its null byte. Code "x" with neither gives six bytes: 1, 7, 1, 120, 0, 0.
    writeValue(buffer, code);
    writeValue(buffer, message);
    writeValue(buffer, details);
    return buffer;
}

Envelope decodeEnvelope(const QByteArray &message)
{
    qsizetype offset = 0;
    Envelope envelope;
    const quint8 kind = readRaw<quint8>(message, offset);
    // Only the error branch sets the success flag; here it keeps the value a new Envelope starts
    // with. An empty message has already thrown while reading the kind.
    if (kind == 0) {
        envelope.result = readValue(message, offset);
    } else if (kind == 1) {
        envelope.success = false;
        const QVariant code = readValue(message, offset);
        if (code.typeId() != QMetaType::QString)
            throw MalformedMessage("error code is not a text");
        envelope.errorCode = code.toString();
        envelope.errorMessage = readValue(message, offset);
        envelope.errorDetails = readValue(message, offset);
    } else {
        throw MalformedMessage("unknown envelope kind");
    }
    if (offset != message.size())
        throw MalformedMessage("bytes after the envelope");
    return envelope;
}

} // namespace StandardMethodCodec
