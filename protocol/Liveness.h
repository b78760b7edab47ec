#pragma once

#include <algorithm>
#include <chrono>

namespace zu::proto {

// Both ends send HEARTBEAT when they have sent nothing for one interval.
inline constexpr std::chrono::milliseconds kDefaultHeartbeat{2000};
// A peer from which nothing at all arrived for this many intervals is taken as gone.
inline constexpr int kIdleIntervals = 3;

// The silence after which a connection is dead, for a heartbeat interval.
constexpr std::chrono::milliseconds idleBound(std::chrono::milliseconds heartbeat) {
    return heartbeat * kIdleIntervals;
}

// Heartbeat bookkeeping of one connection: a heartbeat is due when nothing was sent for one
// interval; the peer counts as dead when nothing at all arrived for the idle bound. Times are
// passed in, so the rules are testable without waiting.
class Liveness {
public:
    using Clock = std::chrono::steady_clock;

    explicit Liveness(std::chrono::milliseconds interval) : m_interval(interval) {}

    void start(Clock::time_point now) { m_lastSent = m_lastReceived = now; }
    void sent(Clock::time_point now) { m_lastSent = now; }
    void received(Clock::time_point now) { m_lastReceived = now; }

    bool heartbeatDue(Clock::time_point now) const { return now - m_lastSent >= m_interval; }
    bool peerSilent(Clock::time_point now) const {
        return now - m_lastReceived >= idleBound(m_interval);
    }
    // The earliest moment one of the two checks can change its answer.
    Clock::time_point nextCheck() const {
        return std::min(m_lastSent + m_interval, m_lastReceived + idleBound(m_interval));
    }

private:
    std::chrono::milliseconds m_interval;
    Clock::time_point m_lastSent{};
    Clock::time_point m_lastReceived{};
};

}  // namespace zu::proto
