#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace zu::tftp {

// Where an upload reports how far it got.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void begin(uint64_t totalBytes) = 0;   // the transfer starts
    virtual void advance(uint64_t bytesSent) = 0;  // called often; the sink decides what to show
    virtual void note(std::string_view line) = 0;  // an event worth a line of its own
};

// Progress for a person watching the upload's console: bytes sent of the total, percent, rate
// and time left. On a terminal one line is redrawn in place a few times a second; anywhere else
// (a file, a pipe) a plain line is written every few seconds. The clock is injectable so that
// tests decide when time passes.
class ProgressPrinter : public ProgressSink {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr Clock::duration kTerminalInterval = std::chrono::milliseconds(250);
    static constexpr Clock::duration kPlainInterval = std::chrono::seconds(3);

    ProgressPrinter(
        std::ostream& out, bool terminal, Now now = [] { return Clock::now(); });

    void begin(uint64_t totalBytes) override;
    void advance(uint64_t bytesSent) override;
    void note(std::string_view line) override;
    // The state at the end, then the outcome line (none when empty).
    void finish(std::string_view outcome);

    // "zutftp: 189440 de 200000 bytes enviados (94%), 48.2 KB/s, faltam 0:01"
    static std::string describe(uint64_t sent, uint64_t total, Clock::duration elapsed);

private:
    void draw();
    void endLine();

    std::ostream& m_out;
    bool m_terminal;
    Now m_now;
    bool m_begun = false;
    uint64_t m_total = 0;
    uint64_t m_sent = 0;
    Clock::time_point m_start{};
    Clock::time_point m_lastDraw{};
    bool m_lineOpen = false;       // terminal: a progress line without its line end is showing
    std::size_t m_lineLength = 0;  // terminal: its length, to blank out a longer old one
};

}  // namespace zu::tftp
