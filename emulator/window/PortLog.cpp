/*
 * Finds the bytes newly added to a log that may have lost its start, and formats bytes as hex
 * lines. The follower keeps a full copy of the log from its last call; a call compares against
 * that copy and then replaces it, so one follower must serve one log.
 */
#include "emulator/window/PortLog.h"

#include <cstdio>

namespace zu::emu {

std::string PortLogFollower::take(const std::string& log) {
    std::string added;
    if (log.size() >= m_seen.size() && log.compare(0, m_seen.size(), m_seen) == 0) {
        added = log.substr(m_seen.size());
    } else {
        // The log dropped its oldest bytes: the longest tail of what was seen that starts
        // the log now marks where the new bytes begin.
        added = log;
        const std::string_view seen(m_seen);
        // The longest tail is tried first, and the whole was ruled out above: seen "abcdef" and
        // log "cdefgh" match at drop 2 on "cdef", which leaves "gh". With no overlap the entire
        // log counts as new.
        for (size_t drop = 1; drop < seen.size(); ++drop) {
            const std::string_view tail = seen.substr(drop);
            if (tail.size() <= log.size() && std::string_view(log).substr(0, tail.size()) == tail) {
                added = log.substr(tail.size());
                break;
            }
        }
    }
    m_seen = log;
    return added;
}

std::string formatPortEntry(std::string_view timeStamp, std::string_view bytes) {
    constexpr size_t kPerLine = 16;
    std::string out;
    for (size_t start = 0; start < bytes.size(); start += kPerLine) {
        out += start == 0 ? std::string(timeStamp) : std::string(timeStamp.size(), ' ');
        out += "  ";
        std::string text;
        for (size_t i = 0; i < kPerLine; ++i) {
            if (start + i < bytes.size()) {
                const auto b = static_cast<unsigned char>(bytes[start + i]);
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X ", b);
                out += hex;
                text += (b >= 32 && b < 127) ? static_cast<char>(b) : '.';
            } else {
                // Blanks keep the text column aligned on a short last line.
                out += "   ";
            }
        }
        out += "|" + text + "|\n";
    }
    return out;
}

}  // namespace zu::emu
