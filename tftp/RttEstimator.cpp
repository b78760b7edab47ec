#include "tftp/RttEstimator.h"

#include <algorithm>

namespace zu::tftp {

namespace {

using Duration = RttEstimator::Duration;

// RFC 6298: the clock's granularity G; steady_clock is far finer than a millisecond, but a
// wait below it would only spin.
constexpr Duration kGranularity = std::chrono::milliseconds(1);

Duration absolute(Duration d) { return d < Duration::zero() ? -d : d; }

}  // namespace

RttEstimator::RttEstimator(Limits limits) : m_limits(limits) {}

void RttEstimator::sample(Duration rtt) {
    rtt = std::max(rtt, Duration::zero());
    if (!m_srtt) {
        m_srtt = rtt;
        m_rttvar = rtt / 2;
    } else {
        // RTTVAR first, with the old SRTT (RFC 6298 2.3): beta 1/4, alpha 1/8.
        m_rttvar = (*m_rttvar * 3 + absolute(*m_srtt - rtt)) / 4;
        m_srtt = (*m_srtt * 7 + rtt) / 8;
    }
    m_backOffs = 0;
}

void RttEstimator::backOff() {
    // Past the ceiling doubling changes nothing; the count stays small so the shift is safe.
    if (timeout() < std::max(m_limits.ceiling, baseTimeout())) ++m_backOffs;
}

Duration RttEstimator::baseTimeout() const {
    if (!m_srtt) return m_limits.initial;
    return std::max(m_limits.floor, *m_srtt + std::max(kGranularity, 4 * *m_rttvar));
}

Duration RttEstimator::timeout() const {
    const Duration base = baseTimeout();
    const Duration ceiling = std::max(m_limits.ceiling, base);
    Duration wait = base;
    for (int i = 0; i < m_backOffs && wait < ceiling; ++i) wait *= 2;
    return std::min(wait, ceiling);
}

}  // namespace zu::tftp
