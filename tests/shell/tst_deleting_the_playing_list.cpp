// Deleting the list whose stream is playing ends that stream: with a stand-in player that
// records the shell's commands, and with the real libmpv player playing a file.
#include <QTest>

#include "fake_player.h"
#include "mpv_media_player.h"
#include "shell_fixture.h"
#include "shell_test_access.h"
#include "test_media.h"

using A = ShellTestAccess;

// Starts a stream on a shell's player, deletes a saved list and checks whether the player was
// stopped. Both tests follow the same path: set the player factory, start the shell, put the lists
// straight into its state, load something, then wait for the deletion to finish before looking.
// The provider and the media helper are shared by the tests, while each test or data row has its
// own fixture, shell and player.
class TestDeletingThePlayingList : public QObject {
    Q_OBJECT

private:
    FakeProvider m_provider;
    TestMedia m_media;

    // Builds a new profile on each call. The tests save one copy and pass another to the deletion,
    // so both copies have to count as the same list.
    XtreamProfile homeList() const
    {
        return A::profileWithStableId(makeProfile(m_provider.baseUrl()));
    }
    // Uses the same server address as the home list, so the address alone cannot tell the two
    // lists apart.
    XtreamProfile officeList() const
    {
        return A::profileWithStableId(makeProfile(m_provider.baseUrl(), QStringLiteral("anna"),
                                                  QStringLiteral("altro-7"),
                                                  QStringLiteral("Ufficio")));
    }

    // Both lists saved, the home list active.
    static void useLists(VorniNativeShellState &shell, const QList<XtreamProfile> &lists)
    {
        // Writes the shell's state directly. The lists must not be empty, because the first one
        // becomes the active list.
        A::profiles(shell) = lists;
        A::activeProfile(shell) = lists.first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_provider.listen());
        fakecatalog::serve(m_provider, 3, 4, 2);
    }

    void deletingTheActiveListStopsItsStream_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("the active list, another remains") << "home" << true;
        QTest::newRow("another list") << "office" << false;
        QTest::newRow("the only list") << "only" << true;
    }

    void deletingTheActiveListStopsItsStream()
    {
        QFETCH(QString, deleted);
        QFETCH(bool, stopped);
        ShellFixture fixture;
        // This pointer only observes. The factory gives ownership away with the returned
        // unique_ptr and must be in place before start(), which is expected to call it.
        FakePlayer *player = nullptr;
        fixture.playerFactory = [&player] {
            auto made = std::make_unique<FakePlayer>();
            player = made.get();
            return made;
        };
        VorniNativeShellState &shell = fixture.start();
        QVERIFY(player);
        if (deleted == QLatin1String("only"))
            useLists(shell, {homeList()});
        else
            useLists(shell, {homeList(), officeList()});
        // Loaded straight on the player. The home list is active in each row, so only the "office"
        // row deletes a list other than the active one.
        player->loadMedia(m_provider.baseUrl() + QStringLiteral("/live/mario/x/7.m3u8"));

        const XtreamProfile target = deleted == QLatin1String("office") ? officeList() : homeList();
        ShellFixture::wait(A::deleteProfile(shell, target));

        QCOMPARE(player->calls.contains(QStringLiteral("stopped")), stopped);
        QCOMPARE(player->loadedMedia().isEmpty(), stopped);
        if (stopped)
            QCOMPARE(shell.nowPlayingTitle(), QStringLiteral("Scegli qualcosa da guardare."));
    }

    void theRealPlayerStopsToo()
    {
        const QString file = m_media.mp4();
        QVERIFY2(!file.isEmpty(), qPrintable(m_media.error()));
        ShellFixture fixture;
        fixture.playerFactory = [] {
            MpvMediaPlayer::Options headless;
            // The null outputs let libmpv play without a display or a sound device.
            headless.videoOutput = QStringLiteral("null");
            headless.audioOutput = QStringLiteral("null");
            return std::make_unique<MpvMediaPlayer>(headless);
        };
        VorniNativeShellState &shell = fixture.start();
        useLists(shell, {homeList()});
        PlayerMedia media;
        media.address = file;
        ShellFixture::wait(shell.player()->open(media));
        QTRY_VERIFY_WITH_TIMEOUT(shell.player()->playing(), 10000);

        ShellFixture::wait(A::deleteProfile(shell, homeList()));

        QVERIFY(shell.player()->loadedMedia().isEmpty());
        // The media is gone as soon as the deletion has finished, but the playing state gets up to
        // ten seconds to follow.
        QTRY_VERIFY_WITH_TIMEOUT(!shell.player()->playing(), 10000);
    }
};

QTEST_GUILESS_MAIN(TestDeletingThePlayingList)
#include "tst_deleting_the_playing_list.moc"
