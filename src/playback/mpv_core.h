#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct mpv_handle;

// One libmpv core, shared by the player (user-interface thread) and the video renderer (render
// thread). libmpv demands that the render context is freed before the core is destroyed, and
// it calls back from its own threads with raw pointers; this object is what those pointers
// point to, and it lives until the last of its users lets go.
class MpvCore {
public:
    explicit MpvCore(mpv_handle *handle);
    ~MpvCore();

    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return m_handle; }

    // The object libmpv's events are delivered to, on its own thread. Cleared before it dies.
    void setOwner(QObject *owner);
    // Runs `call` on the owner's thread with the owner, unless the owner is gone by then.
    void postToOwner(std::function<void(QObject *)> call);

    // Only one render context may exist per core. A renderer claims the right to create one,
    // and gives it back after freeing it; renderers that lost are told when to try again.
    bool claimRenderer(std::function<void()> retry);
    void releaseRenderer();

private:
    static void wakeup(void *self);

    mpv_handle *m_handle;
    std::mutex m_mutex;
    QObject *m_owner = nullptr;
    bool m_rendererClaimed = false;
    std::vector<std::function<void()>> m_waitingRenderers;
};
