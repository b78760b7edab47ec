#include "protocol/FrameDecoder.h"

namespace zu::proto {

void FrameDecoder::feed(std::span<const uint8_t> bytes) {
    if (m_failed || bytes.empty()) return;
    // Drop what was already consumed before growing, so the buffer never holds stale frames.
    if (m_readPos > 0) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_readPos));
        m_readPos = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

FrameDecoder::Result FrameDecoder::next(Frame& out) {
    if (m_failed) return Result::Error;
    const std::size_t available = m_buffer.size() - m_readPos;
    if (available < kHeaderSize) return Result::Incomplete;
    const uint8_t* p = m_buffer.data() + m_readPos;
    const std::size_t length = (static_cast<std::size_t>(p[0]) << 8) | p[1];
    if (length == 0 || length > kMaxFrameLength) {
        m_failed = true;
        return Result::Error;
    }
    if (available < kHeaderSize + length) return Result::Incomplete;
    out.type = static_cast<FrameType>(p[2]);
    out.payload.assign(p + 3, p + kHeaderSize + length);
    m_readPos += kHeaderSize + length;
    if (m_readPos == m_buffer.size()) {
        m_buffer.clear();
        m_readPos = 0;
    }
    return Result::Complete;
}

void FrameDecoder::reset() {
    m_buffer.clear();
    m_readPos = 0;
    m_failed = false;
}

}  // namespace zu::proto
