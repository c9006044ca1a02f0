/*
 * Routes encoded method calls to the handlers registered under a channel's name. A call is
 * decoded, passed to its handler, and the result or the reported error is encoded as the reply.
 * invokeMethod takes the same path, starting from C++ values.
 */
#include "method_channel.h"

using namespace StandardMethodCodec;

NativeMessenger &NativeMessenger::instance()
{
    static NativeMessenger messenger;
    return messenger;
}

void NativeMessenger::setMethodCallHandler(const QString &channel, MethodHandler handler)
{
    // A second registration for the same channel replaces the first.
    m_handlers.insert(channel, std::move(handler));
}

void NativeMessenger::removeMethodCallHandler(const QString &channel)
{
    m_handlers.remove(channel);
}

bool NativeMessenger::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

QByteArray NativeMessenger::send(const QString &channel, const QByteArray &message) const
{
    const auto handler = m_handlers.constFind(channel);
    if (handler == m_handlers.cend())
        return {};
    MethodCall call;
    try {
        call = decodeMethodCall(message);
    } catch (const MalformedMessage &error) {
        return encodeErrorEnvelope(QStringLiteral("malformed"), QString::fromUtf8(error.what()));
    }
    try {
        // Only a MethodCallError becomes an envelope here; other exceptions from the handler pass
        // on to the caller.
        return encodeSuccessEnvelope((*handler)(call));
    } catch (const MethodCallError &error) {
        return encodeErrorEnvelope(error.code, error.message);
    }
}

Envelope NativeMessenger::invokeMethod(const QString &channel, const QString &method,
                                       const QVariant &arguments) const
{
    const QByteArray reply = send(channel, encodeMethodCall({method, arguments}));
    if (reply.isEmpty())
        return Envelope{false, {}, QStringLiteral("unhandled"), QString(), {}};
    return decodeEnvelope(reply);
}
