#pragma once

#include <chrono>
#include <functional>

namespace zu::test {

// A clock that moves only when the test moves it, for the sessions' time-outs.
struct ManualClock {
    using Clock = std::chrono::steady_clock;
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);

    std::function<Clock::time_point()> source() {
        return [this] { return now; };
    }
};

}  // namespace zu::test
