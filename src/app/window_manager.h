#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSizeF>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

// The window refused a request; its text names why.
class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The window's full-screen switch and frame timing. It is ready before the first frame, and
// attaches to the main window once that exists.
class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void attach(QQuickWindow *window) { m_window = window; }
    bool isAttached() const { return m_window; }
    // False when there is no window to switch.
    bool setFullScreen(bool fullScreen);
    bool isFullScreen() const;

    // The shell's view of the window: the switch as a task that fails with WindowError, a
    // callback after the next drawn frame, and the window's size.
    QCoro::Task<> requestFullScreen(bool fullScreen);
    void afterNextFrame(std::function<void()> callback);
    std::optional<QSizeF> windowSize() const;
    // Whether keyboard focus is in an editable text field or area, or inside one.
    bool editingText() const;
    // Gives a shell's environment these four, bound to this manager.
    void serve(struct ShellEnvironment &environment);

private:
    QPointer<QQuickWindow> m_window;
};
