/*
 * Lets navigation tests reach the shell's private state and drive it with no real window, player
 * or frame clock. A test builds a fixture, whose constructor fills a ShellEnvironment with lambdas
 * that read or write the fixture's own fields, and then writes a starting state straight into the
 * shell's members. From there it calls a transition or sends a key and compares the shell's state,
 * the recorded full screen requests and the ordered log of focus requests. Work the shell puts off
 * to the next frame waits in a queue until the test draws one.
 */
#pragma once

#include <QCoro/QCoroTask>

#include <deque>
#include <stdexcept>

#include "fake_player.h"
#include "vorni_native_shell_state.h"

// Reaches the shell's private navigation methods and fields.
struct NavigationTestAccess {
    // The task is handed on unawaited, so the caller must wait for it before checking what happens
    // after the transition's first suspension.
    static QCoro::Task<> changeSection(VorniNativeShellState &s, AppSection section)
    {
        return s.changeSection(section);
    }
    static void enterContentMode(VorniNativeShellState &s) { s.enterContentMode(); }
    static void focusFirstContentControl(VorniNativeShellState &s) { s.focusFirstContentControl(); }
    static void requestShellFocus(VorniNativeShellState &s) { s.requestShellFocus(); }
    static void closeCompactDrawerIfNeeded(VorniNativeShellState &s)
    {
        s.closeCompactDrawerIfNeeded();
    }
    static void clearSearchAndReturnHome(VorniNativeShellState &s) { s.clearSearchAndReturnHome(); }
    static void setPlayerFocusMode(VorniNativeShellState &s, bool on) { s.setPlayerFocusMode(on); }
    static void togglePlayerFocusMode(VorniNativeShellState &s) { s.togglePlayerFocusMode(); }

    // Remote keys and content selection.
    static QString tvContentSelectionLabel(VorniNativeShellState &s, int index)
    {
        return s.tvContentSelectionLabel(index);
    }
    static QCoro::Task<> activateTvContentSelection(VorniNativeShellState &s)
    {
        return s.activateTvContentSelection();
    }

    // The catalogue, marks and saved lists the remote's items come from.
    static QList<LiveChannel> &liveChannels(VorniNativeShellState &s) { return s.m_liveChannels; }
    // These accessors return references to the shell's own fields: assigning through one takes
    // effect at once and emits no signal by itself.
    static QList<VodMovie> &movies(VorniNativeShellState &s) { return s.m_movies; }
    static QList<SeriesShow> &series(VorniNativeShellState &s) { return s.m_series; }
    static QList<SeriesEpisode> &episodes(VorniNativeShellState &s) { return s.m_episodes; }
    static QList<XtreamProfile> &profiles(VorniNativeShellState &s) { return s.m_profiles; }
    static OrderedIdSet &favoriteMovieIds(VorniNativeShellState &s) { return s.m_favoriteMovieIds; }
    static OrderedIdSet &watchLaterMovieIds(VorniNativeShellState &s)
    {
        return s.m_watchLaterMovieIds;
    }
    static std::optional<VodMovie> &selectedMovie(VorniNativeShellState &s)
    {
        return s.m_selectedMovie;
    }
    static std::optional<SeriesShow> &selectedSeries(VorniNativeShellState &s)
    {
        return s.m_selectedSeries;
    }
    static std::optional<LiveChannel> &selectedChannel(VorniNativeShellState &s)
    {
        return s.m_selectedChannel;
    }
    static std::optional<XtreamProfile> &activeProfile(VorniNativeShellState &s)
    {
        return s.m_activeProfile;
    }

    // Puts the shell in a state from which a transition starts.
    struct Setup {
        AppSection section = AppSection::home;
        AppSection menuSection = AppSection::home;
        bool menuMode = true;
        // Written as given, without clamping, so a test can start past the end, such as index 12
        // among the eight home items.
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
        s.m_activeProfile = std::move(profile);
        s.m_accountInfo = std::move(account);
    }
    // Plain assignments, with no transition run and no signal emitted. Title and status go back to
    // their defaults on each call unless the setup names others, so a later status check sees only
    // what came after.
    static void arrange(VorniNativeShellState &s, const Setup &setup)
    {
        s.m_section = setup.section;
        s.m_menuSection = setup.menuSection;
        s.m_menuMode = setup.menuMode;
        s.m_tvContentIndex = setup.tvContentIndex;
        // There is no else branch: a setup with movieOpen false leaves an already open movie as it
        // was. The same holds for seriesOpen.
        if (setup.movieOpen) {
            VodMovie movie;
            movie.id = 7;
            movie.name = QStringLiteral("Il film");
            s.m_selectedMovie = movie;
            s.m_movieDescription = QStringLiteral("Trama del film");
        }
        if (setup.seriesOpen) {
            SeriesShow show;
            show.id = 9;
            s.m_selectedSeries = show;
            s.m_seriesPlot = QStringLiteral("Trama della serie");
            // Two untitled episodes, so the series detail has three items: "Indietro" and these
            // two. They replace episodes set earlier, so titled ones must be assigned after
            // arrange().
            s.m_episodes = {SeriesEpisode{}, SeriesEpisode{}};
        }
        s.m_playerFocusMode = setup.playerFocusMode;
        s.m_searchQuery = setup.searchQuery;
        s.m_nowPlayingTitle = setup.nowPlayingTitle;
        s.m_status = setup.status;
    }
};

using Access = NavigationTestAccess;

namespace {

// A shell with a fake player, a fake window and a frame queue the test advances by hand.
struct Fixture {
    // Points into the object the factory handed over and owns nothing; null until the shell calls
    // the factory.
    FakePlayer *player = nullptr;
    std::deque<std::function<void()>> frameCallbacks;
    std::optional<QSizeF> windowSize = QSizeF(1280, 800);
    QList<bool> fullScreenRequests;
    QString fullScreenFailure; // non-empty: the window refuses with this text
    bool editingText = false;  // a text field holds keyboard focus
    // Declared last so that it is destroyed first, while the fields its environment lambdas use
    // still exist. Those lambdas hold the fixture's address, so a fixture must not be moved.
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
        // The request is recorded before the failure check, so a refused one is logged too. The
        // exception is kept in the task and reaches whoever awaits it.
        environment.setFullScreen = [this](bool on) -> QCoro::Task<> {
            fullScreenRequests << on;
            if (!fullScreenFailure.isEmpty())
                throw std::runtime_error(fullScreenFailure.toStdString());
            co_return;
        };
        // Runs after the defaults are in place, so a test can replace one of them, and before the
        // environment is moved into the shell.
        if (configure)
            configure(environment);
        shell = std::make_unique<VorniNativeShellState>(std::move(environment));
    }

    void drawFrame()
    {
        // The queue is emptied before the callbacks run, so one that asks for another frame lands
        // in the next drawFrame() and does not alter the list being walked.
        auto callbacks = std::move(frameCallbacks);
        frameCallbacks.clear();
        for (auto &callback : callbacks)
            callback();
    }
};

// Records what the shell asks of the window's focus, in order.
struct FocusLog {
    QStringList entries;
    // The connections last as long as the shell and capture this log's address, so the log must
    // stay in place while the shell can still ask for focus.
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
                             // A null node means whatever holds the focus now, which is how a text
                             // field is made to let go.
                             entries << (node == nullptr ? QStringLiteral("release-focused")
                                         : node == shell.contentFocusScopeNode()
                                             ? QStringLiteral("release-content")
                                             : QStringLiteral("release-other"));
                         });
    }
};

} // namespace
