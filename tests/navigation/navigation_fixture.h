/*
 * Builds a navigation shell around scripted surroundings and lets a test put it in a chosen start
 * state. A Fixture fills a ShellEnvironment with callbacks that capture the fixture itself, so the
 * shell reads the window size and the text focus from its fields and leaves its full-screen
 * requests there. Access::arrange() then writes a Setup straight into the shell's members, without
 * going through update(). A FocusLog is created after the Fixture, since it connects to the shell,
 * and it hears only the requests made from then on.
 */
#pragma once

#include <QCoro/QCoroTask>

#include <deque>
#include <stdexcept>

#include "fake_player.h"
#include "shell_test_access.h"
#include "test_records.h"
#include "vorni_native_shell_state.h"

// The shell's private members, and the start states of the navigation tests built from them.
struct Access : ShellTestAccess {
    // Puts the shell in a state from which a transition starts.
    struct Setup {
        AppSection section = AppSection::home;
        AppSection menuSection = AppSection::home;
        bool menuMode = true;
        int tvContentIndex = 0;
        bool movieOpen = false;
        bool seriesOpen = false;
        bool playerFocusMode = false;
        QString searchQuery;
        QString nowPlayingTitle = QStringLiteral("Scegli qualcosa da guardare.");
        QString status = QStringLiteral("Pronto");
    };
    static void setActiveProfile(VorniNativeShellState &s, std::optional<XtreamProfile> profile,
                                 std::optional<XtreamAccountInfo> account)
    {
        activeProfile(s) = std::move(profile);
        accountInfo(s) = std::move(account);
    }
    static void arrange(VorniNativeShellState &s, const Setup &setup)
    {
        section(s) = setup.section;
        menuSection(s) = setup.menuSection;
        menuMode(s) = setup.menuMode;
        tvContentIndex(s) = setup.tvContentIndex;
        // False leaves an already open movie as it is, and the same goes for seriesOpen: arranging
        // a shell a second time does not close a detail.
        if (setup.movieOpen) {
            selectedMovie(s) = testrecords::movie(7, QStringLiteral("Il film"));
            movieDescription(s) = QStringLiteral("Trama del film");
        }
        if (setup.seriesOpen) {
            selectedSeries(s) = testrecords::show(9);
            seriesPlot(s) = QStringLiteral("Trama della serie");
            episodes(s) = {SeriesEpisode{}, SeriesEpisode{}};
        }
        playerFocusMode(s) = setup.playerFocusMode;
        searchQuery(s) = setup.searchQuery;
        nowPlayingTitle(s) = setup.nowPlayingTitle;
        status(s) = setup.status;
    }
};

namespace {

// A shell with a fake player, a fake window and a frame queue the test advances by hand.
struct Fixture {
    // Set when the shell calls playerFactory and owned by the shell from then on; stays null when
    // the fixture is made without a player.
    FakePlayer *player = nullptr;
    std::deque<std::function<void()>> frameCallbacks;
    std::optional<QSizeF> windowSize = QSizeF(1280, 800);
    QList<bool> fullScreenRequests;
    QString fullScreenFailure; // non-empty: the window refuses with this text
    bool editingText = false;  // a text field holds keyboard focus
    // Declared last so that it is destroyed first: its callbacks hold `this` and use the members
    // above.
    std::unique_ptr<VorniNativeShellState> shell;

    explicit Fixture(bool withPlayer = true,
                     const std::function<void(ShellEnvironment &)> &configure = {})
    {
        ShellEnvironment environment;
        if (withPlayer) {
            environment.playerFactory = [this] {
                auto made = std::make_unique<FakePlayer>();
                player = made.get();
                return made;
            };
        }
        environment.afterNextFrame = [this](std::function<void()> callback) {
            frameCallbacks.push_back(std::move(callback));
        };
        environment.windowSize = [this] { return windowSize; };
        environment.editingText = [this] { return editingText; };
        environment.setFullScreen = [this](bool on) -> QCoro::Task<> {
            // Noted before the failure check, so a refused request is recorded as well.
            fullScreenRequests << on;
            if (!fullScreenFailure.isEmpty())
                throw std::runtime_error(fullScreenFailure.toStdString());
            co_return;
        };
        // Runs once the defaults are in place, so a test can replace any of them before the shell
        // takes the environment.
        if (configure)
            configure(environment);
        shell = std::make_unique<VorniNativeShellState>(std::move(environment));
    }

    void drawFrame()
    {
        // Taken out before running, so a callback that asks for another frame waits for the next
        // drawFrame() instead of running in this one.
        auto callbacks = std::move(frameCallbacks);
        // A moved-from deque has no guaranteed content, so it is emptied explicitly.
        frameCallbacks.clear();
        for (auto &callback : callbacks)
            callback();
    }
};

// Records what the shell asks of the window's focus, in order.
struct FocusLog {
    QStringList entries;
    explicit FocusLog(VorniNativeShellState &shell)
    {
        QObject::connect(shell.shellFocusNode(), &FocusNode::focusRequested, &shell,
                         [this] { entries << QStringLiteral("shell"); });
        QObject::connect(shell.contentFocusScopeNode(), &FocusNode::focusRequested, &shell,
                         [this] { entries << QStringLiteral("content"); });
        QObject::connect(&shell, &VorniNativeShellState::focusNextInScopeRequested, &shell,
                         [this, &shell](FocusNode *scope) {
                             entries << (scope == shell.contentFocusScopeNode()
                                             ? QStringLiteral("next-in-content")
                                             : QStringLiteral("next-in-other"));
                         });
        QObject::connect(&shell, &VorniNativeShellState::focusReleaseRequested, &shell,
                         [this, &shell](FocusNode *node) {
                             // A null node asks to release whatever holds the focus, so it is told
                             // apart before the comparison with the content scope.
                             entries << (node == nullptr ? QStringLiteral("release-focused")
                                         : node == shell.contentFocusScopeNode()
                                             ? QStringLiteral("release-content")
                                             : QStringLiteral("release-other"));
                         });
    }
};

} // namespace
