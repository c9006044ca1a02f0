// What the user asked for and nothing waits for: a failure its own steps did not catch stays on
// the status line and in the log, with the password masked, instead of vanishing.
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <stdexcept>

#include "fake_player.h"
#include "shell_fixture.h"
#include "shell_test_access.h"

using A = ShellTestAccess;

namespace {

QStringList g_log;
void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_log << message;
}

// The player refuses every open, naming the address it was given, password and all.
class RefusingPlayer : public FakePlayer {
public:
    QCoro::Task<> open(PlayerMedia media) override
    {
        calls << QStringLiteral("open");
        throw MediaPlayerException(QStringLiteral("apertura rifiutata: ") + media.address);
        co_return;
    }
};

QCoro::Task<> aMoment()
{
    QTimer timer;
    timer.start(1);
    co_await timer;
}

QCoro::Task<> throwsLater(QString message, bool fromPlayer)
{
    co_await aMoment();
    if (fromPlayer)
        throw MediaPlayerException(message);
    throw std::runtime_error(message.toStdString());
}

QCoro::Task<> succeeds()
{
    co_await aMoment();
}

} // namespace

class TestUserActionFailures : public QObject {
    Q_OBJECT

private:
    FakeProvider m_provider;

private slots:
    void initTestCase() { QVERIFY(m_provider.listen()); }
    void init() { g_log.clear(); }

    // The active list's password, and one only typed in the form (a list being saved), are
    // masked alike.
    void aFailureStaysOnTheStatusLine_data()
    {
        QTest::addColumn<bool>("fromPlayer");
        QTest::addColumn<bool>("typedOnly");
        QTest::addColumn<QString>("shownStart");
        QTest::newRow("the player refuses") << true << false << "Player error: ";
        QTest::newRow("anything else") << false << false << "Operazione non riuscita: ";
        QTest::newRow("a password only typed in the form")
            << false << true << "Operazione non riuscita: ";
    }
    void aFailureStaysOnTheStatusLine()
    {
        QFETCH(bool, fromPlayer);
        QFETCH(bool, typedOnly);
        QFETCH(QString, shownStart);
        ShellFixture fixture;
        VorniNativeShellState &shell = fixture.start();
        const QString password = QStringLiteral("segreto-42");
        if (typedOnly)
            shell.passController()->setText(password);
        else
            A::activeProfile(shell) =
                makeProfile(m_provider.baseUrl(), QStringLiteral("mario"), password);

        const QtMessageHandler previous = qInstallMessageHandler(collect);
        shell.startUserAction(throwsLater(QStringLiteral("nessuna risposta da /movie/mario/") +
                                              password + QStringLiteral("/7.mkv"),
                                          fromPlayer),
                              "playMovie");
        QTRY_VERIFY(shell.status().startsWith(shownStart));
        QTRY_COMPARE(g_log.size(), 1);
        qInstallMessageHandler(previous);

        QVERIFY2(shell.status().contains(QStringLiteral("nessuna risposta da /movie/mario/")),
                 qPrintable(shell.status()));
        QVERIFY(!shell.status().contains(password));
        QVERIFY(g_log.constFirst().startsWith(QStringLiteral("playMovie failed: ") + shownStart));
        QVERIFY(!g_log.constFirst().contains(password));
    }

    void aSucceedingActionLeavesTheStatusAlone()
    {
        ShellFixture fixture;
        VorniNativeShellState &shell = fixture.start();
        const QString before = shell.status();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        bool done = false;
        shell.startUserAction(
            [](bool *done) -> QCoro::Task<> {
                co_await succeeds();
                *done = true;
            }(&done),
            "playMovie");
        // The starter resumes as the action ends, in the same turn: nothing more can follow.
        QTRY_VERIFY(done);
        qInstallMessageHandler(previous);
        QCOMPARE(shell.status(), before);
        QVERIFY(g_log.isEmpty());
    }

    // Through the views' own entry point: a channel the player refuses no longer leaves
    // "Apertura: …" on the status line as if it were still opening.
    void aChannelThePlayerRefusesSaysSo()
    {
        ShellFixture fixture;
        RefusingPlayer *player = nullptr;
        fixture.playerFactory = [&player] {
            auto made = std::make_unique<RefusingPlayer>();
            player = made.get();
            return made;
        };
        VorniNativeShellState &shell = fixture.start();
        A::activeProfile(shell) = makeProfile(m_provider.baseUrl());
        LiveChannel channel;
        channel.id = 7;
        channel.name = QStringLiteral("Canale 7");
        channel.categoryId = QStringLiteral("1");
        A::liveChannels(shell) = {channel};

        const QtMessageHandler previous = qInstallMessageHandler(collect);
        shell.requestPlayLive(7);
        QTRY_VERIFY(
            shell.status().startsWith(QStringLiteral("Player error: apertura rifiutata: ")));
        qInstallMessageHandler(previous);
        QVERIFY(player->calls.contains(QStringLiteral("open")));
        QVERIFY2(!shell.status().contains(QStringLiteral("segreto-42")),
                 qPrintable(shell.status()));
        for (const QString &line : std::as_const(g_log))
            QVERIFY2(!line.contains(QStringLiteral("segreto-42")), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestUserActionFailures)
#include "tst_user_action_failures.moc"
