/*
 * Answers a request with the window's next frameSwapped: one stored value and one connection that
 * lives until the answer is given.
 */
#include "after_frame.h"

#include <QQuickWindow>

void AfterFrame::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    m_item = item;
    emit itemChanged();
}

void AfterFrame::request(const QVariant &value)
{
    m_value = value;
    QQuickWindow *window = m_item ? m_item->window() : nullptr;
    if (!window || !window->isVisible())
        return;
    if (!m_connection) {
        // frameSwapped may come from the render thread: the answer is queued to this one.
        m_connection = connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                // Several swaps may be queued before the first is handled; later ones find the
                // connection gone and stop here.
                if (!m_connection)
                    return;
                disconnect(m_connection);
                m_connection = {};
                emit frameDrawn(m_value);
            },
            Qt::QueuedConnection);
    }
    window->update();
}
