/*
 * Holds the text and focus state behind the views and signals only real changes of value. Once
 * disposed, a controller ignores new texts and a focus node drops focus requests.
 */
#include "text_controller.h"

void TextController::setText(const QString &text)
{
    if (m_disposed || text == m_text)
        return;
    m_text = text;
    emit textChanged();
    // Copy: a listener may remove itself or another one.
    const auto listeners = m_listeners;
    // A listener removed earlier in this round is skipped; one added during it first runs on the
    // next change.
    for (const auto &[id, listener] : listeners)
        if (m_listeners.count(id))
            listener();
}

int TextController::addListener(Listener listener)
{
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void TextController::removeListener(int id)
{
    m_listeners.erase(id);
}

void TextController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_listeners.clear();
    emit disposed();
}

void FocusNode::setHasFocus(bool focus)
{
    if (focus == m_hasFocus)
        return;
    m_hasFocus = focus;
    emit hasFocusChanged();
}

void FocusNode::requestFocus()
{
    if (!m_disposed)
        emit focusRequested();
}

void FocusNode::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    emit disposed();
}
