/*
 * Turns key presses into moves of two cursors: the menu selection and the index within the current
 * page. handleShellKey() maps the key to an action, lets an active text field take precedence,
 * then serves the menu itself or passes the key to handleContentKey(). On home, arrows follow the
 * table behind homeRemoteMove(); elsewhere they step through a flat list, with Up and Down jumping
 * a whole grid row. Each handler returns whether it used the key, so false leaves the key to
 * others. The item count and the vertical step depend on the section and on whether a movie or
 * series is open.
 */
#include <algorithm>

#include "catalog_grid.h"
#include "remote_keys.h"
#include "trace.h"
#include "vorni_native_shell_state.h"

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Without a window the remote assumes the usual television size.
const QSizeF kStandInWindowForGrid(1280, 800);
const QSizeF kStandInWindowForHome(1280, 720);

} // namespace

bool VorniNativeShellState::handleShellKey(int key, int modifiers, bool autoRepeat)
{
    // Wrapping the plain values in an event sends both overloads through the same checks,
    // including the one for auto-repeat.
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(),
                          autoRepeat);
    return handleShellKey(event);
}

bool VorniNativeShellState::handleShellKey(const QKeyEvent &event)
{
    // A held key acts once: its repeats are reported as unused, so the selection does not run on
    // while the key stays down.
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    const RemoteKey action = remoteKeyAction(event.key(), event.modifiers());

    if (isEditingText()) {
        // The field keeps every key but Back, which hands focus back to the shell.
        if (action != RemoteKey::back)
            return false;
        emit focusReleaseRequested(nullptr);
        m_shellFocusNode->requestFocus();
        return true;
    }

    if (!m_menuMode)
        return handleContentKey(event.key(), action);

    // The menu is one line of entries, so Left counts as Up. Right opens the marked section just
    // as OK does; moving the mark alone changes no page.
    switch (action) {
    case RemoteKey::up:
    case RemoteKey::left:
        moveRemoteSelection(-1);
        return true;
    case RemoteKey::down:
        moveRemoteSelection(+1);
        return true;
    case RemoteKey::right:
    case RemoteKey::ok:
        startDetached(changeSection(m_menuSection), "changeSection");
        return true;
    // Back undoes one layer per press: first the player focus mode, then any section other than
    // home, then the compact drawer. On home in a wide window it does nothing but still counts as
    // used.
    case RemoteKey::back:
        if (m_playerFocusMode)
            togglePlayerFocusMode();
        else if (m_section != AppSection::home)
            startDetached(changeSection(AppSection::home), "changeSection");
        else if (useCompactAdaptiveLayout(windowSizeOr(kStandInWindowForHome)))
            // A compact window shows the menu in a drawer over the page: Back on home closes it.
            enterContentMode();
        return true;
    case RemoteKey::none:
        break;
    }
    return false;
}

bool VorniNativeShellState::handleContentKey(int key, RemoteKey action)
{
    traceTv(QStringLiteral("content key=") + remoteKeyLabel(key) + QStringLiteral(" section=") +
            appSectionText(m_section) + QStringLiteral(" index=") +
            QString::number(m_tvContentIndex) + QStringLiteral(" count=") +
            QString::number(tvContentItemCount()) + QStringLiteral(" menuMode=") +
            boolText(m_menuMode) + QStringLiteral(" playerFocus=") + boolText(m_playerFocusMode));

    // Back is settled before any section logic. With the player focus mode on, the first press
    // only ends that mode and a second one reaches the menu.
    if (action == RemoteKey::back) {
        if (m_playerFocusMode)
            togglePlayerFocusMode();
        else
            requestShellFocus();
        return true;
    }
    // Home claims only the four arrows; OK falls through to the common switch below.
    if (m_section == AppSection::home && handleHomeContentKey(action))
        return true;

    switch (action) {
    // The page is a flat list here, so in a grid of 5 columns Left on item 5 goes to item 4, the
    // end of the row above. Only item 0 leads to the menu.
    case RemoteKey::left:
        if (m_tvContentIndex > 0)
            moveTvContentSelection(-1);
        else
            requestShellFocus();
        return true;
    case RemoteKey::right:
        moveTvContentSelection(+1);
        return true;
    case RemoteKey::up:
        moveTvContentSelection(-verticalTvStep());
        return true;
    case RemoteKey::down:
        moveTvContentSelection(+verticalTvStep());
        return true;
    case RemoteKey::ok:
        startUserAction(activateTvContentSelection(), "activateTvContentSelection");
        return true;
    case RemoteKey::back:
    case RemoteKey::none:
        break;
    }
    return false;
}

bool VorniNativeShellState::handleHomeContentKey(RemoteKey action)
{
    if (action != RemoteKey::up && action != RemoteKey::down && action != RemoteKey::left &&
        action != RemoteKey::right)
        return false;
    // The table answers with an absolute item while moveTvContentSelection() takes a difference.
    // On the wide layout, Down from item 0 has target 3 and so moves by 3; Up from item 4 has
    // target 0 and moves by -4.
    const int index = std::clamp(m_tvContentIndex, 0, 7);
    const HomeMove move = homeRemoteMove(index, action, isCompactHomeLayout());
    if (move.kind == HomeMove::menu)
        requestShellFocus();
    else if (move.kind == HomeMove::to)
        moveTvContentSelection(move.target - index);
    // A "stay" answer also counts as used; otherwise the arrow would go on to the flat-list moves
    // and change the item after all.
    return true;
}

// The menu order is the numeric order of AppSection, so a step is plain arithmetic on the enum
// value. The mark stops at both ends instead of wrapping round.
void VorniNativeShellState::moveRemoteSelection(int delta)
{
    const int position = int(m_menuSection);
    if (position < 0 || position >= kAppSectionCount)
        return;
    const int target = std::clamp(position + delta, 0, kAppSectionCount - 1);
    if (target == position)
        return;
    const AppSection to = AppSection(target);
    traceTv(QStringLiteral("move menu from=") + appSectionText(m_menuSection) +
            QStringLiteral(" to=") + appSectionText(to) + QStringLiteral(" delta=") +
            QString::number(delta));
    update([&] { m_menuSection = to; });
}

void VorniNativeShellState::moveTvContentSelection(int delta)
{
    // An empty page has to be left before the clamp, whose upper bound would be -1, below its
    // lower bound, which std::clamp does not allow.
    const int count = tvContentItemCount();
    if (count <= 0)
        return;
    // A step past either end lands on the first or last item: with 9 items, a row step of 5 from
    // index 7 gives 12, which becomes 8.
    const int target = std::clamp(m_tvContentIndex + delta, 0, count - 1);
    if (target == m_tvContentIndex)
        return;
    const QString label = tvContentSelectionLabel(target);
    traceTv(QStringLiteral("move selection section=") + appSectionText(m_section) +
            QStringLiteral(" from=") + QString::number(m_tvContentIndex) + QStringLiteral(" to=") +
            QString::number(target) + QStringLiteral(" delta=") + QString::number(delta) +
            QStringLiteral(" label=\"") + label + u'"');
    update([&] {
        m_tvContentIndex = target;
        m_status = QStringLiteral("Selezionato: ") + label;
    });
}

// This is the cursor's upper limit, so each number must agree with the items its page offers.
// Opening a movie or series replaces the list's count with that of the detail page, where a series
// has one item besides its episodes.
int VorniNativeShellState::tvContentItemCount() const
{
    switch (m_section) {
    case AppSection::home:
        return 8;
    case AppSection::live:
        return int(filteredLive().size());
    case AppSection::movies:
        return m_selectedMovie ? 3 : int(filteredMovies().size());
    case AppSection::series:
        return m_selectedSeries ? int(m_episodes.size()) + 1 : int(filteredSeries().size());
    case AppSection::favorites:
        return int(favoriteMovies().size());
    case AppSection::watchLater:
    case AppSection::downloads:
        return int(watchLaterMovies().size());
    case AppSection::recentlyAdded:
        return int(recentlyAddedMovies().size());
    case AppSection::epg:
        // The guide page draws only its first rows; the cursor never leaves them.
        return int(std::min(epgChannels().size(), kEpgPageChannelLimit));
    case AppSection::settings:
        return int(m_profiles.size()) + 6;
    }
    return 0;
}

// Grids move by their column count, so with 5 columns Down from item 3 reaches item 8. An open
// movie or series is walked one item at a time.
int VorniNativeShellState::verticalTvStep() const
{
    switch (m_section) {
    case AppSection::movies:
        return m_selectedMovie ? 1 : catalogGridColumns();
    case AppSection::series:
        return m_selectedSeries ? 1 : catalogGridColumns();
    case AppSection::favorites:
    case AppSection::watchLater:
    case AppSection::recentlyAdded:
    case AppSection::downloads:
        return catalogGridColumns();
    case AppSection::home:
    case AppSection::live:
    case AppSection::epg:
    case AppSection::settings:
        break;
    }
    return 1;
}

int VorniNativeShellState::catalogGridColumns() const
{
    // The size is read on every call, so after a resize the next Up or Down already uses the new
    // row length.
    const QSizeF window = windowSizeOr(kStandInWindowForGrid);
    return catalogGridColumnsInWindow(window.width(), useCompactAdaptiveLayout(window));
}

bool VorniNativeShellState::isCompactHomeLayout() const
{
    return useCompactAdaptiveLayout(windowSizeOr(kStandInWindowForHome));
}

bool VorniNativeShellState::isEditingText() const
{
    // A missing hook counts as "not editing", which leaves the keys with the shell.
    return m_environment.editingText && m_environment.editingText();
}

// The fallback covers both a missing hook and a hook that has no size to report.
QSizeF VorniNativeShellState::windowSizeOr(QSizeF fallback) const
{
    if (m_environment.windowSize) {
        if (const std::optional<QSizeF> size = m_environment.windowSize())
            return *size;
    }
    return fallback;
}
