/*
 * Hands out a numbered cookie for each Inhibit call and takes it off the `held` list on UnInhibit,
 * so a test can compare what is still held with how often each slot was called. The slots answer
 * bus clients once registerOnBus() has succeeded, until unregister().
 */
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>

// A stand-in for the desktop's ScreenSaver service, registered on the session bus of the test's
// own dbus-run-session. It records what is held.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // The name comes last, so a client that sees the service finds its object in place. False
    // without a bus or when the name is taken.
    bool registerOnBus()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.isConnected() &&
               bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    }
    void unregister()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    }

    QList<uint> held;
    int inhibitCalls = 0;
    int releaseCalls = 0;
    QString lastApplication;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        Q_UNUSED(reason);
        lastApplication = application;
        ++inhibitCalls;
        held.append(m_next);
        return m_next++;
    }
    void UnInhibit(uint cookie)
    {
        ++releaseCalls;
        // An unknown cookie changes nothing here but still counts as a call.
        held.removeAll(cookie);
    }

private:
    uint m_next = 41;
};
