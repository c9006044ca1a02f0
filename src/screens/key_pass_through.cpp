/*
 * Makes chosen keys skip one control by watching its events ahead of it. Each setter returns early
 * on an unchanged value, so a binding that writes the same value again emits no signal.
 */
#include "key_pass_through.h"

#include <QKeyEvent>

#include "remote_keys.h"

KeyPassThrough::KeyPassThrough(QObject *parent) : QObject(parent) {}

QList<int> KeyPassThrough::remoteKeys()
{
    return remoteMoveAndOkKeys();
}

void KeyPassThrough::setTarget(QQuickItem *target)
{
    if (target == m_target)
        return;
    // Without this the previous control would go on losing its keys; a destroyed one already reads
    // as null here.
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    if (m_target)
        m_target->installEventFilter(this);
    emit targetChanged();
}

void KeyPassThrough::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

void KeyPassThrough::setKeys(const QList<int> &keys)
{
    if (keys == m_keys)
        return;
    m_keys = keys;
    emit keysChanged();
}

void KeyPassThrough::setText(bool text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

bool KeyPassThrough::passes(const QKeyEvent &event) const
{
    if (m_keys.contains(event.key()))
        return true;
    // Space counts as printable, whereas Return's text is a control character, so Return passes
    // only through the key list.
    const QString typed = event.text();
    return m_text && !typed.isEmpty() && typed.at(0).isPrint();
}

bool KeyPassThrough::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_enabled || watched != m_target ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    if (!passes(*static_cast<QKeyEvent *>(event)))
        return false;
    // Unaccepted and not delivered: the window hands the key to the control's parent next.
    event->ignore();
    return true;
}
