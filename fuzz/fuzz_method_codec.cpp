// The native method channel's binary codec, as the host sends to it: method calls, reply
// envelopes and single values. Whatever it decodes, encoded again, is a message that decodes to
// the same value (compared as bytes: a NaN is not equal to itself).
#include "fuzz_support.h"
#include "standard_method_codec.h"

using namespace StandardMethodCodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray message = fuzzsupport::bytesOf(data, size);
    try {
        const QByteArray encoded = encodeMethodCall(decodeMethodCall(message));
        const MethodCall again = decodeMethodCall(encoded);
        FUZZ_CHECK(encodeMethodCall(again) == encoded);
    } catch (const MalformedMessage &) {
    }
    try {
        const Envelope envelope = decodeEnvelope(message);
        const QByteArray encoded =
            envelope.success ? encodeSuccessEnvelope(envelope.result)
                             : encodeErrorEnvelope(envelope.errorCode, envelope.errorMessage,
                                                   envelope.errorDetails);
        const Envelope again = decodeEnvelope(encoded);
        FUZZ_CHECK(again.success == envelope.success);
        FUZZ_CHECK((again.success ? encodeSuccessEnvelope(again.result)
                                  : encodeErrorEnvelope(again.errorCode, again.errorMessage,
                                                        again.errorDetails)) == encoded);
    } catch (const MalformedMessage &) {
    }
    try {
        qsizetype offset = 0;
        while (offset < message.size()) {
            const qsizetype before = offset;
            readValue(message, offset);
            FUZZ_CHECK(offset > before && offset <= message.size());
        }
    } catch (const MalformedMessage &) {
    }
    return 0;
}
