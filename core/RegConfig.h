#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/TerminalContract.h"

namespace zu {

// A terminal configuration record: a fixed 256-byte area, the count at position 0 and up
// to 255 data bytes after it. Positions past the count keep whatever they last held.
class RegConfig {
public:
    static constexpr int kCapacity = proto::record::kMaxSize;
    // A reply counts as complete from this many bytes on.
    static constexpr int kCompleteCount = proto::record::kMinSize;

    int count() const { return m_area[0]; }
    // Only the count becomes 0; the data bytes stay.
    void clear() { m_area[0] = 0; }
    // Appends after the current content, up to 255 bytes in all; the rest is dropped.
    void append(std::string_view bytes);
    // Copies the count and bytes 1..count; the destination keeps its bytes past that.
    void copyTo(RegConfig& destination) const;
    // Byte at position 1..255, read as stored, also past the count.
    uint8_t byteAt(int position) const;
    // Writes position 1..255 without changing the count.
    void setByteAt(int position, uint8_t value);
    // Bytes 1..count.
    std::string content() const;

private:
    std::array<uint8_t, 256> m_area{};
};

}  // namespace zu
