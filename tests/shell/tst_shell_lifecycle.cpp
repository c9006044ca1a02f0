/*
 * Drives the shell state from creation through player events to disposal, with a fake player
 * handed in by the environment's factory. Fixture builds the shell and keeps a plain pointer to
 * that player, so a test can emit errors and playing changes as the real player would and read the
 * status line afterwards. The player and the disposal test write to one shared log, which makes
 * the order of teardown a single list to compare. The layout and section tests call free or static
 * functions and need no shell.
 */
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "method_channel.h"
#include "vorni_native_shell_state.h"

namespace {

// Stands in for the libmpv player: the shell only listens to its two streams and disposes it.
class FakePlayer : public MediaPlayer {
public:
    // The log is borrowed and must outlive the player, because dispose() writes to it.
    explicit FakePlayer(QStringList *log) : m_log(log) {}
    QCoro::Task<> open(PlayerMedia) override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QCoro::Task<> play() override { co_return; }
    QCoro::Task<> pause() override { co_return; }
    QCoro::Task<> seek(qint64) override { co_return; }
    QCoro::Task<> setRate(double) override { co_return; }
    QCoro::Task<> setVolume(double) override { co_return; }
    QCoro::Task<> setAudioTrack(MediaTrack) override { co_return; }
    QCoro::Task<> setSubtitleTrack(MediaTrack) override { co_return; }
    // Disposal leaves one entry, so the log shows both when the player went and how often it was
    // disposed.
    void dispose() override { m_log->append(QStringLiteral("player")); }
    void emitError(const QString &message) { emit errorOccurred(message); }
    void emitPlaying(bool playing) { emit playingChanged(playing); }

private:
    QStringList *m_log;
};

struct Fixture {
    // Declared before shell and therefore destroyed after it, so the player can still append while
    // the shell is torn down.
    QStringList log;
    // Not owned. It stays null until the factory has run, which is why the creation test compares
    // it with the shell's own player.
    FakePlayer *player = nullptr;
    std::unique_ptr<VorniNativeShellState> shell;

    Fixture()
    {
        ShellEnvironment environment;
        // The lambda holds the address of this Fixture, so a Fixture has to stay where it was
        // built: after a move the player would be recorded, and would log, in the old object.
        environment.playerFactory = [this] {
            auto made = std::make_unique<FakePlayer>(&log);
            // Taken before the return hands ownership over; afterwards the unique_ptr here is
            // empty.
            player = made.get();
            return made;
        };
        shell = std::make_unique<VorniNativeShellState>(std::move(environment));
    }
};

} // namespace

class TestShellLifecycle : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the edge at 700 on the shorter side: 1000x699 has a shorter side of 699 and is
    // compact, 1000x700 is not, and 699x1000 shows that width counts as much as height.
    void compactLayoutRule_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("compact");
        QTest::newRow("1000x699") << qreal(1000) << qreal(699) << true;
        QTest::newRow("1000x700") << qreal(1000) << qreal(700) << false;
        QTest::newRow("699x1000") << qreal(699) << qreal(1000) << true;
        // Any ordered comparison with NaN is false, so a rule turned round to "not at least 700"
        // would call this row compact. The expected answer is false.
        QTest::newRow("undefined width") << qreal(NAN) << qreal(900) << false;
        QTest::newRow("infinite height, narrow") << qreal(500) << qreal(INFINITY) << true;
    }
    void compactLayoutRule()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(bool, compact);
        QCOMPARE(VorniNativeShellState::useCompactAdaptiveLayout(QSizeF(width, height)), compact);
    }

    // An infinite side is one without a limit. With no finite side there is nothing to call small,
    // so the answer is no; with one finite side that side decides, as 600 and 650 do here.
    void compactConstraintsRule()
    {
        QVERIFY(!VorniNativeShellState::useCompactAdaptiveConstraints(INFINITY, INFINITY));
        QVERIFY(VorniNativeShellState::useCompactAdaptiveConstraints(INFINITY, 600));
        QVERIFY(VorniNativeShellState::useCompactAdaptiveConstraints(650, INFINITY));
        QVERIFY(!VorniNativeShellState::useCompactAdaptiveConstraints(1000, 700));
    }

    void sectionsAndTasks()
    {
        QCOMPARE(appSectionText(AppSection::epg), QStringLiteral("AppSection.epg"));
        QCOMPARE(appSectionText(AppSection::watchLater), QStringLiteral("AppSection.watchLater"));
        QCOMPARE(appSectionLabel(AppSection::recentlyAdded), QStringLiteral("Aggiunti di recente"));
        // Pins the number behind the section, so a change in the order of the enum that moves it
        // shows up here.
        QCOMPARE(int(AppSection::settings), 9);

        DownloadTask task{VodMovie{}, DownloadStatus::failed, 0.3, QStringLiteral("/f.mp4"),
                          QStringLiteral("boom")};
        // Only the status is named, so progress stays 0.3 and the file path is carried over. The
        // error is the exception among the fields checked.
        const DownloadTask retried = task.copyWith({.status = DownloadStatus::downloading});
        QCOMPARE(retried.status, DownloadStatus::downloading);
        QCOMPARE(retried.progress, 0.3);
        QVERIFY(!retried.error.has_value()); // the error is replaced, by none when not given
        QCOMPARE(retried.filePath, task.filePath);
    }

    void creationGivesTheInitialState()
    {
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        // Compares addresses: the shell and its video controller must both use the very object the
        // factory made.
        QVERIFY(shell.player() == f.player);
        QVERIFY(shell.videoController() && shell.videoController()->player() == f.player);
        QCOMPARE(shell.status(), QStringLiteral("Pronto"));
        QCOMPARE(shell.nowPlayingTitle(), QStringLiteral("Scegli qualcosa da guardare."));
        QCOMPARE(shell.section(), AppSection::home);
        QCOMPARE(shell.menuSection(), AppSection::home);
        QVERIFY(shell.menuMode());
        QCOMPARE(shell.tvContentIndex(), 0);
        QCOMPARE(shell.movieSort(), QStringLiteral("default"));
        QCOMPARE(shell.seriesSort(), QStringLiteral("default"));
        QCOMPARE(shell.playbackRate(), 1.0);
        QVERIFY(!shell.activeProfile() && shell.profiles().isEmpty());
        QVERIFY(!shell.loadingCatalog() && !shell.loadingGuide() && !shell.loadingSeries());
        QVERIFY(!shell.playerFocusMode());
        // The error and playing streams, the report of playing without sound, then the
        // player's three reports of a reconnection.
        QCOMPARE(shell.subscriptions().size(), 6);
        // The listener is attached during construction; the disposal test checks that it is gone
        // again.
        QVERIFY(shell.titleController()->hasListeners());

        // Same order as the expected labels below, since the two lists are compared position by
        // position.
        const QList<FocusNode *> nodes{
            shell.shellFocusNode(),         shell.contentFocusScopeNode(),
            shell.settingsTitleFocusNode(), shell.settingsServerFocusNode(),
            shell.settingsUserFocusNode(),  shell.settingsPassFocusNode()};
        QStringList labels;
        for (FocusNode *node : nodes)
            labels << node->debugLabel();
        QCOMPARE(labels, (QStringList{"Vorni shell keyboard focus", "Vorni content keyboard focus",
                                      "Settings title field", "Settings server field",
                                      "Settings user field", "Settings pass field"}));
        QVERIFY(shell.contentFocusScopeNode()->isScope());
        QVERIFY(!shell.shellFocusNode()->isScope());
        // The messenger is one instance for the whole process, so the handler outlives the shell
        // unless disposal removes it.
        QVERIFY(NativeMessenger::instance().hasHandler(kNativeStorageChannel));
    }

    // The status is read straight after each emit with no event loop in between, so the listeners
    // have to run inside the emit. A queued connection would fail here.
    void playerListenersWriteTheStatusLine()
    {
        Fixture f;
        QSignalSpy changed(f.shell.get(), &VorniNativeShellState::changed);
        f.player->emitPlaying(false);
        QCOMPARE(f.shell->status(), QStringLiteral("In pausa"));
        f.player->emitPlaying(true);
        QCOMPARE(f.shell->status(), QStringLiteral("In riproduzione"));
        f.player->emitError(QStringLiteral("Failed to open"));
        QCOMPARE(f.shell->status(), QStringLiteral("Player error: Failed to open"));
        QCOMPARE(changed.count(), 3); // one rebuild per event
    }

    void disposalOrderAndSilenceAfterwards()
    {
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        // Each step notes whether the channel handler is still there when it runs.
        auto note = [&f](const QString &name) {
            // None of the expected names carries the "+channel" suffix, so the handler must be
            // removed before the first controller is disposed.
            f.log << name + (NativeMessenger::instance().hasHandler(kNativeStorageChannel)
                                 ? QStringLiteral("+channel")
                                 : QString());
        };
        const QList<std::pair<TextController *, QString>> controllers{
            {shell.serverController(), "server"},
            {shell.titleController(), "title"},
            {shell.userController(), "user"},
            {shell.passController(), "pass"},
            {shell.searchController(), "search"}};
        // The lambda copies note and name, but note still refers to f, so f has to live as long as
        // signals can arrive.
        for (const auto &[controller, name] : controllers)
            connect(controller, &TextController::disposed, this, [=] { note(name); });
        const QList<std::pair<FocusNode *, QString>> nodes{
            {shell.shellFocusNode(), "shellNode"},
            {shell.contentFocusScopeNode(), "contentScope"},
            {shell.settingsTitleFocusNode(), "titleNode"},
            {shell.settingsServerFocusNode(), "serverNode"},
            {shell.settingsUserFocusNode(), "userNode"},
            {shell.settingsPassFocusNode(), "passNode"}};
        for (const auto &[node, name] : nodes)
            connect(node, &FocusNode::disposed, this, [=] { note(name); });

        shell.dispose();
        // The whole list is compared, so a missing, repeated or reordered step fails: five
        // controllers, then six focus nodes, then the player.
        QCOMPARE(f.log, (QStringList{"server", "title", "user", "pass", "search", "shellNode",
                                     "contentScope", "titleNode", "serverNode", "userNode",
                                     "passNode", "player"}));
        QVERIFY(!shell.mounted());
        QVERIFY(!shell.titleController()->hasListeners());

        // The subscriptions are cancelled: late player events change nothing.
        QSignalSpy changed(&shell, &VorniNativeShellState::changed);
        // The player is used after the shell was disposed, so dispose() may dispose the player but
        // must not delete it; the object has to last until the shell itself is destroyed.
        f.player->emitError(QStringLiteral("late"));
        f.player->emitPlaying(true);
        QCOMPARE(shell.status(), QStringLiteral("Pronto"));
        QCOMPARE(changed.count(), 0);

        shell.dispose(); // twice is harmless
        QCOMPARE(f.log.count(QStringLiteral("player")), 1);
    }

    // A guard has to answer in two situations: the shell is disposed but still exists, and the
    // shell is deleted. The second rules out a guard that simply asks the shell through a plain
    // pointer.
    void guardSeesDisposal()
    {
        Fixture f;
        ShellGuard guard(f.shell.get());
        QVERIFY(guard.mounted());
        f.shell->dispose();
        QVERIFY(!guard.mounted());
        f.shell.reset();
        QVERIFY(!guard.mounted());
    }
};

// Runs with a core application and no GUI, so the shell state and its focus nodes must work
// without one.
QTEST_GUILESS_MAIN(TestShellLifecycle)
#include "tst_shell_lifecycle.moc"
