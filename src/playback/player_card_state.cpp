/*
 * Derives the overlay's visibility from two flags, focus mode and visible controls. Each setter
 * compares the derived value before and after its change and signals it only when it flips, so
 * entering focus mode with controls already visible emits focusModeChanged alone. Revealing
 * restarts a single-shot timer, whose timeout hides the controls unless focus mode pins them.
 */
#include "player_card_state.h"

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
    const bool shown = overlayShown();
    m_focusMode = focusMode;
    emit focusModeChanged();
    if (shown != overlayShown())
        emit overlayShownChanged();
}

void PlayerCardState::setControlsVisible(bool visible)
{
    if (m_controlsVisible == visible)
        return;
    const bool shown = overlayShown();
    m_controlsVisible = visible;
    emit controlsVisibleChanged();
    if (shown != overlayShown())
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
    const bool wasActive = m_hideTimer.isActive();
    m_hideTimer.stop();
    if (!m_focusMode)
        setControlsVisible(false);
    if (wasActive)
        emit hideTimerActiveChanged();
}

void PlayerCardState::onHideTimer()
{
    // A single-shot timer is already inactive when its timeout arrives, so views reading
    // hideTimerActive now get false.
    emit hideTimerActiveChanged();
    if (!m_focusMode)
        setControlsVisible(false);
}
