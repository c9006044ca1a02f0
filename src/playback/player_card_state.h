#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The player card's own state: whether its overlay of controls is shown, and the timer that
// hides it after the pointer rests. In focus mode the card fills the window, so the controls
// hide after the same pause, but leaving the card does not hide them at once, and any key
// pressed in the window shows them again.
class PlayerCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool focusMode READ focusMode WRITE setFocusMode NOTIFY focusModeChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(bool overlayShown READ overlayShown NOTIFY overlayShownChanged)
    // The window whose key presses reveal the controls in focus mode.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool hideTimerActive READ hideTimerActive NOTIFY hideTimerActiveChanged)
    Q_PROPERTY(int hideDelay READ hideDelay CONSTANT)
public:
    static constexpr int kHideDelayMs = 1100;

    explicit PlayerCardState(QObject *parent = nullptr);

    bool focusMode() const { return m_focusMode; }
    void setFocusMode(bool focusMode);
    bool controlsVisible() const { return m_controlsVisible; }
    bool overlayShown() const { return m_controlsVisible; }
    bool hideTimerActive() const { return m_hideTimer.isActive(); }
    int hideDelay() const { return kHideDelayMs; }
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    // Shows the overlay and hides it again after the delay, unless revealed once more.
    Q_INVOKABLE void revealControls();
    // Hides the overlay at once; in focus mode the pause runs out instead.
    Q_INVOKABLE void hideControls();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void focusModeChanged();
    void controlsVisibleChanged();
    void overlayShownChanged();
    void hideTimerActiveChanged();
    void windowChanged();

private:
    void setControlsVisible(bool visible);
    void onHideTimer();

    bool m_focusMode = false;
    bool m_controlsVisible = false;
    QTimer m_hideTimer;
    QPointer<QQuickWindow> m_window;
};
