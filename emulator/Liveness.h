#pragma once

#include <chrono>

namespace zu::emu {

// Heartbeat bookkeeping of one connection: a heartbeat is due when nothing was sent for
// one interval (heartbeats start once the host has welcomed the terminal); the host counts as dead
// when nothing at all arrived for three intervals. Times are passed in, so the rules are testable
// without waiting.
class Liveness {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kIdleIntervals = 3;

    explicit Liveness(std::chrono::milliseconds interval) : m_interval(interval) {}

    void start(Clock::time_point now) { m_lastSent = m_lastReceived = now; }
    void sent(Clock::time_point now) { m_lastSent = now; }
    void received(Clock::time_point now) { m_lastReceived = now; }

    bool heartbeatDue(Clock::time_point now) const { return now - m_lastSent >= m_interval; }
    bool hostSilent(Clock::time_point now) const {
        return now - m_lastReceived >= kIdleIntervals * m_interval;
    }
    // The earliest moment one of the two checks can change its answer.
    Clock::time_point nextCheck() const {
        return std::min(m_lastSent + m_interval, m_lastReceived + kIdleIntervals * m_interval);
    }

private:
    std::chrono::milliseconds m_interval;
    Clock::time_point m_lastSent{};
    Clock::time_point m_lastReceived{};
};

}  // namespace zu::emu
