// The desktop's media controls over a private session bus, driving the real libmpv player
// (headless) that plays from the loopback provider, as a desktop panel would: method calls and
// property reads through the bus daemon, change signals received from it.
#include <QBuffer>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include "fake_provider.h"
#include "mpris_service.h"
#include "mpv_media_player.h"
#include "shell_test_access.h"
#include "test_media.h"
#include "test_recorders.h"
#include "test_records.h"
#include "vorni_native_shell_state.h"

namespace {

const QString kPath = QString::fromLatin1(MprisService::kObjectPath);
const QString kRoot = QString::fromLatin1(MprisService::kRootInterface);
const QString kPlayer = QString::fromLatin1(MprisService::kPlayerInterface);
// Holds '@' and '/', which percent-encoding turns into p%40ss%2Fw0rd. The raw and encoded forms
// differ, so a leak in either can be told apart from ordinary text.
const QString kPassword = QStringLiteral("p@ss/w0rd");
// Times on the bus are microseconds, while the player's own position() and requestSeek() work in
// milliseconds: 4000 there is 4 * kSecond here.
constexpr qlonglong kSecond = 1000000;
// The password stands here unencoded, slash included. The fake provider's answer is registered
// under this key, and recorded request paths are compared with it.
const QString kEndingLivePath =
    QStringLiteral("/live/utente/") + kPassword + QStringLiteral("/5.ts");

// Null outputs need neither a screen nor a sound device, yet mpv still plays at normal speed, so
// positions advance in real time and the waits below make sense.
MpvMediaPlayer::Options headless()
{
    MpvMediaPlayer::Options options;
    options.videoOutput = QStringLiteral("null");
    options.audioOutput = QStringLiteral("null");
    return options;
}

QVariantMap asMap(const QVariant &value)
{
    // A map nested in a D-Bus reply or signal arrives still marshalled as a QDBusArgument, on
    // which toMap() would give an empty map. A value already unpacked takes the second return, and
    // anything that is no map comes out empty.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// Every text a value holds, maps and object paths included.
void collectTexts(const QVariant &value, QStringList &texts)
{
    // A marshalled value has to be asked for its type before it is extracted. Maps are walked
    // entry by entry, arrays are read as string lists, and other kinds add nothing.
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::MapType) {
            const QVariantMap map = qdbus_cast<QVariantMap>(argument);
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                texts << it.key();
                // Recursion reaches what the inner variant holds, so a text inside a map within a
                // map is collected as well.
                collectTexts(it.value(), texts);
            }
        } else if (argument.currentType() == QDBusArgument::ArrayType) {
            texts << qdbus_cast<QStringList>(argument);
        }
        return;
    }
    // The exact type is checked besides convertibility, so that path() is used for real object
    // paths and other values fall through to the branches below.
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>())
        texts << value.value<QDBusObjectPath>().path();
    else if (value.userType() == QMetaType::QVariantMap)
        for (const QVariant &inner : value.toMap())
            collectTexts(inner, texts);
    else
        texts << value.toString();
}

// A desktop panel: its own connection to the bus, calling and listening like any other client.
class PanelClient : public QObject {
    Q_OBJECT
public:
    // The connection has a name of its own, apart from sessionBus() where the service usually
    // sits, so calls and signals really cross the bus daemon. Asking for a name already in use
    // returns the existing connection, hence one panel at a time.
    explicit PanelClient(const QString &service)
        : m_bus(
              QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel"))),
          m_service(service)
    {
        // Subscribed on construction, so a test that creates its panel before starting playback
        // receives the announcements from the first one on. The slot's parameter types must match
        // the signal's D-Bus signature (string, map of variants, string list), or nothing is
        // delivered.
        m_bus.connect(service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        m_bus.connect(service, kPath, kPlayer, QStringLiteral("Seeked"), this,
                      SLOT(onSeeked(qlonglong)));
    }
    // Frees the name "panel", so that the next test's client opens a fresh connection instead of
    // picking up this one.
    ~PanelClient() override { QDBusConnection::disconnectFromBus(QStringLiteral("panel")); }

    QDBusConnection &bus() { return m_bus; }

    // The reply, waited for with the event loop running (the service lives on this thread).
    QDBusMessage call(const QString &interface, const QString &method,
                      const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_service, kPath, interface, method);
        message.setArguments(arguments);
        // Asynchronous, because a blocking call would stop the very event loop that has to answer
        // it. The bus timeout of 5 s is shorter than the 6 s wait, so an unanswered call normally
        // ends as an error reply, and the empty message is returned only if not even that arrives.
        QDBusPendingCall pending = m_bus.asyncCall(message, 5000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 6000))
            return {};
        return pending.reply();
    }
    QVariantMap properties(const QString &interface)
    {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("GetAll"), {interface});
        // An error or an empty reply gives an empty map, from which the getters below read an
        // empty string, 0 or false.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return asMap(reply.arguments().constFirst());
    }
    // Each read is a full GetAll round trip, so two reads in a row may see different states. Tests
    // that compare several fields of one moment keep a copy of the map.
    QVariant property(const QString &name) { return properties(kPlayer).value(name); }
    QString status() { return property(QStringLiteral("PlaybackStatus")).toString(); }
    qlonglong position() { return property(QStringLiteral("Position")).toLongLong(); }
    QVariantMap metadata() { return asMap(property(QStringLiteral("Metadata"))); }
    // Gathers the values of both interfaces, since a leak may sit in any property. The names of
    // the properties themselves are left out.
    QStringList allTexts()
    {
        QStringList texts;
        for (const QString &interface : {kRoot, kPlayer}) {
            const QVariantMap values = properties(interface);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                collectTexts(it.value(), texts);
        }
        return texts;
    }

    // One entry for each change signal of the player interface, in order of arrival. Tests clear
    // it when an earlier announcement would satisfy a later check.
    QList<QVariantMap> changes;
    // Positions from the Seeked signal, in microseconds and in order of arrival.
    QList<qlonglong> seeks;

    bool announced(const QString &name, const QVariant &value) const
    {
        // The empty QVariant is not valid, so the search starts at the first change.
        return announcedAfter(name, {}, value);
    }
    // `value` was announced after the latest announcement of `before` (any time when `before`
    // is not valid or was never announced).
    bool announcedAfter(const QString &name, const QVariant &before, const QVariant &value) const
    {
        // Finds where to start, then searches from there. With Playing, Paused, Playing recorded
        // and `before` = Paused, `from` becomes 2, so the last Playing counts and the first does
        // not. A `value` in the same signal as `before` does not count either.
        qsizetype from = 0;
        for (qsizetype i = 0; before.isValid() && i < changes.size(); ++i)
            if (changes.at(i).value(name) == before)
                from = i + 1;
        // contains() keeps a signal that does not mention the property from being compared through
        // the invalid value it would yield.
        for (qsizetype i = from; i < changes.size(); ++i)
            if (changes.at(i).contains(name) && changes.at(i).value(name) == value)
                return true;
        return false;
    }

private slots:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                             const QStringList &)
    {
        // Changes of the root interface arrive through the same signal and are dropped, so
        // `changes` speaks of the player alone.
        if (interface != kPlayer)
            return;
        // Metadata is unpacked on arrival, so that recorded changes can be compared by content
        // with what metadata() returns and read with toMap().
        QVariantMap plain;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            plain.insert(it.key(), it.key() == QLatin1String("Metadata")
                                       ? QVariant(asMap(it.value()))
                                       : it.value());
        changes << plain;
    }
    void onSeeked(qlonglong position) { seeks << position; }

private:
    QDBusConnection m_bus;
    QString m_service;
};

} // namespace

// The provider and the media are shared by all tests, while each test builds its own shell,
// service and panel. They are created in that order, and so destroyed in reverse: the panel goes
// first and the shell outlives the service that points to it.
class TestMpris : public QObject {
    Q_OBJECT

private:
    TestMedia m_media;
    FakeProvider m_provider;

    // Builds a shell with the real player behind it and puts a profile for the loopback provider
    // straight into place as the active one. The caller owns the shell and must keep it alive
    // longer than any service made on it.
    std::unique_ptr<VorniNativeShellState> makeShell()
    {
        ShellEnvironment environment;
        environment.playerFactory = [] { return std::make_unique<MpvMediaPlayer>(headless()); };
        auto shell = std::make_unique<VorniNativeShellState>(std::move(environment));
        XtreamProfile profile;
        profile.id = QStringLiteral("list");
        profile.title = QStringLiteral("Lista");
        profile.serverUrl = m_provider.baseUrl();
        profile.username = QStringLiteral("utente");
        profile.password = kPassword;
        // Live channels are asked for as HLS by default, so channel 7 resolves to the 7.m3u8
        // served in initTestCase. The test of the ending channel switches this to "ts" before
        // playing.
        profile.liveContainer = QStringLiteral("m3u8");
        ShellTestAccess::activeProfile(*shell) = profile;
        return shell;
    }

    // Looks for the password both raw and percent-encoded, and for any web address at all, since
    // stream addresses carry the credentials. A file: address passes. A failed check returns from
    // this helper only: the test is marked failed, but its remaining lines still run.
    static void verifyNoPassword(PanelClient &panel)
    {
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(kPassword));
        for (const QString &text : panel.allTexts()) {
            QVERIFY2(!text.contains(kPassword) && !text.contains(encoded), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("http")), qPrintable(text));
        }
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase skips all the tests, so a lacking bus or missing media is
        // reported once here rather than as a row of timeouts.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run me inside dbus-run-session");
        QVERIFY2(!m_media.mp4().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.liveHls().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.shortMp4().isEmpty(), qPrintable(m_media.error()));
        QVERIFY2(!m_media.shortTransportStream().isEmpty(), qPrintable(m_media.error()));
        QVERIFY(m_provider.listen());
        // Each pair maps the file name the player asks for to the media file that answers. The
        // numbers are the record ids used below: movie 3, short movie 21, channel 7.
        m_media.serve(m_provider, {{QStringLiteral("3.mp4"), QStringLiteral("movie.mp4")},
                                   {QStringLiteral("21.mp4"), QStringLiteral("short.mp4")},
                                   {QStringLiteral("7.m3u8"), QStringLiteral("live.m3u8")}});
        // A live channel that stops sending after two seconds: no length, no ranges.
        QFile ts(m_media.shortTransportStream());
        QVERIFY(ts.open(QIODevice::ReadOnly));
        FakeResponse ending;
        ending.headers = {{"Content-Type", "video/mp2t"}};
        ending.body = ts.readAll();
        ending.chunked = true;
        m_provider.setResponse(kEndingLivePath, ending);
    }

    void offersThePlayerOnTheSessionBus()
    {
        auto shell = makeShell();
        MprisService service(shell.get());
        int raised = 0;
        service.setRaise([&raised] { ++raised; });
        QVERIFY(service.registerOn(QDBusConnection::sessionBus()));
        QCOMPARE(service.serviceName(), QStringLiteral("org.mpris.MediaPlayer2.dezaveziv"));
        // Comes after registerOn because the name depends on what was free on the bus: the plain
        // one here, an instance name in the next test.
        PanelClient panel(service.serviceName());
        QVERIFY(panel.bus().interface()->isServiceRegistered(service.serviceName()));

        const QVariantMap root = panel.properties(kRoot);
        QCOMPARE(root.value(QStringLiteral("Identity")).toString(), QStringLiteral("Dezav EZIV"));
        QCOMPARE(root.value(QStringLiteral("DesktopEntry")).toString(),
                 QStringLiteral("org.dezaveziv.DezavEziv"));
        QCOMPARE(root.value(QStringLiteral("CanRaise")).toBool(), true);
        QCOMPARE(root.value(QStringLiteral("CanQuit")).toBool(), false);
        QCOMPARE(root.value(QStringLiteral("HasTrackList")).toBool(), false);
        // call() returns after the service has replied, so the callback has already run when the
        // counter is checked.
        panel.call(kRoot, QStringLiteral("Raise"));
        QCOMPARE(raised, 1);

        // Nothing plays: stopped, no track, nothing to play or seek, and Play does nothing.
        const QVariantMap player = panel.properties(kPlayer);
        QCOMPARE(player.value(QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Stopped"));
        QCOMPARE(player.value(QStringLiteral("CanPlay")).toBool(), false);
        QCOMPARE(player.value(QStringLiteral("CanSeek")).toBool(), false);
        QCOMPARE(player.value(QStringLiteral("CanControl")).toBool(), true);
        const QVariantMap metadata = asMap(player.value(QStringLiteral("Metadata")));
        // The MPRIS interface reserves this path for "no current track". The entry must stay
        // present even when nothing plays, while the title is left out.
        QCOMPARE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                 QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
        QVERIFY(!metadata.contains(QStringLiteral("xesam:title")));
        panel.call(kPlayer, QStringLiteral("Play"));
        QCOMPARE(panel.status(), QStringLiteral("Stopped"));
    }

    // A second copy of the program still shows up, under its own instance name.
    void aSecondCopyTakesAnInstanceName()
    {
        auto first = makeShell();
        MprisService firstService(first.get());
        QVERIFY(firstService.registerOn(QDBusConnection::sessionBus()));
        // A bus name is owned by a connection, not by a process, so a second connection within
        // this program is enough to find the plain name taken.
        QDBusConnection otherBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
        {
            // The inner block destroys the panel, the service and its shell before the connection
            // they use is closed below.
            auto second = makeShell();
            MprisService secondService(second.get());
            QVERIFY(secondService.registerOn(otherBus));
            // Both services live in one process, so the suffix is the test program's own process
            // id.
            QCOMPARE(secondService.serviceName(),
                     QStringLiteral("org.mpris.MediaPlayer2.dezaveziv.instance") +
                         QString::number(QCoreApplication::applicationPid()));
            PanelClient panel(secondService.serviceName());
            QCOMPARE(panel.properties(kRoot).value(QStringLiteral("Identity")).toString(),
                     QStringLiteral("Dezav EZIV"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
    }

    void aMovieIsDrivenThroughTheBus()
    {
        auto shell = makeShell();
        MprisService service(shell.get());
        QVERIFY(service.registerOn(QDBusConnection::sessionBus()));
        PanelClient panel(service.serviceName());

        const VodMovie movie =
            testrecords::movie(3, QStringLiteral("Il film"), QStringLiteral("mp4"));
        // Waits for the coroutine with the event loop running. The player may still be opening the
        // file when it returns, hence the polling that follows.
        QCoro::waitFor(shell->playMovie(movie));
        QTRY_COMPARE_WITH_TIMEOUT(panel.status(), QStringLiteral("Playing"), 10000);
        // Reading the property and receiving the signal are checked separately: a panel that never
        // polls must learn of the change too.
        QTRY_VERIFY_WITH_TIMEOUT(
            panel.announced(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")), 5000);
        // Title and length as soon as the player knows the length.
        QTRY_VERIFY_WITH_TIMEOUT(panel.metadata().contains(QStringLiteral("mpris:length")), 10000);
        const QVariantMap metadata = panel.metadata();
        QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(),
                 QStringLiteral("Il film"));
        const qlonglong length = metadata.value(QStringLiteral("mpris:length")).toLongLong();
        // The movie lasts about six seconds, so the length must lie between 5,000,000 and
        // 7,000,000 microseconds. A value left in milliseconds, about 6000, would fail here.
        QVERIFY2(length > 5 * kSecond && length < 7 * kSecond, qPrintable(QString::number(length)));
        // Kept for SetPosition below, which has to name the track it is meant for.
        const QDBusObjectPath track =
            metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
        QVERIFY2(track.path().startsWith(QLatin1String("/org/dezaveziv/DezavEziv/track/")),
                 qPrintable(track.path()));
        QVERIFY(panel.property(QStringLiteral("CanSeek")).toBool());
        QVERIFY(panel.property(QStringLiteral("CanPause")).toBool());
        // The change signal carried the title too.
        bool titled = false;
        // The title may have come in any of the signals so far, so all are searched. toMap() works
        // here because the panel unpacked Metadata on arrival.
        for (const QVariantMap &change : std::as_const(panel.changes))
            titled = titled ||
                     change.value(QStringLiteral("Metadata"))
                             .toMap()
                             .value(QStringLiteral("xesam:title")) == QStringLiteral("Il film");
        QVERIFY(titled);
        verifyNoPassword(panel);
        // Playing on is no jump, however its positions arrive.
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->position() > 2000, 10000);
        QCOMPARE(panel.seeks, QList<qlonglong>());

        // Pause, then seek where the position holds still.
        panel.call(kPlayer, QStringLiteral("Pause"));
        QTRY_VERIFY_WITH_TIMEOUT(!shell->player()->playing(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(panel.status(), QStringLiteral("Paused"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            panel.announced(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")), 5000);

        // SetPosition is absolute. Playback had passed 2 s, so a position within half a second of
        // 1 s can only come from the jump. The argument must be a 64-bit integer, because D-Bus
        // matches methods by exact signature.
        panel.call(kPlayer, QStringLiteral("SetPosition"),
                   {QVariant::fromValue(track), qlonglong(1 * kSecond)});
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(panel.position() - 1 * kSecond) < kSecond / 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.seeks.isEmpty(), 5000);
        QVERIFY(std::abs(panel.seeks.constLast() - 1 * kSecond) < kSecond / 2);

        // Seek is relative to the current position: 1 s plus 2 s gives about 3 s.
        panel.call(kPlayer, QStringLiteral("Seek"), {qlonglong(2 * kSecond)});
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(panel.position() - 3 * kSecond) < kSecond / 2, 5000);
        // The list still ends with the earlier jump to 1 s until the new signal arrives, so the
        // last entry is polled rather than read once.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(panel.seeks.constLast() - 3 * kSecond) < kSecond / 2,
                                 5000);

        // A jump asked in the player itself (its slider) is told too, once.
        panel.seeks.clear();
        shell->player()->requestSeek(4000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.seeks.isEmpty(), 5000);
        QVERIFY2(std::abs(panel.seeks.constFirst() - 4 * kSecond) < kSecond / 2,
                 qPrintable(QString::number(panel.seeks.constFirst())));
        shell->player()->requestSeek(3000);
        // Two requests, two entries: 4 s and then 3 s. The movie is left at 3 s, which the next
        // step relies on.
        QTRY_COMPARE_WITH_TIMEOUT(panel.seeks.size(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(panel.position() - 3 * kSecond) < kSecond / 2, 5000);

        // A position for another track than the one playing is ignored.
        panel.call(kPlayer, QStringLiteral("SetPosition"),
                   {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/dezaveziv/x"))),
                    qlonglong(5 * kSecond)});
        // A fixed pause: nothing is announced for an ignored call, and the position must
        // hold meanwhile.
        QTest::qWait(500);
        // Had the call been honoured, the position would be near 5 s, well outside the half second
        // allowed around 3 s.
        QVERIFY(std::abs(panel.position() - 3 * kSecond) < kSecond / 2);

        // Taken while paused, then compared once playback has gone on from 3 s to beyond 3.5 s,
        // long enough for a false jump to show.
        const qsizetype seeksBeforePlaying = panel.seeks.size();
        panel.call(kPlayer, QStringLiteral("PlayPause"));
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->playing(), 5000);
        // Resuming is no jump either.
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->position() > 3500, 5000);
        QCOMPARE(panel.seeks.size(), seeksBeforePlaying);
        QTRY_COMPARE_WITH_TIMEOUT(panel.status(), QStringLiteral("Playing"), 5000);
        // PlayPause acts on the current state, so each call waits until the previous one shows in
        // the status. Sent too early, it could toggle the wrong way.
        panel.call(kPlayer, QStringLiteral("PlayPause"));
        QTRY_COMPARE_WITH_TIMEOUT(panel.status(), QStringLiteral("Paused"), 5000);
        panel.call(kPlayer, QStringLiteral("Play"));
        QTRY_COMPARE_WITH_TIMEOUT(panel.status(), QStringLiteral("Playing"), 5000);

        // Stop closes the player as its own close button does.
        panel.call(kPlayer, QStringLiteral("Stop"));
        // The status, the player's media, the shell's title and the bus metadata must all return
        // to the idle state, the same one the first test finds before anything has played.
        QTRY_COMPARE_WITH_TIMEOUT(panel.status(), QStringLiteral("Stopped"), 5000);
        QTRY_VERIFY(shell->player()->loadedMedia().isEmpty());
        QCOMPARE(shell->nowPlayingTitle(), QStringLiteral("Scegli qualcosa da guardare."));
        QVERIFY(!panel.metadata().contains(QStringLiteral("xesam:title")));
        QVERIFY(!panel.property(QStringLiteral("CanPlay")).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(
            panel.announced(QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")), 5000);
        verifyNoPassword(panel);
        // The shell is shut down explicitly while the service and the panel still exist. The tests
        // that play something end this way.
        shell->dispose();
    }

    // Played to the end, a movie holds there, paused with its length, and Play starts it over;
    // a live channel that stopped sending is asked for again by the player itself.
    void playAfterTheEndStartsOver_data()
    {
        QTest::addColumn<bool>("live");
        // The bus method to call at the end. "requestPlay" is no bus method but a marker for
        // calling the player directly, and the live row leaves it empty because nothing is called.
        QTest::addColumn<QString>("method");
        QTest::newRow("movie, Play") << false << QStringLiteral("Play");
        QTest::newRow("movie, PlayPause") << false << QStringLiteral("PlayPause");
        // The player's own ▶, not the bus: the bus is told all the same.
        QTest::newRow("movie, the player's play") << false << QStringLiteral("requestPlay");
        QTest::newRow("live, nothing asked") << true << QString();
    }
    void playAfterTheEndStartsOver()
    {
        QFETCH(bool, live);
        QFETCH(QString, method);
        auto shell = makeShell();
        MprisService service(shell.get());
        QVERIFY(service.registerOn(QDBusConnection::sessionBus()));
        PanelClient panel(service.serviceName());

        // What is told, rather than what a poll happens to see: on a loaded machine the two
        // seconds may be over before the first poll.
        StatusRecorder told(*shell, StatusRecorder::keepRepeats);
        // A reference, so texts recorded later appear in it. Repeats are kept because the restart
        // tells "In riproduzione" a second time, and that second entry is what the checks below
        // look for.
        const QStringList &statuses = told.texts;

        QString title;
        if (live) {
            // Must be set before playing: it makes channel 5 resolve to 5.ts, the stream that
            // ends, instead of an HLS playlist.
            ShellTestAccess::activeProfile(*shell)->liveContainer = QStringLiteral("ts");
            title = QStringLiteral("Canale Cinque");
            QCoro::waitFor(shell->playLive(testrecords::channel(5, title)));
        } else {
            title = QStringLiteral("Il corto");
            QCoro::waitFor(shell->playMovie(testrecords::movie(21, title, QStringLiteral("mp4"))));
        }
        QTRY_COMPARE_WITH_TIMEOUT(panel.status(), QStringLiteral("Playing"), 10000);
        // Real progress is required first, so that the pause awaited next is the one at the end
        // and not a state from before the start.
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->position() > 500, 10000);

        // At the end: paused there, with its title, and Play on offer.
        QTRY_COMPARE_WITH_TIMEOUT(panel.status(), QStringLiteral("Paused"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            panel.announced(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")), 5000);
        QCOMPARE(panel.metadata().value(QStringLiteral("xesam:title")).toString(), title);
        QVERIFY(panel.property(QStringLiteral("CanPlay")).toBool());
        qlonglong length = 0;
        if (live) {
            QVERIFY(!panel.metadata().contains(QStringLiteral("mpris:length")));
            // The player itself has counted past 500 ms by now, but for a live channel the bus
            // reports no position.
            QCOMPARE(panel.position(), 0);
            QCOMPARE(panel.property(QStringLiteral("CanSeek")).toBool(), false);
        } else {
            length = panel.metadata().value(QStringLiteral("mpris:length")).toLongLong();
            // About two seconds: 18 * kSecond / 10 is 1,800,000 and 22 * kSecond / 10 is
            // 2,200,000. Multiplying first keeps the integer division exact.
            QVERIFY2(length > 18 * kSecond / 10 && length < 22 * kSecond / 10,
                     qPrintable(QString::number(length)));
            // At its end, never past it.
            const qlonglong position = panel.position();
            // With a length of 2,000,000 the position must be above 1,750,000 and at most
            // 2,000,000. The last reported position may fall slightly short of the end, but a
            // panel must not be given one beyond the length.
            QVERIFY2(position > length - kSecond / 4 && position <= length,
                     qPrintable(QString::number(position)));
            QVERIFY(panel.property(QStringLiteral("CanSeek")).toBool());
        }
        // Counts the requests for the ending channel so far. It is a lambda because the count is
        // taken at the end and again after the reconnection.
        const auto requests = [this] {
            const QList<RecordedRequest> all = m_provider.requests();
            return std::count_if(all.begin(), all.end(), [](const RecordedRequest &r) {
                return r.path == kEndingLivePath;
            });
        };
        const auto requestsAtEnd = requests();
        // From here on, seeks holds only what follows the end, and toldAtEnd marks where the new
        // status texts begin.
        panel.seeks.clear();
        const qsizetype toldAtEnd = statuses.size();

        if (live) {
            // A live channel has no end: the player asks for it again by itself, and says so.
            const QString reconnecting = QStringLiteral("Riconnessione: Canale Cinque (1/3)");
            // The whole list is searched, not just from toldAtEnd, because the player acts by
            // itself and may have told this before the mark was taken.
            QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(reconnecting), 10000);
            // Searching from the reconnection text skips the "In riproduzione" of the first start.
            // A text not found gives -1, so the wait goes on.
            QTRY_VERIFY_WITH_TIMEOUT(statuses.indexOf(QStringLiteral("In riproduzione"),
                                                      statuses.indexOf(reconnecting)) > 0,
                                     10000);
            // Order matters: the first start was announced as Playing too, so only one after the
            // latest Paused proves that playback came back.
            QTRY_VERIFY_WITH_TIMEOUT(panel.announcedAfter(QStringLiteral("PlaybackStatus"),
                                                          QStringLiteral("Paused"),
                                                          QStringLiteral("Playing")),
                                     10000);
            QVERIFY(requests() > requestsAtEnd);
            QVERIFY(!panel.metadata().contains(QStringLiteral("mpris:length")));
        } else {
            // Drops the Playing of the first start, which would otherwise satisfy the check below
            // at once.
            panel.changes.clear();
            if (method == QLatin1String("requestPlay"))
                shell->player()->requestPlay();
            else
                panel.call(kPlayer, method);
            QTRY_VERIFY_WITH_TIMEOUT(
                panel.announced(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")),
                10000);
            QTRY_VERIFY(statuses.indexOf(QStringLiteral("In riproduzione"), toldAtEnd) >= 0);
            // Back to the start, told as a jump, its length still known.
            QTRY_VERIFY_WITH_TIMEOUT(!panel.seeks.isEmpty(), 5000);
            // A start-over is announced as a seek to about 0. Below half a second leaves room for
            // the first frames already played.
            QVERIFY2(panel.seeks.constFirst() < kSecond / 2,
                     qPrintable(QString::number(panel.seeks.constFirst())));
            QCOMPARE(panel.metadata().value(QStringLiteral("mpris:length")).toLongLong(), length);
        }
        // Past one second, playback is truly running again, and not merely reported as such.
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->position() > 1000, 5000);
        verifyNoPassword(panel);
        shell->dispose();
    }

    // The logo or the poster reaches the desktop as a file of the program's own: the panel
    // never learns the provider's address. A redirect is followed as every provider request's.
    void theArtworkIsALocalFile_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("imagePath");
        // Whether the image can be fetched. The missing one must leave the metadata without
        // artwork, while the movie plays all the same.
        QTest::addColumn<bool>("shown");
        QTest::newRow("movie poster") << false << QStringLiteral("/images/poster.png") << true;
        QTest::newRow("channel logo") << true << QStringLiteral("/images/logo.png") << true;
        QTest::newRow("redirected poster") << false << QStringLiteral("/images/moved.png") << true;
        QTest::newRow("missing image") << false << QStringLiteral("/images/missing.png") << false;
    }
    void theArtworkIsALocalFile()
    {
        QFETCH(bool, live);
        QFETCH(QString, imagePath);
        QFETCH(bool, shown);
        // A small image in one colour with unequal sides, so the copy can be recognised by its
        // size and a single pixel. PNG is lossless, so the colour must match exactly.
        QImage served(40, 60, QImage::Format_RGB32);
        served.fill(QColor(200, 30, 90));
        QByteArray png;
        {
            // The buffer writes into png and is destroyed at the end of this block, before the
            // bytes are handed to the responses.
            QBuffer buffer(&png);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(served.save(&buffer, "PNG"));
        }
        FakeResponse image;
        image.headers = {{"Content-Type", "image/png"}};
        image.body = png;
        m_provider.setResponse(QStringLiteral("/images/poster.png"), image);
        m_provider.setResponse(QStringLiteral("/images/logo.png"), image);
        FakeResponse moved;
        moved.status = 302;
        // Leads to the poster served above, so a followed redirect must end in the same pixels.
        moved.headers = {{"Location", (m_provider.baseUrl() + "/images/poster.png").toUtf8()}};
        m_provider.setResponse(QStringLiteral("/images/moved.png"), moved);
        FakeResponse missing;
        missing.status = 404;
        m_provider.setResponse(QStringLiteral("/images/missing.png"), missing);

        // Declared before the shell and the service, hence removed after them: the folder exists
        // for as long as the service may write to it.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto shell = makeShell();
        MprisService service(shell.get());
        service.setArtworkFolder(folder.path());
        QVERIFY(service.registerOn(QDBusConnection::sessionBus()));
        PanelClient panel(service.serviceName());

        const QString address = m_provider.baseUrl() + imagePath;
        if (live) {
            LiveChannel channel = testrecords::channel(7, QStringLiteral("Canale Sette"));
            // The address travels in the record, so it has to be set before playback is asked for.
            channel.streamIcon = address;
            QCoro::waitFor(shell->playLive(channel));
        } else {
            VodMovie movie =
                testrecords::movie(3, QStringLiteral("Il film"), QStringLiteral("mp4"));
            movie.streamIcon = address;
            QCoro::waitFor(shell->playMovie(movie));
        }
        QTRY_COMPARE_WITH_TIMEOUT(panel.status(), QStringLiteral("Playing"), 10000);
        const QString art = QStringLiteral("mpris:artUrl");
        if (shown) {
            // Artwork is fetched apart from playback, so it may appear after the status is already
            // Playing and needs a wait of its own.
            QTRY_VERIFY_WITH_TIMEOUT(panel.metadata().contains(art), 10000);
            const QUrl url(panel.metadata().value(art).toString());
            QVERIFY2(url.isLocalFile(), qPrintable(url.toString()));
            // The added slash makes this a check for a file inside the folder: for /tmp/a, a path
            // such as /tmp/ab/x.png would not pass.
            QVERIFY2(url.toLocalFile().startsWith(folder.path() + u'/'),
                     qPrintable(url.toString()));
            const QImage kept(url.toLocalFile());
            // A file that cannot be read as an image gives a null QImage of size 0 x 0, so this
            // also proves that the copy is complete enough to decode.
            QCOMPARE(kept.size(), served.size());
            QCOMPARE(kept.pixelColor(20, 30), QColor(200, 30, 90));
            // The whole map must have been sent in a change signal, artwork included, so a panel
            // that only listens ends up with the same metadata as one that asks.
            QVERIFY(panel.announced(QStringLiteral("Metadata"), panel.metadata()));
        } else {
            // Without proof that the image was requested, its absence from the metadata would say
            // nothing. The provider's record of requests supplies that proof.
            const auto asked = [this, &imagePath] {
                const QList<RecordedRequest> all = m_provider.requests();
                return std::any_of(all.begin(), all.end(), [&imagePath](const RecordedRequest &r) {
                    return r.path == imagePath;
                });
            };
            QTRY_VERIFY_WITH_TIMEOUT(asked(), 10000);
            // A fixed pause: an artwork announced late would come meanwhile.
            QTest::qWait(300);
            QVERIFY(!panel.metadata().contains(art));
        }
        verifyNoPassword(panel);

        // Closed, the artwork goes with the title.
        panel.call(kPlayer, QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(panel.status(), QStringLiteral("Stopped"), 5000);
        QVERIFY(!panel.metadata().contains(art));
        shell->dispose();
    }

    void aLiveChannelHasNoPositionOrLength()
    {
        auto shell = makeShell();
        MprisService service(shell.get());
        QVERIFY(service.registerOn(QDBusConnection::sessionBus()));
        PanelClient panel(service.serviceName());

        const LiveChannel channel = testrecords::channel(7, QStringLiteral("Canale Sette"));
        QCoro::waitFor(shell->playLive(channel));
        QTRY_COMPARE_WITH_TIMEOUT(panel.status(), QStringLiteral("Playing"), 10000);
        // The player's own clock is running, so the 0 read from the bus below is a choice of the
        // service and not a stream that has yet to start.
        QTRY_VERIFY_WITH_TIMEOUT(shell->player()->position() > 500, 10000);
        const QVariantMap metadata = panel.metadata();
        QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(),
                 QStringLiteral("Canale Sette"));
        QVERIFY(!metadata.contains(QStringLiteral("mpris:length")));
        QCOMPARE(panel.property(QStringLiteral("CanSeek")).toBool(), false);
        QCOMPARE(panel.position(), 0);
        // Pausing and seeking are offered independently: a live channel can be paused though it
        // cannot be sought.
        QVERIFY(panel.property(QStringLiteral("CanPause")).toBool());
        verifyNoPassword(panel);
        shell->dispose();
    }
};

// Runs on a QCoreApplication, so no display is needed. QImage loads and saves without a GUI
// application.
QTEST_GUILESS_MAIN(TestMpris)
#include "tst_mpris.moc"
