#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

// The window's full-screen switch. It is ready before the first frame, and attaches to the
// main window once that exists.
class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void attach(QWindow *window) { m_window = window; }
    bool isAttached() const { return m_window; }
    // False when there is no window to switch.
    bool setFullScreen(bool fullScreen);
    bool isFullScreen() const;

private:
    QPointer<QWindow> m_window;
};
