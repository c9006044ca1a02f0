#pragma once

#include <QString>

#include <optional>

// When a stream that was playing breaks, whether and how the player opens it again by itself.
// Pure rules: the player feeds them what it sees and carries out what they answer, so every
// case can be tried without a network.
class StreamRecovery {
public:
    static constexpr int kAttempts = 3;
    // Playing, not paused, and the position has not moved for this long: the stream stalled.
    static constexpr int kStallLimitMs = 8000;
    // A stream that plays this long after coming back has healed: its next break gets all
    // attempts again, while one that keeps breaking runs out of them.
    static constexpr int kSteadyMs = 30000;
    // An end this close to the media's length is its end, not a cut.
    static constexpr int kEndSlackMs = 2000;

    enum class Break {
        Failed,  // the engine gave the media up with an error
        Ended,   // the media reached an end
        Stalled, // no new data for the stall limit while playing
    };

    // What is known of the media when it breaks.
    struct Shape {
        bool live = false; // no length, or cannot seek: starts again at what is on the air
        qint64 positionMs = 0;
        qint64 durationMs = 0;
    };

    struct Reopen {
        int attempt = 0; // 1 … kAttempts
        int pauseMs = 0; // wait this long first
        qint64 startMs = 0;
    };

    enum class Verdict {
        NotWatched, // it never played since it was chosen: the break is told as it is
        Finished,   // the media's own end
        Reopen,     // open it again, as `reopen` says
        GiveUp,     // the attempts are spent: the break is a failure
    };
    struct Decision {
        Verdict verdict = Verdict::NotWatched;
        Reopen reopen;
    };

    // The pause before attempt 1, 2, 3: 1, 2, 4 s.
    static int pauseBefore(int attempt);

    // A media chosen by the user (or a stop): nothing of the last one counts.
    void reset();
    // The media plays at `positionMs`; `nowMs` on any steady clock.
    // True when this ends a reconnection: the stream came back.
    bool playing(qint64 positionMs, qint64 nowMs);
    Decision broke(Break kind, const Shape &shape, qint64 nowMs);
    // The user paused while a reconnection was on its way: it stops trying.
    void abandon();

    bool watched() const { return m_watched; }
    bool reconnecting() const { return m_reconnecting; }
    int attemptsUsed() const { return m_attemptsUsed; }

private:
    bool m_watched = false;
    bool m_reconnecting = false;
    int m_attemptsUsed = 0;
    // Where the stream was taken back to by the latest reopen of a seekable media.
    std::optional<qint64> m_reopenedAtMs;
    // Where the latest break left the media.
    std::optional<qint64> m_resumeMs;
    qint64 m_steadySinceMs = 0;
    bool m_steadyClockRunning = false;
};
