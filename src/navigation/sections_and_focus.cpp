/*
 * Moves the shell between sections, between menu and page, and in and out of the player focus
 * mode. changeSection() stops loaded media, ends the focus mode, replaces the section state in one
 * update and then asks for focus on the page. Focus requests for the page wait for the next frame
 * and check the state again, while requestShellFocus() gives focus to the menu at once. m_menuMode
 * records which side the keys belong to.
 */
#include <QTimer>

#include <exception>
#include <stdexcept>

#include "detached_task.h"
#include "vorni_native_shell_state.h"

namespace {

const QString kNothingPlaying = QStringLiteral("Scegli qualcosa da guardare.");

// Without a window the drawer rule assumes a wide one.
constexpr double kDefaultWindowWidth = 1200;
constexpr double kDrawerWidthLimit = 900;

} // namespace

QVariant VorniNativeShellState::activeProfileTitle() const
{
    return m_activeProfile ? QVariant(m_activeProfile->title) : QVariant();
}

// An invalid QVariant stands for "unknown", whether the whole account record or just this field is
// absent.
QVariant VorniNativeShellState::accountExpiresAt() const
{
    if (!m_accountInfo || !m_accountInfo->expiresAt)
        return QVariant();
    return QVariant(*m_accountInfo->expiresAt);
}

QVariant VorniNativeShellState::accountActiveConnections() const
{
    if (!m_accountInfo || !m_accountInfo->activeConnections)
        return QVariant();
    return QVariant(*m_accountInfo->activeConnections);
}

QVariant VorniNativeShellState::accountMaxConnections() const
{
    if (!m_accountInfo || !m_accountInfo->maxConnections)
        return QVariant();
    return QVariant(*m_accountInfo->maxConnections);
}

void VorniNativeShellState::requestChangeSection(int section)
{
    // The number is checked before the cast, so changeSection() receives only values within the
    // section count.
    if (section < 0 || section >= kAppSectionCount)
        return;
    startDetached(changeSection(AppSection(section)), "changeSection");
}

void VorniNativeShellState::requestEnterContentMode()
{
    enterContentMode();
}

void VorniNativeShellState::requestClearSearchAndReturnHome()
{
    clearSearchAndReturnHome();
}

void VorniNativeShellState::requestShellKeyboardFocus()
{
    requestShellFocus();
}

void VorniNativeShellState::changeSearchQuery(const QString &text)
{
    update([&] { m_searchQuery = text; });
}

QCoro::Task<> VorniNativeShellState::changeSection(AppSection section)
{
    // Choosing the current section again keeps playback and any open movie or series, and only
    // moves focus to the page. The guide is still asked to load, with true here and false on a
    // real switch.
    if (section == m_section) {
        enterContentMode();
        if (section == AppSection::epg)
            emit epgPageLoadRequested(true);
        co_return;
    }

    // The guard is made before the first wait, since the shell may be gone when stop() finishes or
    // fails; the check after the catch covers both outcomes.
    ShellGuard guard(this);
    if (m_player && !m_player->loadedMedia().isEmpty()) {
        try {
            co_await m_player->stop();
        } catch (const std::exception &) {
            // The player reports its own errors on its error stream; the section still changes.
        }
        if (!guard.mounted())
            co_return;
        m_reconnecting = false;
    }

    // This must come before the focus request at the end, which is ignored while the player focus
    // mode is on. It also asks the window to leave full screen.
    if (m_playerFocusMode)
        setPlayerFocusMode(false);

    // The page and the menu mark change together, and the cursor returns to the first item. An
    // open movie is always dropped, but an open series is kept when the target is the series
    // section.
    update([&] {
        m_section = section;
        m_menuSection = section;
        m_menuMode = false;
        m_tvContentIndex = 0;
        m_selectedMovie.reset();
        m_movieDescription.clear();
        if (section != AppSection::series) {
            m_selectedSeries.reset();
            m_seriesPlot.clear();
            m_episodes = {};
        }
        m_nowPlayingTitle = kNothingPlaying;
    });

    if (section == AppSection::epg)
        emit epgPageLoadRequested(false);

    focusFirstContentControl();
}

void VorniNativeShellState::enterContentMode()
{
    // Focus is requested even when the menu was already inactive, so a repeated call can bring it
    // back to the page.
    if (m_menuMode)
        update([&] { m_menuMode = false; });
    focusFirstContentControl();
}

void VorniNativeShellState::focusFirstContentControl()
{
    QPointer<VorniNativeShellState> self(this);
    runAfterNextFrame([self] {
        // A frame has passed since the request, and the user may have returned to the menu or
        // entered the player focus mode meanwhile. Either one cancels the move, as does a shell
        // that was destroyed or is no longer mounted.
        if (!self || !self->mounted() || self->m_menuMode || self->m_playerFocusMode)
            return;
        FocusNode *scope = self->m_contentFocusScopeNode.get();
        scope->requestFocus();
        emit self->focusNextInScopeRequested(scope);
    });
}

void VorniNativeShellState::requestShellFocus()
{
    // The mode is set first so that a page focus request still waiting for its frame sees it and
    // gives up, instead of taking focus back from the menu.
    update([&] { m_menuMode = true; });
    emit focusReleaseRequested(nullptr);
    emit focusReleaseRequested(m_contentFocusScopeNode.get());
    m_shellFocusNode->requestFocus();
}

void VorniNativeShellState::closeCompactDrawerIfNeeded()
{
    // A width of 899 asks for the overlay to close, 900 does not. Without a window the assumed
    // 1200 leaves it alone.
    if (windowSizeOr(QSizeF(kDefaultWindowWidth, 800)).width() < kDrawerWidthLimit)
        emit topmostOverlayCloseRequested();
}

void VorniNativeShellState::clearSearchAndReturnHome()
{
    m_searchController->clear();
    // The section is set directly, not through changeSection(), so loaded media is not stopped
    // here.
    update([&] {
        m_searchQuery.clear();
        m_section = AppSection::home;
        m_menuSection = AppSection::home;
        m_menuMode = false;
        m_tvContentIndex = 0;
        m_status = QStringLiteral("Home");
    });
    closeCompactDrawerIfNeeded();
}

void VorniNativeShellState::setPlayerFocusMode(bool on)
{
    // Setting the same value again makes no second full-screen request.
    if (on == m_playerFocusMode)
        return;
    update([&] { m_playerFocusMode = on; });
    startDetached(switchWindowFullScreen(on), "switchWindowFullScreen");
}

void VorniNativeShellState::togglePlayerFocusMode()
{
    setPlayerFocusMode(!m_playerFocusMode);
}

QCoro::Task<> VorniNativeShellState::switchWindowFullScreen(bool fullScreen)
{
    ShellGuard guard(this);
    QString error;
    try {
        // A missing hook is raised as an exception so that it ends in the same status message as a
        // failed switch.
        if (!m_environment.setFullScreen)
            throw std::runtime_error("nessuna finestra");
        co_await m_environment.setFullScreen(fullScreen);
        co_return;
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    // The focus mode stays as set; only the window could not follow.
    if (guard.mounted())
        update([&] { m_status = QStringLiteral("Fullscreen non disponibile: ") + error; });
}

void VorniNativeShellState::runAfterNextFrame(std::function<void()> callback)
{
    if (m_environment.afterNextFrame) {
        m_environment.afterNextFrame(std::move(callback));
        return;
    }
    // No window to wait for: the next turn of the event loop stands in for the frame.
    QTimer::singleShot(0, this, std::move(callback));
}
