#pragma once

#include <QByteArray>

#include <cstring>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "xmltv_reader.h"

// Lets the caller abandon a guide load: its request is aborted and its parse stops. Made and
// stopped on the caller's thread; the worker only reads stopped().
class XmlTvLoadStop {
public:
    void stop()
    {
        m_stopped.store(true);
        if (m_onStop) {
            auto onStop = std::move(m_onStop);
            m_onStop = nullptr;
            onStop();
        }
    }
    bool stopped() const { return m_stopped.load(); }
    // What stop() does to the running request; replaced by the next one, cleared when it ends.
    void setOnStop(std::function<void()> onStop) { m_onStop = std::move(onStop); }

private:
    std::atomic<bool> m_stopped{false};
    std::function<void()> m_onStop;
};

// The reply's body on its way from the network (the caller's thread) to the parser (a worker):
// the network side stops taking bytes while the parser is behind, so memory holds a window of
// the document, never all of it.
class XmlTvChunkPipe final : public XmlTvByteSource {
public:
    // Room for this many bytes waiting for the parser; the feeder is woken once it is half
    // empty.
    static constexpr qint64 kHighWater = 4 * 1024 * 1024;

    // Called from the worker when room is free again; it must only post to the caller's thread.
    void setWake(std::function<void()> wake)
    {
        std::lock_guard lock(m_mutex);
        m_wake = std::move(wake);
    }

    // ---- The network side ----
    // The answer's Content-Type, once its body begins: the worker starts reading then.
    void begin(const QByteArray &contentType)
    {
        std::lock_guard lock(m_mutex);
        if (m_begun)
            return;
        m_begun = true;
        m_contentType = contentType;
        m_changed.notify_all();
    }
    // Whether there is room for more; when not, the worker wakes the feeder once there is.
    bool wantsMore()
    {
        std::lock_guard lock(m_mutex);
        if (m_queued < kHighWater)
            return true;
        m_feederWaiting = true;
        return false;
    }
    void push(QByteArray chunk)
    {
        if (chunk.isEmpty())
            return;
        std::lock_guard lock(m_mutex);
        m_queued += chunk.size();
        m_chunks.push_back(std::move(chunk));
        m_changed.notify_all();
    }
    // The whole body was pushed.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    // The transfer failed or was abandoned: the reader gets no more bytes.
    void fail()
    {
        std::lock_guard lock(m_mutex);
        m_failed = true;
        m_wake = nullptr;
        m_changed.notify_all();
    }

    // ---- The worker side ----
    // Waits for the body to begin; false when the transfer failed first.
    bool waitForBegin(QByteArray &contentType)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_begun || m_failed || m_closed; });
        contentType = m_contentType;
        return m_begun && !m_failed;
    }
    qsizetype read(char *buffer, qsizetype length) override
    {
        qsizetype given = 0;
        std::unique_lock lock(m_mutex);
        while (given < length) {
            if (m_feederWaiting && m_queued < kHighWater / 2 && m_wake) {
                // Posts to the feeder's thread; never waits for it.
                m_feederWaiting = false;
                m_wake();
            }
            m_changed.wait(lock, [this] { return !m_chunks.empty() || m_closed || m_failed; });
            if (m_failed)
                return -1;
            if (m_chunks.empty())
                break; // closed: the end of the document
            QByteArray &front = m_chunks.front();
            const qsizetype count = qMin(length - given, front.size() - m_offset);
            std::memcpy(buffer + given, front.constData() + m_offset, size_t(count));
            given += count;
            m_offset += count;
            m_queued -= count;
            if (m_offset == front.size()) {
                m_chunks.pop_front();
                m_offset = 0;
            }
        }
        if (m_feederWaiting && m_queued < kHighWater / 2 && m_wake) {
            m_feederWaiting = false;
            m_wake();
        }
        return given;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_chunks;
    qsizetype m_offset = 0;
    qint64 m_queued = 0;
    bool m_begun = false;
    bool m_closed = false;
    bool m_failed = false;
    bool m_feederWaiting = false;
    QByteArray m_contentType;
    std::function<void()> m_wake;
};
