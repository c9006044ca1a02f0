#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

#include "standard_method_codec.h"

// Thrown by a method handler to answer the host with an error envelope.
struct MethodCallError {
    QString code;
    QString message;
};

// The application side of the native host's message channels. The host sends a method call
// encoded with the standard method codec and gets an envelope back; a channel without a handler
// answers nothing (an empty reply).
class NativeMessenger {
public:
    using MethodHandler = std::function<QVariant(const StandardMethodCodec::MethodCall &)>;

    static NativeMessenger &instance();

    void setMethodCallHandler(const QString &channel, MethodHandler handler);
    void removeMethodCallHandler(const QString &channel);
    bool hasHandler(const QString &channel) const;

    // What the host calls: the encoded call in, the encoded envelope out.
    QByteArray send(const QString &channel, const QByteArray &message) const;

    // Convenience for a host written in C++ (and for tests).
    StandardMethodCodec::Envelope invokeMethod(const QString &channel, const QString &method,
                                               const QVariant &arguments = {}) const;

private:
    QHash<QString, MethodHandler> m_handlers;
};
