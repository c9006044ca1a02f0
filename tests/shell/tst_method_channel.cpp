/*
 * Exercises the binary codec and the messenger that carries its messages between a host and the
 * shell. Values are written to a byte buffer, read back and compared, and a few layouts are pinned
 * byte by byte so that both ends of a channel agree on them. Malformed messages are then sent to a
 * messenger with a handler, which has to answer with an error envelope and leave the handler
 * uncalled. The last test uses the process-wide messenger, where a shell registers its handler
 * while it lives and takes it away on disposal.
 */
#include <QSignalSpy>
#include <QTest>

#include "method_channel.h"
#include "standard_method_codec.h"
#include "vorni_native_shell_state.h"

using namespace StandardMethodCodec;

class TestMethodChannel : public QObject {
    Q_OBJECT

private slots:
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null") << QVariant();
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("int32") << QVariant(-123456);
        QTest::newRow("int64") << QVariant(qlonglong(1) << 40);
        QTest::newRow("double") << QVariant(0.25);
        QTest::newRow("text") << QVariant(QStringLiteral("Città ⚽"));
        // Lengths up to 253 fit in one byte; 254 is the first that needs the 0xfe marker and two
        // more bytes, and 65536 is the first too large for those two.
        QTest::newRow("text 253") << QVariant(QString(253, u'a'));
        QTest::newRow("text 254") << QVariant(QString(254, u'b'));
        QTest::newRow("text 65536") << QVariant(QString(65536, u'c'));
        QTest::newRow("list") << QVariant(QVariantList{1, QStringLiteral("x"), QVariant(), 2.5});
        QTest::newRow("map") << QVariant(
            QVariantMap{{QStringLiteral("movieId"), 42}, {QStringLiteral("progress"), 0.5}});
        QTest::newRow("nested") << QVariant(QVariantMap{
            {QStringLiteral("l"), QVariantList{QVariantMap{{QStringLiteral("d"), 1.5}}}}});
        // A hundred levels are legitimate and must still be read, while the million levels among
        // the malformed messages must be refused.
        QVariant deep = QStringLiteral("end");
        for (int i = 0; i < 100; ++i)
            deep = QVariantList{deep};
        QTest::newRow("lists 100 deep") << deep;
    }
    void valuesRoundTrip()
    {
        QFETCH(QVariant, value);
        QByteArray buffer;
        buffer.append('\x07'); // an odd offset, so doubles must be padded
        writeValue(buffer, value);
        qsizetype offset = 1;
        QCOMPARE(readValue(buffer, offset), value);
        // The reader has to stop exactly where the writer did, padding included, or the next value
        // in a message would be read from the wrong place.
        QCOMPARE(offset, buffer.size());
    }

    void knownByteLayouts()
    {
        QByteArray buffer;
        writeValue(buffer, QStringLiteral("ab"));
        // The literal is split because a hex escape takes in all hex digits that follow: joined
        // up, "\x02ab" would be one escape.
        QCOMPARE(buffer, QByteArray("\x07\x02"
                                    "ab",
                                    4));
        buffer.clear();
        writeValue(buffer, QString(300, u'x'));
        // The marker 0xfe, then the length in two little-endian bytes: 0x2c + 0x01 * 256 = 44 +
        // 256 = 300.
        QCOMPARE(buffer.left(4), QByteArray("\x07\xfe\x2c\x01", 4));
        buffer.clear();
        writeValue(buffer, 1.0);
        // tag, 7 bytes of padding, then the little-endian double.
        QCOMPARE(buffer, QByteArray("\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\xf0\x3f", 16));
    }

    void malformedMessages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown tag") << QByteArray("\x63", 1);
        QTest::newRow("name not text") << QByteArray("\x03\x01\x00\x00\x00\x00", 6);
        // Announces 16 bytes of text and supplies three.
        QTest::newRow("text cut short") << QByteArray("\x07\x10"
                                                      "abc",
                                                      5);
        // The list announces 0x7fffffff elements and the message ends there, so the count must not
        // be used to reserve memory before it is checked against the bytes left.
        QTest::newRow("huge list count") << QByteArray("\x07\x01"
                                                       "a"
                                                       "\x0c\xff\xff\xff\xff\x7f",
                                                       9);
        QTest::newRow("trailing bytes") << QByteArray("\x07\x01"
                                                      "a"
                                                      "\x00\x00",
                                                      5);
        QTest::newRow("typed data not spoken") << QByteArray("\x07\x01"
                                                             "a"
                                                             "\x08\x01\x05",
                                                             6);
        // A million nested one-element lists in 2 MB: read by recursion, it would overflow the
        // stack and take the program down.
        const QByteArray nested = QByteArray("\x0c\x01", 2).repeated(1'000'000);
        // The closing null completes the innermost list, so the depth is the one thing wrong with
        // this message.
        QTest::newRow("lists nested a million deep")
            << QByteArray("\x07\x01", 2) + 'a' + nested + '\0';
    }
    void malformedMessages()
    {
        QFETCH(QByteArray, message);
        NativeMessenger messenger;
        bool called = false;
        // The flag shows that the message is decoded in full before the handler is called: a bad
        // argument after a good name must not reach it either.
        messenger.setMethodCallHandler(QStringLiteral("c"), [&](const MethodCall &) {
            called = true;
            return QVariant();
        });
        const Envelope reply = decodeEnvelope(messenger.send(QStringLiteral("c"), message));
        QVERIFY(!reply.success);
        QCOMPARE(reply.errorCode, QStringLiteral("malformed"));
        QVERIFY(!called);
    }

    // The shell's channel as the native host sees it.
    void shellChannel()
    {
        NativeMessenger &messenger = NativeMessenger::instance();
        // The instance is shared by the whole process, so a registration left over from elsewhere
        // would make the checks below meaningless.
        QVERIFY(!messenger.hasHandler(kNativeStorageChannel));
        auto shell = std::make_unique<VorniNativeShellState>(ShellEnvironment{});
        QSignalSpy changed(shell.get(), &VorniNativeShellState::changed);

        const Envelope unknown = messenger.invokeMethod(
            kNativeStorageChannel, QStringLiteral("somethingElse"), QVariantList{1, 2});
        // A method the shell does not know is answered with success and null, and leaves its state
        // and status text alone.
        QVERIFY(unknown.success);
        QVERIFY(unknown.result.isNull());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(shell->status(), QStringLiteral("Pronto"));

        const Envelope malformed =
            decodeEnvelope(messenger.send(kNativeStorageChannel, QByteArray("\x07\x05"
                                                                            "ab",
                                                                            4)));
        QVERIFY(!malformed.success);

        shell->dispose();
        QVERIFY(!messenger.hasHandler(kNativeStorageChannel));
        // With no handler the reply is empty bytes, not an envelope, which lets the caller tell an
        // absent channel from a failed call.
        QVERIFY(messenger.send(kNativeStorageChannel, encodeMethodCall({"x", {}})).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMethodChannel)
#include "tst_method_channel.moc"
