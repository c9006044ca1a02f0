#include "player_card_state.h"

#include <QEvent>
#include <QQuickWindow>

PlayerCardState::PlayerCardState(QObject *parent) : QObject(parent)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kHideDelayMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &PlayerCardState::onHideTimer);
}

void PlayerCardState::setFocusMode(bool focusMode)
{
    if (m_focusMode == focusMode)
        return;
    m_focusMode = focusMode;
    emit focusModeChanged();
    // The full-window player starts with its controls in sight, so the user sees what there
    // is; they go after the usual pause.
    if (m_focusMode)
        revealControls();
}

void PlayerCardState::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

bool PlayerCardState::eventFilter(QObject *watched, QEvent *event)
{
    // Only looks: the key still goes wherever it was going.
    if (m_focusMode && watched == m_window && event->type() == QEvent::KeyPress)
        revealControls();
    return QObject::eventFilter(watched, event);
}

void PlayerCardState::setControlsVisible(bool visible)
{
    if (m_controlsVisible == visible)
        return;
    m_controlsVisible = visible;
    emit controlsVisibleChanged();
    emit overlayShownChanged();
}

void PlayerCardState::revealControls()
{
    m_hideTimer.stop();
    setControlsVisible(true);
    m_hideTimer.start();
    emit hideTimerActiveChanged();
}

void PlayerCardState::hideControls()
{
    // The card fills the window: the pointer leaving it for the margin or the close button is
    // no sign that the user is done with the controls.
    if (m_focusMode)
        return;
    const bool wasActive = m_hideTimer.isActive();
    m_hideTimer.stop();
    setControlsVisible(false);
    if (wasActive)
        emit hideTimerActiveChanged();
}

void PlayerCardState::onHideTimer()
{
    emit hideTimerActiveChanged();
    setControlsVisible(false);
}
