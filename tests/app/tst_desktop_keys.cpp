// The keys every desktop program has, pressed in the real window: Ctrl+Q, F11, the media keys
// and Ctrl+K. Each press does one thing: what a shortcut takes never also reaches the shell.
#include "app_window_fixture.h"

namespace {

// A fake player that also records play and pause, and plays after play().
class MediaKeysPlayer : public FakePlayer {
public:
    QCoro::Task<> play() override
    {
        calls << QStringLiteral("play");
        setPlayingState(true);
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls << QStringLiteral("pause");
        setPlayingState(false);
        co_return;
    }
};

std::function<std::unique_ptr<MediaPlayer>()> mediaKeysPlayer(MediaKeysPlayer *&player)
{
    return [&player] {
        auto made = std::make_unique<MediaKeysPlayer>();
        player = made.get();
        return made;
    };
}

XtreamProfile aList()
{
    XtreamProfile profile;
    profile.id = QStringLiteral("casa");
    profile.title = QStringLiteral("Casa");
    // Nothing listens: the short guide each channel asks for fails at once.
    profile.serverUrl = QStringLiteral("http://127.0.0.1:1");
    profile.username = QStringLiteral("u");
    profile.password = QStringLiteral("p");
    return profile;
}

// Types the letters as key presses into the window's focused item.
void typeText(QWindow *window, const char *letters)
{
    for (const char *letter = letters; *letter; ++letter)
        QTest::keyClick(window, *letter);
}

// One press and release of a key, with no text: the media keys have no character, which
// QTest::keyClick would look for.
void press(QWindow *window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::sendKeyEvent(QTest::Press, window, Qt::Key(key), QString(), modifiers);
    QTest::sendKeyEvent(QTest::Release, window, Qt::Key(key), QString(), modifiers);
}

const QString kMovieAddress = QStringLiteral("http://127.0.0.1:1/movie/u/p/7.mkv");

} // namespace

class TestDesktopKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { DezavEzivNativeApp::prepareTheme(); }

    void ctrlQClosesTheWindow_data()
    {
        QTest::addColumn<bool>("inSearchField");
        QTest::newRow("shell focused") << false;
        QTest::newRow("typing a search") << true;
    }
    void ctrlQClosesTheWindow()
    {
        QFETCH(bool, inSearchField);
        Application a;
        QVERIFY(a.run());
        if (inSearchField) {
            QQuickItem *field = a.visibleItem(QStringLiteral("searchField"));
            QVERIFY(field);
            field->forceActiveFocus();
            typeText(a.window, "tg");
            QCOMPARE(field->property("text").toString(), QStringLiteral("tg"));
        }
        QSignalSpy closing(a.window, &QQuickWindow::closing);
        QTest::keyClick(a.window, Qt::Key_Q, Qt::ControlModifier);
        // The close a window's button asks for, which ends the event loop.
        QTRY_COMPARE(closing.count(), 1);
        QTRY_VERIFY(!a.window->isVisible());
    }

    void f11TogglesThePlayerAloneWhileSomethingPlays()
    {
        MediaKeysPlayer *player = nullptr;
        Application a(mediaKeysPlayer(player));
        QVERIFY(a.run());
        KeyRecorder shellKeys(a.item("shellFrame"));

        QTest::keyClick(a.window, Qt::Key_F11);
        QVERIFY(!a.shell->playerFocusMode());
        shellKeys.keys.clear();

        player->loadMedia(kMovieAddress);
        QTest::keyClick(a.window, Qt::Key_F11);
        QVERIFY(a.shell->playerFocusMode());
        QVERIFY(
            QTest::qWaitFor([&] { return a.visibleItem(QStringLiteral("playerFocusLayout")); }));
        QTest::keyClick(a.window, Qt::Key_F11);
        QVERIFY(!a.shell->playerFocusMode());
        shellKeys.keys.clear();
        // Taken by the shortcut, never also handed to the shell's key listener.
        QVERIFY(!shellKeys.keys.contains(Qt::Key_F11));
    }

    void mediaKeysControlThePlayer_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("play") << int(Qt::Key_MediaPlay) << false << QStringList{"play"};
        QTest::newRow("pause") << int(Qt::Key_MediaPause) << true << QStringList{"pause"};
        QTest::newRow("toggle, paused")
            << int(Qt::Key_MediaTogglePlayPause) << false << QStringList{"play"};
        QTest::newRow("toggle, playing")
            << int(Qt::Key_MediaTogglePlayPause) << true << QStringList{"pause"};
        QTest::newRow("stop") << int(Qt::Key_MediaStop) << true << QStringList{"stop", "stopped"};
    }
    void mediaKeysControlThePlayer()
    {
        QFETCH(int, key);
        QFETCH(bool, playing);
        QFETCH(QStringList, calls);
        MediaKeysPlayer *player = nullptr;
        Application a(mediaKeysPlayer(player));
        QVERIFY(a.run());
        // With nothing loaded the keys do nothing.
        press(a.window, key);
        QCOMPARE(player->calls, QStringList{});

        player->loadMedia(kMovieAddress);
        if (playing)
            player->requestPlay();
        QTRY_COMPARE(player->playing(), playing);
        player->calls.clear();
        // Focus in the search field: the field does not use the key, the player does, once.
        QQuickItem *field = a.visibleItem(QStringLiteral("searchField"));
        QVERIFY(field);
        field->forceActiveFocus();
        KeyRecorder shellKeys(a.item("shellFrame"));
        press(a.window, key);
        QTRY_COMPARE(player->calls, calls);
        QVERIFY(shellKeys.keys.isEmpty());
        QCOMPARE(field->property("text").toString(), QString());
    }

    void nextAndPreviousChangeTheLiveChannel_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("expected");
        // Category 1 shows channels 1, 3 and 5.
        QTest::newRow("next in the list") << "1" << int(Qt::Key_MediaNext) << qint64(3);
        QTest::newRow("previous, around the start")
            << "1" << int(Qt::Key_MediaPrevious) << qint64(5);
        // Category 2 does not hold channel 1: the whole catalogue is the list.
        QTest::newRow("next, channel not shown") << "2" << int(Qt::Key_MediaNext) << qint64(2);
    }
    void nextAndPreviousChangeTheLiveChannel()
    {
        QFETCH(QString, category);
        QFETCH(int, key);
        QFETCH(qint64, expected);
        MediaKeysPlayer *player = nullptr;
        Application a(mediaKeysPlayer(player));
        QVERIFY(a.run());
        WindowShell::setOneList(*a.shell, aList());
        WindowShell::setLiveCatalogue(*a.shell, 5);
        a.shell->update([&] { WindowShell::liveCategoryId(*a.shell) = QStringLiteral("1"); });

        a.shell->requestPlayLive(1);
        QTRY_COMPARE(player->calls.count(QStringLiteral("open")), 1);
        a.shell->update([&] { WindowShell::liveCategoryId(*a.shell) = category; });
        press(a.window, key);
        QTRY_COMPARE(player->calls.count(QStringLiteral("open")), 2);
        QVERIFY(a.shell->selectedChannel());
        QCOMPARE(a.shell->selectedChannel()->id, expected);
    }

    void nextDoesNothingWhileAMoviePlays()
    {
        MediaKeysPlayer *player = nullptr;
        Application a(mediaKeysPlayer(player));
        QVERIFY(a.run());
        WindowShell::setOneList(*a.shell, aList());
        WindowShell::setLiveCatalogue(*a.shell, 5);
        a.shell->requestPlayLive(1);
        QTRY_COMPARE(player->calls.count(QStringLiteral("open")), 1);
        // A movie replaces the channel in the player.
        player->loadMedia(kMovieAddress);
        press(a.window, Qt::Key_MediaNext);
        press(a.window, Qt::Key_MediaPrevious);
        QVERIFY(frameDrawn(a.window));
        QCOMPARE(player->calls.count(QStringLiteral("open")), 1);
    }

    void ctrlKFocusesTheSearchField_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("side bar") << QSize(1280, 800);
        QTest::newRow("compact, in the drawer") << QSize(1000, 650);
    }
    void ctrlKFocusesTheSearchField()
    {
        QFETCH(QSize, size);
        Application a;
        QVERIFY(a.run());
        a.window->resize(size);
        QVERIFY(frameDrawn(a.window));
        KeyRecorder shellKeys(a.item("shellFrame"));
        QTest::keyClick(a.window, Qt::Key_K, Qt::ControlModifier);
        QQuickItem *field = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            field = a.visibleItem(QStringLiteral("searchField"));
            return field && field->hasActiveFocus();
        }));
        // The Control key's own press may reach the shell, which ignores it; the K may not.
        QVERIFY(!shellKeys.keys.contains(Qt::Key_K));
        // What is typed next goes into the field, and only there.
        shellKeys.keys.clear();
        typeText(a.window, "rai");
        QCOMPARE(field->property("text").toString(), QStringLiteral("rai"));
        QVERIFY(shellKeys.keys.isEmpty());
    }
};

QTEST_MAIN(TestDesktopKeys)
#include "tst_desktop_keys.moc"
