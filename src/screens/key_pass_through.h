#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Lets chosen keys pass a control untouched: while enabled, the control never sees them and
// they go on to its parents, in the end to the shell's key listener, as if the control did not
// take them. Qt's controls take keys that the remote needs (a closed select changes its value on
// the arrows and swallows Return and Space); QML's own key handlers run inside the control's
// handling and cannot keep the control from taking a key.
class KeyPassThrough : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // The keys that pass, with whatever modifiers.
    Q_PROPERTY(QList<int> keys READ keys WRITE setKeys NOTIFY keysChanged)
    // Whether typed characters pass too (a select would search its entries by them).
    Q_PROPERTY(bool text READ text WRITE setText NOTIFY textChanged)
    // The remote's keys: the four arrows and the OK keys (Select, Enter, keypad Enter, Space).
    Q_PROPERTY(QList<int> remoteKeys READ remoteKeys CONSTANT)

public:
    explicit KeyPassThrough(QObject *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QList<int> keys() const { return m_keys; }
    void setKeys(const QList<int> &keys);
    bool text() const { return m_text; }
    void setText(bool text);
    static QList<int> remoteKeys();

    // Whether this key event passes the control.
    bool passes(const QKeyEvent &event) const;

signals:
    void targetChanged();
    void enabledChanged();
    void keysChanged();
    void textChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickItem> m_target;
    bool m_enabled = true;
    QList<int> m_keys = remoteKeys();
    bool m_text = false;
};
