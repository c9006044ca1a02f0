#include "window_manager.h"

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
