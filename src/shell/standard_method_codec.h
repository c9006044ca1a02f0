#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <stdexcept>

// The standard binary message codec of the native method channel: tagged values (null, true,
// false, 32- and 64-bit integers, doubles aligned to 8 bytes, UTF-8 texts, lists, maps) with
// sizes in 1, 3 or 5 bytes. Method calls are the method name followed by the arguments;
// replies are envelopes: 0 + result, or 1 + code + message + details.
namespace StandardMethodCodec {

class MalformedMessage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MethodCall {
    QString method;
    QVariant arguments;
};

struct Envelope {
    bool success = true;
    QVariant result;       // when success
    QString errorCode;     // otherwise
    QVariant errorMessage; // a text or null
    QVariant errorDetails;
};

void writeValue(QByteArray &buffer, const QVariant &value);
// Reads one value at offset and advances it; throws MalformedMessage.
QVariant readValue(const QByteArray &buffer, qsizetype &offset);

QByteArray encodeMethodCall(const MethodCall &call);
MethodCall decodeMethodCall(const QByteArray &message);
QByteArray encodeSuccessEnvelope(const QVariant &result);
QByteArray encodeErrorEnvelope(const QString &code, const QVariant &message,
                               const QVariant &details = {});
Envelope decodeEnvelope(const QByteArray &message);

} // namespace StandardMethodCodec
