/*
 * Drives a VorniNativeShellState through section changes, focus moves, drawer closing and player
 * focus mode, then checks its state, its signals and the calls that reached the player. A typical
 * test builds a Fixture, sets the starting state through Access::arrange, attaches its spies after
 * that so the setup is not counted, then acts and compares. Section changes are tasks:
 * QCoro::waitFor runs one to its end, while the player's holdStop and releaseStop pause one at the
 * stop. Focus moves into the content wait in the fixture's frame callbacks until drawFrame runs
 * them, so a focus check has to say on which side of the frame it stands.
 */
#include <QSignalSpy>
#include <QTest>

#include "navigation_fixture.h"

// Qt Test runs the private slots as tests and feeds a slot from the one with the same name plus
// _data, once per row. Rename such a pair together, or QFETCH finds no table to read from.
class TestSectionsAndFocus : public QObject {
    Q_OBJECT

private slots:
    // A change to another section: the state update, the fields it clears and the focus move.
    void changeToAnotherSection_data()
    {
        // The table carries sections as plain ints, which the test casts back with
        // AppSection(...). Each QFETCH must repeat the name and the type of its column.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("menuMode");
        QTest::addColumn<bool>("seriesKept");

        QTest::newRow("home to live from the menu")
            << int(AppSection::home) << int(AppSection::live) << true << false;
        // The target section decides, not the one being left: this is the one row that ends in
        // series, so the series detail must survive here and be gone in the other four.
        QTest::newRow("live to series keeps the series detail")
            << int(AppSection::live) << int(AppSection::series) << false << true;
        QTest::newRow("series to movies clears the series detail")
            << int(AppSection::series) << int(AppSection::movies) << false << false;
        QTest::newRow("movies to settings")
            << int(AppSection::movies) << int(AppSection::settings) << false << false;
        QTest::newRow("settings to home")
            << int(AppSection::settings) << int(AppSection::home) << true << false;
    }
    void changeToAnotherSection()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, menuMode);
        QFETCH(bool, seriesKept);

        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        // The starting values differ from the expected ones, so the compares cannot pass on
        // leftovers: no row has downloads as its target, and index 4 has to become 0.
        Access::arrange(shell, {.section = AppSection(from),
                                .menuSection = AppSection::downloads,
                                .menuMode = menuMode,
                                .tvContentIndex = 4,
                                .movieOpen = true,
                                .seriesOpen = true,
                                .nowPlayingTitle = QStringLiteral("Rai 1")});
        FocusLog focus(shell);
        // Created after arrange, so the count covers the section change alone.
        QSignalSpy changed(&shell, &VorniNativeShellState::changed);

        QCoro::waitFor(Access::changeSection(shell, AppSection(to)));

        QCOMPARE(shell.section(), AppSection(to));
        QCOMPARE(shell.menuSection(), AppSection(to));
        QVERIFY(!shell.menuMode());
        QCOMPARE(shell.tvContentIndex(), 0);
        QVERIFY(!shell.selectedMovie());
        QCOMPARE(shell.movieDescription(), QString());
        // Selected series, plot and episodes stay or go as a group. The 2 is the number of
        // episodes that arrange sets up with seriesOpen.
        QCOMPARE(shell.selectedSeries().has_value(), seriesKept);
        QCOMPARE(shell.seriesPlot().isEmpty(), !seriesKept);
        QCOMPARE(shell.episodes().size(), seriesKept ? 2 : 0);
        // The title is reset to the idle prompt although no stop was needed: it follows the
        // section change, not the player.
        QCOMPARE(shell.nowPlayingTitle(), QStringLiteral("Scegli qualcosa da guardare."));
        QCOMPARE(changed.count(), 1);       // one state update
        QVERIFY(f.player->calls.isEmpty()); // nothing was loaded, so nothing to stop

        // Focus moves into the content only after the next frame.
        QVERIFY(focus.entries.isEmpty());
        // One change queues one focus move. After the frame the log must show the content scope
        // first and the step to the control inside it second.
        QCOMPARE(f.frameCallbacks.size(), size_t(1));
        f.drawFrame();
        QCOMPARE(focus.entries, (QStringList{"content", "next-in-content"}));
    }

    // Choosing the current section again only enters the content; on the guide it reloads it.
    void changeToTheCurrentSection_data()
    {
        QTest::addColumn<int>("section");
        // Holds the force flag of each load request the change should send: a single true for the
        // guide, no request at all for movies.
        QTest::addColumn<QList<bool>>("guideLoads");
        QTest::newRow("movies") << int(AppSection::movies) << QList<bool>{};
        QTest::newRow("guide reloads forced") << int(AppSection::epg) << QList<bool>{true};
    }
    void changeToTheCurrentSection()
    {
        QFETCH(int, section);
        QFETCH(QList<bool>, guideLoads);

        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        // With media loaded, the empty call log further down proves that no stop was sent.
        // loadMedia adds no entry of its own to calls.
        f.player->loadMedia(QStringLiteral("http://127.0.0.1/live/u/p/1.m3u8"));
        Access::arrange(shell, {.section = AppSection(section),
                                .menuSection = AppSection::downloads,
                                .menuMode = true,
                                .tvContentIndex = 5,
                                .movieOpen = true,
                                .seriesOpen = true,
                                .nowPlayingTitle = QStringLiteral("Rai 1")});
        FocusLog focus(shell);
        QList<bool> loads;
        connect(&shell, &VorniNativeShellState::epgPageLoadRequested, this,
                [&loads](bool force) { loads << force; });

        QCoro::waitFor(Access::changeSection(shell, AppSection(section)));

        QVERIFY(!shell.menuMode());
        QCOMPARE(shell.section(), AppSection(section));
        // The menu cursor stays on downloads instead of following the section. Index 5, both open
        // details and the title survive as well, all of which a change to another section would
        // have reset or cleared, bar the series detail when series is the target.
        QCOMPARE(shell.menuSection(), AppSection::downloads);
        QCOMPARE(shell.tvContentIndex(), 5);
        QVERIFY(shell.selectedMovie() && shell.selectedSeries());
        QCOMPARE(shell.episodes().size(), 2);
        QCOMPARE(shell.nowPlayingTitle(), QStringLiteral("Rai 1"));
        QVERIFY(f.player->calls.isEmpty()); // playback goes on
        QCOMPARE(loads, guideLoads);
        f.drawFrame();
        QCOMPARE(focus.entries, (QStringList{"content", "next-in-content"}));
    }

    // Arriving at the guide from another section asks for an unforced load (false), while choosing
    // it again sends true. Leaving for live must add nothing, so the list still holds one value
    // after the second change.
    void enteringTheGuideStartsItsLoad()
    {
        Fixture f;
        QList<bool> loads;
        connect(f.shell.get(), &VorniNativeShellState::epgPageLoadRequested, this,
                [&loads](bool force) { loads << force; });
        QCoro::waitFor(Access::changeSection(*f.shell, AppSection::epg));
        QCOMPARE(loads, QList<bool>{false});
        QCoro::waitFor(Access::changeSection(*f.shell, AppSection::live));
        QCOMPARE(loads, QList<bool>{false});
    }

    // Leaving a section while something plays stops the player first, and waits for it.
    void changeStopsPlaybackAndWaits()
    {
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        Access::arrange(shell, {.section = AppSection::live, .menuMode = false});
        f.player->loadMedia(QStringLiteral("http://127.0.0.1/live/u/p/1.m3u8"));
        // Has to be set before the change starts, otherwise nothing keeps the task waiting and the
        // state in between cannot be observed.
        f.player->holdStop = true;

        // The task runs right away up to its first wait, so the stop is already logged before the
        // test waits for anything. The section is still live because the state update comes after
        // that wait.
        auto task = Access::changeSection(shell, AppSection::epg);
        QCOMPARE(f.player->calls, QStringList{"stop"});
        QCOMPARE(shell.section(), AppSection::live); // still waiting for the player

        f.player->releaseStop();
        // A task can be moved but not copied, so waitFor takes it over here.
        QCoro::waitFor(std::move(task));
        // The second entry appears once the held stop is let go, so the log shows that the change
        // went on after a finished stop and not merely a requested one.
        QCOMPARE(f.player->calls, (QStringList{"stop", "stopped"}));
        QCOMPARE(shell.section(), AppSection::epg);
    }

    // Without a player there is nothing to stop or to wait for, and the change must still run to
    // its end, since waitFor does not return before that.
    void changeWithoutPlayer()
    {
        Fixture f(false);
        QCoro::waitFor(Access::changeSection(*f.shell, AppSection::series));
        QCOMPARE(f.shell->section(), AppSection::series);
    }

    // Two changes that both wait for the player: the one that resumes last wins.
    void lastChangeToResumeWins()
    {
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        f.player->loadMedia(QStringLiteral("http://127.0.0.1/movie/u/p/3.mp4"));
        f.player->holdStop = true;

        auto first = Access::changeSection(shell, AppSection::movies);
        auto second = Access::changeSection(shell, AppSection::series);
        // A waiting change does not hold off the next one: the section has not moved yet when the
        // second call comes, so both send their own stop and both wait. On release movies resumes
        // first and series second, which leaves series as the final section.
        QCOMPARE(f.player->calls.count(QStringLiteral("stop")), 2);
        f.player->releaseStop(); // both stops finish, in the order they started
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QCOMPARE(shell.section(), AppSection::series);
    }

    // A change that resumes after dispose has to notice it and give up: the section stays on its
    // starting value home, no update is signalled and no focus move is queued.
    void disposalDuringTheStopLeavesTheStateAlone()
    {
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        f.player->loadMedia(QStringLiteral("http://127.0.0.1/movie/u/p/3.mp4"));
        f.player->holdStop = true;
        auto task = Access::changeSection(shell, AppSection::downloads);
        shell.dispose();
        // Attached after dispose, so only signals from the resumed task would be counted.
        QSignalSpy changed(&shell, &VorniNativeShellState::changed);
        f.player->releaseStop();
        QCoro::waitFor(std::move(task));
        QCOMPARE(shell.section(), AppSection::home);
        QCOMPARE(changed.count(), 0);
        QVERIFY(f.frameCallbacks.empty());
    }

    // A section change leaves the player focus mode, and the window leaves full screen.
    void changeLeavesPlayerFocusMode()
    {
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        Access::arrange(shell,
                        {.section = AppSection::live, .menuMode = true, .playerFocusMode = true});
        f.player->loadMedia(QStringLiteral("http://127.0.0.1/live/u/p/1.m3u8"));
        FocusLog focus(shell);

        QCoro::waitFor(Access::changeSection(shell, AppSection::movies));
        QVERIFY(!shell.playerFocusMode());
        QVERIFY(!shell.menuMode());
        // The single false is the request to leave full screen. The mode was switched on through
        // arrange, which sends no request, so no true comes before it.
        QCOMPARE(f.fullScreenRequests, QList<bool>{false});
        QCOMPARE(f.player->calls, (QStringList{"stop", "stopped"}));
        f.drawFrame();
        QCOMPARE(focus.entries, (QStringList{"content", "next-in-content"}));
    }

    void enterContentMode_data()
    {
        QTest::addColumn<bool>("menuMode");
        // The number of changed signals: one when menuMode really flips, none when it was already
        // off. The focus move is expected in both rows.
        QTest::addColumn<int>("updates");
        QTest::newRow("from the menu") << true << 1;
        QTest::newRow("already in the content") << false << 0;
    }
    void enterContentMode()
    {
        QFETCH(bool, menuMode);
        QFETCH(int, updates);
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        Access::arrange(shell,
                        {.section = AppSection::live, .menuMode = menuMode, .tvContentIndex = 3});
        FocusLog focus(shell);
        QSignalSpy changed(&shell, &VorniNativeShellState::changed);
        Access::enterContentMode(shell);
        QVERIFY(!shell.menuMode());
        // Entering the content keeps the cursor at 3, whereas a change to another section puts it
        // back to 0.
        QCOMPARE(shell.tvContentIndex(), 3);
        QCOMPARE(changed.count(), updates);
        f.drawFrame();
        QCOMPARE(focus.entries, (QStringList{"content", "next-in-content"}));
    }

    // The after-frame focus move checks the state of the moment it runs.
    void focusMoveChecksTheStateAfterTheFrame_data()
    {
        // Names what happens between the request for the focus move and the frame. The test
        // branches on this text, and a value other than the first three ends in the branch that
        // destroys the shell.
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("back to the menu") << "menu";
        QTest::newRow("player fills the window") << "player";
        QTest::newRow("shell disposed") << "dispose";
        QTest::newRow("shell destroyed") << "destroy";
    }
    void focusMoveChecksTheStateAfterTheFrame()
    {
        QFETCH(QString, meanwhile);
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        Access::arrange(shell, {.section = AppSection::live, .menuMode = false});
        // Records just the two signals of the move into the content. A FocusLog would not do here,
        // because going back to the menu logs release and shell entries of its own and the list
        // could not stay empty.
        QStringList entries;
        connect(shell.contentFocusScopeNode(), &FocusNode::focusRequested, this,
                [&entries] { entries << QStringLiteral("content"); });
        connect(&shell, &VorniNativeShellState::focusNextInScopeRequested, this,
                [&entries] { entries << QStringLiteral("next"); });

        Access::focusFirstContentControl(shell);
        if (meanwhile == QLatin1String("menu"))
            Access::requestShellFocus(shell);
        else if (meanwhile == QLatin1String("player"))
            Access::setPlayerFocusMode(shell, true);
        else if (meanwhile == QLatin1String("dispose"))
            shell.dispose();
        else
            f.shell.reset();
        // In the destroy row the shell reference is no longer valid, so from here on the test
        // touches only the fixture and its own list. The callback queued earlier must likewise
        // cope with a shell that is gone.
        f.drawFrame();
        QVERIFY(entries.isEmpty());
    }

    void focusMoveWithoutAWindowWaitsForTheEventLoop()
    {
        // An empty ShellEnvironment has no window to draw a frame, so the move goes through the
        // event loop: the count is 0 right after the call and reaches 1 once QTRY_COMPARE lets the
        // loop run.
        VorniNativeShellState shell{ShellEnvironment{}};
        Access::arrange(shell, {.menuMode = false});
        QSignalSpy next(&shell, &VorniNativeShellState::focusNextInScopeRequested);
        Access::focusFirstContentControl(shell);
        QCOMPARE(next.count(), 0);
        QTRY_COMPARE(next.count(), 1);
    }

    // Back to the side bar: the cursor reappears where it was, focus returns to the shell.
    void requestShellFocus()
    {
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        Access::arrange(shell, {.section = AppSection::movies,
                                .menuSection = AppSection::movies,
                                .menuMode = false,
                                .tvContentIndex = 6});
        FocusLog focus(shell);
        QSignalSpy changed(&shell, &VorniNativeShellState::changed);
        Access::requestShellFocus(shell);
        QVERIFY(shell.menuMode());
        QCOMPARE(shell.menuSection(), AppSection::movies);
        QCOMPARE(shell.section(), AppSection::movies);
        QCOMPARE(shell.tvContentIndex(), 6);
        QCOMPARE(changed.count(), 1);
        // The order counts: the focused item and the content scope let go before the shell takes
        // the focus. This happens within the call, unlike the move into the content, so no frame
        // callback may be left behind.
        QCOMPARE(focus.entries, (QStringList{"release-focused", "release-content", "shell"}));
        QVERIFY(f.frameCallbacks.empty());
    }

    // The drawer closes below a width of 900: 899 gives one close request, 900 gives none. In the
    // row without a window the width of 0 is not used, and the assumed 1200 lies above the limit.
    void closeCompactDrawerIfNeeded_data()
    {
        QTest::addColumn<bool>("hasWindow");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("closes");
        QTest::newRow("899 wide") << true << qreal(899) << true;
        QTest::newRow("900 wide") << true << qreal(900) << false;
        QTest::newRow("compact phone") << true << qreal(420) << true;
        QTest::newRow("no window counts as 1200") << false << qreal(0) << false;
    }
    void closeCompactDrawerIfNeeded()
    {
        QFETCH(bool, hasWindow);
        QFETCH(qreal, width);
        QFETCH(bool, closes);
        Fixture f;
        // A missing size is not the same as a width of 0, which would fall below the limit and ask
        // for a close.
        f.windowSize = hasWindow ? std::optional<QSizeF>(QSizeF(width, 600)) : std::nullopt;
        QSignalSpy close(f.shell.get(), &VorniNativeShellState::topmostOverlayCloseRequested);
        Access::closeCompactDrawerIfNeeded(*f.shell);
        QCOMPARE(close.count(), closes ? 1 : 0);
    }

    // Clearing the search returns home in the content, keeping playback and open details.
    void clearSearchAndReturnHome_data()
    {
        // The widths 800 and 1280 lie on either side of the 900 limit for the compact drawer.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("drawerCloses");
        QTest::newRow("narrow window closes the drawer") << qreal(800) << 1;
        QTest::newRow("wide window") << qreal(1280) << 0;
    }
    void clearSearchAndReturnHome()
    {
        QFETCH(qreal, width);
        QFETCH(int, drawerCloses);
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        f.windowSize = QSizeF(width, 650);
        f.player->loadMedia(QStringLiteral("http://127.0.0.1/movie/u/p/3.mp4"));
        // The controller's text and the shell's searchQuery are separate values, so both are
        // filled here and both are checked to be empty afterwards.
        shell.searchController()->setText(QStringLiteral("rai"));
        Access::arrange(shell, {.section = AppSection::movies,
                                .menuSection = AppSection::epg,
                                .menuMode = true,
                                .tvContentIndex = 4,
                                .movieOpen = true,
                                .searchQuery = QStringLiteral("rai"),
                                .nowPlayingTitle = QStringLiteral("Il film")});
        FocusLog focus(shell);
        QSignalSpy changed(&shell, &VorniNativeShellState::changed);
        QSignalSpy close(&shell, &VorniNativeShellState::topmostOverlayCloseRequested);

        Access::clearSearchAndReturnHome(shell);

        QCOMPARE(shell.searchController()->text(), QString());
        QCOMPARE(shell.searchQuery(), QString());
        QCOMPARE(shell.section(), AppSection::home);
        QCOMPARE(shell.menuSection(), AppSection::home);
        QVERIFY(!shell.menuMode());
        QCOMPARE(shell.tvContentIndex(), 0);
        QCOMPARE(shell.status(), QStringLiteral("Home"));
        // Query, section, menu cursor, menu mode, index and status all change under one signal, so
        // a view never sees a half-cleared state.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(close.count(), drawerCloses);
        // Unlike a section change: no stop, the movie stays open, focus stays where it is.
        QVERIFY(f.player->calls.isEmpty());
        QVERIFY(shell.selectedMovie());
        QCOMPARE(shell.nowPlayingTitle(), QStringLiteral("Il film"));
        // Running the frame shows that no focus move was left waiting either.
        f.drawFrame();
        QVERIFY(focus.entries.isEmpty());
    }

    void setPlayerFocusMode()
    {
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        Access::arrange(shell, {.section = AppSection::live,
                                .menuSection = AppSection::live,
                                .menuMode = false,
                                .tvContentIndex = 2});
        QSignalSpy changed(&shell, &VorniNativeShellState::changed);

        Access::setPlayerFocusMode(shell, false); // already off: nothing at all
        QCOMPARE(changed.count(), 0);
        QVERIFY(f.fullScreenRequests.isEmpty());

        Access::setPlayerFocusMode(shell, true);
        QVERIFY(shell.playerFocusMode());
        QCOMPARE(f.fullScreenRequests, QList<bool>{true});
        QCOMPARE(changed.count(), 1);
        // The remote cursors keep their values underneath.
        QVERIFY(!shell.menuMode());
        QCOMPARE(shell.section(), AppSection::live);
        QCOMPARE(shell.tvContentIndex(), 2);

        // Setting a mode that is already on sends no second request, while each toggle sends
        // exactly one, so the list grows to true, false, true.
        Access::setPlayerFocusMode(shell, true);
        QCOMPARE(f.fullScreenRequests, QList<bool>{true});

        Access::togglePlayerFocusMode(shell);
        QVERIFY(!shell.playerFocusMode());
        QCOMPARE(f.fullScreenRequests, (QList<bool>{true, false}));
        Access::togglePlayerFocusMode(shell);
        QVERIFY(shell.playerFocusMode());
        QCOMPARE(f.fullScreenRequests, (QList<bool>{true, false, true}));
        // Requests that succeed leave the status on its starting text.
        QCOMPARE(shell.status(), QStringLiteral("Pronto"));
    }

    // A screen's own plays: the screen says whether it is laid out compact, and only a
    // compact screen with a list to play from hands the picture to the player alone. The call
    // goes by name, as the screen's does.
    void showPlayerWhenScreenCompact_data()
    {
        QTest::addColumn<bool>("hasList");
        QTest::addColumn<bool>("compactScreen");
        QTest::addColumn<bool>("alreadyAlone");
        QTest::addColumn<QList<bool>>("wantFullScreen");
        QTest::newRow("compact screen") << true << true << false << QList<bool>{true};
        QTest::newRow("wide screen keeps the page") << true << false << false << QList<bool>{};
        QTest::newRow("no list keeps the page") << false << true << false << QList<bool>{};
        QTest::newRow("already alone: no second request") << true << true << true << QList<bool>{};
    }
    void showPlayerWhenScreenCompact()
    {
        QFETCH(bool, hasList);
        QFETCH(bool, compactScreen);
        QFETCH(bool, alreadyAlone);
        QFETCH(QList<bool>, wantFullScreen);
        Fixture f;
        // The window is wide: the screen's word is what counts.
        f.windowSize = QSizeF(1280, 800);
        VorniNativeShellState &shell = *f.shell;
        Access::arrange(shell, {.section = AppSection::live,
                                .menuSection = AppSection::live,
                                .menuMode = false,
                                .playerFocusMode = alreadyAlone});
        // An active profile is what gives the shell a list to play from. A default one is enough,
        // and the account may be absent.
        if (hasList)
            Access::setActiveProfile(shell, XtreamProfile{}, std::nullopt);

        // A call by name is resolved at run time: if the method is renamed, takes another argument
        // type or is no longer invokable, this still compiles and invokeMethod returns false.
        QVERIFY(QMetaObject::invokeMethod(&shell, "showPlayerWhenScreenCompact",
                                          Q_ARG(bool, compactScreen)));
        // The mode ends up on if it was on before, or if both conditions hold. For the row without
        // a list that is false || (false && true), so the page stays.
        QCOMPARE(shell.playerFocusMode(), alreadyAlone || (hasList && compactScreen));
        QCOMPARE(f.fullScreenRequests, wantFullScreen);
        QCOMPARE(shell.section(), AppSection::live);
    }

    // The window refusing full screen shows in the status line; the focus mode stays.
    void fullScreenFailure_data()
    {
        QTest::addColumn<bool>("hasSwitch");
        QTest::addColumn<QString>("status");
        QTest::newRow("the window refuses")
            << true << "Fullscreen non disponibile: schermo occupato";
        QTest::newRow("no window switch")
            << false << "Fullscreen non disponibile: nessuna finestra";
    }
    void fullScreenFailure()
    {
        QFETCH(bool, hasSwitch);
        QFETCH(QString, status);
        // Declared outside the branch that fills it, so the standalone shell lives as long as the
        // reference s taken below.
        std::unique_ptr<VorniNativeShellState> shell;
        Fixture f;
        if (hasSwitch) {
            // The window's own reason is appended to the fixed start of the message, here "schermo
            // occupato". In the other row the shell has no window to ask and supplies the reason
            // itself.
            f.fullScreenFailure = QStringLiteral("schermo occupato");
        } else {
            f.shell.reset();
            shell = std::make_unique<VorniNativeShellState>(ShellEnvironment{});
        }
        // Only the chosen side is dereferenced, which matters because f.shell is null after the
        // reset in the other row.
        VorniNativeShellState &s = hasSwitch ? *f.shell : *shell;
        Access::setPlayerFocusMode(s, true);
        QVERIFY(s.playerFocusMode());
        QCOMPARE(s.status(), status);
    }

    void fullScreenFailureAfterDisposalIsSilent()
    {
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        f.fullScreenFailure = QStringLiteral("schermo occupato");
        shell.dispose();
        Access::setPlayerFocusMode(shell, true);
        // The same refusal on a live shell would have replaced this starting text, so an unchanged
        // status shows that the disposed shell ignored it.
        QCOMPARE(shell.status(), QStringLiteral("Pronto"));
    }

    // The views' entry points.
    void viewActions()
    {
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        shell.changeSearchQuery(QStringLiteral("  tg  "));
        // The query is kept as typed, outer spaces included.
        QCOMPARE(shell.searchQuery(), QStringLiteral("  tg  "));

        shell.requestChangeSection(int(AppSection::settings));
        // The change may finish after the request has returned, so the test polls with the event
        // loop running instead of comparing at once.
        QTRY_COMPARE(shell.section(), AppSection::settings);
        shell.requestChangeSection(42); // not a section: ignored
        QCOMPARE(shell.section(), AppSection::settings);

        shell.requestShellKeyboardFocus();
        QVERIFY(shell.menuMode());
        shell.requestEnterContentMode();
        QVERIFY(!shell.menuMode());

        QVERIFY(
            QMetaObject::invokeMethod(&shell, "togglePlayerFocusMode")); // the player card's call
        QVERIFY(shell.playerFocusMode());

        shell.requestClearSearchAndReturnHome();
        QCOMPARE(shell.section(), AppSection::home);
        QCOMPARE(shell.searchQuery(), QString());
    }

    void sideBarInputs()
    {
        Fixture f;
        VorniNativeShellState &shell = *f.shell;
        // An invalid QVariant means there is no value. That keeps a missing profile apart from a
        // profile with a blank title, which comes back below as its two spaces, neither trimmed
        // nor replaced.
        QVERIFY(!shell.activeProfileTitle().isValid());
        QVERIFY(!shell.accountExpiresAt().isValid());

        XtreamProfile profile;
        profile.title = QStringLiteral("  ");
        const QDateTime expiry(QDate(2027, 3, 5), QTime(10, 0));
        Access::setActiveProfile(shell, profile, XtreamAccountInfo{expiry});
        QCOMPARE(shell.activeProfileTitle(), QVariant(QStringLiteral("  ")));
        QCOMPARE(shell.accountExpiresAt().toDateTime(), expiry);

        // The expiry from the previous call must not linger: an account without one has to read
        // the same as no account at all.
        Access::setActiveProfile(shell, profile, XtreamAccountInfo{});
        QVERIFY(!shell.accountExpiresAt().isValid()); // an account without expiry
    }
};

// Sets up a QCoreApplication without any GUI, which gives the waits above their event loop. The
// .moc include below is needed because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestSectionsAndFocus)
#include "tst_sections_and_focus.moc"
