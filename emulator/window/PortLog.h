#pragma once

#include <string>
#include <string_view>

namespace zu::emu {

// Follows the byte log of a port, which keeps only its latest bytes, and hands out the
// bytes added since the last look. When the log has dropped old bytes, the new ones are
// found after the longest overlap with what was seen before.
class PortLogFollower {
public:
    std::string take(const std::string& log);
    void reset() { m_seen.clear(); }

private:
    std::string m_seen;
};

// Panel lines for bytes that left a port at one moment: 16 bytes a line, hex then text
// (control and non-ASCII bytes as '.'); the time stamp starts the first line, blanks of
// the same width start the others.
//   13:05:02.417  48 65 6C 6C 6F 0D 0A                               |Hello..|
std::string formatPortEntry(std::string_view timeStamp, std::string_view bytes);

}  // namespace zu::emu
