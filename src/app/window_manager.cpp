/*
 * Drives one window through a guarded pointer that becomes null when the window is destroyed, so
 * each method here checks it before use. Full-screen requests and frame callbacks change or
 * schedule something; the size and focus queries only read. serve() hands four of these methods to
 * a shell as callables, which look up the window when they are called, so it may be attached
 * later.
 */
#include "window_manager.h"

#include <QQuickItem>

#include "vorni_native_shell_state.h"

#include <QTimer>

#include <memory>

bool WindowManager::setFullScreen(bool fullScreen)
{
    if (!m_window)
        return false;
    if (fullScreen)
        m_window->showFullScreen();
    else
        m_window->showNormal();
    return true;
}

bool WindowManager::isFullScreen() const
{
    return m_window && m_window->windowStates().testFlag(Qt::WindowFullScreen);
}

QCoro::Task<> WindowManager::requestFullScreen(bool fullScreen)
{
    // QCoro runs a task's body at the call, so the switch happens at once; the exception surfaces
    // when the task is awaited.
    if (!setFullScreen(fullScreen))
        throw WindowError("finestra non ancora aperta");
    co_return;
}

void WindowManager::afterNextFrame(std::function<void()> callback)
{
    if (!m_window || !m_window->isVisible()) {
        // Nothing is drawn without a shown window; the next turn of the loop stands in.
        QTimer::singleShot(0, this, std::move(callback));
        return;
    }
    // frameSwapped may come from the render thread: deliver on this one, once.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        m_window, &QQuickWindow::frameSwapped, this,
        [connection, callback = std::move(callback)] {
            disconnect(*connection);
            callback();
        },
        Qt::QueuedConnection);
    // A still scene draws no new frame by itself; without this request the callback could wait
    // indefinitely.
    m_window->update();
}

std::optional<QSizeF> WindowManager::windowSize() const
{
    if (!m_window)
        return std::nullopt;
    return QSizeF(m_window->size());
}

void WindowManager::serve(ShellEnvironment &environment)
{
    // The callables hold a bare this, so they must not be called after this manager is destroyed.
    environment.setFullScreen = [this](bool on) { return requestFullScreen(on); };
    environment.afterNextFrame = [this](std::function<void()> callback) {
        afterNextFrame(std::move(callback));
    };
    environment.windowSize = [this] { return windowSize(); };
    environment.editingText = [this] { return editingText(); };
}

bool WindowManager::editingText() const
{
    if (!m_window)
        return false;
    // A read-only text item does not end the walk: its ancestors are still examined.
    for (QQuickItem *item = m_window->activeFocusItem(); item; item = item->parentItem()) {
        // Text fields and areas of every style are built on these two.
        if ((item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
            !item->property("readOnly").toBool())
            return true;
    }
    return false;
}
