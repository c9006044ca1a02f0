/*
 * Judges each break by what playing() reported before it. Until playing() has been called once,
 * broke() answers NotWatched; after that it spends one attempt per reopen, and only a long enough
 * steady run gives the attempts back.
 */
#include "stream_recovery.h"

#include <algorithm>
#include <utility>

int StreamRecovery::pauseBefore(int attempt)
{
    // The clamp keeps the shift between 0 and 2: attempt 3 gives 1000 << 2 = 4000 ms.
    return 1000 << std::clamp(attempt - 1, 0, kAttempts - 1);
}

void StreamRecovery::reset()
{
    *this = StreamRecovery();
}

bool StreamRecovery::playing(qint64 positionMs, qint64 nowMs)
{
    Q_UNUSED(positionMs);
    m_watched = true;
    const bool cameBack = std::exchange(m_reconnecting, false);
    // The steady time counts from the return, so time spent reconnecting does not help to restore
    // the attempts.
    if (cameBack || !m_steadyClockRunning) {
        m_steadySinceMs = nowMs;
        m_steadyClockRunning = true;
    }
    if (nowMs - m_steadySinceMs >= kSteadyMs) {
        m_attemptsUsed = 0;
        m_reopenedAtMs.reset();
    }
    return cameBack;
}

StreamRecovery::Decision StreamRecovery::broke(Break kind, const Shape &shape, qint64 nowMs)
{
    Q_UNUSED(nowMs);
    if (!m_watched)
        return {Verdict::NotWatched, {}};
    if (kind == Break::Ended && !shape.live && !m_reconnecting) {
        const bool atItsLength =
            shape.durationMs > 0 && shape.durationMs - shape.positionMs <= kEndSlackMs;
        // Opened again where it was cut, it ends there again: the media ends there.
        const bool whereItWasCut =
            m_reopenedAtMs && shape.positionMs - *m_reopenedAtMs <= kEndSlackMs / 2;
        // After a reopen at 600,000 ms, another end at 601,000 ms or earlier counts as the media's
        // own end, even if its stated length is greater.
        if (atItsLength || whereItWasCut) {
            m_reopenedAtMs.reset();
            return {Verdict::Finished, {}};
        }
    }
    m_steadyClockRunning = false;
    if (m_attemptsUsed >= kAttempts) {
        m_reconnecting = false;
        return {Verdict::GiveUp, {}};
    }
    if (!m_reconnecting) {
        // A failed attempt knows nothing of where the media was; the first break does.
        m_resumeMs = shape.live ? 0 : shape.positionMs;
        m_reconnecting = true;
    }
    ++m_attemptsUsed;
    if (shape.live)
        m_reopenedAtMs.reset();
    else
        m_reopenedAtMs = m_resumeMs;
    return {Verdict::Reopen, {m_attemptsUsed, pauseBefore(m_attemptsUsed), m_resumeMs.value_or(0)}};
}

void StreamRecovery::abandon()
{
    m_reconnecting = false;
    m_steadyClockRunning = false;
}
