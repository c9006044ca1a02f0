#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The player card's own state: whether its overlay of controls is shown, and the timer that
// hides it after the pointer rests. In focus mode the controls are pinned.
class PlayerCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool focusMode READ focusMode WRITE setFocusMode NOTIFY focusModeChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(bool pinControlsInFocusMode READ pinControlsInFocusMode NOTIFY focusModeChanged)
    Q_PROPERTY(bool overlayShown READ overlayShown NOTIFY overlayShownChanged)
    Q_PROPERTY(bool hideTimerActive READ hideTimerActive NOTIFY hideTimerActiveChanged)
    Q_PROPERTY(int hideDelay READ hideDelay CONSTANT)
public:
    static constexpr int kHideDelayMs = 1100;

    explicit PlayerCardState(QObject *parent = nullptr);

    bool focusMode() const { return m_focusMode; }
    void setFocusMode(bool focusMode);
    bool controlsVisible() const { return m_controlsVisible; }
    bool pinControlsInFocusMode() const { return m_focusMode; }
    bool overlayShown() const { return m_controlsVisible || m_focusMode; }
    bool hideTimerActive() const { return m_hideTimer.isActive(); }
    int hideDelay() const { return kHideDelayMs; }

    // Shows the overlay and hides it again after the delay, unless revealed once more.
    Q_INVOKABLE void revealControls();
    // Hides the overlay at once (not in focus mode).
    Q_INVOKABLE void hideControls();

signals:
    void focusModeChanged();
    void controlsVisibleChanged();
    void overlayShownChanged();
    void hideTimerActiveChanged();

private:
    void setControlsVisible(bool visible);
    void onHideTimer();

    bool m_focusMode = false;
    bool m_controlsVisible = false;
    QTimer m_hideTimer;
};
