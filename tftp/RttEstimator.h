#pragma once

// How long to wait for an answer before sending again, from the round trips measured so far
// (RFC 1123 4.2.3.2 asks TFTP for an adaptive time-out; the estimate is RFC 6298's). Both ends
// use it: zutftp and the emulator's server. No clock of its own: the caller measures.

#include <chrono>
#include <optional>

namespace zu::tftp {

class RttEstimator {
public:
    using Duration = std::chrono::steady_clock::duration;

    struct Limits {
        Duration initial;  // the wait until the first round trip is measured
        Duration floor;    // never less: a busy PC or terminal answers late now and then
        Duration ceiling;  // back-off stops doubling here (or at the measured wait, if longer)
    };

    explicit RttEstimator(Limits limits);

    // A measured round trip. By Karn's rule the caller passes only round trips of packets sent
    // once: the answer to a packet sent twice could belong to either copy.
    void sample(Duration rtt);
    // The wait ran out with no answer: the next wait is twice as long, up to the ceiling. A
    // new sample ends the back-off.
    void backOff();

    // The wait before sending again.
    Duration timeout() const;
    // The wait without back-off.
    Duration baseTimeout() const;
    std::optional<Duration> smoothed() const { return m_srtt; }
    std::optional<Duration> variation() const { return m_rttvar; }
    int backOffs() const { return m_backOffs; }
    const Limits& limits() const { return m_limits; }

private:
    Limits m_limits;
    std::optional<Duration> m_srtt;
    std::optional<Duration> m_rttvar;
    int m_backOffs = 0;
};

}  // namespace zu::tftp
