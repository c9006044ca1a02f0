// A recording is asked for at the start the provider's panel reads in its own zone, whatever
// the zone of the machine: from the account answer of a provider load, and from the cache of
// that load in a later run. Registered twice, in a process running in UTC and in Rome.
#include <QTest>
#include <QTimeZone>

#include "fake_player.h"
#include "shell_fixture.h"
#include "shell_test_access.h"
#include "test_records.h"

using A = ShellTestAccess;

namespace {

// 20:00-21:00 in Rome on 1 May 2024 (summer time): 18:00-19:00 UTC. Made as the guide readers
// make programmes, in the machine's local time.
const qint64 kStartUtc = QDateTime(QDate(2024, 5, 1), QTime(18, 0), Qt::UTC).toSecsSinceEpoch();

EpgProgramme pastProgramme()
{
    return testrecords::programme(QStringLiteral("Telegiornale"),
                                  QDateTime::fromSecsSinceEpoch(kStartUtc, Qt::LocalTime),
                                  QDateTime::fromSecsSinceEpoch(kStartUtc + 3600, Qt::LocalTime));
}

LiveChannel archivedChannel()
{
    LiveChannel channel = testrecords::channel(1, QStringLiteral("Canale 1"));
    channel.catchup = QStringLiteral("xtream");
    return channel;
}

} // namespace

class TestCatchupInProviderZone : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInfo("the machine is %d s from UTC on 1 May 2024",
              QDateTime::fromSecsSinceEpoch(kStartUtc, Qt::LocalTime).offsetFromUtc());
    }

    void theRecordingStartsAtThePanelsHour_data()
    {
        QTest::addColumn<QByteArray>("serverInfo");
        QTest::addColumn<QString>("start");
        QTest::newRow("panel in Rome")
            << QByteArray(
                   R"({"timezone":"Europe\/Rome","time_now":"2024-05-01 22:00:00","timestamp_now":1714593600})")
            << QStringLiteral("2024-05-01%3A20-00");
        QTest::newRow("panel in UTC")
            << QByteArray(
                   R"({"timezone":"UTC","time_now":"2024-05-01 20:00:00","timestamp_now":1714593600})")
            << QStringLiteral("2024-05-01%3A18-00");
        // 1714593600 is 20:00 UTC; the panel's clock shows 16:00.
        QTest::newRow("panel naming no zone, four hours behind")
            << QByteArray(R"({"time_now":"2024-05-01 16:00:00","timestamp_now":1714593600})")
            << QStringLiteral("2024-05-01%3A14-00");
    }

    void theRecordingStartsAtThePanelsHour()
    {
        QFETCH(QByteArray, serverInfo);
        QFETCH(QString, start);
        FakeProvider provider;
        QVERIFY(provider.listen());
        fakecatalog::serve(provider, 3, 1, 1);
        provider.setAction(
            QStringLiteral("get_account_info"),
            FakeProvider::json(R"({"user_info":{"auth":1},"server_info":)" + serverInfo + '}'));
        const XtreamProfile list = A::profileWithStableId(makeProfile(provider.baseUrl()));

        ShellFixture fixture;
        fixture.clock = QDateTime::fromSecsSinceEpoch(kStartUtc + 4 * 3600, Qt::LocalTime);
        FakePlayer *player = nullptr;
        fixture.playerFactory = [&player] {
            auto made = std::make_unique<FakePlayer>();
            player = made.get();
            return made;
        };
        const QString tail =
            QStringLiteral("/timeshift/mario/segreto-42/60/") + start + QStringLiteral("/1.m3u8");

        {
            VorniNativeShellState &shell = fixture.start();
            A::activeProfile(shell) = list;
            ShellFixture::wait(A::loadCatalog(shell, list, true));
            QCOMPARE(shell.status(), QStringLiteral("Caricati 3 canali, 1 film e 1 serie."));
            ShellFixture::wait(shell.playProgramme(archivedChannel(), pastProgramme()));
            QVERIFY(player);
            QCOMPARE(player->loadedMedia(), QStringList{provider.baseUrl() + tail});
        }

        // A later run shows the catalogue from its cache without asking for the account: the
        // panel's zone comes with it.
        provider.setAction(QStringLiteral("get_account_info"),
                           FakeProvider::json(R"({"user_info":{"auth":1}})"));
        provider.clearRequests();
        fixture.reopenPreferences();
        player = nullptr;
        VorniNativeShellState &shell = fixture.start();
        A::activeProfile(shell) = list;
        ShellFixture::wait(A::loadCatalog(shell, list, false));
        QCOMPARE(shell.status(),
                 QStringLiteral("Catalogo caricato dalla cache (3 canali, 1 film, 1 serie)."));
        QVERIFY(provider.requests().isEmpty());
        ShellFixture::wait(shell.playProgramme(archivedChannel(), pastProgramme()));
        QVERIFY(player);
        QCOMPARE(player->loadedMedia(), QStringList{provider.baseUrl() + tail});
    }

    // Nothing known of the panel's zone: the start's own local fields, as before.
    void withoutAZoneTheMachinesHourStays()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        fakecatalog::serve(provider, 3, 1, 1);
        const XtreamProfile list = A::profileWithStableId(makeProfile(provider.baseUrl()));
        ShellFixture fixture;
        fixture.clock = QDateTime::fromSecsSinceEpoch(kStartUtc + 4 * 3600, Qt::LocalTime);
        FakePlayer *player = nullptr;
        fixture.playerFactory = [&player] {
            auto made = std::make_unique<FakePlayer>();
            player = made.get();
            return made;
        };
        VorniNativeShellState &shell = fixture.start();
        A::activeProfile(shell) = list;
        ShellFixture::wait(A::loadCatalog(shell, list, true));
        QVERIFY(!shell.providerTimeZone().isValid());
        const EpgProgramme programme = pastProgramme();
        ShellFixture::wait(shell.playProgramme(archivedChannel(), programme));
        QVERIFY(player);
        const QString local = programme.start->toString(QStringLiteral("yyyy-MM-dd'%3A'HH-mm"));
        QCOMPARE(player->loadedMedia(),
                 QStringList{provider.baseUrl() +
                             QStringLiteral("/timeshift/mario/segreto-42/60/") + local +
                             QStringLiteral("/1.m3u8")});
    }
};

QTEST_GUILESS_MAIN(TestCatchupInProviderZone)
#include "tst_catchup_in_provider_zone.moc"
