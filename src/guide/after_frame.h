#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Tells a view once the next frame of its item's window has been drawn, with a value the view
// hands over. A view that is not in a shown window is not drawn, so it hears nothing.
class AfterFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
public:
    using QObject::QObject;

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);

    // Later requests before the frame replace the value; frameDrawn() comes once.
    Q_INVOKABLE void request(const QVariant &value);

signals:
    void itemChanged();
    void frameDrawn(const QVariant &value);

private:
    QPointer<QQuickItem> m_item;
    QVariant m_value;
    QMetaObject::Connection m_connection;
};
