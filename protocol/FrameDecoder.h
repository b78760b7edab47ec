#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/Frame.h"

namespace zu::proto {

// Cuts frames out of a byte stream that arrives in pieces of any size.
// Feed bytes as they come, then pull frames until next() says Incomplete. A length of 0 or
// above kMaxFrameLength is a protocol error; the decoder stays in error from then on.
// It checks only the framing: type, direction and payload size are validateFrame's job.
class FrameDecoder {
public:
    enum class Result { Incomplete, Complete, Error };

    void feed(std::span<const uint8_t> bytes);
    Result next(Frame& out);

    bool failed() const { return m_failed; }
    // Bytes fed but not yet returned as frames.
    std::size_t pending() const { return m_buffer.size() - m_readPos; }
    void reset();

private:
    std::vector<uint8_t> m_buffer;
    std::size_t m_readPos = 0;
    bool m_failed = false;
};

}  // namespace zu::proto
