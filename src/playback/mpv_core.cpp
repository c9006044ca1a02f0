#include "mpv_core.h"

#include <QMetaObject>

#include "mpv_library.h"

MpvCore::MpvCore(mpv_handle *handle) : m_handle(handle)
{
    libmpv().setWakeupCallback(m_handle, &MpvCore::wakeup, this);
}

MpvCore::~MpvCore()
{
    libmpv().setWakeupCallback(m_handle, nullptr, nullptr);
    libmpv().terminateDestroy(m_handle);
}

void MpvCore::setOwner(QObject *owner)
{
    {
        std::lock_guard lock(m_mutex);
        m_owner = owner;
    }
    // libmpv wakes up only when its queue stops being empty: read what came before.
    if (owner)
        wakeup(this);
}

void MpvCore::postToOwner(std::function<void(QObject *)> call)
{
    std::lock_guard lock(m_mutex);
    if (!m_owner)
        return;
    QObject *owner = m_owner;
    // Queued on the owner: Qt drops the call if the owner is destroyed before it runs.
    QMetaObject::invokeMethod(
        owner, [owner, call = std::move(call)] { call(owner); }, Qt::QueuedConnection);
}

bool MpvCore::claimRenderer(std::function<void()> retry)
{
    std::lock_guard lock(m_mutex);
    if (!m_rendererClaimed) {
        m_rendererClaimed = true;
        return true;
    }
    if (retry)
        m_waitingRenderers.push_back(std::move(retry));
    return false;
}

void MpvCore::releaseRenderer()
{
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(m_mutex);
        m_rendererClaimed = false;
        waiting.swap(m_waitingRenderers);
    }
    for (const auto &retry : waiting)
        retry();
}

void MpvCore::wakeup(void *self)
{
    // Called on one of libmpv's threads; no libmpv call may be made here.
    static_cast<MpvCore *>(self)->postToOwner([](QObject *owner) {
        QMetaObject::invokeMethod(owner, "drainEvents", Qt::DirectConnection);
    });
}
