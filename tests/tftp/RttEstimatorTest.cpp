// The adaptive wait: RFC 6298's smoothed round trip and variation, the floor, the back-off and
// its ceiling, step by step with the exact values the RFC gives.

#include <gtest/gtest.h>

#include <vector>

#include "tftp/RttEstimator.h"

namespace zu::tftp {
namespace {

using namespace std::chrono_literals;
using Duration = RttEstimator::Duration;

const RttEstimator::Limits kLimits{1000ms, 30ms, 1000ms};

TEST(RttEstimator, FollowsTheMeasuredRoundTrip) {
    // Each step: a sample (or a back-off when none) and what the estimator holds after it.
    struct Step {
        const char* what;
        std::optional<Duration> sample;  // nothing: a time-out
        Duration srtt, rttvar, timeout;
    };
    const Step steps[] = {
        // First sample: SRTT = R, RTTVAR = R/2, RTO = SRTT + 4 RTTVAR.
        {"first sample", 100ms, 100ms, 50ms, 300ms},
        // RTTVAR = 3/4 * 50 + 1/4 * |100 - 20| = 57.5; SRTT = 7/8 * 100 + 1/8 * 20 = 90.
        {"a shorter one", 20ms, 90ms, 57500us, 320ms},
        // RTTVAR = 3/4 * 57.5 + 1/4 * 0 = 43.125; SRTT = 90.
        {"the same again", 90ms, 90ms, 43125us, 262500us},
        // Time-outs double the wait, up to the ceiling; the estimate stays.
        {"a time-out", std::nullopt, 90ms, 43125us, 525ms},
        {"two in a row", std::nullopt, 90ms, 43125us, 1000ms},
        {"three in a row", std::nullopt, 90ms, 43125us, 1000ms},
        // A new sample ends the back-off.
        {"an answer again", 90ms, 90ms, 32343750ns, 219375us},
    };
    RttEstimator rtt(kLimits);
    EXPECT_EQ(rtt.timeout(), 1000ms) << "the starting value until the first sample";
    EXPECT_FALSE(rtt.smoothed());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.sample)
            rtt.sample(*s.sample);
        else
            rtt.backOff();
        ASSERT_TRUE(rtt.smoothed());
        EXPECT_EQ(*rtt.smoothed(), s.srtt);
        EXPECT_EQ(*rtt.variation(), s.rttvar);
        EXPECT_EQ(rtt.timeout(), s.timeout);
    }
}

TEST(RttEstimator, NeverWaitsLessThanTheFloor) {
    struct Case {
        std::vector<Duration> samples;
        Duration timeout;
    };
    const Case cases[] = {
        {{5ms}, 30ms},                    // 5 + 4 * 2.5 = 15: the floor
        {{5ms, 5ms, 5ms, 5ms}, 30ms},     // steady and short
        {{0ms}, 30ms},                    // an answer within the clock's tick
        {{-3ms}, 30ms},                   // a clock that went back counts as no time
        {{20ms}, 60ms},                   // 20 + 4 * 10: above the floor
        {{1ms, 1ms, 1ms, 200ms}, 225ms},  // one late answer widens the wait at once
    };
    for (const Case& c : cases) {
        RttEstimator rtt(kLimits);
        for (const Duration d : c.samples) rtt.sample(d);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(rtt.timeout()), c.timeout)
            << ::testing::PrintToString(c.samples.size()) << " samples";
    }
}

TEST(RttEstimator, BacksOffFromTheStartingValueAndFromAMeasuredOne) {
    struct Case {
        const char* what;
        RttEstimator::Limits limits;
        std::optional<Duration> sample;
        std::vector<Duration> waits;  // after 0, 1, 2... time-outs in a row
    };
    const Case cases[] = {
        // Before any sample the starting value is also the ceiling: fixed waits, as before.
        {"no sample", kLimits, std::nullopt, {1000ms, 1000ms, 1000ms}},
        {"a short round trip", kLimits, 5ms, {30ms, 60ms, 120ms, 240ms, 480ms, 960ms, 1000ms}},
        // A measured wait above the ceiling is kept, but not doubled.
        {"a round trip longer than the ceiling", kLimits, 2000ms, {6000ms, 6000ms}},
        {"a larger ceiling",
         {1000ms, 30ms, 4000ms},
         std::nullopt,
         {1000ms, 2000ms, 4000ms, 4000ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RttEstimator rtt(c.limits);
        if (c.sample) rtt.sample(*c.sample);
        for (std::size_t i = 0; i < c.waits.size(); ++i) {
            EXPECT_EQ(rtt.timeout(), c.waits[i]) << "after " << i << " time-outs";
            rtt.backOff();
        }
    }
}

}  // namespace
}  // namespace zu::tftp
