/*
 * Writes an upload's progress to a stream. begin sets the total and the start time, advance stores
 * the count and decides whether enough time has passed to draw, and draw formats the state through
 * describe. On a terminal the line stays open for the next draw to overwrite, so note and finish
 * close it before writing text of their own. Until begin is called, advance does nothing.
 */
#include "tools/zutftp/ProgressPrinter.h"

#include <cstdio>
#include <utility>

namespace zu::tftp {

namespace {

std::string rateText(double bytesPerSecond) {
    char text[32];
    if (bytesPerSecond >= 1024.0 * 1024.0)
        std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / (1024.0 * 1024.0));
    else if (bytesPerSecond >= 1024.0)
        std::snprintf(text, sizeof text, "%.1f KB/s", bytesPerSecond / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    return text;
}

// 65 seconds gives "1:05" and 3725 gives "1:02:05".
std::string clockText(uint64_t seconds) {
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                      static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned long long>(seconds / 60 % 60),
                      static_cast<unsigned long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu",
                      static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60));
    return text;
}

}  // namespace

ProgressPrinter::ProgressPrinter(std::ostream& out, bool terminal, Now now)
    : m_out(out), m_terminal(terminal), m_now(std::move(now)) {}

std::string ProgressPrinter::describe(uint64_t sent, uint64_t total, Clock::duration elapsed) {
    // A total of 0 counts as 100%, which also avoids dividing by zero. The division rounds down,
    // so 999 of 1000 shows 99%.
    const uint64_t percent = total == 0 || sent >= total ? 100 : sent * 100 / total;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::string line = "zutftp: " + std::to_string(sent) + " de " + std::to_string(total) +
                       " bytes enviados (" + std::to_string(percent) + "%), ";
    // With no bytes or no elapsed time there is no rate to divide by.
    if (seconds <= 0.0 || sent == 0) return line + "-- B/s, faltam --:--";
    const double rate = static_cast<double>(sent) / seconds;
    // sent can exceed total, for instance when total is 0, and the unsigned subtraction would then
    // wrap round.
    const uint64_t left = sent >= total ? 0 : total - sent;
    // Rounded up: "0:00" only when nothing is left.
    const auto secondsLeft = static_cast<uint64_t>(static_cast<double>(left) / rate + 0.999);
    return line + rateText(rate) + ", faltam " + clockText(secondsLeft);
}

void ProgressPrinter::begin(uint64_t totalBytes) {
    m_begun = true;
    m_total = totalBytes;
    m_sent = 0;
    m_start = m_lastDraw = m_now();
    if (m_terminal) draw();
}

void ProgressPrinter::advance(uint64_t bytesSent) {
    if (!m_begun) return;
    const bool changed = bytesSent != m_sent;
    m_sent = bytesSent;
    const auto now = m_now();
    // A plain stream gets its line even when the count stands still; a terminal is redrawn only
    // after a change.
    if (m_terminal ? changed && now - m_lastDraw >= kTerminalInterval
                   : now - m_lastDraw >= kPlainInterval)
        draw();
}

void ProgressPrinter::note(std::string_view line) {
    endLine();
    m_out << line << '\n' << std::flush;
}

void ProgressPrinter::finish(std::string_view outcome) {
    if (m_begun) {
        // Drawn regardless of the interval, because advance may have held back the last count.
        draw();
        endLine();
    }
    if (!outcome.empty()) m_out << outcome << '\n';
    m_out << std::flush;
}

void ProgressPrinter::draw() {
    const auto now = m_now();
    m_lastDraw = now;
    const std::string line = describe(m_sent, m_total, now - m_start);
    if (!m_terminal) {
        m_out << line << '\n' << std::flush;
        return;
    }
    // Back to the start of the line; blanks cover what is left of a longer earlier line.
    m_out << '\r' << line;
    if (line.size() < m_lineLength) m_out << std::string(m_lineLength - line.size(), ' ');
    m_out << std::flush;
    m_lineOpen = true;
    // The blanks are not counted, since the cells they cover are already clear.
    m_lineLength = line.size();
}

void ProgressPrinter::endLine() {
    if (!m_lineOpen) return;
    m_out << '\n';
    m_lineOpen = false;
    m_lineLength = 0;
}

}  // namespace zu::tftp
