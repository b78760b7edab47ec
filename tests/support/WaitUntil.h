#pragma once

// The one bounded wait of the GoogleTest suites: polls a condition that another thread (a
// link's I/O thread, an emulated terminal, a child process) makes true. Header-only, with no
// Qt, so every suite can use it. Widget tests wait the Qt way instead (QTRY_*, QSignalSpy).

#include <chrono>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace zu::test {

// How long a wait lasts unless a test says otherwise.
inline constexpr std::chrono::milliseconds kDefaultWaitBound{5000};

// Calls pred until it returns true or the bound has run out; false when it never held. pred
// is called once per round, never again after it returned true (so it may take things, as
// ZuGet does), and once more after the bound has run out, so a wait never fails merely for
// lack of a last look.
template <typename Pred>
bool waitUntil(Pred&& pred, std::chrono::milliseconds bound = kDefaultWaitBound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const bool lastLook = std::chrono::steady_clock::now() >= deadline;
        if (pred()) return true;
        if (lastLook) return false;
        // Short, so a condition is seen soon after it holds; a sleep rather than a yield, so
        // the threads being waited for get the CPU on a busy machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Calls probe until accept takes what it returned or the bound has run out, and returns the
// last value probed: the accepted one, or the one a failing check should show.
template <typename Probe, typename Accept>
auto waitForValue(Probe&& probe, Accept&& accept,
                  std::chrono::milliseconds bound = kDefaultWaitBound) {
    std::optional<std::decay_t<decltype(probe())>> last;
    waitUntil(
        [&] {
            last.emplace(probe());
            return accept(*last);
        },
        bound);
    return std::move(*last);
}

}  // namespace zu::test
