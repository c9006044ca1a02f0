/*
 * Asks the session bus service to keep the display awake and hands the cookie it grants back when
 * that is no longer wanted. setInhibited records the wish and sends a request only if there is
 * neither a cookie nor a call in flight. The reply stores the cookie, then either announces it or,
 * if the wish has gone meanwhile, releases it at once.
 */
#include "screen_saver_inhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <optional>

// wanted is the latest wish and cookie is what the service has granted; they can differ while a
// reply is pending.
struct ScreenSaverInhibitor::State {
    QPointer<ScreenSaverInhibitor> owner;
    bool wanted = false;
    bool inFlight = false;
    std::optional<uint> cookie;
};

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject *parent)
    : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->owner = this;
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // A reply arriving after destruction finds the wish gone and releases its cookie, which nobody
    // else could then do.
    m_state->wanted = false;
    m_state->owner = nullptr;
    release(*m_state);
}

bool ScreenSaverInhibitor::isHeld() const
{
    return m_state->cookie.has_value();
}

void ScreenSaverInhibitor::setInhibited(bool inhibited)
{
    // Stored before the check, so on, off and on again during one pending call sends a single
    // Inhibit and keeps its cookie.
    m_state->wanted = inhibited;
    if (inhibited) {
        if (!m_state->cookie && !m_state->inFlight)
            request();
        return;
    }
    const bool wasHeld = isHeld();
    release(*m_state);
    if (wasHeld)
        emit heldChanged(false);
}

void ScreenSaverInhibitor::request()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
    call << QStringLiteral("Dezav EZIV") << QStringLiteral("Riproduzione video");
    m_state->inFlight = true;
    // The watcher is also the connection's context, so the reply is still handled when the
    // inhibitor is already destroyed.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    std::shared_ptr<State> state = m_state;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [state](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         state->inFlight = false;
                         const QDBusPendingReply<uint> reply = *finished;
                         // No service, or it refused: the display simply is not held awake.
                         if (reply.isError())
                             return;
                         state->cookie = reply.value();
                         if (!state->wanted) {
                             release(*state);
                             return;
                         }
                         if (state->owner)
                             emit state->owner->heldChanged(true);
                     });
}

void ScreenSaverInhibitor::release(State &state)
{
    if (!state.cookie)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("UnInhibit"));
    call << *state.cookie;
    // Cleared without waiting for an answer, so a second release sends nothing.
    state.cookie.reset();
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}
